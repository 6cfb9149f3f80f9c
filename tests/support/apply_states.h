// What a property sheet's Apply button shows after each of a person's steps,
// as "<step>: Apply" (enabled) or "<step>: grey", for a test to compare with
// a table of the expected lines.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct SheetStep {
    const char* name;
    std::function<void()> act;
};

inline std::vector<std::string> ApplyAfterEach(HWND sheet, const std::vector<SheetStep>& steps)
{
    const UINT kApplyButton = 0x3021;
    std::vector<std::string> seen;
    for (const SheetStep& step : steps) {
        step.act();
        HWND apply = ::GetDlgItem(sheet, kApplyButton);
        seen.push_back(std::string(step.name) +
                       (apply != NULL && ::IsWindowEnabled(apply) ? ": Apply" : ": grey"));
    }
    return seen;
}
