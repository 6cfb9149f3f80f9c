#!/usr/bin/python3
"""Runs a test program with a small file system of its own: a tmpfs of
400 KB mounted on a fresh folder, named to the program (as a Windows path on
drive Z:) in ZQDB32_SMALL_DISK, and unmounted and removed afterwards.

Where the mount is refused, the test is skipped and says so.

Usage: small_disk.py PROGRAM [ARGUMENTS...]"""
import os
import subprocess
import sys
import tempfile

# ctest's SKIP_RETURN_CODE for this test: a machine that refuses the mount
# cannot give the program a file system that fills.
SKIPPED = 77


def main():
    folder = tempfile.mkdtemp(prefix="zqdb32-small-disk-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=400k", "tmpfs", folder])
    if mounted.returncode != 0:
        os.rmdir(folder)
        print("small_disk.py: a tmpfs could not be mounted on %s (this test needs"
              " the right to mount): skipped" % folder)
        return SKIPPED
    try:
        env = dict(os.environ, ZQDB32_SMALL_DISK="Z:" + folder.replace("/", "\\"))
        return subprocess.run(sys.argv[1:], env=env).returncode
    finally:
        subprocess.run(["umount", folder])
        os.rmdir(folder)


if __name__ == "__main__":
    sys.exit(main())
