"""Anchor for replace_all_bench: Python's str.replace of the word the
benchmark replaces, on the same 100,000-line script (bench_script.h makes it
the same way). Prints "PYTHON_REPLACE_SECONDS <best of the runs>",
"PYTHON_REPLACE_COUNT <occurrences>" and "PYTHON_TEXT_BYTES <text size>", so
that the benchmark can check it worked on the same text."""
import time

LINES = 100000
RUNS = 5
WORD = "total"
REPLACEMENT = "grand_total"
PATTERNS = [
    "Dim count%d As Integer", "\tcount%d = count%d + 1 ' one more", "If total > %d Then Print \"over\"",
    "For i = 1 To %d", "Next i", "", "' Section %d of the nightly copy",
]


def script():
    lines = []
    for i in range(LINES):
        pattern = PATTERNS[i % 7]
        lines.append(pattern % ((i,) * pattern.count("%d")))
    return "\r\n".join(lines)


def main():
    text = script()
    best = None
    for _ in range(RUNS):
        start = time.perf_counter()
        replaced = text.replace(WORD, REPLACEMENT)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    assert replaced.count(REPLACEMENT) == text.count(WORD)
    print("PYTHON_REPLACE_SECONDS %.6f" % best)
    print("PYTHON_REPLACE_COUNT %d" % text.count(WORD))
    print("PYTHON_TEXT_BYTES %d" % len(text.encode("latin-1")))


if __name__ == "__main__":
    main()
