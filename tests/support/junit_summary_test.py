#!/usr/bin/python3
"""The suite's last lines (tools/junit-summary.py, which run-tests.sh runs)
on the JUnit file of a real ctest run: the small-disk test skipped where the
machine refuses its mount, and a test that GoogleTest skipped, are named with
their reasons and are no failures; a failed test and one whose program is
missing are named last, each with the lines that say how it failed, and are
kept as failures, with their output.

Usage: junit_summary_test.py CTEST SOURCE_FOLDER"""
import os
import re
import subprocess
import sys
import tempfile

# A test's lines as GoogleTest prints them for GTEST_SKIP().
GTEST_SKIP_OUTPUT = """[ RUN      ] Account.LogsOnWithoutAPassword
account_test.cpp:52: Skipped
this platform refuses the logon without a password
[  SKIPPED ] Account.LogsOnWithoutAPassword (0 ms)
"""
# And for a failed expectation.
GTEST_FAIL_OUTPUT = """[ RUN      ] Works.Fails
works_test.cpp:7: Failure
expected 4, found 5
[  FAILED  ] Works.Fails (1 ms)
"""


def main(ctest, source):
    work = tempfile.mkdtemp(prefix="junit-summary-")
    # A mount that the machine refuses, found first on the path.
    tools = os.path.join(work, "bin")
    os.mkdir(tools)
    with open(os.path.join(tools, "mount"), "w") as mount:
        mount.write("#!/bin/sh\necho 'mount: permission denied' >&2\nexit 32\n")
    os.chmod(os.path.join(tools, "mount"), 0o755)
    small_disk = os.path.join(source, "tests", "zqdb32", "small_disk.py")
    with open(os.path.join(work, "CTestTestfile.cmake"), "w") as tests:
        tests.write(f"""
add_test(zqdb32_small_disk /usr/bin/python3 "{small_disk}" /bin/false)
set_tests_properties(zqdb32_small_disk PROPERTIES SKIP_RETURN_CODE 77)
add_test(Account.LogsOnWithoutAPassword /bin/sh -c "printf '%s'")
set_tests_properties(Account.LogsOnWithoutAPassword PROPERTIES
  SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test(Works.Passes /bin/true)
add_test(Works.Fails /bin/sh -c "printf '%s'; exit 1")
add_test(Works.HasNoProgram /nonexistent/program.exe)
""" % (GTEST_SKIP_OUTPUT.replace("\n", "\\n"), GTEST_FAIL_OUTPUT.replace("\n", "\\n")))
    env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
    subprocess.run([ctest, "--output-junit", "junit.xml"], cwd=work, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    kept = os.path.join(work, "failed")
    os.mkdir(kept)
    summary = subprocess.run(
        ["/usr/bin/python3", os.path.join(source, "tools", "junit-summary.py"),
         "--keep", kept, os.path.join(work, "junit.xml")],
        capture_output=True, text=True)

    failures = []
    expected = [
        r"2 tests were skipped:",
        r"  zqdb32_small_disk: small_disk\.py: a tmpfs could not be mounted on \S+ \(this test"
        r" needs the right to mount\): skipped",
        r"  Account\.LogsOnWithoutAPassword: this platform refuses the logon without a password",
        r"2 tests failed:",
        r"  Works\.Fails \(fail\)",
        r"    works_test\.cpp:7: Failure",
        r"    expected 4, found 5",
        r"    \[  FAILED  \] Works\.Fails \(1 ms\)",
        r"  Works\.HasNoProgram \(notrun\)",
        r"    .*/nonexistent/program\.exe.*",
    ]
    printed = summary.stdout.splitlines()
    if summary.returncode != 0 or len(printed) != len(expected) or not all(
            re.fullmatch(e, p) for e, p in zip(expected, printed)):
        failures.append("printed (exit code %d):\n%s%s\nexpected lines matching:\n%s" % (
            summary.returncode, summary.stdout, summary.stderr, "\n".join(expected)))
    kept_files = sorted(os.listdir(kept))
    if kept_files != ["Works.Fails.txt", "Works.HasNoProgram.txt"]:
        failures.append("kept as failed: %s" % kept_files)
    elif "expected 4, found 5" not in open(os.path.join(kept, "Works.Fails.txt")).read():
        failures.append("the failed test's output was not kept")
    print(summary.stdout, end="")
    for failure in failures:
        print(failure)
    subprocess.run(["rm", "-rf", work])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
