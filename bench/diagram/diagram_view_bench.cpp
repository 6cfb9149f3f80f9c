// A diagram of 1,000 nodes (an area holding a box, a text and four ports)
// joined in a ring by 1,000 labelled links, shown in a view and painted
// whole into one memory DC at 100 % and 50 %, and picked at 10,000 points.
// The anchors, measured in the same run: the same boxes, texts, port
// images, link lines, arrowheads and labels drawn straight with GDI into
// the same DC under the same mapping (the bench counts the pixels in which
// the two pictures differ: none), and a flat loop over the node
// rectangles. Ratios are view time / anchor time.
#include "bench_canvas.h"
#include "bench_clock.h"

#include <diagram/diagram.h>

#include <stdio.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
const int kColumns = 40;
const int kRows = 25;
const int kNodes = kColumns * kRows;
const int kBox = 200;
const int kPitch = 250;
const int kPort = 50;
const int kPicks = 10000;
const int kRounds = 5;  // each figure is the best of five, the least disturbed
const CSize kCanvas(kColumns * kPitch * 32 / 100, kRows * kPitch * 32 / 100);

class BenchApp : public CWinApp, public CGoGlobals
{
public:
    BenchApp() : CWinApp(TEXT("Diagram view bench")) { Init(); }
};
BenchApp g_app;

struct Node
{
    CGoArea* pArea;
    CGoText* pText;
    CGoPort* ports[4];  // top, right, bottom, left
};

// A strip of four blue cells and its mask (all of each cell shows).
void MakeStrip(CBitmap*& rpImages, CBitmap*& rpMask)
{
    CDC screen;
    screen.Attach(::GetDC(NULL));
    rpImages = new CBitmap;
    rpImages->CreateCompatibleBitmap(&screen, 64, 16);
    rpMask = new CBitmap;
    rpMask->CreateBitmap(64, 16, 1, 1, NULL);
    CDC image, mask;
    image.CreateCompatibleDC(&screen);
    mask.CreateCompatibleDC(&screen);
    CBitmap* pOldImage = image.SelectObject(rpImages);
    CBitmap* pOldMask = mask.SelectObject(rpMask);
    image.FillSolidRect(0, 0, 64, 16, RGB(0, 0, 200));
    mask.FillSolidRect(0, 0, 64, 16, RGB(0, 0, 0));
    image.SelectObject(pOldImage);
    mask.SelectObject(pOldMask);
    ::ReleaseDC(NULL, screen.Detach());
}

Node AddNode(CGoDocument& doc, int i)
{
    int x = (i % kColumns) * kPitch + 25, y = -(i / kColumns) * kPitch - 25;
    Node node;
    node.pArea = new CGoArea;
    CGoRectangle* pBox = new CGoRectangle(x, y, kBox, kBox);
    pBox->SetBrushKind(kGoCustomKind);
    pBox->SetBrushColor(RGB(255, 255, 220));
    node.pArea->AddChildTail(pBox, FALSE);
    TCHAR name[16];
    wsprintf(name, TEXT("Step %d"), i);
    node.pText = new CGoText(x + 20, y - 80, 0, 40, name, NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft, FALSE, FALSE);
    node.pArea->AddChildTail(node.pText, FALSE);
    const int places[4][3] = {
        { x + kBox / 2 - kPort / 2, y + kPort / 2, kGoPortTop },
        { x + kBox - kPort / 2, y - kBox / 2 + kPort / 2, kGoPortRight },
        { x + kBox / 2 - kPort / 2, y - kBox + kPort / 2, kGoPortBottom },
        { x - kPort / 2, y - kBox / 2 + kPort / 2, kGoPortLeft },
    };
    for (int p = 0; p < 4; p++)
    {
        node.ports[p] = new CGoPort(places[p][0], places[p][1], -1, places[p][2], places[p][2]);
        node.ports[p]->SetStyle(p);
        node.pArea->AddChildTail(node.ports[p], FALSE);
    }
    doc.AddObjectTail(node.pArea, FALSE);
    return node;
}

// The same picture with GDI calls, in the document's order (labels at the
// bottom, then each node's box, text and ports, then the links on top),
// with the same pens, brushes, fonts and clipping as the shapes: the stock
// black pen, the box's brush and the stock black brush for arrowheads, the
// texts' fonts (made once here) clipped to their rectangles.
struct PlainPainter
{
    std::vector<CRect> boxes;
    std::vector<CString> names;
    std::vector<CRect> nameRects;
    std::vector<CRect> ports;  // four per node
    std::vector<int> portStyles;
    std::vector<std::vector<POINT>> lines;
    std::vector<std::vector<POINT>> arrows;
    std::vector<CRect> labelRects;
    std::vector<CString> labels;
    CBitmap* pImages = NULL;
    CBitmap* pMask = NULL;

    static void Text(CDC* pDC, const CRect& rect, const CString& text)
    {
        pDC->ExtTextOut(rect.left, rect.top, ETO_CLIPPED, &rect, text, text.GetLength(), NULL);
    }

    void Paint(CDC* pDC)
    {
        CBrush box(RGB(255, 255, 220));
        CFont font;
        font.CreateFont(40, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, OUT_TT_ONLY_PRECIS, 0, DRAFT_QUALITY, 0, TEXT("Arial"));
        CFont label;
        label.CreateFont(50, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, OUT_TT_ONLY_PRECIS, 0, DRAFT_QUALITY, 0, TEXT("Arial"));
        CGdiObject* pOldPen = pDC->SelectStockObject(BLACK_PEN);
        CBrush* pOldBrush = pDC->SelectObject(&box);
        CFont* pOldFont = pDC->SelectObject(&label);
        // Strips are screen bitmaps: their DCs are the screen's.
        CDC image, mask;
        image.CreateCompatibleDC(NULL);
        mask.CreateCompatibleDC(NULL);
        CBitmap* pOldImage = image.SelectObject(pImages);
        CBitmap* pOldMask = mask.SelectObject(pMask);
        for (size_t i = 0; i < labels.size(); i++)
            Text(pDC, labelRects[i], labels[i]);
        pDC->SelectObject(&font);
        for (size_t i = 0; i < boxes.size(); i++)
        {
            pDC->Rectangle(boxes[i]);
            Text(pDC, nameRects[i], names[i]);
            for (size_t p = 4 * i; p < 4 * i + 4; p++)
            {
                const CRect& r = ports[p];
                int xCell = portStyles[p] * 16;
                pDC->StretchBlt(r.left, r.top, r.Width(), r.Height(), &mask, xCell, 0, 16, 16, SRCAND);
                pDC->StretchBlt(r.left, r.top, r.Width(), r.Height(), &image, xCell, 0, 16, 16, SRCPAINT);
            }
        }
        pDC->SelectStockObject(BLACK_BRUSH);
        for (size_t i = 0; i < lines.size(); i++)
        {
            pDC->Polyline(lines[i].data(), (int)lines[i].size());
            pDC->Polygon(arrows[i].data(), 3);
        }
        image.SelectObject(pOldImage);
        mask.SelectObject(pOldMask);
        pDC->SelectObject(pOldFont);
        pDC->SelectObject(pOldBrush);
        pDC->SelectObject(pOldPen);
    }
};

template <class Fn>
double Best(Fn fn)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; round++)
    {
        double start = Now();
        fn();
        best = std::min(best, Now() - start);
    }
    return best;
}
}  // namespace

int main()
{
    MakeStrip(CGoPort::s_pImages, CGoPort::s_pMask);
    CGoDocument doc;
    doc.m_bAutoDelete = FALSE;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CGoView);
    context.m_pCurrentDoc = &doc;
    CFrameWnd* pFrame = new CFrameWnd;
    pFrame->Create(NULL, TEXT("Diagram view bench"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), NULL, NULL, 0,
                   &context);
    pFrame->InitialUpdateFrame(&doc, FALSE);
    CGoView* pView = static_cast<CGoView*>(CWnd::FromHandlePermanent(::GetDlgItem(*pFrame, AFX_IDW_PANE_FIRST)));

    std::vector<Node> nodes;
    for (int i = 0; i < kNodes; i++)
        nodes.push_back(AddNode(doc, i));
    std::vector<CGoLabeledLink*> links;
    for (int i = 0; i < kNodes; i++)
    {
        CGoLabeledLink* pLink = new CGoLabeledLink(nodes[i].ports[1], nodes[(i + 1) % kNodes].ports[3], TEXT("= 0"));
        doc.AddObjectTail(pLink, FALSE);
        links.push_back(pLink);
    }

    // The anchor draws from strips of its own: the view keeps its strips
    // selected into its own memory DCs.
    PlainPainter plain;
    MakeStrip(plain.pImages, plain.pMask);
    for (const Node& node : nodes)
    {
        POSITION pos = node.pArea->GetFirstChildPos();
        plain.boxes.push_back(node.pArea->GetNextChild(pos)->GetBoundingRect());
        plain.names.push_back(node.pText->GetText());
        plain.nameRects.push_back(node.pText->GetBoundingRect());
        for (CGoPort* pPort : node.ports)
        {
            plain.ports.push_back(pPort->GetBoundingRect());
            plain.portStyles.push_back(pPort->GetStyle());
        }
    }
    for (CGoLabeledLink* pLink : links)
    {
        std::vector<POINT> points;
        for (int i = 0; i < pLink->GetNumPoints(); i++)
            points.push_back(pLink->GetPoint(i));
        plain.lines.push_back(points);
        POINT arrow[3];
        CPoint shaft = pLink->GetBeforeEndPoint(), tip = pLink->GetEndPoint();
        CGoLink::ArrowheadPoints(shaft.x, shaft.y, tip.x, tip.y, arrow);
        plain.arrows.push_back(std::vector<POINT>(arrow, arrow + 3));
        plain.labelRects.push_back(pLink->GetLabel()->GetBoundingRect());
        plain.labels.push_back(pLink->GetLabel()->GetText());
    }

    // One memory DC of the whole diagram at 100 %.
    BenchCanvas canvas(kCanvas);
    CDC& memory = canvas.dc;

    printf("diagram: %d nodes (area, box, text, four ports), %d labelled links; canvas %ld x %ld pixels\n", kNodes,
           (int)links.size(), kCanvas.cx, kCanvas.cy);
    const size_t nPixels = (size_t)kCanvas.cx * kCanvas.cy;
    std::vector<DWORD> anchorPicture(nPixels);
    for (int zoom : { 100, 50 })
    {
        pView->SetZoom(zoom);
        auto paintView = [&] {
            int nSaved = memory.SaveDC();
            pView->OnPrepareDC(&memory);
            pView->OnDraw(&memory);
            memory.RestoreDC(nSaved);
        };
        auto paintAnchor = [&] {
            int nSaved = memory.SaveDC();
            memory.FillSolidRect(0, 0, kCanvas.cx, kCanvas.cy, doc.GetBackgroundColor());
            pView->OnPrepareDC(&memory);
            plain.Paint(&memory);
            memory.RestoreDC(nSaved);
        };
        double dView = Best(paintView);
        double dPlain = Best(paintAnchor);
        // The anchor is honest when it draws the very same picture.
        ::GdiFlush();
        const DWORD* pPixels = canvas.Pixels();
        anchorPicture.assign(pPixels, pPixels + nPixels);
        paintView();
        ::GdiFlush();
        int nDiffering = 0;
        for (size_t i = 0; i < nPixels; i++)
            nDiffering += pPixels[i] != anchorPicture[i];
        printf("repaint at %d %%: view %.1f ms; anchor, the same shapes with GDI %.1f ms; ratio %.2f (goal at most 2); "
               "%d pixels differ\n",
               zoom, dView * 1e3, dPlain * 1e3, dView / dPlain, nDiffering);
    }

    pView->SetZoom(100);
    std::mt19937 random(1);
    std::vector<CPoint> points;
    for (int i = 0; i < kPicks; i++)
        points.push_back(CPoint((int)(random() % (kColumns * kPitch)), -(int)(random() % (kRows * kPitch))));
    CClientDC dc(pView);
    pView->OnPrepareDC(&dc);
    int nViewHits = 0, nPlainHits = 0;
    double dPick = Best([&] {
        nViewHits = 0;
        for (const CPoint& p : points)
            nViewHits += pView->PickObject(&dc, p.x, p.y, FALSE) != NULL;
    });
    double dFlat = Best([&] {
        nPlainHits = 0;
        for (const CPoint& p : points)
            for (const CRect& r : plain.boxes)
                if (r.left <= p.x && p.x <= r.right && r.bottom <= p.y && p.y <= r.top)
                {
                    nPlainHits++;
                    break;
                }
    });
    printf("%d picks (%d hits; %d in node boxes): view %.2f ms; anchor, a flat loop over the node rectangles "
           "%.2f ms; ratio %.2f (goal at most 10)\n",
           kPicks, nViewHits, nPlainHits, dPick * 1e3, dFlat * 1e3, dPick / dFlat);

    pFrame->DestroyWindow();
    doc.DeleteContents();
    CGoPort::FreeSharedImages();
    delete plain.pImages;
    delete plain.pMask;
    return 0;
}
