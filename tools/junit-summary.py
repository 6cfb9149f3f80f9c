#!/usr/bin/python3
"""What the JUnit files of ctest runs tell beyond ctest's own lines: prints
the tests that were skipped, each with the reason it gave, and with
--keep FOLDER writes the whole output of each test that failed into the
folder, a file per test.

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
    if keep:
        for case in all_cases:
            if failed(case):
                name = re.sub(r"[^A-Za-z0-9._-]", "_", case.get("name", "unnamed"))
                with open("%s/%s.txt" % (keep, name), "w") as out:
                    out.write(case.findtext("system-out") or "")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
