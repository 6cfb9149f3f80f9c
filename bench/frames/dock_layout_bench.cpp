// A frame with 24 toolkit bars, six on each edge in two rows of three,
// resized 1,000 times: each resize lays every dock bar out at once. The
// anchor is the same frame and bars under the framework's own dock bars,
// measured in the same run; the ratio is toolkit time / framework time.
#include "bench_clock.h"
#include "bench_goal.h"

#include <frames/frames.h>

#include <stdio.h>

#include <memory>
#include <vector>

namespace
{
const int kResizes = 1000;
const int kChunks = 10;  // the two sides alternate in chunks of resizes
const int kBarsPerRow = 3;
const int kRowsPerEdge = 2;
const UINT kFirstBarID = 0xE840;
const CSize kSizes[] = { CSize(1000, 760), CSize(880, 640) };

CWinApp g_app(TEXT("Dock layout bench"));

const struct
{
    UINT nDockBarID;
    DWORD dwSide;
} kEdges[] = {
    { AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP },
    { AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM },
    { AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT },
    { AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT },
};

struct Setup
{
    CFrameWnd* pFrame = NULL;
    std::vector<std::unique_ptr<SECControlBar>> bars;
};

// Docks a bar in row nRow (from 1) of the dock bar, after nCol bars of it:
// by position in a toolkit dock bar, by a rectangle just past the bar
// before it in the framework's.
void DockInRow(CFrameWnd* pFrame, CDockBar* pDockBar, CControlBar* pBar, int nRow, int nCol, CControlBar* pBefore)
{
    if (pDockBar->IsKindOf(RUNTIME_CLASS(SECDockBar)))
    {
        ((SECDockBar*)pDockBar)->DockControlBarAtRowColumn(pBar, nCol, nRow);
        return;
    }
    pFrame->RecalcLayout();
    CRect rect;
    pBefore->GetWindowRect(&rect);
    BOOL bHorz = (pDockBar->m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    rect.OffsetRect(bHorz ? rect.Width() / 2 + 1 : 0, bHorz ? 0 : rect.Height() / 2 + 1);
    pFrame->DockControlBar(pBar, pDockBar, &rect);
}

Setup MakeFrame(CRuntimeClass* pDockBarClass)
{
    Setup s;
    s.pFrame = new CFrameWnd;
    s.pFrame->m_pDockBarClass = pDockBarClass;
    s.pFrame->Create(NULL, TEXT("Dock layout"), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                     CRect(CPoint(0, 0), kSizes[0]));
    s.pFrame->EnableDocking(CBRS_ALIGN_ANY);
    UINT nID = kFirstBarID;
    for (const auto& edge : kEdges)
    {
        CDockBar* pDockBar = (CDockBar*)s.pFrame->GetControlBar(edge.nDockBarID);
        for (int nRow = 0; nRow < kRowsPerEdge; ++nRow)
        {
            CControlBar* pPrevious = NULL;
            for (int nCol = 0; nCol < kBarsPerRow; ++nCol)
            {
                auto bar = std::make_unique<SECControlBar>();
                bar->Create(s.pFrame, TEXT("Bar"), WS_CHILD | WS_VISIBLE | edge.dwSide, 0, nID++);
                bar->m_szDockHorz = CSize(150, 40);
                bar->m_szDockVert = CSize(60, 150);
                bar->EnableDocking(CBRS_ALIGN_ANY);
                if (pPrevious == NULL)
                    s.pFrame->DockControlBar(bar.get(), pDockBar);
                else
                    DockInRow(s.pFrame, pDockBar, bar.get(), nRow + 1, nCol, pPrevious);
                pPrevious = bar.get();
                s.bars.push_back(std::move(bar));
            }
        }
    }
    s.pFrame->RecalcLayout();
    return s;
}

// Rows of the frame's dock bars with at least one bar, summed.
int CountRows(CFrameWnd* pFrame)
{
    int nRows = 0;
    for (const auto& edge : kEdges)
    {
        CDockBar* pDockBar = (CDockBar*)pFrame->GetControlBar(edge.nDockBarID);
        bool bBar = false;
        for (int i = 1; i < (int)pDockBar->m_arrBars.GetSize(); ++i)
        {
            if (pDockBar->m_arrBars[i] == NULL)
            {
                nRows += bBar;
                bBar = false;
            }
            else
                bBar |= pDockBar->GetDockedControlBar(i) != NULL;
        }
    }
    return nRows;
}

// Seconds for nResizes resizes; each lays the frame out (WM_SIZE).
double TimeResizes(CFrameWnd* pFrame, int nResizes)
{
    double start = Now();
    for (int i = 0; i < nResizes; ++i)
    {
        CSize size = kSizes[(i + 1) % 2];
        pFrame->SetWindowPos(NULL, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return Now() - start;
}

void Settle()
{
    MSG msg;
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        ::DispatchMessage(&msg);
}
}  // namespace

int main()
{
    Setup toolkit = MakeFrame(RUNTIME_CLASS(SECDockBar));
    Setup framework = MakeFrame(NULL);
    Settle();
    printf("rows: toolkit %d, framework %d (of %d)\n", CountRows(toolkit.pFrame), CountRows(framework.pFrame),
           4 * kRowsPerEdge);
    // The sides alternate so that neither has the machine to itself.
    double dToolkit = 0, dFramework = 0;
    for (int nChunk = 0; nChunk < kChunks; ++nChunk)
    {
        dToolkit += TimeResizes(toolkit.pFrame, kResizes / kChunks);
        Settle();
        dFramework += TimeResizes(framework.pFrame, kResizes / kChunks);
        Settle();
    }
    dToolkit /= kResizes;
    dFramework /= kResizes;
    printf("dock layout, 24 bars, per frame resize: toolkit %.1f us; anchor, framework dock bars %.1f us; "
           "ratio %.2f (goal at most 2: %s)\n",
           dToolkit * 1e6, dFramework * 1e6, dToolkit / dFramework, Met(dToolkit / dFramework <= 2));
    toolkit.pFrame->DestroyWindow();
    framework.pFrame->DestroyWindow();
    return 0;
}
