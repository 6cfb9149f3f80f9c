// The 100,000-line script of the editor benchmarks: seven kinds of line in
// turn, CR LF between lines and none after the last. replace_all_anchor.py
// makes the same text.
#ifndef BENCH_EDITOR_BENCH_SCRIPT_H
#define BENCH_EDITOR_BENCH_SCRIPT_H

#include <stdio.h>

#include <string>

const int kBenchScriptLines = 100000;

inline std::string MakeBenchScript()
{
    static const char* const kPatterns[] = {
        "Dim count%d As Integer", "\tcount%d = count%d + 1 ' one more", "If total > %d Then Print \"over\"",
        "For i = 1 To %d", "Next i", "", "' Section %d of the nightly copy",
    };
    std::string text;
    char line[128];
    for (int i = 0; i < kBenchScriptLines; ++i)
    {
        snprintf(line, sizeof(line), kPatterns[i % 7], i, i);
        text += line;
        text += i + 1 < kBenchScriptLines ? "\r\n" : "";
    }
    return text;
}

#endif
