// The source view's text drag and drop: the selection dragged out of a view,
// text dropped into one, the drop caret and scrolling at the edges.
#include <editor/column_actions.h>
#include <editor/source_view_wnd.h>

#include <string.h>

#include <algorithm>
#include <string>

BOOL CSourceViewMfc::s_bDraggingHere = FALSE;
BOOL CSourceViewMfc::s_bDraggingColumn = FALSE;

namespace
{
const SourcePos kNoPosition = { -1, -1 };

// The position of the cell under a client point (no snapping to the
// nearest cell boundary, unlike a click that places the caret).
SourcePos CellUnder(CSourceView& view, CPoint point)
{
    SourcePos p = view.PointToPosition(point.x, point.y);
    p.column = view.DisplayToIndex(p.column, p.line);
    return p;
}

// Cells to scroll for a coordinate outside [low, high]: at least one, one
// more per whole cell beyond the edge.
int CellsBeyond(int nValue, int nLow, int nHigh, int nCell)
{
    if (nValue < nLow)
        return -1 - (nLow - nValue) / nCell;
    if (nValue > nHigh)
        return (nValue - nHigh) / nCell + 1;
    return 0;
}
}  // namespace

// ---------------------------------------------------------------- drag source

BOOL CSourceViewMfc::DragSelection(CPoint point)
{
    CSourceBuffer* pBuffer = GetBuffer();
    if (pBuffer == NULL || !HasSelection() ||
        !HitTestSelection(CellUnder(*this, point), m_selStart, m_selEnd, m_bColumnMode, NULL))
        return FALSE;
    HGLOBAL hText, hColumn;
    if (!MakeSelectionBlocks(&hText, &hColumn))
        return TRUE;
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, hText);
    if (hColumn != NULL)
        source.CacheGlobalData((CLIPFORMAT)s_cfColumnText, hColumn);

    // A click that stays on the selection's lines is not yet a drag.
    CRect client;
    GetClientRect(&client);
    int nScrollLine = GetScrollPosition().y;
    CRect band(client.left, (m_selStart.line - nScrollLine) * m_nLineHeight, client.right,
               (m_selEnd.line - nScrollLine) * m_nLineHeight);
    ClientToScreen(&band);

    s_bDraggingHere = TRUE;
    s_bDraggingColumn = m_bColumnMode;
    m_bDroppedHere = FALSE;
    pBuffer->m_bDragging = TRUE;
    pBuffer->m_bDragColumn = m_bColumnMode;
    pBuffer->m_dragStart = m_selStart;
    pBuffer->m_dragEnd = m_selEnd;
    pBuffer->m_bDropDeleted = FALSE;
    DROPEFFECT effect = RunDragLoop(source, band);
    // The block flag ends with the drag, so that text dropped later from
    // another program is not taken for a block.
    s_bDraggingHere = FALSE;
    s_bDraggingColumn = FALSE;
    pBuffer->m_bDragging = FALSE;
    pBuffer->m_bDragColumn = FALSE;

    if (effect == DROPEFFECT_MOVE)
    {
        // A drop into this document has removed the text already; this
        // view keeps the selection only when it holds the dropped text.
        if (!pBuffer->m_bDropDeleted)
            DeleteSelection(kSourceEditCommand);
        else if (!m_bDroppedHere)
            ClearSelection();
    }
    else if (effect == DROPEFFECT_NONE)
    {
        // No drag after all: the click places the caret.
        if (CFrameWnd* pFrame = GetParentFrame())
            pFrame->ActivateFrame();
        SetFocus();
        SourcePos p = PositionAtPoint(point);
        MoveCaret(p.column, p.line, FALSE);
        UpdateCaretInMargin();
    }
    return TRUE;
}

DROPEFFECT CSourceViewMfc::RunDragLoop(COleDataSource& source, const CRect& rectStartDrag)
{
    return source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, &rectStartDrag);
}

// ---------------------------------------------------------------- drop target

DROPEFFECT CSourceViewMfc::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    if (s_bDraggingHere)
    {
        if (CFrameWnd* pFrame = GetParentFrame())
            pFrame->ActivateFrame();
        SetFocus();
        ::HideCaret(m_hWnd);
    }
    m_dropPos = kNoPosition;
    m_bDropCaretShown = FALSE;
    return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CSourceViewMfc::OnDragOver(COleDataObject*, DWORD dwKeyState, CPoint point)
{
    CSourceBuffer* pBuffer = GetBuffer();
    if (pBuffer == NULL || m_nCharWidth <= 0 || m_nLineHeight <= 0)
        return m_dropEffect = DROPEFFECT_NONE;
    SourcePos p = CellUnder(*this, point);
    if (pBuffer->m_bDragging && HitTestSelection(p, pBuffer->m_dragStart, pBuffer->m_dragEnd, pBuffer->m_bDragColumn, NULL))
    {
        // Text is not dropped onto itself.
        MoveDropCaret(pBuffer->m_dragStart);
        return m_dropEffect = DROPEFFECT_NONE;
    }
    CRect inner;
    GetClientRect(&inner);
    inner.left = GetMarginWidth();
    inner.DeflateRect(m_nCharWidth, m_nLineHeight);
    int dx = CellsBeyond(point.x, inner.left, inner.right, m_nCharWidth);
    int dy = CellsBeyond(point.y, inner.top, inner.bottom, m_nLineHeight);
    if (dx != 0 || dy != 0)
    {
        MoveDropCaret(kNoPosition);  // the scroll would carry the bar along
        CPoint scroll = GetScrollPosition();
        ScrollTo(scroll.x + dx, scroll.y + dy);
        UpdateWindow();
    }
    MoveDropCaret(p);
    return m_dropEffect = (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CSourceViewMfc::OnDragLeave()
{
    // The position stays for OnDrop, which leaves first.
    if (m_bDropCaretShown)
        ToggleDropCaret(m_dropPos);
    m_bDropCaretShown = FALSE;
    m_dropEffect = DROPEFFECT_NONE;
    if (s_bDraggingHere)
        ::ShowCaret(m_hWnd);
}

BOOL CSourceViewMfc::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    OnDragLeave();
    CSourceBuffer* pBuffer = GetBuffer();
    if (pBuffer == NULL)
        return FALSE;
    SourcePos at = m_dropPos.line >= 0 ? m_dropPos : CellUnder(*this, point);
    if (pBuffer->m_bDragging && HitTestSelection(at, pBuffer->m_dragStart, pBuffer->m_dragEnd, pBuffer->m_bDragColumn, NULL))
        return FALSE;
    if (pBuffer->IsReadOnly())
    {
        ShowError(kSourceEditCommand, SE_READ_ONLY, kViewNoError);
        return FALSE;
    }
    HGLOBAL hData = pDataObject->GetGlobalData(CF_TEXT);
    if (hData == NULL)
    {
        ShowError(kSourcePasteCommand, 0, kViewClipboardUnavailable);
        return FALSE;
    }
    const char* pData = (const char*)::GlobalLock(hData);
    if (pData == NULL)
    {
        ::GlobalFree(hData);
        ShowError(kSourcePasteCommand, 0, kViewNoMemory);
        return FALSE;
    }
    std::string text = TextOfBlock(hData, pData);
    ::GlobalUnlock(hData);
    ::GlobalFree(hData);

    SetCaret(at.column, at.line);
    CSourceAction* pDelete = NULL;
    if (dropEffect == DROPEFFECT_MOVE && pBuffer->m_bDragging)
    {
        // A move within the document deletes the dragged text first, as if
        // this view had no focus: its caret at the drop follows the
        // deletion, and the text goes where the caret then stands.
        pDelete = pBuffer->m_bDragColumn
                      ? (CSourceAction*)new CColumnDeleteAction(this, pBuffer->m_dragStart, pBuffer->m_dragEnd)
                      : new CDeleteRangeAction(pBuffer->m_dragStart, pBuffer->m_dragEnd);
        BOOL bHadFocus = m_bHasFocus;
        m_bHasFocus = FALSE;
        BOOL bDeleted = pDelete->Do(pBuffer);
        m_bHasFocus = bHadFocus;
        if (!bDeleted)
        {
            delete pDelete;
            ShowError(kSourceEditCommand, pBuffer->GetLastErrorCode(), kViewNoError);
            return FALSE;
        }
    }
    // The insertion owns the deletion: one undo step takes back both, and
    // an insertion that fails puts the deleted text back before it reports.
    SourcePos insertAt = m_caret;
    CSourceAction* pInsert;
    if (s_bDraggingColumn)
    {
        CColumnDropAction* pBlock = new CColumnDropAction(this, insertAt, text.c_str());
        pBlock->SetPrecedingAction(pDelete, TRUE);
        pInsert = pBlock;
    }
    else
    {
        CDropInsertAction* pStream = new CDropInsertAction(insertAt.column, insertAt.line, text.c_str());
        pStream->SetPrecedingAction(pDelete, TRUE);
        pInsert = pStream;
    }
    if (!Execute(pInsert))
        return FALSE;
    pBuffer->m_bDropDeleted = pDelete != NULL;
    // The dropped text is selected; the insertion left the caret at its end.
    SetAnchor(insertAt);
    m_bColumnMode = s_bDraggingColumn;
    ExtendSelection(m_caret);
    m_bDroppedHere = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------- drop caret

void CSourceViewMfc::MoveDropCaret(SourcePos p)
{
    if (m_bDropCaretShown && p == m_dropPos)
        return;
    if (m_bDropCaretShown)
        ToggleDropCaret(m_dropPos);
    m_dropPos = p;
    m_bDropCaretShown = p.column >= 0 && p.line >= 0;
    if (m_bDropCaretShown)
        ToggleDropCaret(p);
}

void CSourceViewMfc::ToggleDropCaret(SourcePos p)
{
    if (p.column < 0 || p.line < 0)
        return;
    CPoint at = PositionToPoint(IndexToDisplay(p.column, p.line), p.line);
    if (at.x < GetMarginWidth())
        return;
    CClientDC dc(this);
    CBrush* pOld = dc.SelectObject(CDC::GetHalftoneBrush());
    dc.PatBlt(at.x, at.y, std::min(m_nCharWidth / 4, 2), m_nLineHeight, PATINVERT);
    dc.SelectObject(pOld);
}
