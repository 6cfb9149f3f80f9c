/*
 * Lets diagram shapes host Windows controls: each shape owns a child window of a view, laid over
 * the shape's device rectangle. The window is made lazily, when the shape joins a document whose
 * view has a window or when it is first drawn, through a CreateControl override that picks the
 * window class, text and ID; the base version only records the view and makes nothing. Bound
 * changes and resizes reposition the window, and the destructor destroys and deletes it.
 */
#include <diagram/diagram.h>

IMPLEMENT_SERIAL(CGoControl, CGoRectangle, 2)
IMPLEMENT_SERIAL(CGoButton, CGoControl, 2)
IMPLEMENT_SERIAL(CGoStatic, CGoControl, 2)
IMPLEMENT_SERIAL(CGoEdit, CGoControl, 2)
IMPLEMENT_SERIAL(CGoComboBox, CGoControl, 2)
IMPLEMENT_SERIAL(CGoListBox, CGoControl, 2)

namespace
{
// Static controls share one ID instead of taking one from the view's counter.
const UINT kStaticID = 0xFFFF;
}  // namespace

CGoControl::~CGoControl()
{
    if (m_pWindow != NULL)
    {
        m_pWindow->DestroyWindow();
        delete m_pWindow;
    }
    m_pHostView = NULL;
}

void CGoControl::Serialize(CArchive& ar)
{
    // Only the base object state is archived; the window is made again when the shape joins a
    // document or is drawn.
    CGoObject::Serialize(ar);
}

CGoView* CGoControl::FindView() const
{
    if (m_pDocument == NULL)
        return NULL;
    // Views are tried in order: the document's drawing view, the shape's own view, then the first
    // view that has a window.
    if (CGoView* pView = DYNAMIC_DOWNCAST(CGoView, m_pDocument->GetDrawingView()))
        return pView;
    if (CGoView* pView = DYNAMIC_DOWNCAST(CGoView, m_pView))
        return pView;
    for (POSITION pos = m_pDocument->GetFirstViewPosition(); pos != NULL;)
    {
        CGoView* pView = DYNAMIC_DOWNCAST(CGoView, m_pDocument->GetNextView(pos));
        if (pView != NULL && pView->GetSafeHwnd() != NULL)
            return pView;
    }
    return NULL;
}

void CGoControl::SetDocument(CGoDocument* pDocument)
{
    CGoRectangle::SetDocument(pDocument);
    if (m_pWindow != NULL || pDocument == NULL)
        return;
    CGoView* pView = FindView();
    // Here a failed creation throws, unlike in Draw.
    if (pView != NULL && pView->GetSafeHwnd() != NULL && !CreateControl(pView))
        AfxThrowResourceException();
}

CRect CGoControl::GetDeviceRect(CGoView* pView) const
{
    CRect rect(pView->LPtoDP(CPoint(m_rect.left, m_rect.top)), pView->LPtoDP(CPoint(m_rect.right, m_rect.bottom)));
    // Normalized because the logical-to-device mapping can flip the vertical order of top and
    // bottom.
    rect.NormalizeRect();
    return rect;
}

void CGoControl::PositionWindow(CGoView* pView)
{
    if (m_pWindow == NULL || m_pWindow->GetSafeHwnd() == NULL || pView == NULL)
        return;
    // One pixel inside each side of the frame the shape draws.
    CRect rect = GetDeviceRect(pView);
    // A device rect (10, 10)-(110, 40) puts the window at (11, 11), 96 by 26.
    m_pWindow->SetWindowPos(NULL, rect.left + 1, rect.top + 1, rect.Width() - 4, rect.Height() - 4,
                            SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

BOOL CGoControl::CreateControl(CGoView* pView)
{
    m_pHostView = pView;
    return FALSE;
}

BOOL CGoControl::CreateHostedWindow(CGoView* pView, CWnd* pWindow, LPCTSTR lpszClass, DWORD dwExtraStyle,
                                    LPCTSTR lpszCaption, UINT nID)
{
    m_pHostView = pView;
    // The shape takes ownership of pWindow, replacing and deleting any earlier window; on failure
    // it deletes pWindow too.
    delete m_pWindow;
    m_pWindow = pWindow;
    CRect rect = GetDeviceRect(pView);
    rect.DeflateRect(1, 1);
    BOOL bCreated = pWindow->Create(lpszClass, lpszCaption, m_dwStyle | WS_CHILD | WS_VISIBLE | dwExtraStyle, rect,
                                    pView, nID);
    if (!bCreated)
    {
        delete m_pWindow;
        m_pWindow = NULL;
        return FALSE;
    }
    // Create used a rect deflated by one; this applies the final size.
    PositionWindow(pView);
    return TRUE;
}

void CGoControl::ReleaseView(CGoView* pView)
{
    pView->SetEditor(NULL);
}

void CGoControl::SetText(LPCTSTR lpszText)
{
    // Kept so a window created later starts with it.
    m_strText = lpszText;
    if (m_pWindow != NULL && m_pWindow->GetSafeHwnd() != NULL)
        m_pWindow->SetWindowText(lpszText);
}

void CGoControl::OnBoundsChanged(const CRect& rectPrevious)
{
    CGoRectangle::OnBoundsChanged(rectPrevious);
    if (m_pHostView != NULL)
        PositionWindow(m_pHostView);
}

BOOL CGoControl::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    // Painting does not throw: a window that cannot be made leaves the frame.
    if (m_pWindow == NULL)
    {
        CGoView* pView = FindView();
        if (pView != NULL && pView->GetSafeHwnd() != NULL)
            CreateControl(pView);
    }
    if (m_pWindow != NULL && m_pWindow->GetSafeHwnd() != NULL)
        m_pWindow->Invalidate(TRUE);
    return CGoRectangle::Draw(pDC);
}

BOOL CGoControl::DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot, UINT nMessage,
                          int nMinWidth, int nMinHeight)
{
    CGoRectangle::DoResize(pDC, pView, rectTracking, x, y, nSpot, nMessage, nMinWidth, nMinHeight);
    // The shape follows the tracking rect at each step, and the window follows the shape.
    SetBoundingRect(rectTracking);
    PositionWindow(m_pHostView);
    return FALSE;
}

LRESULT CGoCListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // When the shape is mouse-transparent, the non-client area is painted first; wParam 1 stands
    // for the whole window.
    if (message == WM_PAINT && m_pShape->IsMouseTransparent())
        SendMessage(WM_NCPAINT, 1);
    return CGoHostedWindow<CListBox>::WindowProc(message, wParam, lParam);
}

BOOL CGoButton::CreateControl(CGoView* pView)
{
    return CreateHostedWindow(pView, new CGoCButton(this), TEXT("BUTTON"), 0, GetText(), pView->NextControlId());
}

BOOL CGoStatic::CreateControl(CGoView* pView)
{
    return CreateHostedWindow(pView, new CGoCStatic(this), TEXT("STATIC"), 0, GetText(), kStaticID);
}

BOOL CGoEdit::CreateControl(CGoView* pView)
{
    if (!CreateHostedWindow(pView, new CGoCEdit(this), TEXT("EDIT"), WS_BORDER, NULL, pView->NextControlId()))
        return FALSE;
    // The edit's text is set after creation instead of being passed as a caption.
    GetEdit()->SetWindowText(GetText());
    return TRUE;
}

BOOL CGoComboBox::CreateControl(CGoView* pView)
{
    return CreateHostedWindow(pView, new CGoCComboBox(this), TEXT("COMBOBOX"), 0, NULL, pView->NextControlId());
}

BOOL CGoListBox::CreateControl(CGoView* pView)
{
    return CreateHostedWindow(pView, new CGoCListBox(this), TEXT("LISTBOX"), 0, NULL, pView->NextControlId());
}
