#!/usr/bin/python3
"""What the JUnit files of ctest runs tell beyond ctest's own lines: prints
the tests that were skipped, each with the reason it gave, then the tests
that failed, each with the lines that say how, so that the end of a long run
names them; with --keep FOLDER it writes the whole output of each test that
failed into the folder, a file per test.

ctest marks a test it did not run "notrun". That is a skip only where the
test itself asked for it (its skip return code, or a line it printed such as
GoogleTest's "[  SKIPPED ]"); a test that could not be started at all fails.

Usage: junit-summary.py [--keep FOLDER] JUNIT..."""
import re
import sys
import xml.etree.ElementTree as tree

# The messages ctest gives a test skipped on its own word.
SKIPS = re.compile(r"^(SKIP_RETURN_CODE=|SKIP_REGULAR_EXPRESSION_MATCHED$|Disabled$)")


def cases(paths):
    for path in paths:
        try:
            root = tree.parse(path).getroot()
        except (OSError, tree.ParseError):
            continue
        yield from root.iter("testcase")


def skipped(case):
    mark = case.find("skipped")
    return (case.get("status") == "notrun" and mark is not None
            and SKIPS.match(mark.get("message", "")) is not None)


def failed(case):
    return not skipped(case) and (case.get("status") in ("fail", "timeout", "notrun")
                                  or case.find("failure") is not None)


def reason(output):
    """The reason a skipped test gave: what GoogleTest printed after
    "Skipped", else the test's last line."""
    lines = [line.strip() for line in output.splitlines()]
    for at, line in enumerate(lines):
        if line.endswith(": Skipped"):
            said = []
            for next_line in lines[at + 1:]:
                if next_line.startswith("[  SKIPPED ]"):
                    break
                if next_line:
                    said.append(next_line)
            return " ".join(said) or "(no reason given)"
    said = [line for line in lines if line]
    return said[-1] if said else "(no reason given)"


def how(output, most=8):
    """The lines of a failed test's output that say how it failed: from
    GoogleTest's first "Failure" line on, else the test's last lines."""
    lines = [line.rstrip() for line in output.splitlines() if line.strip()]
    for at, line in enumerate(lines):
        if "Failure" in line or "[  FAILED  ]" in line:
            return lines[at:at + most]
    return lines[-most:]


def main(arguments):
    keep = None
    if arguments[:1] == ["--keep"]:
        keep, arguments = arguments[1], arguments[2:]
    all_cases = list(cases(arguments))
    skips = [case for case in all_cases if skipped(case)]
    if skips:
        print("%d test%s skipped:" % (len(skips), " was" if len(skips) == 1 else "s were"))
        for case in skips:
            print("  %s: %s" % (case.get("name", "unnamed"),
                                reason(case.findtext("system-out") or "")))
    failures = [case for case in all_cases if failed(case)]
    if failures:
        print("%d test%s failed:" % (len(failures), "" if len(failures) == 1 else "s"))
    for case in failures:
        output = case.findtext("system-out") or ""
        print("  %s (%s)" % (case.get("name", "unnamed"), case.get("status", "fail")))
        for line in how(output):
            print("    " + line)
        if keep:
            name = re.sub(r"[^A-Za-z0-9._-]", "_", case.get("name", "unnamed"))
            with open("%s/%s.txt" % (keep, name), "w") as out:
                out.write(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
