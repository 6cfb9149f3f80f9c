// The texts that the list and tree controls keep for their items.
#pragma once

#include <windows.h>

#include <string.h>
#include <tchar.h>

// A copy of the text on the heap, for the control to free with delete[].
inline LPTSTR CopyText(LPCTSTR lpszText)
{
    size_t n = _tcslen(lpszText) + 1;
    LPTSTR p = new TCHAR[n];
    memcpy(p, lpszText, n * sizeof(TCHAR));
    return p;
}
