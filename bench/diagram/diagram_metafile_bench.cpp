// A metafile shape of 320 x 240 pixels drawn 1,000 times at 100 % into a
// memory DC from the globals' bitmap cache. The anchor, measured in the
// same run: PlayEnhMetaFile of the same file into the same rectangle of the
// same DC, 1,000 times. The picture is an enhanced metafile written at run
// time: 100 filled ellipses, polylines and texts.
#include "bench_canvas.h"
#include "bench_clock.h"
#include "bench_goal.h"

#include <diagram/diagram.h>

#include <stdio.h>

#include <algorithm>

namespace
{
const int kDraws = 1000;
const int kRounds = 5;  // each figure is the best of five, the least disturbed
const double kGoal = 0.2;
const CSize kPixels(320, 240);

class BenchApp : public CWinApp, public CGoGlobals
{
public:
    BenchApp() : CWinApp(TEXT("Diagram metafile bench")) { Init(); }
};
BenchApp g_app;

CString WritePicture()
{
    TCHAR folder[MAX_PATH], path[MAX_PATH];
    ::GetTempPath(MAX_PATH, folder);
    ::GetTempFileName(folder, TEXT("gmf"), 0, path);
    ::DeleteFile(path);
    CString name = path;
    name += TEXT(".emf");
    HDC hDC = ::CreateEnhMetaFile(NULL, name, NULL, NULL);
    for (int i = 0; i < 100; i++)
    {
        int x = (i * 37) % 300, y = (i * 53) % 220;
        HBRUSH hBrush = ::CreateSolidBrush(RGB(i % 256, (i * 7) % 256, (i * 13) % 256));
        HGDIOBJ hOld = ::SelectObject(hDC, hBrush);
        ::Ellipse(hDC, x, y, x + 40, y + 30);
        POINT line[3] = { { x, y }, { x + 20, y + 25 }, { x + 35, y + 5 } };
        ::Polyline(hDC, line, 3);
        ::TextOut(hDC, x, y + 10, TEXT("Step"), 4);
        ::SelectObject(hDC, hOld);
        ::DeleteObject(hBrush);
    }
    ::DeleteEnhMetaFile(::CloseEnhMetaFile(hDC));
    return name;
}

template <class Fn>
double BestOf(Fn fn)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; round++)
    {
        double start = Now();
        for (int i = 0; i < kDraws; i++)
            fn();
        ::GdiFlush();
        best = std::min(best, Now() - start);
    }
    return best;
}
}  // namespace

int main()
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    CString name = WritePicture();

    BenchCanvas canvas(kPixels);
    CDC& dc = canvas.dc;
    GoGlobals().PrepareDC(&dc, FALSE, 100);

    // 320 x 240 pixels at 100 % (32 pixels make 100 units).
    CGoMetaFile shape(CRect(0, 0, 1000, -750));
    shape.SetFileName(name);
    shape.Draw(&dc);  // renders the cache piece
    if (shape.GetCachePiece() == NULL)
    {
        printf("metafile shape: no cache piece was made\n");
        return 1;
    }
    double cached = BestOf([&] { shape.Draw(&dc); });

    HENHMETAFILE hEnhanced = ::GetEnhMetaFile(name);
    CRect rectDevice(0, 0, 1000, -750);
    dc.LPtoDP(&rectDevice);
    rectDevice.NormalizeRect();
    int nSaved = dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(0, 0);
    double played = BestOf([&] { ::PlayEnhMetaFile(dc, hEnhanced, &rectDevice); });
    dc.RestoreDC(nSaved);
    ::DeleteEnhMetaFile(hEnhanced);

    double ratio = cached / played;
    printf("metafile shape %ld x %ld pixels drawn %d times at 100 %% from the cache: %.1f ms; anchor, "
           "PlayEnhMetaFile of the same file into the same rectangle: %.1f ms; ratio %.3fx "
           "(goal at most %.1fx: %s)\n",
           kPixels.cx, kPixels.cy, kDraws, 1000 * cached, 1000 * played, ratio, kGoal, Met(ratio <= kGoal));

    ::DeleteFile(name);
    g_app.Exit();
    return 0;
}
