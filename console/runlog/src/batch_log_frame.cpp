#include <runlog/batch_log_frame.h>

#include <runlog/batch_log_views.h>
#include <runlog/log_panes.h>

IMPLEMENT_DYNCREATE(CBatchLogFrame, SECMDIChildWnd)

BEGIN_MESSAGE_MAP(CBatchLogFrame, SECMDIChildWnd)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace
{
const int kListWidth = 150;
const int kUpperRowHeight = 150;
const int kUpperRowMinimum = 30;
const DWORD kInnerStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;
}  // namespace

BOOL CBatchLogFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Hidden until the frame is shown and active (ActivateFrame).
    if (!m_outer.CreateStatic(this, 2, 1, WS_CHILD, AFX_IDW_PANE_FIRST))
        return FALSE;
    if (!m_upper.CreateStatic(&m_outer, 1, 2, kInnerStyle, m_outer.IdFromRowCol(0, 0)) ||
        !m_upper.CreateView(0, 0, RUNTIME_CLASS(CBatchLogListView), CSize(kListWidth, 0), pContext) ||
        !m_upper.CreateView(0, 1, RUNTIME_CLASS(CBatchLogView), CSize(0, 0), pContext))
        return FALSE;
    if (!m_lower.CreateStatic(&m_outer, 1, 2, kInnerStyle, m_outer.IdFromRowCol(1, 0)) ||
        !m_lower.CreateView(0, 0, RUNTIME_CLASS(CLogBatchScriptProcessView), CSize(kListWidth, 0), pContext) ||
        !m_lower.CreateView(0, 1, RUNTIME_CLASS(CLogBatchView), CSize(0, 0), pContext))
        return FALSE;
    m_outer.SetRowInfo(0, kUpperRowHeight, kUpperRowMinimum);
    m_outer.RecalcLayout();
    return TRUE;
}

void CBatchLogFrame::ActivateFrame(int nCmdShow)
{
    // Showing and activating a frame repaint the frames of all it shows,
    // twice over: the panes come in once the frame stands, and paint once.
    SECMDIChildWnd::ActivateFrame(nCmdShow);
    if (!m_outer.IsWindowVisible())
        m_outer.ShowWindow(SW_SHOWNA);
}

BOOL CBatchLogFrame::OnEraseBkgnd(CDC*)
{
    // The panes cover the client, and are shown in the same step as the
    // frame: an erase would only be painted over.
    return TRUE;
}
