"""Combines a benchmark program's runs, or prints the ratios of bench ways.

bench-median.py RUN...: prints the runs' output line by line, each number
the median of that number in every run, where the runs printed lines of the
same shape (the same text around the numbers, whatever their verdicts "met"
and "not met"); a line whose shape differs between runs is printed from each
run. Where the runs' verdicts differ, the median line's verdict is worked out
again from its own figure: the number just before its goal (on the line
before when the goal starts its line), or else the first number that carries
the goal's unit; a line that names no such figure is printed from each run.
One run is printed as it is.

bench-median.py --ratios WAY-FILE...: prints, per benchmark program, each
line that gives a ratio or a goal (says "ratio" or "goal"), once per way (the file's name without .txt), one
way's under the other's.

bench-median.py --check: combines sample runs and says whether each came out
as it should (the bench script runs it first).
"""
import os
import re
import statistics
import sys

NUMBER_TEXT = r"-?\d+(?:[.,]\d+)*(?:[eE][-+]?\d+)?"
NUMBER = re.compile(NUMBER_TEXT)
RATIO = re.compile(r"\b(ratio|goal)\b", re.IGNORECASE)
VERDICT = re.compile(r"(?<=: )(?:not )?met(?=\))")
# A goal and its verdict: "(goal at most 2.0: met)", "(goal at least 5x: ...)",
# "(goal between 0.5 and 2: ...)", "(goal 0.90 to 1.10: ...)"; the unit is
# what follows the goal's number (" ms", "x", " s per step").
GOAL = re.compile(rf"\(goal (?:at (?P<side>most|least) (?P<bound>{NUMBER_TEXT})|"
                  rf"between (?P<low>{NUMBER_TEXT}) and (?P<high>{NUMBER_TEXT})|"
                  rf"(?P<from>{NUMBER_TEXT}) to (?P<to>{NUMBER_TEXT}))"
                  r"(?P<unit>[^:()]*): (?:not )?met\)")


def value(text):
    return float(text.replace(",", ""))


def shape(line):
    """The line's text around its numbers, its spaces as one (columns padded
    to their numbers' widths line up differently from run to run), without
    its verdict."""
    return " ".join(NUMBER.sub("#", VERDICT.sub("?", line)).split())


def median_line(lines):
    """The line with each number the median of its values in `lines`."""
    values = [NUMBER.findall(line) for line in lines]
    parts = NUMBER.split(lines[0])
    out = [parts[0]]
    for i, part in enumerate(parts[1:]):
        texts = [v[i] for v in values]
        numbers = [value(t) for t in texts]
        middle = statistics.median_low(numbers)
        out.append(texts[numbers.index(middle)].rjust(len(texts[0])))
        out.append(part)
    return "".join(out)


def with_verdict(line, before):
    """The line with its goal's verdict worked out from its figure, or None
    where neither the line nor `before`, the line printed before it, names
    the figure."""
    goal = GOAL.search(line)
    if not goal:
        return None
    unit = goal["unit"]
    ahead = line[:goal.start()]
    ending = re.compile(rf"({NUMBER_TEXT}){re.escape(unit)}\s*$")
    found = ending.search(ahead)
    if not found and not ahead.strip() and before is not None:
        found = ending.search(before)
    if not found and unit.strip():
        found = re.search(rf"(?<![\d.,])({NUMBER_TEXT}){re.escape(unit)}\b", ahead)
    if not found:
        return None
    figure = value(found[1])
    if goal["side"] == "most":
        met = figure <= value(goal["bound"])
    elif goal["side"] == "least":
        met = figure >= value(goal["bound"])
    else:
        low, high = (goal["low"], goal["high"]) if goal["low"] else (goal["from"], goal["to"])
        met = value(low) <= figure <= value(high)
    return line[:goal.start()] + VERDICT.sub("met" if met else "not met", goal[0]) + line[goal.end():]


def combined(runs):
    """The lines to print for runs given as lists of lines."""
    out = []
    if len(runs) > 1:
        out.append(f"(median of {len(runs)} runs)")
    before = None
    for index in range(max(len(r) for r in runs)):
        lines = [r[index] for r in runs if index < len(r)]
        median = None
        if len(lines) == len(runs) and len({shape(line) for line in lines}) == 1:
            median = median_line(lines)
            if len({tuple(VERDICT.findall(line)) for line in lines}) > 1:
                median = with_verdict(median, before)
        if median is None:
            out.extend(f"run {run}: {line}" for run, line in enumerate(lines, 1))
        else:
            out.append(median)
        before = median
    return out


def combine(paths):
    runs = [open(p, errors="replace").read().splitlines() for p in paths]
    for line in combined(runs):
        print(line)


def ratios(paths):
    ways = {}
    for path in paths:
        if not os.path.exists(path):
            continue
        way = os.path.basename(path).removesuffix(".txt")
        program = None
        for line in open(path, errors="replace").read().splitlines():
            if line.startswith("== "):
                program = line[3:]
            elif program and RATIO.search(line):
                ways.setdefault(program, {}).setdefault(way, []).append(line.strip())
    for program, found in ways.items():
        print(f"== {program}")
        width = max(len(way) for way in found)
        for way, lines in found.items():
            for line in lines:
                print(f"  {way:<{width}}  {line}")


# Runs whose lines differ in their verdicts only, as benchmarks print them
# near their goals, and what combining them prints.
CHECKS = [
    ("the figure just before its goal",
     [["ratio: 1.95 (goal at most 2.0: met)"], ["ratio: 2.10 (goal at most 2.0: not met)"],
      ["ratio: 2.05 (goal at most 2.0: not met)"]],
     ["ratio: 2.05 (goal at most 2.0: not met)"]),
    ("a figure between two bounds",
     [["ratio (1000000 terms / 10000 terms): 0.48 (goal between 0.5 and 2: not met)"],
      ["ratio (1000000 terms / 10000 terms): 0.55 (goal between 0.5 and 2: met)"],
      ["ratio (1000000 terms / 10000 terms): 0.52 (goal between 0.5 and 2: met)"]],
     ["ratio (1000000 terms / 10000 terms): 0.52 (goal between 0.5 and 2: met)"]),
    ("the first figure in the goal's unit",
     [["open    100000 objects    99.000 ms    40.000 ms       2.48 (goal at most 100 ms: met)"],
      ["open    100000 objects   101.000 ms    41.000 ms       2.46 (goal at most 100 ms: not met)"],
      ["open    100000 objects   102.000 ms    39.000 ms       2.62 (goal at most 100 ms: not met)"]],
     ["open    100000 objects    101.000 ms    40.000 ms       2.48 (goal at most 100 ms: not met)"]),
    ("a goal on the line after its figure",
     [["window: 9.0 ms; bare: 2.0 ms; ratio 4.50", "  (goal at most 5: met)"],
      ["window: 11.0 ms; bare: 2.0 ms; ratio 5.50", "  (goal at most 5: not met)"],
      ["window: 10.4 ms; bare: 2.0 ms; ratio 5.20", "  (goal at most 5: not met)"]],
     ["window: 10.4 ms; bare: 2.0 ms; ratio 5.20", "  (goal at most 5: not met)"]),
    ("a goal whose figure the line does not name",
     [["1000  steady 78.00% 81.00% (goal at most 80% steady and after a change: not met)"],
      ["1000  steady 79.00% 79.00% (goal at most 80% steady and after a change: met)"]],
     ["run 1: 1000  steady 78.00% 81.00% (goal at most 80% steady and after a change: not met)",
      "run 2: 1000  steady 79.00% 79.00% (goal at most 80% steady and after a change: met)"]),
]


def check():
    failed = 0
    for what, runs, expected in CHECKS:
        got = combined(runs)[1:]
        if got != expected:
            failed += 1
            print(f"bench-median.py: {what}: printed", *got, "instead of", *expected, sep="\n  ")
    return failed


if sys.argv[1] == "--ratios":
    ratios(sys.argv[2:])
elif sys.argv[1] == "--check":
    sys.exit(1 if check() else 0)
else:
    combine(sys.argv[1:])
