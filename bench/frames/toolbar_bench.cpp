// A toolbar of 30 buttons repainted 1,000 times (invalidated and painted at
// once, background included). The anchor is the system's toolbar control
// (ToolbarWindow32) with the same 30 images from the same strip, measured in
// the same run; the ratio is toolkit time / system time.
#include "bench_clock.h"
#include "bench_goal.h"

#include <frames/frames.h>

#include <commctrl.h>
#include <stdio.h>

#include <vector>

namespace
{
// Builds two frames, one docking the toolkit's toolbar made from bitmap resource 200 and 30
// command IDs, the other a system toolbar control fed the same strip, and then times forced
// repaints of each. The two sides are timed in turns, chunk by chunk, with queued messages drained
// between chunks, so a slow stretch on the machine is shared by both. Totals become per-repaint
// times, and the toolkit/system ratio is checked against a goal of at most 1.
const int kRepaints = 1000;
// kRepaints must stay a multiple of kChunks: each chunk times 1000 / 10 = 100 repaints per side,
// but the totals are divided by kRepaints.
const int kChunks = 10;  // the two sides alternate in chunks of repaints
const int kButtons = 30;
const UINT kFirstCommand = 1001;
const UINT kToolBarResource = 200;
const UINT kToolBarID = 59392;
const CSize kFrameSize(820, 120);

CWinApp g_app(TEXT("Toolbar bench"));

// Dispatches every queued message without waiting, so the creation, sizing and paint work left by
// earlier steps runs outside the timed loops.
void Settle()
{
    MSG msg;
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        ::DispatchMessage(&msg);
}

CFrameWnd* MakeFrame(LPCTSTR lpszTitle, int y)
{
    auto* pFrame = new CFrameWnd;
    // Must be set before EnableDocking, which makes the frame's dock bars of this class.
    pFrame->m_pDockBarClass = RUNTIME_CLASS(SECDockBar);
    pFrame->Create(NULL, lpszTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(CPoint(0, y), kFrameSize));
    pFrame->EnableDocking(CBRS_ALIGN_ANY);
    return pFrame;
}

// The system's toolbar with the strip's 30 images, one button each.
HWND MakeSystemToolBar(CFrameWnd* pFrame, HBITMAP hStrip)
{
    HWND hBar = ::CreateWindowEx(0, TOOLBARCLASSNAME, TEXT(""), WS_CHILD | WS_VISIBLE | CCS_TOP, 0, 0, 0, 0,
                                 pFrame->m_hWnd, (HMENU)(UINT_PTR)kToolBarID, AfxGetInstanceHandle(), NULL);
    ::SendMessage(hBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ::SendMessage(hBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 15));
    // With a NULL instance, the second field is taken as the bitmap handle, not as a resource ID.
    TBADDBITMAP strip = { NULL, (UINT_PTR)hStrip };
    ::SendMessage(hBar, TB_ADDBITMAP, kButtons, (LPARAM)&strip);
    std::vector<TBBUTTON> buttons(kButtons);
    for (int i = 0; i < kButtons; ++i)
    {
        buttons[i] = TBBUTTON{};
        buttons[i].iBitmap = i;
        // IDs 1001 to 1030, the same IDs the toolkit bar is defined with in main.
        buttons[i].idCommand = (int)(kFirstCommand + i);
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON;
    }
    ::SendMessage(hBar, TB_ADDBUTTONS, kButtons, (LPARAM)buttons.data());
    ::SendMessage(hBar, TB_AUTOSIZE, 0, 0);
    return hBar;
}

// Seconds for nRepaints repaints of hWnd.
double TimeRepaints(HWND hWnd, int nRepaints)
{
    double start = Now();
    for (int i = 0; i < nRepaints; ++i)
        ::RedrawWindow(hWnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return Now() - start;
}
}  // namespace

int main()
{
    INITCOMMONCONTROLSEX init = { sizeof(init), ICC_BAR_CLASSES };
    ::InitCommonControlsEx(&init);

    CFrameWnd* pToolkitFrame = MakeFrame(TEXT("Toolkit toolbar"), 0);
    SECToolBarManager manager(pToolkitFrame);
    if (!manager.LoadToolBarResource(MAKEINTRESOURCE(kToolBarResource)))
    {
        printf("toolbar resource missing\n");
        return 1;
    }
    std::vector<UINT> ids;
    for (int i = 0; i < kButtons; ++i)
        ids.push_back(kFirstCommand + i);
    manager.DefineDefaultToolBar(kToolBarID, TEXT("Bench"), kButtons, ids.data(), CBRS_ALIGN_ANY,
                                 AFX_IDW_DOCKBAR_TOP);
    manager.CreateDefaultToolBars();
    SECCustomToolBar* pToolBar = manager.FindToolBarById(kToolBarID);

    CFrameWnd* pSystemFrame = MakeFrame(TEXT("System toolbar"), 200);
    CBitmap strip;
    // Same resource as the toolkit bar, so both bars draw the same images.
    LoadSysColorBitmap(strip, MAKEINTRESOURCE(kToolBarResource));
    HWND hSystemBar = MakeSystemToolBar(pSystemFrame, (HBITMAP)strip.m_hObject);
    Settle();

    CRect toolkitRect, systemRect;
    pToolBar->GetClientRect(&toolkitRect);
    ::GetClientRect(hSystemBar, &systemRect);
    // Button counts and sizes are printed so that unequal bars show before any timing.
    printf("toolbars: toolkit %d buttons in %dx%d, system %d buttons in %dx%d\n", pToolBar->GetButtonCount(),
           toolkitRect.Width(), toolkitRect.Height(), (int)::SendMessage(hSystemBar, TB_BUTTONCOUNT, 0, 0),
           systemRect.Width(), systemRect.Height());
    double dToolkit = 0, dSystem = 0;
    for (int nChunk = 0; nChunk < kChunks; ++nChunk)
    {
        dToolkit += TimeRepaints(pToolBar->m_hWnd, kRepaints / kChunks);
        Settle();
        dSystem += TimeRepaints(hSystemBar, kRepaints / kChunks);
        Settle();
    }
    // For example, a 0.05 s total over 1,000 repaints gives 50 us, printed as 50.0.
    dToolkit /= kRepaints;
    dSystem /= kRepaints;
    double dRatio = dToolkit / dSystem;
    printf("toolbar, 30 buttons, per repaint: toolkit %.1f us; anchor, system toolbar %.1f us; "
           "ratio %.2f (goal at most 1: %s)\n",
           dToolkit * 1e6, dSystem * 1e6, dRatio, Met(dRatio <= 1));
    pToolkitFrame->DestroyWindow();
    pSystemFrame->DestroyWindow();
    return 0;
}
