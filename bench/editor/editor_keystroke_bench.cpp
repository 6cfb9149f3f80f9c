// The time from a keystroke to its repaint in a source view holding 2,000
// lines of script, beside the system's Rich Edit control given the same
// text, caret and keystrokes in the same run, and beside one 60 Hz frame.
// Each keystroke is a character or a Backspace, sent to the focused window
// and followed by the paint it caused.
#include "bench_clock.h"
#include "bench_goal.h"

#include "bench_view.h"

#include <richedit.h>
#include <stdio.h>

#include <string>

namespace
{
const int kLines = 2000;
const int kKeys = 400;
const int kCaretLine = 20;
const int kCaretColumn = 12;
const double kFrameMs = 1000.0 / 60;
const CRect kClient(0, 0, 640, 480);

CWinApp g_app(TEXT("Editor keystroke bench"));

// The script with the given line break after every line.
std::string ScriptText(const char* pszBreak)
{
    std::string text;
    for (int i = 0; i < kLines; i++)
        text += "    If count" + std::to_string(i) + " > 10 Then Print \"step \" & " + std::to_string(i * 7) +
                " ' check" + pszBreak;
    return text;
}

// Types kKeys keystrokes into hWnd, each followed by its paint; the mean ms.
double Keystrokes(HWND hWnd)
{
    double total = 0;
    for (int i = 0; i < kKeys; i++)
    {
        double start = Now();
        ::SendMessage(hWnd, WM_CHAR, i % 2 ? '\b' : 'x', 1);
        ::UpdateWindow(hWnd);
        total += Now() - start;
    }
    return 1000 * total / kKeys;
}

double SourceView(const std::string& text)
{
    BenchView bench(text, kClient);
    bench.pView->MoveCaret(kCaretColumn, kCaretLine, FALSE);
    bench.pView->UpdateWindow();
    return Keystrokes(bench.pView->m_hWnd);
}

double RichEdit(const std::string& text)
{
    ::LoadLibraryA("riched20.dll");
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "Rich Edit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, kClient, NULL, 0);
    HWND hEdit = ::CreateWindowExA(0, "RichEdit20A", "",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                                       ES_AUTOVSCROLL,
                                   0, 0, kClient.Width(), kClient.Height(), parent.m_hWnd, NULL, NULL, NULL);
    ::SendMessage(hEdit, WM_SETFONT, (WPARAM)::GetStockObject(ANSI_FIXED_FONT), FALSE);
    ::SendMessage(hEdit, EM_EXLIMITTEXT, 0, (LPARAM)(text.size() * 2));
    ::SetWindowTextA(hEdit, text.c_str());
    ::SetFocus(hEdit);
    LONG offset = (LONG)::SendMessage(hEdit, EM_LINEINDEX, kCaretLine, 0) + kCaretColumn;
    ::SendMessage(hEdit, EM_SETSEL, offset, offset);
    ::UpdateWindow(hEdit);
    double ms = Keystrokes(hEdit);
    parent.DestroyWindow();
    return ms;
}
}  // namespace

int main()
{
    double view = SourceView(ScriptText("\n"));
    double rich = RichEdit(ScriptText("\r\n"));
    printf("keystroke to repaint, %d lines: %.2f ms, anchor Rich Edit %.2f ms, ratio %.2f\n", kLines, view, rich,
           view / rich);
    printf("keystroke to repaint against one 60 Hz frame: %.2f ms, anchor %.1f ms, ratio %.2f "
           "(goal at most 1: %s)\n",
           view, kFrameMs, view / kFrameMs, Met(view <= kFrameMs));
    return 0;
}
