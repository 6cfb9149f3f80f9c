/*
 * Draws a report-style list view itself, so that a selection can cover the whole row, out to the
 * client's right edge when m_bClientWidthSel is set. DrawItem paints the highlight, the state
 * image, the icon, the label and each further column, with text cut to fit by ShortenText. The
 * colour and image-list message handlers copy each new value into members before passing the
 * message on, so drawing uses what the control was given. OnPaint and the focus handlers
 * invalidate the areas the control would not repaint itself.
 */
#include <console/listview_ex.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(CListViewEx, CListView)

BEGIN_MESSAGE_MAP(CListViewEx, CListView)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_DRAWITEM_REFLECT()
    ON_MESSAGE(LVM_SETIMAGELIST, OnSetImageList)
    ON_MESSAGE(LVM_SETTEXTCOLOR, OnSetTextColor)
    ON_MESSAGE(LVM_SETTEXTBKCOLOR, OnSetTextBkColor)
    ON_MESSAGE(LVM_SETBKCOLOR, OnSetBkColor)
END_MESSAGE_MAP()

namespace
{
const TCHAR kEllipsis[] = TEXT("...");
const int kLabelSpare = 4;     // pixels kept free after a label
const int kLabelInset = 2;     // a label starts this far inside its rectangle
const int kColumnSpare = 12;   // pixels kept free in a further column
const int kColumnInset = 6;    // a further column's text keeps this far from both sides
// The number of characters read per further cell; longer cell text comes back cut to this length.
const int kMaxCellText = 260;
const UINT kTextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;

int TextWidth(CDC* pDC, LPCTSTR lpszText, int nLength)
{
    SIZE size = {0, 0};
    ::GetTextExtentPoint32(pDC->GetSafeHdc(), lpszText, nLength, &size);
    return size.cx;
}

// ExtTextOut with ETO_OPAQUE and no text only fills rect with the background colour, which is then
// put back.
void FillRect(CDC* pDC, const RECT& rect, COLORREF colour)
{
    COLORREF old = ::SetBkColor(pDC->GetSafeHdc(), colour);
    ::ExtTextOut(pDC->GetSafeHdc(), 0, 0, ETO_OPAQUE, &rect, NULL, 0, NULL);
    ::SetBkColor(pDC->GetSafeHdc(), old);
}
}  // namespace

CListViewEx::CListViewEx()
    : m_bFullRowSel(FALSE), m_bClientWidthSel(TRUE), m_cxClient(0), m_cxStateImageOffset(0),
      m_clrText(::GetSysColor(COLOR_WINDOWTEXT)), m_clrTextBk(::GetSysColor(COLOR_WINDOW)),
      m_clrBkgnd(::GetSysColor(COLOR_WINDOW))
{
}

BOOL CListViewEx::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~LVS_SMALLICON;
    cs.style |= LVS_REPORT | LVS_OWNERDRAWFIXED;
    m_bFullRowSel = TRUE;
    return CListView::PreCreateWindow(cs);
}

BOOL CListViewEx::SetFullRowSel(BOOL bFullRowSel)
{
    // Redraws are held back during the style change. The lock is released only if this call took
    // it, since another window may hold it.
    BOOL bLocked = ::LockWindowUpdate(m_hWnd);
    m_bFullRowSel = bFullRowSel;
    BOOL bChanged = bFullRowSel ? ModifyStyle(0, LVS_OWNERDRAWFIXED) : ModifyStyle(LVS_OWNERDRAWFIXED, 0);
    if (bChanged && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT)
        Invalidate();
    if (bLocked)
        ::LockWindowUpdate(NULL);
    return bChanged;
}

BOOL CListViewEx::IsReportWithFullRow() const
{
    return m_bFullRowSel && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT;
}

// Returns the text unchanged when it fits with nSpare pixels left over; otherwise it drops one
// character at a time until the rest plus the ellipsis fit. For example, with width 100, spare 4
// and an ellipsis 10 pixels wide, characters go until the kept text is at most 86 pixels wide. One
// character is always kept, even if it is still too wide.
CString CListViewEx::ShortenText(CDC* pDC, LPCTSTR lpszText, int nWidth, int nSpare)
{
    int nLength = lstrlen(lpszText);
    if (nLength == 0 || TextWidth(pDC, lpszText, nLength) + nSpare <= nWidth)
        return CString(lpszText);
    int nEllipsis = TextWidth(pDC, kEllipsis, lstrlen(kEllipsis));
    while (nLength > 1 && TextWidth(pDC, lpszText, nLength) + nEllipsis + nSpare > nWidth)
        --nLength;
    return CString(lpszText, nLength) + kEllipsis;
}

void CListViewEx::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CListCtrl& list = GetListCtrl();
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    int nItem = (int)lpDrawItemStruct->itemID;

    // 1. Image and state of the row.
    LVITEM lvi = {};
    lvi.mask = LVIF_IMAGE | LVIF_STATE;
    lvi.iItem = nItem;
    // All sixteen low state bits are requested, so the overlay and state-image indexes come back
    // along with the selection bits.
    lvi.stateMask = 0xFFFF;
    list.GetItem(&lvi);
    BOOL bFocus = ::GetFocus() == m_hWnd;
    // A selected row is highlighted only while the list has the focus or LVS_SHOWSELALWAYS is set.
    BOOL bHighlight = (lvi.state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0 &&
                      (bFocus || (GetStyle() & LVS_SHOWSELALWAYS) != 0);

    // 2. Rectangles.
    CRect rcBounds, rcLabel, rcIcon;
    list.GetItemRect(nItem, rcBounds, LVIR_BOUNDS);
    list.GetItemRect(nItem, rcLabel, LVIR_LABEL);
    list.GetItemRect(nItem, rcIcon, LVIR_ICON);
    CRect rcHighlight = rcLabel;
    if (m_bFullRowSel)
    {
        rcHighlight = rcBounds;
        // The highlight starts at the label, so the icon column stays unpainted.
        rcHighlight.left = rcLabel.left;
        if (m_bClientWidthSel && rcHighlight.right < m_cxClient)
            rcHighlight.right = m_cxClient;
    }

    // 3. Colours and the background of the highlighted area.
    COLORREF clrTextBk = m_clrTextBk == CLR_NONE ? m_clrBkgnd : m_clrTextBk;
    // clrTextBk falls back to the list's background colour when the text background is CLR_NONE.
    COLORREF clrOldText = pDC->SetTextColor(bHighlight ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : m_clrText);
    COLORREF clrOldBk = pDC->SetBkColor(bHighlight ? ::GetSysColor(COLOR_HIGHLIGHT) : clrTextBk);
    FillRect(pDC, rcHighlight, bHighlight ? ::GetSysColor(COLOR_HIGHLIGHT) : clrTextBk);

    // 4. State image, which moves the icon right.
    HIMAGELIST hStateImages = ListView_GetImageList(m_hWnd, LVSIL_STATE);
    // The state-image index sits in bits 12 to 15 and counts from 1, with 0 meaning none; hence
    // the - 1 when drawing.
    UINT nStateImage = (lvi.state & LVIS_STATEIMAGEMASK) >> 12;
    if (hStateImages != NULL && nStateImage != 0)
    {
        ImageList_Draw(hStateImages, nStateImage - 1, pDC->GetSafeHdc(), rcBounds.left, rcBounds.top,
                       ILD_TRANSPARENT);
        rcIcon.OffsetRect(m_cxStateImageOffset, 0);
    }

    // 5. Small icon with its overlay.
    HIMAGELIST hSmallImages = ListView_GetImageList(m_hWnd, LVSIL_SMALL);
    if (hSmallImages != NULL)
    {
        // The state's overlay index bits are passed straight through as the image list's overlay
        // bits, and a highlighted icon is blended at half strength.
        UINT nStyle = ILD_TRANSPARENT | (lvi.state & LVIS_OVERLAYMASK);
        if (bHighlight)
            nStyle |= ILD_BLEND50;
        ImageList_DrawEx(hSmallImages, lvi.iImage, pDC->GetSafeHdc(), rcIcon.left, rcIcon.top, 16, 16,
                         m_clrBkgnd, CLR_DEFAULT, nStyle);
    }

    // 6. The label.
    CString strLabel = ShortenText(pDC, list.GetItemText(nItem, 0),
                                   rcLabel.Width() - m_cxStateImageOffset, kLabelSpare);
    CRect rcText = rcLabel;
    rcText.left += kLabelInset;
    rcText.right -= kLabelInset;
    ::DrawText(pDC->GetSafeHdc(), strLabel, -1, rcText, kTextFlags);

    // 7. Further columns.
    LVCOLUMN lvc = {};
    lvc.mask = LVCF_FMT | LVCF_WIDTH;
    CRect rcColumn = rcLabel;
    // Columns are placed left to right from the label's right edge, each by its width. The loop
    // ends when ListView_GetColumn fails past the last column.
    for (int nColumn = 1; ListView_GetColumn(m_hWnd, nColumn, &lvc); ++nColumn)
    {
        rcColumn.left = rcColumn.right;
        rcColumn.right += lvc.cx;
        TCHAR szText[kMaxCellText + 1] = {};
        ListView_GetItemText(m_hWnd, nItem, nColumn, szText, kMaxCellText + 1);
        CString strCell = ShortenText(pDC, szText, lvc.cx, kColumnSpare);
        UINT nJustify = DT_LEFT;
        if ((lvc.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
            nJustify = DT_RIGHT;
        else if ((lvc.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
            nJustify = DT_CENTER;
        rcText = rcColumn;
        rcText.left += kColumnInset;
        rcText.right -= kColumnInset;
        ::DrawText(pDC->GetSafeHdc(), strCell, -1, rcText, kTextFlags | nJustify);
    }

    // 8. Focus rectangle, then the old colours.
    if ((lvi.state & LVIS_FOCUSED) != 0 && bFocus)
        ::DrawFocusRect(pDC->GetSafeHdc(), rcHighlight);
    pDC->SetTextColor(clrOldText);
    pDC->SetBkColor(clrOldBk);
}

// Invalidates the focused row and, when LVS_SHOWSELALWAYS is off, every selected row, from the
// label's left edge, then paints them at once. With the style on, selected rows look the same with
// or without focus.
void CListViewEx::RepaintSelectedItems()
{
    CListCtrl& list = GetListCtrl();
    auto invalidateRow = [&](int nItem) {
        CRect rcBounds, rcLabel;
        list.GetItemRect(nItem, rcBounds, LVIR_BOUNDS);
        list.GetItemRect(nItem, rcLabel, LVIR_LABEL);
        rcBounds.left = rcLabel.left;
        InvalidateRect(rcBounds, FALSE);
    };
    int nFocused = list.GetNextItem(-1, LVNI_FOCUSED);
    if (nFocused != -1)
        invalidateRow(nFocused);
    if ((GetStyle() & LVS_SHOWSELALWAYS) == 0)
    {
        for (int nItem = list.GetNextItem(-1, LVNI_SELECTED); nItem != -1;
             nItem = list.GetNextItem(nItem, LVNI_SELECTED))
            invalidateRow(nItem);
    }
    UpdateWindow();
}

void CListViewEx::OnSize(UINT nType, int cx, int cy)
{
    // The client width is kept for DrawItem and OnPaint, which stretch highlights out to it.
    m_cxClient = cx;
    CListView::OnSize(nType, cx, cy);
}

void CListViewEx::OnPaint()
{
    // The list paints only the rows' bounds: widen the update region by the
    // strip right of the columns so the owner-drawn highlights reach the edge.
    if (m_bClientWidthSel && IsReportWithFullRow() && GetListCtrl().GetItemCount() > 0)
    {
        CRect rcBounds;
        GetListCtrl().GetItemRect(0, rcBounds, LVIR_BOUNDS);
        CRect rcClip;
        if (rcBounds.right < m_cxClient && GetUpdateRect(rcClip))
        {
            // For example, rows ending at x = 300 in a client 500 wide, with an update region from
            // 350 to 400, give an invalidated strip from 300 to 500.
            rcClip.left = std::min(rcClip.left, rcBounds.right);
            rcClip.right = m_cxClient;
            InvalidateRect(rcClip, FALSE);
        }
    }
    Default();
}

void CListViewEx::OnSetFocus(CWnd* pOldWnd)
{
    CListView::OnSetFocus(pOldWnd);
    RepaintAfterFocusMove(pOldWnd);
}

void CListViewEx::OnKillFocus(CWnd* pNewWnd)
{
    CListView::OnKillFocus(pNewWnd);
    RepaintAfterFocusMove(pNewWnd);
}

void CListViewEx::RepaintAfterFocusMove(CWnd* pOther)
{
    // The list's own label editor taking or giving back the focus changes
    // nothing the rows show.
    if (pOther != NULL && pOther->GetSafeHwnd() != NULL && ::IsChild(m_hWnd, pOther->GetSafeHwnd()))
        return;
    if (IsReportWithFullRow())
        RepaintSelectedItems();
}

LRESULT CListViewEx::OnSetImageList(WPARAM wParam, LPARAM lParam)
{
    if (wParam == LVSIL_STATE)
    {
        int cx = 0, cy = 0;
        // Keeps the state images' width for moving icons right; a NULL list or a failed size query
        // gives 0.
        m_cxStateImageOffset = lParam != 0 && ImageList_GetIconSize((HIMAGELIST)lParam, &cx, &cy) ? cx : 0;
    }
    return Default();
}

LRESULT CListViewEx::OnSetTextColor(WPARAM, LPARAM lParam)
{
    // Each colour setter stores the value, then Default passes the message on to the control.
    m_clrText = (COLORREF)lParam;
    return Default();
}

LRESULT CListViewEx::OnSetTextBkColor(WPARAM, LPARAM lParam)
{
    m_clrTextBk = (COLORREF)lParam;
    return Default();
}

LRESULT CListViewEx::OnSetBkColor(WPARAM, LPARAM lParam)
{
    m_clrBkgnd = (COLORREF)lParam;
    return Default();
}
