/*
 * Builds the windows the view tests drive: a frame holding one source view, or a static splitter
 * of two, over a CLineDoc owned by the host, with the frame resized until each view's client area
 * has the requested size. Keystroke scripts and mouse gestures reach a view only as messages sent
 * to its window, at points computed from display cells. Render draws a view into a top-down 32-bit
 * memory bitmap. ErrorBoxes swaps in a message box handler that records each box into a file-level
 * list, which Take empties, and restores the previous handler when destroyed.
 */
#include "view_fixture.h"
#include "require.h"

#include <gui_test_app.h>

#include <sstream>

namespace
{
// One application object for the whole test program, constructed during static initialisation
// before any test runs.
GuiTestApp g_app(TEXT("Editor view tests"));
}  // namespace

IMPLEMENT_DYNCREATE(TableView, CSourceViewMfc)

SourcePos Pos(int nCol, int nLine)
{
    SourcePos p;
    p.column = nCol;
    p.line = nLine;
    return p;
}

std::string Describe(SourcePos p)
{
    return "(" + std::to_string(p.column) + ", " + std::to_string(p.line) + ")";
}

// ---------------------------------------------------------------- host

EditorHost::EditorHost(const std::string& text, CSize client, Layout layout, CRuntimeClass* pViewClass)
    : m_pSplitter(NULL)
{
    // The document is a member of the host, not a heap object, so closing its last view must not
    // make MFC delete it.
    doc.m_bAutoDelete = FALSE;
    // The text goes in before the views exist, so their initial update already sees it.
    SetText(text);
    CCreateContext context;
    context.m_pNewViewClass = pViewClass;
    context.m_pCurrentDoc = &doc;
    m_pFrame = new CFrameWnd;
    if (layout == kOneView)
    {
        REQUIRE_TRUE(m_pFrame->Create(NULL, TEXT("Source view"), WS_OVERLAPPEDWINDOW, CRect(40, 40, 200, 200), NULL,
                                      NULL, 0, &context));
        // The frame creates the view from the context as the pane with the first pane ID, so it is
        // found again by that ID.
        m_views.push_back(static_cast<CSourceViewMfc*>(
            CWnd::FromHandlePermanent(::GetDlgItem(*m_pFrame, AFX_IDW_PANE_FIRST))));
    }
    else
    {
        REQUIRE_TRUE(m_pFrame->Create(NULL, TEXT("Source views"), WS_OVERLAPPEDWINDOW, CRect(40, 40, 200, 200)));
        // kPlainSplitter gets a plain CSplitterWnd; both are static one-by-two splitters sharing
        // the same context.
        m_pSplitter = layout == kSourceSplitter ? new CSourceSplitterWnd : new CSplitterWnd;
        REQUIRE_TRUE(m_pSplitter->CreateStatic(m_pFrame, 1, 2));
        for (int i = 0; i < 2; i++)
        {
            REQUIRE_TRUE(m_pSplitter->CreateView(0, i, pViewClass, client, &context));
            m_views.push_back(static_cast<CSourceViewMfc*>(m_pSplitter->GetPane(0, i)));
        }
    }
    // FALSE keeps the frame hidden; it is shown only after the sizing below.
    m_pFrame->InitialUpdateFrame(&doc, FALSE);
    // The frame grows by what the views' client areas lack: in a splitter
    // the first column takes what its view lacks, the frame what the last
    // view lacks (twice, as the splitter lays its panes out again).
    for (int nRound = 0; nRound < 2; nRound++)
    {
        CRect outer, first, last;
        m_pFrame->GetWindowRect(&outer);
        View()->GetClientRect(&first);
        m_views.back()->GetClientRect(&last);
        if (m_pSplitter != NULL)
        {
            int cxCurrent, cxMin;
            m_pSplitter->GetColumnInfo(0, cxCurrent, cxMin);
            // Widens the first column by what its view lacks: with 400 wanted, a 300 pixel view
            // and a 310 pixel column, the column becomes 410.
            m_pSplitter->SetColumnInfo(0, cxCurrent + client.cx - first.Width(), 10);
        }
        // Example: a 160 pixel frame whose first view is 120 high, with 240 wanted, becomes 280
        // high.
        m_pFrame->SetWindowPos(NULL, 0, 0, outer.Width() + client.cx - last.Width(),
                               outer.Height() + client.cy - first.Height(),
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (m_pSplitter != NULL)
            m_pSplitter->RecalcLayout();
    }
    m_pFrame->ShowWindow(SW_SHOW);
    for (CSourceViewMfc* pView : m_views)
        pView->UpdateWindow();
}

EditorHost::~EditorHost()
{
    // An ASSERT that returned early from Type may have left Shift or Ctrl held, so they are
    // released before the windows go.
    SetModifierKeys(false, false);
    m_pFrame->DestroyWindow();
    // The splitter was allocated here, so it is deleted once its window has been destroyed.
    delete m_pSplitter;
}

void EditorHost::Focus(int nPane)
{
    // The frame is brought forward first; the checks then confirm both the system focus and the
    // view's own idea of it.
    m_pFrame->SetForegroundWindow();
    if (m_pSplitter != NULL)
        m_pSplitter->SetActivePane(0, nPane);
    View(nPane)->SetFocus();
    EXPECT_EQ(View(nPane)->m_hWnd, ::GetFocus());
    EXPECT_TRUE(View(nPane)->HasFocus());
}

CPoint EditorHost::Cell(int nColumn, int nLine, int nPane) const
{
    CSourceViewMfc* pView = View(nPane);
    CPoint point = pView->PositionToPoint(nColumn, nLine);
    // One pixel right of the cell's left edge and halfway down its line, so a hit test lands
    // inside that cell rather than on its border.
    return CPoint(point.x + 1, point.y + pView->GetLineHeight() / 2);
}

namespace
{
struct NamedKey
{
    const char* pszName;
    UINT nCode;
    bool bChar;
};
// Entries marked bChar go out as WM_CHAR with their control character; the others go out as
// WM_KEYDOWN with a virtual key.
const NamedKey kKeys[] = {
    { "Left", VK_LEFT, false }, { "Right", VK_RIGHT, false }, { "Up", VK_UP, false },
    { "Down", VK_DOWN, false }, { "Home", VK_HOME, false },   { "End", VK_END, false },
    { "PgUp", VK_PRIOR, false }, { "PgDn", VK_NEXT, false },  { "Del", VK_DELETE, false },
    { "Ins", VK_INSERT, false }, { "Esc", VK_ESCAPE, false }, { "BS", '\b', true },
    { "Tab", '\t', true },       { "Enter", '\r', true },
};
}  // namespace

void EditorHost::Type(const char* pszScript, int nPane)
{
    HWND hView = View(nPane)->m_hWnd;
    for (const char* p = pszScript; *p != 0; p++)
    {
        if (*p != '{')
        {
            ::SendMessage(hView, WM_CHAR, (BYTE)*p, 1);
            continue;
        }
        const char* pEnd = strchr(p, '}');
        // Without a closing brace the assertion fails and returns, so the rest of the script is
        // not played.
        ASSERT_TRUE(pEnd != NULL) << pszScript;
        std::string item(p + 1, pEnd);
        p = pEnd;
        int c0, l0, c1, l1;
        // Block is matched before any prefix is stripped, so a + or ^ in front of Block does not
        // parse as Block.
        if (sscanf(item.c_str(), "Block %d %d %d %d", &c0, &l0, &c1, &l1) == 4)
        {
            SetModifierKeys(false, false, true);
            CPoint from = Cell(c0, l0, nPane), to = Cell(c1, l1, nPane);
            ::SendMessage(hView, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
            ::SendMessage(hView, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
            ::SendMessage(hView, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
            SetModifierKeys(false, false);
            continue;
        }
        // Only one prefix character is read: with "+^End" the item left after stripping, "^End",
        // matches no key.
        bool bShift = !item.empty() && item[0] == '+';
        bool bCtrl = !item.empty() && item[0] == '^';
        if (bShift || bCtrl)
            item.erase(0, 1);
        SetModifierKeys(bShift, bCtrl);
        if (sscanf(item.c_str(), "Click %d %d", &c0, &l0) == 2 || sscanf(item.c_str(), "DblClick %d %d", &c0, &l0) == 2)
        {
            CPoint at = Cell(c0, l0, nPane);
            ::SendMessage(hView, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            ::SendMessage(hView, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            // DblClick follows the first click with the double-click message and a second
            // button-up, in the order Windows sends them.
            if (item[0] == 'D')
            {
                ::SendMessage(hView, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
                ::SendMessage(hView, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            }
            SetModifierKeys(false, false);
            continue;
        }
        if (sscanf(item.c_str(), "Drag %d %d %d %d", &c0, &l0, &c1, &l1) == 4)
        {
            CPoint from = Cell(c0, l0, nPane), to = Cell(c1, l1, nPane);
            ::SendMessage(hView, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
            ::SendMessage(hView, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
            ::SendMessage(hView, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
            SetModifierKeys(false, false);
            continue;
        }
        const NamedKey* pKey = NULL;
        for (const NamedKey& key : kKeys)
            if (item == key.pszName)
                pKey = &key;
        // Names are compared exactly, so a lower-case or misspelt key fails here.
        ASSERT_TRUE(pKey != NULL) << "unknown key " << item;
        ::SendMessage(hView, pKey->bChar ? WM_CHAR : WM_KEYDOWN, pKey->nCode, 1);
        SetModifierKeys(false, false);
    }
}

void EditorHost::SetText(const std::string& text)
{
    doc.m_lines.clear();
    size_t start = 0;
    // "a\nb" gives lines "a" and "b"; a trailing newline adds a final empty line, and empty text
    // gives one empty line.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        doc.m_lines.push_back(text.substr(start, end - start));
    doc.m_lines.push_back(text.substr(start));
    doc.m_flags.assign(doc.m_lines.size(), 0);
    doc.ClearHistory();
    // The document rescans every line, but no view is told, so callers must refresh the views
    // themselves.
    doc.RescanLines(0, doc.GetLineCount());
}

Picture EditorHost::Render(int nPane) const
{
    CSourceViewMfc* pView = View(nPane);
    CRect client;
    pView->GetClientRect(&client);
    return RenderPicture(client.Size(), [&](CDC* pDC) { pView->Draw(pDC); });
}

Picture RenderPicture(CSize size, const std::function<void(CDC*)>& draw)
{
    CDC dc;
    dc.CreateCompatibleDC(NULL);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.cx;
    // A negative height makes the bitmap top-down, so the picture's first row is the top of the
    // view.
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pBits = NULL;
    HBITMAP hBitmap = ::CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &pBits, NULL, 0);
    HGDIOBJ hOld = ::SelectObject(dc.m_hDC, hBitmap);
    draw(&dc);
    // The pixels are copied while the bitmap is still selected; only then is it deselected and
    // deleted.
    Picture picture = Picture::OfDC(dc.m_hDC, 0, 0, size.cx, size.cy);
    ::SelectObject(dc.m_hDC, hOld);
    ::DeleteObject(hBitmap);
    return picture;
}

// ---------------------------------------------------------------- error boxes

namespace
{
std::vector<std::string> g_boxes;
UINT g_nLastType = 0;

int CaptureBox(LPCTSTR lpszText, UINT nType)
{
    g_boxes.push_back(lpszText);
    g_nLastType = nType;
    // Every box is answered with OK, so the code under test always continues on its OK path.
    return IDOK;
}
}  // namespace

// The earlier handler is kept for the destructor, and boxes recorded under a previous ErrorBoxes
// are dropped.
ErrorBoxes::ErrorBoxes() : m_pfnOld(AfxSetMessageBoxHandler(CaptureBox))
{
    g_boxes.clear();
}

ErrorBoxes::~ErrorBoxes()
{
    AfxSetMessageBoxHandler(m_pfnOld);
}

std::vector<std::string> ErrorBoxes::Take()
{
    std::vector<std::string> boxes;
    // Swapping empties the shared list, so the next Take returns only boxes shown after this one.
    boxes.swap(g_boxes);
    return boxes;
}

UINT ErrorBoxes::LastType() const
{
    // Neither Take nor the constructor resets this, so it keeps the type of the most recent box
    // ever shown.
    return g_nLastType;
}
