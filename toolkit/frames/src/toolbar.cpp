/*
 * Implements a customizable toolbar whose SECStdBtn buttons live in m_btns, created from command
 * IDs through optional button maps. It wraps the buttons into rows, caches the size per docking
 * state, and paints through a shared or an own draw context. Mouse input becomes press tracking,
 * hot tracking, switching between menu buttons, and WM_COMMAND messages to the owner. In
 * customization mode, or with Alt held, a press drags the button so it can be moved or copied
 * between the bars that SECToolBarManager knows, the manager also holding the selected bar. Button
 * lists are saved as extended bar info in a packed form: a 4-byte ID, a length byte and the extra
 * bytes for each button.
 */
#include <frames/bmpmgr.h>
#include <frames/perstree.h>
#include <frames/syscolors.h>
#include <frames/tbmanager.h>
#include <frames/toolbar.h>

#include <cstdlib>

IMPLEMENT_DYNCREATE(SECCustomToolBar, SECControlBar)
IMPLEMENT_DYNCREATE(SECCustomToolBarInfoEx, SECControlBarInfoEx)

BOOL SECCustomToolBar::s_bAltDrag = FALSE;
// Registered at static initialization; DelayShow posts it and OnNoDelayHide handles it.
static const UINT s_nNoDelayHide = ::RegisterWindowMessage(TEXT("WM_NODELAYHIDE"));

namespace
{
// Used as the width meaning "no wrap": at this width every button fits on one row.
const int kMaxLength = 32767;
const DWORD kOrientationBits = 0x5000;  // the bar style's vertical-alignment bits

BOOL IsSeparator(const SECStdBtn* pBtn)
{
    return (pBtn->m_nStyle & TBBS_SEPARATOR) != 0;
}

// User toolbars are the ones CreateNewToolBar numbers; RemoveButton lets only these destroy
// themselves once they are empty.
BOOL IsUserToolBarID(UINT nID)
{
    return nID >= kFirstUserToolBarID && nID <= kLastUserToolBarID;
}

// The first SECCustomToolBar of this thread at or below hWnd.
SECCustomToolBar* ToolBarAt(HWND hWnd)
{
    // EnumChildWindows visits every descendant. Child stores the bar for each window it visits and
    // returns FALSE to stop at the first one that is a toolbar, so pFound ends up as that bar, or
    // null when none is found.
    struct Search
    {
        static SECCustomToolBar* Of(HWND h)
        {
            CWnd* pWnd = CWnd::FromHandlePermanent(h);
            return pWnd != NULL ? DYNAMIC_DOWNCAST(SECCustomToolBar, pWnd) : NULL;
        }
        static BOOL CALLBACK Child(HWND h, LPARAM lParam)
        {
            *(SECCustomToolBar**)lParam = Of(h);
            return *(SECCustomToolBar**)lParam == NULL;
        }
    };
    if (hWnd == NULL)
        return NULL;
    if (SECCustomToolBar* pBar = Search::Of(hWnd))
        return pBar;
    // A floating frame holds its toolbar in a dock bar.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == NULL || !pWnd->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
        return NULL;
    SECCustomToolBar* pFound = NULL;
    ::EnumChildWindows(hWnd, &Search::Child, (LPARAM)&pFound);
    return pFound;
}
}  // namespace

// ---------------------------------------------------------------- command UI

void SECCustomToolCmdUI::Enable(BOOL bOn)
{
    // m_bEnableChanged tells DoUpdate that a handler answered, so the button is not auto-disabled.
    // The button is repainted only if TBBS_DISABLED really flips, and a button that becomes
    // disabled under the pointer loses its hot state.
    m_bEnableChanged = TRUE;
    auto* pBar = (SECCustomToolBar*)m_pOther;
    SECStdBtn* pBtn = pBar->GetButton((int)m_nIndex);
    UINT nStyle = bOn ? pBtn->GetStyle() & ~TBBS_DISABLED : pBtn->GetStyle() | TBBS_DISABLED;
    if (nStyle != pBtn->GetStyle())
    {
        pBtn->SetStyle(nStyle);
        pBar->InvalidateButton((int)m_nIndex);
        // A disabled button is never hot, though the pointer rests on it.
        if (!bOn && pBar->GetHotIndex() == (int)m_nIndex)
            pBar->RefreshHotTracking();
    }
}

// Any call makes the button a checkbox: 1 sets checked, 2 sets indeterminate, and other values
// clear both. For example, SetCheck(0) on a checked button clears TBBS_CHECKED and repaints it.
void SECCustomToolCmdUI::SetCheck(int nCheck)
{
    auto* pBar = (SECCustomToolBar*)m_pOther;
    SECStdBtn* pBtn = pBar->GetButton((int)m_nIndex);
    UINT nStyle = (pBtn->GetStyle() & ~(TBBS_CHECKED | TBBS_INDETERMINATE)) | TBBS_CHECKBOX;
    if (nCheck == 1)
        nStyle |= TBBS_CHECKED;
    else if (nCheck == 2)
        nStyle |= TBBS_INDETERMINATE;
    if (nStyle != pBtn->GetStyle())
    {
        pBtn->SetStyle(nStyle);
        pBar->InvalidateButton((int)m_nIndex);
    }
}

// ------------------------------------------------------------ saved state

void SECCustomToolBarInfoEx::PackButtons(CByteArray& data) const
{
    // Each record is the command ID's 4 bytes in memory order, one length byte, then the extra
    // bytes: an ID with two extra bytes takes 7 bytes.
    data.RemoveAll();
    for (const SECBtnInfo& info : m_btnInfo)
    {
        BYTE record[5];
        memcpy(record, &info.nID, 4);
        record[4] = (BYTE)info.extra.size();
        for (BYTE b : record)
            data.Add(b);
        for (BYTE b : info.extra)
            data.Add(b);
    }
}

// Empty input gives TRUE and no buttons, and a header cut short returns FALSE. The bounds tests
// subtract from nBytes, which nPos never passes, instead of adding to nPos, so they cannot wrap
// around.
BOOL SECCustomToolBarInfoEx::UnpackButtons(const BYTE* pData, UINT nBytes)
{
    static_assert(sizeof(UINT) == 4, "a saved command id is 32 bits");
    m_btnInfo.clear();
    UINT nPos = 0;
    while (nPos < nBytes)
    {
        if (nBytes - nPos < 5)
            return FALSE;
        SECBtnInfo info;
        memcpy(&info.nID, pData + nPos, 4);
        UINT nLength = pData[nPos + 4];
        if (nBytes - nPos - 5 < nLength)
            return FALSE;  // the record passes the end: the ones before it stay
        info.extra.assign(pData + nPos + 5, pData + nPos + 5 + nLength);
        m_btnInfo.push_back(info);
        nPos += 5 + nLength;
    }
    return TRUE;
}

// The archive layout differs from the packed one: the title, a DWORD count, then for each button a
// DWORD ID, a length byte and the extra bytes.
void SECCustomToolBarInfoEx::Serialize(CArchive& ar, SECDockState* pDockState)
{
    (void)pDockState;
    if (ar.IsStoring())
    {
        ar << m_strTitle << (DWORD)m_btnInfo.size();
        for (const SECBtnInfo& info : m_btnInfo)
        {
            ar << (DWORD)info.nID << (BYTE)info.extra.size();
            if (!info.extra.empty())
                ar.Write(info.extra.data(), (UINT)info.extra.size());
        }
        return;
    }
    DWORD nCount = 0;
    ar >> m_strTitle >> nCount;
    m_btnInfo.clear();
    // Each button takes at least 5 bytes: a count past the data ends the read.
    for (DWORD i = 0; i < nCount; ++i)
    {
        SECBtnInfo info;
        DWORD nID;
        BYTE nLength;
        ar >> nID >> nLength;
        info.nID = nID;
        info.extra.resize(nLength);
        // A short read of the extra bytes throws, in the same way CArchive's >> reports reading
        // past the end.
        if (nLength != 0 && ar.Read(info.extra.data(), nLength) != nLength)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        m_btnInfo.push_back(info);
    }
}

// Buttons are written even when the list is empty; the title is written only when it is not empty.
BOOL SECCustomToolBarInfoEx::SaveState(CBarInfoStore& section)
{
    if (!m_strTitle.IsEmpty())
        section.WriteString(TEXT("Title"), m_strTitle);
    CByteArray data;
    PackButtons(data);
    section.WriteBinary(TEXT("Buttons"), data.GetData(), (UINT)data.GetSize());
    return TRUE;
}

// A missing Buttons value clears the list and fails. A malformed value keeps the records read
// before the damage and also fails.
BOOL SECCustomToolBarInfoEx::LoadState(CBarInfoStore& section)
{
    m_strTitle = section.ReadString(TEXT("Title"));
    CByteArray data;
    if (!section.ReadBinary(TEXT("Buttons"), data))
    {
        m_btnInfo.clear();
        return FALSE;
    }
    return UnpackButtons(data.GetData(), (UINT)data.GetSize());
}

BOOL SECCustomToolBarInfoEx::SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pNode)
{
    SECPersistentTreeNode* pChild = factory.CreateNode(TEXT("ToolBarInfoEx"), pNode);
    if (pChild == NULL)
        return FALSE;
    CByteArray data;
    PackButtons(data);
    pChild->SetKeyValue(TEXT("Title"), (LPCTSTR)m_strTitle);
    pChild->SetKeyValue(TEXT("Buttons"), data.GetData(), (UINT)data.GetSize());
    return TRUE;
}

// The list is cleared first, so every failure path leaves it empty. A nonzero return from
// GetKeyValue counts as failure; otherwise the returned buffer is unpacked and then freed with
// delete[].
BOOL SECCustomToolBarInfoEx::LoadFromTree(SECPersistentTreeNode* pNode)
{
    m_btnInfo.clear();
    SECPersistentTreeNode* pChild = pNode != NULL ? pNode->FindChild(TEXT("ToolBarInfoEx")) : NULL;
    if (pChild == NULL)
        return FALSE;
    pChild->GetKeyValue(TEXT("Title"), m_strTitle, TEXT(""));
    BYTE* pData = NULL;
    UINT nBytes = 0;
    if (pChild->GetKeyValue(TEXT("Buttons"), &pData, &nBytes) != 0)
        return FALSE;
    BOOL bWhole = UnpackButtons(pData, nBytes);
    delete[] pData;
    return bWhole;
}

// ----------------------------------------------------------------- toolbar

BEGIN_MESSAGE_MAP(SECCustomToolBar, SECControlBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_CANCELMODE()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_WM_MOUSEACTIVATE()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_REGISTERED_MESSAGE(s_nNoDelayHide, OnNoDelayHide)
    ON_MESSAGE(TB_ADDBUTTONS, OnAddButtons)
    ON_MESSAGE(TB_DELETEBUTTON, OnDeleteButton)
    ON_MESSAGE(kVisibilitySettled, OnVisibilitySettled)
END_MESSAGE_MAP()

SECCustomToolBar::SECCustomToolBar()
    : m_nSeparatorWidth(8), m_dwDropFlags(0), m_szHorzCache(0, 0), m_szVertCache(0, 0), m_szFloatCache(0, 0),
      m_pBmpMgr(new SECBmpMgr), m_pManager(NULL), m_pOwnContext(NULL), m_pSharedContext(NULL), m_pBtnMap(NULL),
      m_pBtnMap2(NULL), m_hWndOwner(NULL), m_hMenuFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT)), m_nSelected(-1),
      m_nPressed(-1), m_nHot(-1), m_nMenuBtn(-1), m_nCustomizeMode(0), m_dwOrientation(0), m_bFloatDirty(TRUE),
      m_bHorzDirty(TRUE), m_bVertDirty(TRUE), m_nWidestButton(0), m_nNotifiedVisible(-1), m_bVisibilityPosted(FALSE)
{
    // Until SetBmpMgr swaps it, the bar uses the bitmap manager made in its initializer list,
    // released in the destructor. m_nNotifiedVisible is -1 until CreateEx records the first
    // visibility.
    m_cyTopBorder = m_cyBottomBorder = 3;
    int* pMetrics[] = { &m_gripperInfo.m_nHorz[0], &m_gripperInfo.m_nHorz[1], &m_gripperInfo.m_nHorz[2],
                        &m_gripperInfo.m_nHorz[3], &m_gripperInfo.m_nHorz[4], &m_gripperInfo.m_nVert[0],
                        &m_gripperInfo.m_nVert[1], &m_gripperInfo.m_nVert[2], &m_gripperInfo.m_nVert[3],
                        &m_gripperInfo.m_nVert[4], &m_gripperInfo.m_nEndMargin };
    // The values follow the pointer order above: five horizontal, five vertical, then the end
    // margin.
    const int kMetrics[] = { 2, 3, 1, 3, 2, 2, 3, 1, 3, 2, 0 };
    for (int i = 0; i < 11; ++i)
        *pMetrics[i] = kMetrics[i];
}

// Deletes the buttons and the bar's own draw context, never the shared one, and drops its
// bitmap-manager reference.
SECCustomToolBar::~SECCustomToolBar()
{
    RemoveAllButtons();
    delete m_pOwnContext;
    if (m_pBmpMgr != NULL)
        m_pBmpMgr->Release();
}

// The CWnd-style overload ignores the class name, rectangle and create context and forwards to the
// bar's own CreateEx.
BOOL SECCustomToolBar::CreateEx(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, UINT nID, DWORD dwStyle,
                                DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd, CCreateContext* pContext)
{
    (void)lpszClassName;
    (void)rect;
    (void)pContext;
    return CreateEx(dwExStyle, pParentWnd, dwStyle, nID, lpszWindowName);
}

BOOL SECCustomToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, LPCTSTR lpszTitle)
{
    return CreateEx(0, pParentWnd, dwStyle, nID, lpszTitle);
}

BOOL SECCustomToolBar::CreateEx(DWORD dwExStyle, CWnd* pParentWnd, DWORD dwStyle, UINT nID, LPCTSTR lpszTitle)
{
    // CBRS_EX_FIXEDSIZE is added to every bar created here. m_dwStyle keeps only the CBRS_* bits,
    // while the window style also receives the remaining bits.
    m_dwExStyle = dwExStyle | CBRS_EX_FIXEDSIZE;
    m_dwStyle = dwStyle & CBRS_ALL;
    // The framework's bar class (double clicks, arrow, button face); its
    // creation keeps the CBRS_* bits as the bar style.
    if (!CWnd::Create(CControlBar::RegisterBarClass(), lpszTitle != NULL ? lpszTitle : TEXT(""),
                      m_dwStyle | (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), pParentWnd,
                      nID))
        return FALSE;
    m_bFloatDirty = m_bHorzDirty = m_bVertDirty = TRUE;
    if (m_dwStyle & CBRS_TOOLTIPS)
        EnableToolTips(TRUE);
    // Records the starting visibility, so OnVisibilitySettled notifies only on a real change;
    // listeners hear kBarCreated once the window exists.
    m_nNotifiedVisible = (GetStyle() & WS_VISIBLE) != 0;
    NotifyManager(kBarCreated);
    return TRUE;
}

// Commands and prompts go to the explicit owner while its window exists, else to the dock site,
// else to the parent.
CWnd* SECCustomToolBar::GetOwnerWnd() const
{
    if (m_hWndOwner != NULL && ::IsWindow(m_hWndOwner))
        return CWnd::FromHandle(m_hWndOwner);
    if (m_pDockSite != NULL)
        return m_pDockSite;
    return GetParent();
}

void SECCustomToolBar::NotifyManager(int nCode)
{
    if (m_pManager != NULL)
        m_pManager->NotifyListeners(GetDlgCtrlID(), nCode);
}

// The new manager is referenced before the old one is released. Passing null leaves the bar
// without a bitmap manager, and GetImageSize then falls back to 16 by 15.
void SECCustomToolBar::SetBmpMgr(SECBmpMgr* pBmpMgr)
{
    if (pBmpMgr == m_pBmpMgr)
        return;
    if (pBmpMgr != NULL)
        pBmpMgr->AddRef();
    if (m_pBmpMgr != NULL)
        m_pBmpMgr->Release();
    m_pBmpMgr = pBmpMgr;
}

CSize SECCustomToolBar::GetImageSize() const
{
    return m_pBmpMgr != NULL ? m_pBmpMgr->GetImageSize() : CSize(16, 15);
}

// Separators keep the bar's separator width whatever RecalcSize gives them, and all three layout
// caches become stale.
void SECCustomToolBar::RecalcButtonSizes()
{
    m_nWidestButton = 0;
    for (SECStdBtn* pBtn : m_btns)
    {
        pBtn->RecalcSize();
        if (IsSeparator(pBtn))
            pBtn->m_cx = m_nSeparatorWidth;
    }
    m_bFloatDirty = m_bHorzDirty = m_bVertDirty = TRUE;
}

// ---------------------------------------------------------------- buttons

SECStdBtn* SECCustomToolBar::CreateButton(UINT nID, SECCustomToolBar* pParent)
{
    // When a manager is set, its maps replace the bar's own. The first map is searched before the
    // second, and the first entry with the ID wins, because the inner loop stops as soon as pFound
    // is set.
    const SECBtnMapEntry* pFound = NULL;
    const SECBtnMapEntry* maps[] = { m_pManager != NULL ? m_pManager->GetButtonMap() : m_pBtnMap,
                                     m_pManager != NULL ? m_pManager->GetSecondButtonMap() : m_pBtnMap2 };
    for (const SECBtnMapEntry* pMap : maps)
    {
        for (; pMap != NULL && pMap->pClass != NULL && pFound == NULL; ++pMap)
        {
            if (pMap->nID == nID)
                pFound = pMap;
        }
    }
    // An ID found in neither map becomes a plain SECStdBtn with the default style.
    SECStdBtn* pBtn = pFound != NULL ? pFound->pClass->CreateButton() : new SECStdBtn;
    if (pBtn == NULL)
        return NULL;
    if (pFound != NULL)
        pBtn->SetStyle(pFound->nStyle);
    pBtn->m_nID = nID;
    HBITMAP hBitmap;
    int nImage = 0;
    // Text-menu buttons get no image; for other buttons, m_nImage is set only when the bitmap
    // manager has an image for the ID.
    if (pBtn->m_nType != SECStdBtn::kTextMenu && m_pBmpMgr != NULL && m_pBmpMgr->GetImage(nID, hBitmap, nImage))
        pBtn->m_nImage = nImage;
    pBtn->Setup(pParent != NULL ? pParent : this, pFound != NULL ? pFound->params : NULL);
    pBtn->OnOrientationChange(m_dwOrientation);
    return pBtn;
}

SECStdBtn* SECCustomToolBar::CreateSeparator(SECCustomToolBar* pParent)
{
    auto* pBtn = new SECStdBtn;
    pBtn->SetStyle(TBBS_SEPARATOR);
    pBtn->AttachToolBar(pParent != NULL ? pParent : this);
    pBtn->m_cx = m_nSeparatorWidth;
    // A separator is one cell tall (image height plus 7), the same height that empty bars and
    // HitTest use.
    pBtn->m_cy = GetImageSize().cy + 7;
    return pBtn;
}

SECStdBtn* SECCustomToolBar::AppendButton(UINT nID)
{
    // ID 0 means a separator, the convention SaveExtendedInfo writes and LoadExtendedInfo reads
    // back.
    SECStdBtn* pBtn = nID == 0 ? CreateSeparator() : CreateButton(nID);
    if (pBtn != NULL)
        m_btns.push_back(pBtn);
    return pBtn;
}

int SECCustomToolBar::FindButton(const SECStdBtn* pBtn) const
{
    for (int i = 0; i < (int)m_btns.size(); ++i)
    {
        if (m_btns[i] == pBtn)
            return i;
    }
    return -1;
}

void SECCustomToolBar::InvalidateButton(int nIndex)
{
    if (nIndex >= 0 && nIndex < (int)m_btns.size())
        m_btns[nIndex]->Invalidate();
}

// Every index into m_btns is reset as well, since it would otherwise name a deleted button.
void SECCustomToolBar::RemoveAllButtons()
{
    for (SECStdBtn* pBtn : m_btns)
        delete pBtn;
    m_btns.clear();
    m_nSelected = m_nPressed = m_nHot = m_nMenuBtn = -1;
}

// Replaces all buttons, with 0 in pIDs giving a separator; the bar is only marked for a new
// layout, not resized.
void SECCustomToolBar::SetButtons(const UINT* pIDs, int nCount)
{
    RemoveAllButtons();
    m_nWidestButton = 0;
    for (int i = 0; i < nCount; ++i)
        AppendButton(pIDs[i]);
    m_bFloatDirty = m_bHorzDirty = m_bVertDirty = TRUE;
}

// The frame's RecalcLayout sizes the bar from the caches just marked stale, and the bar then
// repaints at once.
void SECCustomToolBar::RecalcAndRepaint()
{
    m_bFloatDirty = m_bHorzDirty = m_bVertDirty = TRUE;
    if (m_hWnd == NULL)
        return;
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->RecalcLayout();
    Invalidate();
    UpdateWindow();
}

BOOL SECCustomToolBar::HoldsManagerSelection() const
{
    return m_pManager != NULL && m_pManager->GetSelectedBar() == this;
}

// Returns whether any button remains. bNoRecalc skips both the relayout and the self-destruction
// of an empty user bar, for callers that make several changes in a row.
BOOL SECCustomToolBar::RemoveButton(int nIndex, BOOL bNoRecalc)
{
    int nCount = (int)m_btns.size();
    if (nIndex < 0 || nIndex >= nCount)
        return FALSE;
    auto erase = [this](int i) {
        delete m_btns[i];
        m_btns.erase(m_btns.begin() + i);
    };
    erase(nIndex);
    // No separator is left at an end or beside another.
    if (nIndex != 0)
    {
        // After a middle removal, a trailing separator goes; otherwise a separator now at nIndex
        // that follows another goes. For example, removing B from A | B | C leaves A | | C, and
        // the second separator goes, giving A | C.
        if (!m_btns.empty() && IsSeparator(m_btns.back()))
            erase((int)m_btns.size() - 1);
        else if (nIndex < (int)m_btns.size() && IsSeparator(m_btns[nIndex]) && IsSeparator(m_btns[nIndex - 1]))
            erase(nIndex);
    }
    else if (!m_btns.empty() && IsSeparator(m_btns[0]))
        erase(0);
    // nRemoved counts the button plus any separator removed with it, so later indexes move back by
    // that many; clamping at 0 keeps them valid.
    int nRemoved = nCount - (int)m_btns.size();
    if (m_nSelected == nIndex)
    {
        m_nSelected = -1;
        if (HoldsManagerSelection())
            m_pManager->SetSelectedBar(NULL);
    }
    else if (m_nSelected > nIndex)
        m_nSelected = std::max(0, m_nSelected - nRemoved);
    if (m_nHot == nIndex)
        m_nHot = -1;
    else if (m_nHot > nIndex)
        m_nHot = std::max(0, m_nHot - nRemoved);
    // The press and open-menu indexes are dropped instead of adjusted.
    m_nPressed = m_nMenuBtn = -1;
    if (bNoRecalc)
        return !m_btns.empty();
    if (m_btns.empty() && m_hWnd != NULL && IsUserToolBarID(GetDlgCtrlID()))
    {
        DestroyWindow();  // a user toolbar deletes itself with its window
        return FALSE;
    }
    RecalcAndRepaint();
    return !m_btns.empty();
}

void SECCustomToolBar::InsertButton(int nIndex, UINT nID, BOOL bSeparator, BOOL bNoRecalc)
{
    // Out-of-range indexes are clamped, so a large index appends.
    nIndex = std::max(0, std::min(nIndex, (int)m_btns.size()));
    SECStdBtn* pBtn = bSeparator ? CreateSeparator() : CreateButton(nID);
    if (pBtn == NULL)
        return;
    m_btns.insert(m_btns.begin() + nIndex, pBtn);
    // The remembered floating wrap width grows by the new button's width.
    m_nMRUWidth += pBtn->m_cx;
    if (m_nSelected >= nIndex)
    {
        ++m_nSelected;
        if (m_hWnd != NULL)
            Invalidate();
    }
    // The hot index shifts only in cool look, the only mode that sets it.
    if (IsCoolLook() && m_nHot >= nIndex)
        ++m_nHot;
    // Runs command UI for the new button at once, so its enabled and check state are current
    // before it is painted.
    UpdateButton(nIndex);
    if (!bNoRecalc)
        RecalcAndRepaint();
}

// With a manager, the change reaches every bar, this one included, through the manager calling
// ApplyStyleChangeHere on each.
void SECCustomToolBar::ApplyStyleChange(UINT nID, int nCode, const UINT* pData)
{
    if (m_pManager != NULL)
        m_pManager->ApplyStyleChange(nID, nCode, pData);
    else
        ApplyStyleChangeHere(nID, nCode, pData);
}

void SECCustomToolBar::ApplyStyleChangeHere(UINT nID, int nCode, const UINT* pData)
{
    for (SECStdBtn* pBtn : m_btns)
    {
        // Separators are skipped even if their ID matches.
        if (pBtn->m_nID == nID && !IsSeparator(pBtn))
            pBtn->ApplyStyleChange(nCode, pData);
    }
}

void SECCustomToolBar::SetCustomizeMode(int nMode)
{
    if (nMode == m_nCustomizeMode)
        return;
    m_nCustomizeMode = nMode;
    ClearSelection();
    if (m_hWnd != NULL)
        Invalidate();
}

// Clears nBit on nFrom and sets it on nTo, skipping indexes out of range such as -1. nTo is
// handled last, so when both are the same the bit ends up set.
void SECCustomToolBar::MoveStyleBit(int nFrom, int nTo, UINT nBit)
{
    for (int nIndex : { nFrom, nTo })
    {
        if (nIndex < 0 || nIndex >= (int)m_btns.size())
            continue;
        if (nIndex == nTo)
            m_btns[nIndex]->m_nStyle |= nBit;
        else
            m_btns[nIndex]->m_nStyle &= ~nBit;
        InvalidateButton(nIndex);
    }
}

// At most one bar holds the selection. Selecting a button here clears the old bar's selection and
// makes this bar the manager's selected bar. Selecting nothing gives up the manager's selection
// only if this bar held it. An out-of-range index counts as -1.
void SECCustomToolBar::SelectButton(int nIndex)
{
    if (nIndex == m_nSelected)
        return;
    nIndex = nIndex >= 0 && nIndex < (int)m_btns.size() ? nIndex : -1;
    MoveStyleBit(m_nSelected, nIndex, TBBS_CUSTOMSELECTED);
    m_nSelected = nIndex;
    if (m_pManager != NULL)
    {
        if (m_nSelected >= 0)
        {
            SECCustomToolBar* pOld = m_pManager->GetSelectedBar();
            if (pOld != NULL && pOld != this)
                pOld->ClearSelection();
            m_pManager->SetSelectedBar(this);
        }
        else if (HoldsManagerSelection())
            m_pManager->SetSelectedBar(NULL);
    }
    // Listeners are told only once the bar has a window.
    if (m_hWnd != NULL)
        NotifyManager(kBarSelectionChanged);
}

// ----------------------------------------------------------------- layout

std::vector<SECToolBarRow> SECCustomToolBar::WrapRows(const SECBtnArray& btns, int nWidth,
                                                      int nSeparator, CSize* pSize)
{
    // Greedy wrap: a row fills until the next button would pass nWidth plus 2 pixels, then ends at
    // the last separator at or before that point, or before the overflowing button if the row has
    // none. Example: widths 23, 23, 8 (a separator), 23 at nWidth 60. The fourth button would make
    // 77, so the row ends at the separator and the fourth starts a new row.
    std::vector<SECToolBarRow> rows;
    int nCount = (int)btns.size();
    int nStart = 0;
    int nRowWidth = 0;
    for (int i = 0; i < nCount; ++i)
    {
        int cx = btns[i]->m_cx;
        if (nRowWidth + cx <= nWidth + 2)
        {
            nRowWidth += cx;
            continue;
        }
        int nSep = -1;
        for (int k = i; k >= nStart && nSep < 0; --k)
        {
            if (IsSeparator(btns[k]))
                nSep = k;
        }
        if (nSep >= 0)
        {
            rows.push_back({ nSep, TRUE, 0, 0 });
            nStart = nSep + 1;
            // Setting i to the separator restarts the scan just after it, so the buttons between
            // the separator and the overflow are measured again for the new row.
            i = nSep;
            nRowWidth = 0;
        }
        else if (i - 1 >= nStart)
        {
            rows.push_back({ i - 1, FALSE, 0, 0 });
            nStart = i;
            nRowWidth = cx;
        }
        // else: a button alone wider than the row stays in it
    }
    if (nStart < nCount)
        rows.push_back({ nCount - 1, FALSE, 0, 0 });
    int nFirst = 0;
    for (SECToolBarRow& row : rows)
    {
        for (int i = nFirst; i <= row.nLast; ++i)
        {
            // A separator ending a row adds no width, though its height still counts.
            if (!(row.bSeparator && i == row.nLast))
                row.nWidth += btns[i]->m_cx;
            row.nHeight = std::max(row.nHeight, btns[i]->m_cy);
        }
        nFirst = row.nLast + 1;
    }
    if (pSize != NULL)
        *pSize = RowsSize(rows, nSeparator);
    return rows;
}

// The width is that of the widest row. The height adds up the rows plus two thirds of the
// separator width below each row that ends in a separator: 5 pixels for a width of 8.
CSize SECCustomToolBar::RowsSize(const std::vector<SECToolBarRow>& rows, int nSeparator)
{
    CSize size(0, 0);
    for (const SECToolBarRow& row : rows)
    {
        size.cx = std::max(size.cx, (LONG)row.nWidth);
        size.cy += row.nHeight + (row.bSeparator ? 2 * nSeparator / 3 : 0);
    }
    return size;
}

namespace
{
// The group a separator-ended row can hand down: from its last inner
// separator (not its first button) to the button before its final one.
// Returns the group's first index and width, or -1.
int RowGroup(const SECBtnArray& btns, const SECToolBarRow* rows, int nRow, int& nWidth)
{
    int nFirst = nRow == 0 ? 0 : rows[nRow - 1].nLast + 1;
    nWidth = 0;
    // k stops above nFirst, so a separator at the start of the row never begins a group; starting
    // below nLast leaves out the row's final separator.
    for (int k = rows[nRow].nLast - 1; k > nFirst; --k)
    {
        if (IsSeparator(btns[k]))
        {
            for (int i = k; i < rows[nRow].nLast; ++i)
                nWidth += btns[i]->m_cx;
            return k;
        }
    }
    return -1;
}

// Whether row nRow's group can go down without any row reaching nLimit.
BOOL CanPushDown(const SECBtnArray& btns, SECToolBarRow* rows, int nRows, int nRow, int nLimit)
{
    // Tries the move on the row array itself and recurses while the next row would reach nLimit.
    // Both rows are restored before returning, so the array comes back unchanged.
    int nGroup;
    if (!rows[nRow].bSeparator || nRow == nRows - 1)
        return FALSE;
    int nSep = RowGroup(btns, rows, nRow, nGroup);
    if (nSep < 0)
        return FALSE;
    if (rows[nRow + 1].nWidth + nGroup < nLimit)
        return TRUE;
    SECToolBarRow saved = rows[nRow], savedNext = rows[nRow + 1];
    rows[nRow].nLast = nSep;
    rows[nRow].nWidth -= nGroup;
    rows[nRow + 1].nWidth += nGroup;
    BOOL bCan = CanPushDown(btns, rows, nRows, nRow + 1, nLimit);
    rows[nRow] = saved;
    rows[nRow + 1] = savedNext;
    return bCan;
}
}  // namespace

// Repeatedly takes the widest row (the last one among equals) and moves its tail to the next row.
// A plain row gives its last button; a row ending in a separator gives the group after its last
// inner separator. It stops once the widest row is the last one or a move would not help. Only row
// ends and widths change, and they are kept in step.
void SECCustomToolBar::BalanceRows(int nRows, SECToolBarRow* pRows)
{
    if (nRows <= 1)
        return;
    for (;;)
    {
        int w = 0;
        for (int r = 1; r < nRows; ++r)
        {
            if (pRows[r].nWidth >= pRows[w].nWidth)
                w = r;
        }
        if (w == nRows - 1)
            return;
        SECToolBarRow& W = pRows[w];
        SECToolBarRow& N = pRows[w + 1];
        int nFirst = w == 0 ? 0 : pRows[w - 1].nLast + 1;
        if (!W.bSeparator)
        {
            // A row holding a single button has nothing to give.
            if (W.nLast == nFirst)
                return;
            int cx = m_btns[W.nLast]->m_cx;
            // A move that would leave the next row at least as wide as this one still goes ahead
            // only under one condition: a separator-ended row (or the last row) further down, past
            // at least one plain row, must stay no wider than this row after taking the button.
            if (W.nWidth <= N.nWidth + cx)
            {
                int r = w + 1;
                while (r < nRows - 1 && !pRows[r].bSeparator)
                    ++r;
                if (r == w + 1 || W.nWidth < pRows[r].nWidth + cx)
                    return;
            }
            --W.nLast;
            W.nWidth -= cx;
            N.nWidth += cx;
            continue;
        }
        int nGroup;
        int nSep = RowGroup(m_btns, pRows, w, nGroup);
        if (nSep < 0)
            return;
        // A group moves when the next row stays narrower than this row, or when the rows below can
        // pass their groups down without any of them reaching this row's width.
        if (W.nWidth <= N.nWidth + nGroup && !CanPushDown(m_btns, pRows, nRows, w, W.nWidth))
            return;
        W.nLast = nSep;
        W.nWidth -= nGroup;
        N.nWidth += nGroup;
    }
}

// In width mode it wraps at nLength but never narrower than the widest button. In height mode it
// starts from an even share of cell widths (image width plus 7) across the rows that fit. It
// widens in those steps until the rows fit or one row is left, then narrows while the height stays
// within nLength, stopping early on an exact fit. Example: 8 buttons with 16x15 images and nLength
// 66: 66/22 gives 3 rows and a start width of 23*8/3 = 61.
CSize SECCustomToolBar::CalcWrapped(int nLength, BOOL bLengthIsHeight)
{
    CSize image = GetImageSize();
    int nStep = image.cx + 7;
    int nNarrowest = m_btns.empty() ? nStep : INT_MAX, nWidest = 0;
    for (SECStdBtn* pBtn : m_btns)
    {
        nNarrowest = std::min(nNarrowest, pBtn->m_cx);
        nWidest = std::max(nWidest, pBtn->m_cx);
    }
    CSize size;
    std::vector<SECToolBarRow> rows;
    if (!bLengthIsHeight)
        rows = WrapRows(m_btns, std::max(nLength, nWidest), m_nSeparatorWidth, &size);
    else
    {
        int nRows = nLength / (image.cy + 7);
        // If not even one row fits into nLength, the buttons go on a single unwrapped row.
        int nWidth = nRows == 0 ? kMaxLength : std::max(nNarrowest, nStep * (int)m_btns.size() / nRows);
        rows = WrapRows(m_btns, nWidth, m_nSeparatorWidth, &size);
        while (size.cy > nLength && rows.size() > 1)
        {
            nWidth += nStep;
            rows = WrapRows(m_btns, nWidth, m_nSeparatorWidth, &size);
        }
        if (size.cy < nLength)
        {
            int nFitted = nWidth;
            for (int w = nWidth - nStep; w >= nNarrowest; w -= nStep)
            {
                CSize narrower;
                WrapRows(m_btns, w, m_nSeparatorWidth, &narrower);
                if (narrower.cy > nLength)
                    break;
                nFitted = w;
                if (narrower.cy == nLength)
                    break;
            }
            rows = WrapRows(m_btns, nFitted, m_nSeparatorWidth, &size);
        }
    }
    // After balancing, TBBS_WRAPPED marks each row's last button except on the final row;
    // PlaceButtons and FindRow read the rows back from these bits.
    BalanceRows((int)rows.size(), rows.data());
    for (SECStdBtn* pBtn : m_btns)
        pBtn->m_nStyle &= ~TBBS_WRAPPED;
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        m_btns[rows[r].nLast]->m_nStyle |= TBBS_WRAPPED;
    return RowsSize(rows, m_nSeparatorWidth);
}

// Places buttons left to right from the inside corner and starts a new row after each TBBS_WRAPPED
// button. A row is as tall as its tallest button, TBBS_VCENTER buttons are centred in that height,
// and a row ending in a separator adds the same gap as RowsSize.
void SECCustomToolBar::PlaceButtons(const CRect& inside)
{
    int x = inside.left, y = inside.top;
    size_t nRowStart = 0;
    for (size_t i = 0; i < m_btns.size(); ++i)
    {
        SECStdBtn* pBtn = m_btns[i];
        pBtn->SetPos(x, y);
        x += pBtn->m_cx;
        if (!(pBtn->m_nStyle & TBBS_WRAPPED) && i + 1 < m_btns.size())
            continue;
        int nHeight = 0;
        for (size_t k = nRowStart; k <= i; ++k)
            nHeight = std::max(nHeight, m_btns[k]->m_cy);
        for (size_t k = nRowStart; k <= i; ++k)
        {
            SECStdBtn* pRowBtn = m_btns[k];
            if ((pRowBtn->m_nStyle & TBBS_VCENTER) && pRowBtn->m_cy < nHeight)
                pRowBtn->SetPos(pRowBtn->m_x, y + (nHeight - pRowBtn->m_cy) / 2);
        }
        y += nHeight + (IsSeparator(pBtn) ? 2 * m_nSeparatorWidth / 3 : 0);
        x = inside.left;
        nRowStart = i + 1;
    }
}

// Horizontal dock, vertical dock and floating each have their own cached size and dirty flag;
// without LM_COMMIT, a clean cache is returned as it is. Hidden buttons are swapped out of m_btns
// for the computation and swapped back near the end, so no return may sit between the two steps.
CSize SECCustomToolBar::CalcLayout(int nLength, DWORD dwMode)
{
    BOOL bHorzDock = (dwMode & LM_HORZDOCK) != 0;
    BOOL bVertDock = (dwMode & LM_VERTDOCK) != 0;
    BOOL& bDirty = bHorzDock ? m_bHorzDirty : bVertDock ? m_bVertDirty : m_bFloatDirty;
    CSize& cache = bHorzDock ? m_szHorzCache : bVertDock ? m_szVertCache : m_szFloatCache;
    if (!(dwMode & LM_COMMIT) && !bDirty)
        return cache;

    // Hidden buttons take no part for the duration.
    SECBtnArray all = m_btns;
    m_btns.erase(std::remove_if(m_btns.begin(), m_btns.end(),
                                [](SECStdBtn* pBtn) { return (pBtn->m_nStyle & TBBS_HIDDEN) != 0; }),
                 m_btns.end());
    CRect inside(0, 0, 0, 0);
    // Shrinking an empty rectangle gives negative extents, and negating them yields the border
    // sizes that are added back to the button area.
    CalcInsideRect(inside, !bVertDock, TRUE);
    CSize borders(-inside.Width(), -inside.Height());
    CSize image = GetImageSize();
    CSize size;
    if (m_btns.empty())
        size = CSize(image.cx + 7 + borders.cx, image.cy + 7 + borders.cy);
    else
    {
        if ((dwMode & LM_STRETCH) && nLength > 0)
            nLength = (int)(nLength * m_fRowProportion);
        if (m_dwStyle & CBRS_SIZE_FIXED)
            nLength = kMaxLength;
        DWORD dwOrientation = m_dwStyle & kOrientationBits;
        // Buttons hear of an orientation change only when the alignment bits differ from the last
        // ones seen.
        if (dwOrientation != m_dwOrientation)
        {
            m_dwOrientation = dwOrientation;
            for (SECStdBtn* pBtn : m_btns)
                pBtn->OnOrientationChange(dwOrientation);
        }
        int nWrap = kMaxLength;
        BOOL bHeight = FALSE;
        // The MRU width is used when asked for, or when a floating bar is measured without a
        // length. A bar without CBRS_SIZE_DYNAMIC, or a docked bar measured without a length, gets
        // one unwrapped row.
        BOOL bMRU = (dwMode & LM_MRUWIDTH) || (nLength == -1 && (m_dwStyle & CBRS_FLOATING));
        if (!(m_dwStyle & CBRS_SIZE_DYNAMIC) || (nLength == -1 && !bMRU))
            nWrap = kMaxLength;
        else if (bMRU)
        {
            nWrap = m_nMRUWidth;
            bHeight = !(dwMode & LM_HORZ);
        }
        else
        {
            bHeight = (dwMode & LM_LENGTHY) != 0;
            // The given length includes the borders, which are subtracted before wrapping;
            // LM_LENGTHY makes the length a height.
            nWrap = nLength - (bHeight ? borders.cy : borders.cx);
        }
        CSize area = CalcWrapped(nWrap, bHeight);
        PlaceButtons(CRect(inside.TopLeft(), area));
        size = area + borders;
        // Only a floating, width-driven layout updates the remembered width.
        if (!bHorzDock && !bVertDock && !bHeight)
            m_nMRUWidth = area.cx;
    }
    if (bHorzDock)
        m_szDockHorz = size;
    else if (bVertDock)
        m_szDockVert = size;
    else
        m_szFloat = size;
    cache = size;
    bDirty = FALSE;
    m_btns.swap(all);
    AdjustBandSize(IsInReBar(), size);
    return size;
}

CSize SECCustomToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    (void)bStretch;
    // A length of -1 on a docked bar means no wrapping, and without LM_COMMIT a clean cache is
    // returned; bStretch is not used.
    return CalcLayout(-1, bHorz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK);
}

CSize SECCustomToolBar::CalcDynamicLayout(int nLength, DWORD nMode)
{
    // Handles MFC's dynamic-layout queries. A query without LM_COMMIT recomputes only a stale
    // cache or a floating resize with a length. A commit along the bar's length axis recomputes at
    // that length. Everything else falls back to the fixed docked layout, or to the cached or MRU
    // floating size.
    BOOL bFloating = !(nMode & (LM_HORZDOCK | LM_VERTDOCK));
    if (!(nMode & LM_COMMIT))
    {
        if (((nMode & LM_HORZDOCK) && m_bHorzDirty) || ((nMode & LM_VERTDOCK) && m_bVertDirty) ||
            (m_bFloatDirty && (nMode & LM_MRUWIDTH)))
            return CalcLayout((nMode & LM_VERTDOCK) ? 0 : kMaxLength, nMode | LM_COMMIT);
        if (bFloating && !(nMode & LM_MRUWIDTH) && nLength >= 0)
            return CalcLayout(nLength, nMode | LM_COMMIT);
    }
    else if (bFloating || ((nMode & LM_HORZDOCK) && !(nMode & LM_LENGTHY)) ||
             ((nMode & LM_VERTDOCK) && (nMode & LM_LENGTHY)))
        return CalcLayout(nLength, nMode);
    if (nMode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
    return bFloating && !m_bFloatDirty ? m_szFloatCache : CalcLayout(m_nMRUWidth, nMode | LM_MRUWIDTH | LM_COMMIT);
}

void SECCustomToolBar::AdjustForGripper(CRect& rect, BOOL bHorz)
{
    SECControlBar::AdjustForGripper(rect, bHorz);
    // With CBRS_EX_GRIPPER_CLOSE, 2 more pixels go to the gripper side: on the left when
    // horizontal, on the top when vertical.
    if (m_dwExStyle & CBRS_EX_GRIPPER_CLOSE)
        (bHorz ? rect.left : rect.top) += 2;
}

void SECCustomToolBar::OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle)
{
    SECControlBar::OnBarStyleChange(dwOldStyle, dwNewStyle);
    for (SECStdBtn* pBtn : m_btns)
        pBtn->OnBarStyleChange(dwNewStyle);
}

// -------------------------------------------------------------- hit tests

int SECCustomToolBar::HitTest(int x, int y) const
{
    // A button's hit area is at least one cell tall and includes its edges. Hidden buttons are
    // skipped, and a hit on a separator returns -1.
    int cy = GetImageSize().cy + 7;
    for (int i = 0; i < (int)m_btns.size(); ++i)
    {
        const SECStdBtn* pBtn = m_btns[i];
        if (pBtn->m_nStyle & TBBS_HIDDEN)
            continue;
        int nBottom = pBtn->m_y + std::max(cy, pBtn->m_cy);
        if (y >= pBtn->m_y && y <= nBottom && x >= pBtn->m_x && x <= pBtn->m_x + pBtn->m_cx)
            return IsSeparator(pBtn) ? -1 : i;
    }
    return -1;
}

INT_PTR SECCustomToolBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const
{
    // A tool that the base class reports comes first; otherwise the button under the point
    // supplies its own tool info.
    INT_PTR nHit = SECControlBar::OnToolHitTest(point, pTI);
    if (nHit != -1)
        return nHit;
    int nIndex = HitTest(point.x, point.y);
    return nIndex < 0 ? -1 : m_btns[nIndex]->ToolHit(point, pTI);
}

BOOL SECCustomToolBar::FindRow(int y, int& nFirst, int& nLast) const
{
    // Scans the rows top to bottom, using the TBBS_WRAPPED marks, for the first row whose bottom
    // lies below y; a y below every row gives the last row. Trailing separators are left out of
    // nLast, and the result is FALSE only for an empty bar.
    int nStart = 0;
    for (int i = 0; i < (int)m_btns.size(); ++i)
    {
        if (!(m_btns[i]->m_nStyle & TBBS_WRAPPED) && i + 1 < (int)m_btns.size())
            continue;
        int nBottom = 0;
        for (int k = nStart; k <= i; ++k)
            nBottom = std::max(nBottom, m_btns[k]->m_y + m_btns[k]->m_cy);
        if (y < nBottom || i + 1 == (int)m_btns.size())
        {
            nFirst = nStart;
            nLast = i;
            while (nLast > nFirst && IsSeparator(m_btns[nLast]))
                --nLast;
            return TRUE;
        }
        nStart = i + 1;
    }
    return FALSE;
}

// ---------------------------------------------------------------- painting

void SECCustomToolBar::DoPaint(CDC* pDC)
{
    SECControlBar::DoPaint(pDC);
    if (m_btns.empty())
        return;
    // The manager's shared context comes first. Otherwise the bar makes its own on first paint and
    // keeps it until destruction. The cell given to BeginPaint covers the largest button and is at
    // least one cell tall.
    SECBtnDrawContext* pContext = m_pSharedContext;
    if (pContext == NULL)
    {
        if (m_pOwnContext == NULL)
        {
            try
            {
                m_pOwnContext = new SECBtnDrawContext;
            }
            catch (CResourceException* e)
            {
                e->Delete();
                return;  // no context: no buttons
            }
        }
        pContext = m_pOwnContext;
    }
    CSize cell(m_nWidestButton, GetImageSize().cy + 7);
    for (SECStdBtn* pBtn : m_btns)
        cell = CSize(std::max(cell.cx, (LONG)pBtn->m_cx), std::max(cell.cy, (LONG)pBtn->m_cy));
    if (!pContext->BeginPaint(cell.cx, cell.cy))
        return;
    for (SECStdBtn* pBtn : m_btns)
    {
        if (!(pBtn->m_nStyle & TBBS_HIDDEN))
            pBtn->Draw(pDC, *pContext);
    }
    pContext->EndPaint();
}

// ------------------------------------------------------------------- mouse

void SECCustomToolBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The order matters. A press off any button, or while a command runs, goes to the base class.
    // So does a press on a disabled button, unless customizing or Alt is held. In customization
    // mode a press drags the button, and Alt drags it outside customization. Otherwise the button
    // is pressed and the mouse captured.
    int nIndex = HitTest(point.x, point.y);
    BOOL bAlt = ::GetKeyState(VK_MENU) < 0;
    if (nIndex < 0 || SECStdBtn::s_bNotifying)
    {
        SECControlBar::OnLButtonDown(nFlags, point);
        return;
    }
    SECStdBtn* pBtn = m_btns[nIndex];
    if (m_nCustomizeMode == 0 && !bAlt && (pBtn->m_nStyle & TBBS_DISABLED))
    {
        SECControlBar::OnLButtonDown(nFlags, point);
        return;
    }
    if (m_nCustomizeMode != 0 && m_pManager != NULL)
    {
        if (pBtn->IsDraggable())
            DragButton(nIndex, point);
        return;
    }
    if (bAlt && m_pManager != NULL)
    {
        if (!pBtn->IsDraggable())
            return;
        // s_bAltDrag is static; FinishDrag and DropButton read it and leave the selection alone
        // during an Alt drag.
        s_bAltDrag = TRUE;
        SECToolBarManager* pManager = m_pManager;  // this bar may be gone after the drag
        BOOL bDone = DragButton(nIndex, point);
        s_bAltDrag = FALSE;
        if (bDone && pManager->GetSelectedBar() != NULL)
            pManager->GetSelectedBar()->ClearSelection();
        return;
    }
    // Refreshes the button's command state before PressStart decides whether the press begins.
    UpdateButton(nIndex);
    if (!pBtn->PressStart(point.x, point.y))
        return;
    m_nPressed = nIndex;
    InvalidateButton(nIndex);
    UpdateWindow();
    SetCapture();
    // The owner shows the button's prompt while the button is held.
    if (CWnd* pOwner = GetOwnerWnd())
        pOwner->SendMessage(WM_SETMESSAGESTRING, pBtn->m_nID);
}

void SECCustomToolBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A double click on a button, outside customization and without Alt, acts as another press;
    // anything else goes to the base class.
    if (m_nCustomizeMode == 0 && ::GetKeyState(VK_MENU) >= 0 && HitTest(point.x, point.y) >= 0)
        OnLButtonDown(nFlags, point);
    else
        SECControlBar::OnLButtonDblClk(nFlags, point);
}

void SECCustomToolBar::OnMouseMove(UINT nFlags, CPoint point)
{
    (void)nFlags;
    // Without a press, a move only drives hot tracking. If capture has been lost, the press is
    // aborted and the idle prompt restored.
    if (m_nPressed < 0)
    {
        TrackHot(point, TRUE);
        return;
    }
    SECStdBtn* pBtn = m_btns[m_nPressed];
    UINT nOld = pBtn->m_nStyle;
    if (GetCapture() == this)
        pBtn->PressTrack(point.x, point.y);
    else
    {
        pBtn->PressAbort();
        m_nPressed = -1;
        if (CWnd* pOwner = GetOwnerWnd())
            pOwner->SendMessage(WM_SETMESSAGESTRING, kIdlePromptID);
    }
    if (pBtn->m_nStyle != nOld)
        pBtn->Invalidate();
}

void SECCustomToolBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_nPressed < 0)
    {
        SECControlBar::OnLButtonUp(nFlags, point);
        return;
    }
    // The press state is cleared and capture released before PressEnd, and the command is sent
    // last, because handling WM_COMMAND may destroy this bar. An ID of 0 from PressEnd sends
    // nothing.
    int nIndex = m_nPressed;
    m_nPressed = -1;
    ReleaseCapture();
    UpdateButton(nIndex);
    SECStdBtn* pBtn = m_btns[nIndex];
    UINT nID = pBtn->PressEnd(point.x, point.y);
    if (CWnd* pOwner = GetOwnerWnd())
        pOwner->SendMessage(WM_SETMESSAGESTRING, kIdlePromptID);
    pBtn->Invalidate();
    UpdateWindow();
    if (nID != 0)
        SendCommand(pBtn, nID);
}

void SECCustomToolBar::SendCommand(SECStdBtn* pBtn, UINT nID)
{
    CWnd* pOwner = GetOwnerWnd();
    if (pOwner == NULL)
        return;
    // While the command runs, the manager's command source holds the button's screen rectangle and
    // m_bActive; the reference taken here keeps the source alive across the call.
    SECBtnCommandSource* pSource = m_pManager != NULL ? m_pManager->AddRefCommandSource() : NULL;
    if (pSource != NULL)
    {
        pSource->m_rect = pBtn->GetRect();
        ClientToScreen(&pSource->m_rect);
        pSource->m_bActive = TRUE;
    }
    // While s_bNotifying is set, presses and hot tracking are ignored on every bar.
    SECStdBtn::s_bNotifying = TRUE;
    pOwner->SendMessage(WM_COMMAND, nID);  // the command may destroy this bar
    SECStdBtn::s_bNotifying = FALSE;
    if (pSource != NULL)
    {
        pSource->m_bActive = FALSE;
        pSource->m_rect.SetRectEmpty();
        pSource->Release();
    }
}

void SECCustomToolBar::OnCancelMode()
{
    SECControlBar::OnCancelMode();
    // When the system cancels modes, an ongoing press is aborted and capture given back.
    if (m_nPressed >= 0)
    {
        if (GetCapture() == this)
            ReleaseCapture();
        m_btns[m_nPressed]->PressAbort();
        m_nPressed = -1;
    }
}

void SECCustomToolBar::RefreshHotTracking()
{
    CPoint point;
    // Counts the pointer as over the bar only when the bar's own window is the one under the
    // cursor.
    if (!::GetCursorPos(&point))
        return;
    BOOL bOver = ::WindowFromPoint(point) == m_hWnd;
    ScreenToClient(&point);
    TrackHot(point, bOver);
}

void SECCustomToolBar::TrackHot(CPoint point, BOOL bOver)
{
    // No hot tracking without cool look, during a press, or while a command runs. The pointer
    // counts only while some window of this thread is active, and a disabled button never becomes
    // hot.
    if (!IsCoolLook() || m_hWnd == NULL || m_nPressed >= 0 || SECStdBtn::s_bNotifying)
        return;
    int nHot = -1;
    if (::GetActiveWindow() != NULL && (bOver || m_nMenuBtn >= 0))
    {
        nHot = HitTest(point.x, point.y);
        if (nHot >= 0 && (m_btns[nHot]->m_nStyle & TBBS_DISABLED))
            nHot = -1;
    }
    if (m_nMenuBtn >= 0)
        nHot = m_nMenuBtn;  // the open menu's button stays highlighted
    SetHot(nHot);
}

void SECCustomToolBar::SetHot(int nIndex)
{
    if (nIndex == m_nHot)
        return;
    // The system says when the pointer leaves (WM_MOUSELEAVE): nothing
    // watches the pointer while it rests.
    if (nIndex >= 0 && m_nHot < 0)
        WatchPointerLeave(m_hWnd);
    MoveStyleBit(m_nHot, nIndex, TBBS_HOT);
    m_nHot = nIndex;
}

LRESULT SECCustomToolBar::OnMouseLeave(WPARAM, LPARAM)
{
    RefreshHotTracking();
    // The system may say so with the pointer still over the bar (under
    // Wine, once, a while after a pointer came over it by a jump).
    if (m_nHot >= 0)
        WatchPointerLeave(m_hWnd);
    return 0;
}

void SECCustomToolBar::TrackButtonMenu(SECStdBtn* pBtn, HMENU hMenu, int nPos)
{
    // m_nMenuBtn is set before the menu opens, so TrackHot keeps the button hot and
    // FilterMenuMessage knows which menu is open.
    m_nMenuBtn = FindButton(pBtn);
    RefreshHotTracking();
    pBtn->Notify(kNotifyTrackMenu, (UINT_PTR)hMenu, (UINT_PTR)(INT_PTR)nPos);
}

void SECCustomToolBar::OnMenuClosed()
{
    if (m_nMenuBtn >= 0 && m_nMenuBtn < (int)m_btns.size())
        m_btns[m_nMenuBtn]->PressAbort();
    // The abort takes the pressed look off the menu's button, and hot tracking then follows the
    // pointer again.
    m_nMenuBtn = -1;
    RefreshHotTracking();
    RefreshHotTracking();
}

BOOL SECCustomToolBar::IsMenuButton(int nIndex) const
{
    // Only visible buttons of either menu type count, and out-of-range indexes never do.
    if (nIndex < 0 || nIndex >= (int)m_btns.size() || (m_btns[nIndex]->m_nStyle & TBBS_HIDDEN))
        return FALSE;
    int nType = m_btns[nIndex]->m_nType;
    return nType == SECStdBtn::kTextMenu || nType == SECStdBtn::kCaptionMenu;
}

void SECCustomToolBar::SwitchMenu(int nIndex)
{
    // Aborts the open menu button's press and presses the new button at its own corner. m_nMenuBtn
    // is reset here, and TrackButtonMenu sets it again if that button opens a menu.
    if (!IsMenuButton(nIndex))
        return;
    if (m_nMenuBtn >= 0 && m_nMenuBtn < (int)m_btns.size())
        m_btns[m_nMenuBtn]->PressAbort();
    m_nMenuBtn = -1;
    SECStdBtn* pBtn = m_btns[nIndex];
    pBtn->PressStart(pBtn->m_x, pBtn->m_y);
}

int SECCustomToolBar::FirstMenuButton() const
{
    for (int i = 0; i < (int)m_btns.size(); ++i)
    {
        if (IsMenuButton(i))
            return i;
    }
    return -1;
}

int SECCustomToolBar::LastMenuButton() const
{
    for (int i = (int)m_btns.size() - 1; i >= 0; --i)
    {
        if (IsMenuButton(i))
            return i;
    }
    return -1;
}

int SECCustomToolBar::NextMenuButton(BOOL bForward) const
{
    // With no menu open, forward starts at the first menu button and backward at the last. From an
    // open one the search does not wrap and gives -1 past either end.
    if (m_nMenuBtn < 0)
        return bForward ? FirstMenuButton() : LastMenuButton();
    int nStep = bForward ? 1 : -1;
    for (int i = m_nMenuBtn + nStep; i >= 0 && i < (int)m_btns.size(); i += nStep)
    {
        if (IsMenuButton(i))
            return i;
    }
    return -1;
}

BOOL SECCustomToolBar::FilterMenuMessage(const MSG* pMsg)
{
    if (pMsg->message != WM_MOUSEMOVE && pMsg->message != WM_LBUTTONDOWN)
        return FALSE;
    // Mouse coordinates are converted from the message's window to this bar's client area; only
    // moves and left presses are looked at.
    CPoint point((short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam));
    ::ClientToScreen(pMsg->hwnd, &point);
    ScreenToClient(&point);
    int nIndex = HitTest(point.x, point.y);
    int nOpen = m_nMenuBtn;
    // A click is swallowed only when it lands on the open menu's own button, which closes that
    // menu; any other click passes through.
    if (pMsg->message == WM_LBUTTONDOWN)
    {
        if (nIndex < 0 || nIndex != nOpen)
            return FALSE;
        m_btns[nOpen]->Notify(kNotifyCloseMenu, 0, 0);
        return TRUE;
    }
    // Moving onto another menu button switches menus, while moving onto a plain button closes the
    // open one. Every mouse move is swallowed.
    if (nIndex >= 0 && nIndex != nOpen)
    {
        if (IsMenuButton(nIndex))
            SwitchMenu(nIndex);
        else if (nOpen >= 0 && nOpen < (int)m_btns.size())
            m_btns[nOpen]->Notify(kNotifyCloseMenu, 0, 0);
    }
    return TRUE;
}

int SECCustomToolBar::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    // During customization a docked bar does not activate on a click, leaving activation where it
    // is; floating bars activate as usual.
    if (m_pManager != NULL && m_pManager->IsCustomizing() && !IsFloating())
        return MA_NOACTIVATE;
    return SECControlBar::OnMouseActivate(pDesktopWnd, nHitTest, message);
}

void SECCustomToolBar::OnSysColorChange()
{
    SECControlBar::OnSysColorChange();
    // Both contexts rebuild their dither brush and the bitmap manager reloads its images, so they
    // pick up the new system colors.
    for (SECBtnDrawContext* pContext : { m_pOwnContext, m_pSharedContext })
    {
        if (pContext != NULL)
            pContext->RebuildDitherBrush();
    }
    if (m_pBmpMgr != NULL)
        m_pBmpMgr->ReloadAll(TRUE);
}

void SECCustomToolBar::OnWindowPosChanging(WINDOWPOS* pPos)
{
    WindowPosChangingWithoutBorders(pPos);
    // A dynamic bar being resized is repainted, since its wrapped rows move.
    if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && IsResizedBy(pPos))
        Invalidate();
}

void SECCustomToolBar::OnWindowPosChanged(WINDOWPOS* pPos)
{
    SECControlBar::OnWindowPosChanged(pPos);
    // A layout may hide and show a bar again on its way: listeners hear
    // the visibility it settles at, once the messages of the change are done.
    if (m_nNotifiedVisible >= 0 && (pPos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) && !m_bVisibilityPosted)
        m_bVisibilityPosted = PostMessage(kVisibilitySettled);
}

LRESULT SECCustomToolBar::OnVisibilitySettled(WPARAM, LPARAM)
{
    // Compares against the last state reported, so a hide followed by a show within one layout
    // tells listeners nothing.
    m_bVisibilityPosted = FALSE;
    BOOL bVisible = (GetStyle() & WS_VISIBLE) != 0;
    if (bVisible != m_nNotifiedVisible)
    {
        m_nNotifiedVisible = bVisible;
        NotifyManager(bVisible ? kBarShown : kBarHidden);
    }
    return 0;
}

LRESULT SECCustomToolBar::OnSizeParent(WPARAM wParam, LPARAM lParam)
{
    // Recomputes the bar's layout for its parent's size before the base class places it.
    FitToParent();
    return SECControlBar::OnSizeParent(wParam, lParam);
}

void SECCustomToolBar::FitToParent()
{
    // Acts only for a bar without a dock context: it commits a layout along the parent's client
    // width if horizontal, or along its height otherwise.
    CWnd* pParent = GetParent();
    if (m_pDockContext != NULL || pParent == NULL)
        return;
    CRect client;
    pParent->GetClientRect(&client);
    if (m_dwStyle & CBRS_ORIENT_HORZ)
        CalcDynamicLayout(client.Width(), LM_HORZ | LM_HORZDOCK | LM_COMMIT);
    else
        CalcDynamicLayout(client.Height(), LM_VERTDOCK | LM_LENGTHY | LM_COMMIT);
}

BOOL SECCustomToolBar::IsInReBar() const
{
    // Compares the parent's class name, case-insensitively, with the common-controls rebar class.
    TCHAR szClass[32] = {};
    HWND hParent = ::GetParent(m_hWnd);
    return hParent != NULL && ::GetClassName(hParent, szClass, 32) > 0 && lstrcmpi(szClass, REBARCLASSNAME) == 0;
}

void SECCustomToolBar::AdjustBandSize(BOOL bInReBar, CSize size)
{
    // The < test is numeric: it passes whenever any bit at or above CBRS_EX_OWNROW is set. The
    // band holding this bar gets its minimum width, and also its height with CBRS_EX_OWNROW;
    // RB_SETBANDINFO is sent only when the size differs.
    if (!bInReBar || m_dwExStyle < CBRS_EX_OWNROW)
        return;
    HWND hReBar = ::GetParent(m_hWnd);
    const BOOL bOwnRow = (m_dwExStyle & CBRS_EX_OWNROW) != 0;
    int nBands = (int)::SendMessage(hReBar, RB_GETBANDCOUNT, 0, 0);
    for (int i = 0; i < nBands; ++i)
    {
        REBARBANDINFO band = {};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE;
        if (!::SendMessage(hReBar, RB_GETBANDINFO, (WPARAM)i, (LPARAM)&band) || band.hwndChild != m_hWnd)
            continue;
        if ((int)band.cxMinChild == size.cx && (!bOwnRow || (int)band.cyMinChild == size.cy))
            return;
        band.fMask = RBBIM_CHILDSIZE;
        band.cxMinChild = (UINT)size.cx;
        if (bOwnRow)
            band.cyMinChild = (UINT)size.cy;
        ::SendMessage(hReBar, RB_SETBANDINFO, (WPARAM)i, (LPARAM)&band);
        return;
    }
}

void SECCustomToolBar::DelayShow(BOOL bShow)
{
    // Only a visible floating bar being hidden during customization takes this path; the posted
    // message finishes the hide.
    if (!bShow && IsFloating() && m_pManager != NULL && m_pManager->IsCustomizing() &&
        (GetStyle() & WS_VISIBLE))
    {
        // The bar leaves the screen now rather than at the frame's next
        // layout, which the customization dialog holds off.
        m_nStateFlags = (m_nStateFlags & ~delayShow) | delayHide;
        PostMessage(s_nNoDelayHide);
        return;
    }
    SECControlBar::DelayShow(bShow);
}

LRESULT SECCustomToolBar::OnNoDelayHide(WPARAM, LPARAM)
{
    // Does nothing if things changed in the meantime: delayHide cleared, the bar docked, or
    // customization ended. Otherwise it hides the bar through its docking frame without a delay.
    if (!(m_nStateFlags & delayHide) || !IsFloating() || m_pManager == NULL || !m_pManager->IsCustomizing())
        return 0;
    m_nStateFlags &= ~delayHide;
    if (CFrameWnd* pFrame = GetDockingFrame())
        pFrame->ShowControlBar(this, FALSE, FALSE);
    return 0;
}

void SECCustomToolBar::OnDestroy()
{
    // The selection is cleared before listeners hear kBarDestroyed.
    ClearSelection();
    NotifyManager(kBarDestroyed);
    SECControlBar::OnDestroy();
}

LRESULT SECCustomToolBar::OnAddButtons(WPARAM wParam, LPARAM lParam)
{
    // Handles TB_ADDBUTTONS by appending each TBBUTTON, with idCommand 0 making a separator; only
    // the last insert lays out again. The state byte goes into the style's upper 16 bits and the
    // style byte into the low bits, and only for a button that was really added.
    const TBBUTTON* pButtons = (const TBBUTTON*)lParam;
    int nCount = (int)wParam;
    for (int i = 0; i < nCount; ++i)
    {
        int nIndex = (int)m_btns.size();
        InsertButton(nIndex, (UINT)pButtons[i].idCommand, pButtons[i].idCommand == 0, i + 1 < nCount);
        if (nIndex < (int)m_btns.size())
            m_btns[nIndex]->m_nStyle |= ((UINT)pButtons[i].fsState << 16) | pButtons[i].fsStyle;
    }
    return TRUE;
}

LRESULT SECCustomToolBar::OnDeleteButton(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    // Always reports success to the sender, even when the index was out of range.
    RemoveButton((int)wParam);
    return 1;
}

// ------------------------------------------------------------- command UI

void SECCustomToolBar::UpdateButton(int nIndex)
{
    // Runs command UI for one button against the owner; TBBS_NOAUTODISABLE keeps a button that has
    // no handler enabled.
    CWnd* pOwner = GetOwnerWnd();
    if (nIndex < 0 || nIndex >= (int)m_btns.size() || IsSeparator(m_btns[nIndex]) || pOwner == NULL)
        return;
    SECCustomToolCmdUI state;
    state.m_pOther = this;
    state.m_nID = m_btns[nIndex]->m_nID;
    state.m_nIndex = nIndex;
    state.m_nIndexMax = (UINT)m_btns.size();
    state.DoUpdate(pOwner, !(m_btns[nIndex]->m_nStyle & TBBS_NOAUTODISABLE));
}

void SECCustomToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // One command-UI object is reused for all buttons, with only the ID and index changing;
    // separators are skipped.
    SECCustomToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)m_btns.size();
    for (int i = 0; i < (int)m_btns.size(); ++i)
    {
        SECStdBtn* pBtn = m_btns[i];
        if (IsSeparator(pBtn))
            continue;
        state.m_nID = pBtn->m_nID;
        state.m_nIndex = i;
        state.DoUpdate(pTarget, bDisableIfNoHndler && !(pBtn->m_nStyle & TBBS_NOAUTODISABLE));
    }
}

// ------------------------------------------------------------ saved state

void SECCustomToolBar::SaveExtendedInfo(SECControlBarInfo* pInfo)
{
    // Replaces any extended info already attached to pInfo. Separators are saved with ID 0, which
    // AppendButton turns back into separators, and each button adds its own extra bytes.
    auto* pEx = new SECCustomToolBarInfoEx;
    GetWindowText(pEx->m_strTitle);
    for (SECStdBtn* pBtn : m_btns)
    {
        SECBtnInfo info;
        info.nID = IsSeparator(pBtn) ? 0 : pBtn->m_nID;
        BYTE nLength = 0;
        BYTE* pBytes = NULL;
        pBtn->SaveExtra(nLength, pBytes);
        if (pBytes != NULL)
            info.extra.assign(pBytes, pBytes + nLength);
        pEx->m_btnInfo.push_back(info);
    }
    delete pInfo->m_pBarInfoEx;
    pInfo->m_pBarInfoEx = pEx;
}

void SECCustomToolBar::LoadExtendedInfo(SECControlBarInfo* pInfo)
{
    // Info of another type is ignored and the current buttons stay. Otherwise the saved list
    // replaces them, and an empty saved title keeps the current one.
    auto* pEx = dynamic_cast<SECCustomToolBarInfoEx*>(pInfo->m_pBarInfoEx);
    if (pEx == NULL)
        return;
    RemoveAllButtons();
    m_nWidestButton = 0;
    if (!pEx->m_strTitle.IsEmpty())
        SetWindowText(pEx->m_strTitle);
    for (const SECBtnInfo& info : pEx->m_btnInfo)
    {
        if (SECStdBtn* pBtn = AppendButton(info.nID))
            pBtn->RestoreExtra((BYTE)info.extra.size(), info.extra.data());
    }
    m_bFloatDirty = m_bHorzDirty = m_bVertDirty = TRUE;
}

// ------------------------------------------------------- customization drag

BOOL SECCustomToolBar::DragButton(int nIndex, CPoint point)
{
    // Selects the button, lets the user move its outline, and passes the outline's screen
    // rectangle at release to FinishDrag; a cancelled track changes nothing except the selection.
    if (nIndex < 0 || nIndex >= (int)m_btns.size() || !m_btns[nIndex]->IsDraggable())
        return FALSE;
    SelectButton(nIndex);
    SECToolBarRectTracker tracker(m_btns[nIndex]->GetRect());
    if (!tracker.TrackMove(this, point))
        return FALSE;
    CRect rect = tracker.m_rect;
    ClientToScreen(&rect);
    return FinishDrag(nIndex, rect, IsCopyDrag());
}

BOOL SECCustomToolBar::FinishDrag(int nIndex, const CRect& rectScreen, BOOL bCopy)
{
    if (nIndex < 0 || nIndex >= (int)m_btns.size())
        return FALSE;
    SECStdBtn* pBtn = m_btns[nIndex];
    // The target is the manager's first bar overlapping the drop; failing that, it is the toolbar
    // under any of the four corners, where a floating frame counts through its dock bar.
    SECCustomToolBar* pTarget = m_pManager != NULL ? m_pManager->FindToolBarInRect(rectScreen) : NULL;
    const POINT corners[] = { { rectScreen.left, rectScreen.top },
                              { rectScreen.right, rectScreen.top },
                              { rectScreen.left, rectScreen.bottom },
                              { rectScreen.right, rectScreen.bottom } };
    for (const POINT& corner : corners)
    {
        if (pTarget == NULL)
            pTarget = ToolBarAt(::WindowFromPoint(corner));
    }
    if (pTarget == NULL)
    {
        CRect dialog, overlap;
        if (m_pManager != NULL)
            m_pManager->GetCustomizationDialogRect(dialog);
        // A drop that misses every bar but lands on the customization dialog is dropped silently.
        if (overlap.IntersectRect(&dialog, &rectScreen))
            return FALSE;
        // A move dropped elsewhere removes the button.
        if (!bCopy)
            return RemoveButton(nIndex);
        // A copy dropped elsewhere starts a new floating user toolbar that holds the button.
        SECCustomToolBar* pNew = m_pManager != NULL ? m_pManager->CreateNewToolBar() : NULL;
        if (pNew == NULL)
            return FALSE;
        pNew->InsertButton(0, pBtn->m_nID, FALSE, TRUE);
        if (!s_bAltDrag)
            pNew->SelectButton(0);
        // The bar's top-left lands where the button was dropped.
        CRect frame(0, 0, 0, 0);
        ::AdjustWindowRectEx(&frame, 0x80CC0000, FALSE, 0x180);
        CPoint point(rectScreen.left + frame.left - pNew->m_cxLeftBorder - g_sysColors.m_cxBorder,
                     rectScreen.top + frame.top - pNew->m_cyTopBorder - g_sysColors.m_cyBorder);
        if (CFrameWnd* pFrame = m_pManager->GetFrameWnd())
            pFrame->FloatControlBar(pNew, point, CBRS_ALIGN_TOP);
        return TRUE;
    }
    // Bit 1 of m_dwDropFlags refuses drops from this bar onto any other bar.
    if (pTarget != this && (m_dwDropFlags & 1))
        return FALSE;
    // A bar that accepts drops takes the button at the drop point; on one that does not, a move
    // deletes the button and a copy is refused.
    if (pTarget->AcceptsDrops())
    {
        CRect rect = rectScreen;
        pTarget->ScreenToClient(&rect);
        return pTarget->DropButton(rect, pBtn, bCopy);
    }
    return bCopy ? FALSE : RemoveButton(nIndex);
}

BOOL SECCustomToolBar::DropButton(CRect rect, SECStdBtn* pBtn, BOOL bCopy, BOOL bNoRecalc)
{
    // inside is this bar's button area in client coordinates, the same frame that rect uses.
    CRect inside;
    GetClientRect(&inside);
    CalcInsideRect(inside, (m_dwStyle & CBRS_ORIENT_HORZ) != 0, TRUE);
    // The dragged button belongs to the manager's selected bar, which DragButton's SelectButton
    // set, or else to this bar.
    SECCustomToolBar* pSource = m_pManager != NULL && m_pManager->GetSelectedBar() != NULL
                                    ? m_pManager->GetSelectedBar()
                                    : this;
    int nSource = pSource->FindButton(pBtn);
    UINT nID = pBtn->m_nID;
    // Inserts the dragged ID and selects the new button unless an Alt drag is under way; the min
    // keeps the index valid.
    auto insert = [&](int nPos) {
        InsertButton(nPos, nID, FALSE, bNoRecalc);
        if (!s_bAltDrag)
            SelectButton(std::min(nPos, (int)m_btns.size() - 1));
    };
    BOOL bResult = TRUE;
    // A move takes the button from another bar first (that bar may go).
    auto takeFromOther = [&]() {
        if (!bCopy && pSource != this && nSource >= 0)
            bResult = pSource->RemoveButton(nSource, FALSE);
    };
    // An empty bar simply takes the button.
    if (m_btns.empty())
    {
        takeFromOther();
        insert(0);
        return bResult;
    }
    // A bar whose only button is the dragged one has nowhere else to put it.
    if (m_btns.size() == 1 && m_btns[0] == pBtn)
        return TRUE;
    if (rect.bottom < inside.top || rect.top > inside.bottom)
    {
        // Above or below the rows: a separated button at that end.
        BOOL bAbove = rect.bottom < inside.top;
        // The separator goes in first, so at the top the button ends up before it and at the
        // bottom after it.
        InsertButton(bAbove ? 0 : (int)m_btns.size(), 0, TRUE, TRUE);
        insert(bAbove ? 0 : (int)m_btns.size());
        return TRUE;
    }
    int nFirst = 0, nLast = 0;
    FindRow(rect.CenterPoint().y, nFirst, nLast);
    // A move in its own row that overlaps the button's own left or right edge is treated as a
    // nudge rather than a move.
    if (pSource == this && !bCopy && nSource == m_nSelected && nSource >= nFirst && nSource <= nLast &&
        ((rect.left < pBtn->m_x && rect.right > pBtn->m_x) ||
         (rect.left < pBtn->m_x + pBtn->m_cx && rect.right > pBtn->m_x + pBtn->m_cx)))
    {
        // Moved a little along its own row: a separator comes or goes.
        int dx = rect.left - pBtn->m_x;
        // Under 2 pixels is no change. Moving right adds a separator before the button or removes
        // the one after it. Moving left removes the one before or adds one after. No separator is
        // added at either end of the bar.
        if (std::abs(dx) < 2)
            return TRUE;
        int nCount = (int)m_btns.size();
        BOOL bSepBefore = nSource > 0 && IsSeparator(m_btns[nSource - 1]);
        BOOL bSepAfter = nSource + 1 < nCount && IsSeparator(m_btns[nSource + 1]);
        if (dx > 0 && nSource > 0 && !bSepBefore)
            InsertButton(nSource, 0, TRUE, TRUE);
        else if (dx > 0 && bSepAfter)
            RemoveButton(nSource + 1, TRUE);
        else if (dx < 0 && bSepBefore)
            RemoveButton(nSource - 1, TRUE);
        else if (dx < 0 && nSource + 1 < nCount && !bSepAfter)
            InsertButton(nSource + 1, 0, TRUE, TRUE);
        if (!bNoRecalc)
            RecalcAndRepaint();
        return TRUE;
    }
    // The slot goes after the first button whose right edge passes the drop's left edge, counted
    // from the inside left. For example, with a first button 23 wide from x = 2, a drop at x = 10
    // gives slot 1. A drop left of the inside area takes the row's start.
    int nPos = nFirst;
    if (rect.left >= inside.left)
    {
        nPos = nLast + 1;
        int nEdge = inside.left;
        for (int k = nFirst; k <= nLast; ++k)
        {
            nEdge += m_btns[k]->m_cx;
            if (nEdge > rect.left)
            {
                nPos = k + 1;
                break;
            }
        }
    }
    // Within the same bar, a drop on its own slot or the one after it changes nothing. Otherwise
    // the button is removed first, and a later slot moves back by the number of buttons removed
    // with it.
    if (!bCopy && pSource == this && nSource >= 0)
    {
        if (nPos == nSource || nPos == nSource + 1)
            return TRUE;  // its own place
        int nBefore = (int)m_btns.size();
        RemoveButton(nSource, TRUE);
        if (nPos > nSource)
            nPos = std::max(0, nPos - (nBefore - (int)m_btns.size()));
    }
    else
        takeFromOther();
    // Clamped after removals, so the slot is at most an append.
    nPos = std::min(nPos, (int)m_btns.size());
    // A plain separator that lies entirely within the drop rectangle, give or take a pixel, is
    // removed, and the button takes its place.
    if (nPos < (int)m_btns.size())
    {
        SECStdBtn* pSep = m_btns[nPos];
        if (IsSeparator(pSep) && !(pSep->m_nStyle & TBBS_WRAPPED) && pSep->m_x > rect.left + 1 &&
            pSep->m_x + pSep->m_cx < rect.right + 1)
            RemoveButton(nPos, TRUE);
    }
    insert(nPos);
    return bResult;
}
