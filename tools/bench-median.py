"""Combines a benchmark program's runs, or prints the ratios of bench ways.

bench-median.py RUN...: prints the runs' output line by line, each number
the median of that number in every run, where the runs printed lines of the
same shape (the same text around the numbers); a line whose shape differs
between runs is printed from each run. One run is printed as it is.

bench-median.py --ratios WAY-FILE...: prints, per benchmark program, each
line that gives a ratio or a goal (says "ratio" or "goal"), once per way (the file's name without .txt), one
way's under the other's.
"""
import os
import re
import statistics
import sys

NUMBER = re.compile(r"-?\d+(?:[.,]\d+)*(?:[eE][-+]?\d+)?")
RATIO = re.compile(r"\b(ratio|goal)\b", re.IGNORECASE)


def shape(line):
    """The line's text around its numbers, its spaces as one (columns padded
    to their numbers' widths line up differently from run to run)."""
    return " ".join(NUMBER.sub("#", line).split())


def median_line(lines):
    """The line with each number the median of its values in `lines`."""
    values = [NUMBER.findall(line) for line in lines]
    parts = NUMBER.split(lines[0])
    out = [parts[0]]
    for i, part in enumerate(parts[1:]):
        texts = [v[i] for v in values]
        numbers = [float(t.replace(",", "")) for t in texts]
        middle = statistics.median_low(numbers)
        out.append(texts[numbers.index(middle)].rjust(len(texts[0])))
        out.append(part)
    return "".join(out)


def combine(paths):
    runs = [open(p, errors="replace").read().splitlines() for p in paths]
    if len(runs) > 1:
        print(f"(median of {len(runs)} runs)")
    for index in range(max(len(r) for r in runs)):
        lines = [r[index] for r in runs if index < len(r)]
        if len(lines) == len(runs) and len({shape(line) for line in lines}) == 1:
            print(median_line(lines))
        else:
            for run, line in enumerate(lines, 1):
                print(f"run {run}: {line}")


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


if sys.argv[1] == "--ratios":
    ratios(sys.argv[2:])
else:
    combine(sys.argv[1:])
