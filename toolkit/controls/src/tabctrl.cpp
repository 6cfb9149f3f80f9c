// Tab controls: the tab list and activation (SECTabControlBase), and the
// 3-D control's layout, label fitting, painting and mouse (SEC3DTabControl).
#include <controls/tabctrl.h>

#include <cstdlib>
#include <cstring>

// The runtime class information registered here is what lets GetTabInfo use DYNAMIC_DOWNCAST to
// tell an SEC3DTab from a plain SECTab.
IMPLEMENT_DYNCREATE(SECTab, CObject)
IMPLEMENT_DYNCREATE(SEC3DTab, SECTab)
IMPLEMENT_DYNAMIC(SECTabControlBase, CWnd)
IMPLEMENT_DYNCREATE(SEC3DTabControl, SECTabControlBase)

namespace
{
// FitLabels appends this mark to shortened labels and strips it again, so kEllipsisLength must
// stay equal to its character count.
const char kEllipsis[] = "...";
const int kEllipsisLength = 3;
// The tab's extent across the strip; RecalcLayout places it 2 pixels in from the client edge that
// joins the view.
const int kTabThickness = 22;
const int kLabelMargin = 6;   // before the label (or icon) and after the label
const int kIconLength = 25;   // margin, 16-pixel icon and 3 pixels to the label
const int kIconSize = 16;
const int kStripStart = 7;    // the first tab's distance from the strip's start
const int kActiveGrowth = 3;  // the active tab's growth at each end and away from the view
// FitLabels thresholds. Labels collapse to "..." when the strip is at most 9 pixels above the
// minimal length. They shrink when the strip is not growing and is at most 9 above the natural
// length. They grow only when it is more than 15 above. Between the last two thresholds the labels
// stay as they are, so a small resize does not flip them back and forth.
const int kCollapseMargin = 9;
const int kShrinkMargin = 9;
const int kGrowMargin = 15;
// RecalcLayout treats a strip more than 35 pixels above or 15 below the natural length as far off,
// and then runs one fitting step per tab instead of one.
const int kFarAbove = 35;
const int kFarBelow = 15;
// OnSize treats a length change of more than 10 pixels as a jump, which earns 3 extra layouts per
// tab.
const int kResizeJump = 10;
const int kResizeStepsPerTab = 3;

// True only when the label ends in the three-dot mark. FitLabels uses it to strip marks it added
// before it compares label lengths.
BOOL EndsWithEllipsis(const CString& s)
{
    return s.GetLength() >= kEllipsisLength && s.Right(kEllipsisLength) == kEllipsis;
}
}  // namespace

// The icon is destroyed only when the tab loaded it itself through SetTabIcon by resource. A
// handle passed in by the caller stays the caller's.
SEC3DTab::~SEC3DTab()
{
    if (m_bOwnIcon && m_hIcon != NULL)
        ::DestroyIcon(m_hIcon);
}

// ---------------------------------------------------------------- SECTabControlBase

BEGIN_MESSAGE_MAP(SECTabControlBase, CWnd)
    ON_WM_SETCURSOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

SECTabControlBase::SECTabControlBase()
    : m_pTabArray(new CObArray), m_nActiveTab(0), m_bActiveTab(FALSE), m_hcurArrow(NULL)
{
}

// Deletes every tab and then the list. After OnDestroy the list is a fresh empty one, so this loop
// finds nothing to delete twice.
SECTabControlBase::~SECTabControlBase()
{
    if (m_pTabArray != NULL)
    {
        for (int i = 0; i < GetTabCount(); i++)
            delete m_pTabArray->GetAt(i);
        delete m_pTabArray;
    }
}

BOOL SECTabControlBase::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // CS_DBLCLKS is what makes OnLButtonDblClk receive double clicks. WS_CHILD is always added to
    // the caller's style.
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    if (!CWnd::Create(lpszClass, NULL, dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    m_hcurArrow = ::LoadCursor(NULL, IDC_ARROW);
    // Runs only after the window exists, with the creation style, so the 3-D control can turn its
    // fonts to the side that style names.
    InitGdiObjects(dwStyle);
    return TRUE;
}

SECTab* SECTabControlBase::GetTab(int nIndex) const
{
    // Gives NULL for any index out of range; GetTabInfo and the 3-D methods rely on that instead
    // of checking the index themselves.
    return IsValidIndex(nIndex) ? (SECTab*)m_pTabArray->GetAt(nIndex) : NULL;
}

// nIndex may equal the count, which appends. Nothing is laid out or repainted here; the callers do
// that. Example: with tab 2 active, inserting at 1 moves the active index to 3, while inserting at
// 3 leaves it at 2.
SECTab* SECTabControlBase::InsertTab(int nIndex, LPCTSTR lpszLabel, CWnd* pClient, DWORD dwData1, DWORD dwData2)
{
    if (nIndex < 0 || nIndex > GetTabCount())
        return NULL;
    // The list owns the new tab from here on; DeleteTab, OnDestroy or the destructor deletes it.
    SECTab* pTab = NewTab();
    pTab->m_csLabel = lpszLabel;
    pTab->m_pClient = pClient;
    pTab->m_dwData1 = dwData1;
    pTab->m_dwData2 = dwData2;
    m_pTabArray->InsertAt(nIndex, pTab);
    // The active tab keeps its place in the list.
    if (m_bActiveTab && nIndex <= m_nActiveTab)
        m_nActiveTab++;
    return pTab;
}

SECTab* SECTabControlBase::AddTab(LPCTSTR lpszLabel, CWnd* pClient, DWORD dwData1, DWORD dwData2)
{
    // Calls the base InsertTab explicitly, not the virtual one, then lays out and repaints only
    // the new last tab.
    SECTab* pTab = SECTabControlBase::InsertTab(GetTabCount(), lpszLabel, pClient, dwData1, dwData2);
    RecalcLayout();
    InvalidateTab(GetTabCount() - 1);
    return pTab;
}

// Does nothing in the base control; SEC3DTabControl overrides all three forms.
void SECTabControlBase::SetTabIcon(int, LPCTSTR, int, int) {}
void SECTabControlBase::SetTabIcon(int, UINT, int, int) {}
void SECTabControlBase::SetTabIcon(int, HICON) {}

// Tabs after nIndex shift whenever one changes length, so every tab from nIndex to the end is
// repainted.
void SECTabControlBase::InvalidateFrom(int nIndex)
{
    for (int i = nIndex; i < GetTabCount(); i++)
        InvalidateTab(i);
}

void SECTabControlBase::DeleteTab(int nIndex)
{
    if (!IsValidIndex(nIndex))
        return;
    // Repaints the doomed tab and those after it at their current places before the list changes.
    InvalidateFrom(nIndex);
    delete m_pTabArray->GetAt(nIndex);
    m_pTabArray->RemoveAt(nIndex);
    // Example of keeping the active tab: with tab 2 active, deleting tab 0 makes it tab 1. With 3
    // tabs and tab 2 active, deleting tab 2 leaves 2 tabs, and ActivateTab(1) runs.
    if (m_bActiveTab)
    {
        int nCount = GetTabCount();
        if (nCount == 0)
            m_bActiveTab = FALSE;
        else if (nIndex < m_nActiveTab)
            m_nActiveTab--;  // the same tab stays active at its new index
        else if (nIndex == m_nActiveTab)
        {
            // The tab that takes the deleted one's place becomes active and
            // the parent hears of it, so that it shows that tab's window.
            m_bActiveTab = FALSE;
            // m_bActiveTab was cleared just before this call. Otherwise ActivateTab would return
            // early when the new index equals the old one, or would try to deselect a tab that is
            // already gone.
            ActivateTab(nIndex < nCount ? nIndex : nCount - 1);
        }
    }
    InvalidateFrom(nIndex);
    RecalcLayout();
}

void SECTabControlBase::RenameTab(int nIndex, LPCTSTR lpszLabel)
{
    if (!IsValidIndex(nIndex))
        return;
    // Invalidated both before and after the layout, so the old and the new extents of the moved
    // tabs are both repainted.
    InvalidateFrom(nIndex);
    GetTab(nIndex)->m_csLabel = lpszLabel;
    RecalcLayout();
    InvalidateFrom(nIndex);
}

void SECTabControlBase::ActivateTab(int nIndex)
{
    // Activating the tab that is already active does nothing and sends no message.
    if (!IsValidIndex(nIndex) || (m_bActiveTab && m_nActiveTab == nIndex))
        return;
    if (m_bActiveTab)
    {
        // The old tab is deselected and repainted at its grown rectangle before the layout shrinks
        // it back.
        GetTab(m_nActiveTab)->m_bSelected = FALSE;
        InvalidateTab(m_nActiveTab);
    }
    m_nActiveTab = nIndex;
    m_bActiveTab = TRUE;
    GetTab(nIndex)->m_bSelected = TRUE;
    // In the 3-D control this call lays out again, growing the new active tab. That has to happen
    // before InvalidateTab so the repaint covers the grown rectangle.
    EnsureVisible(nIndex);
    InvalidateTab(nIndex);
    ScrollToTab(nIndex);
    // SendMessage returns only after the parent has handled the index, for example by showing that
    // tab's window.
    GetParent()->SendMessage(WM_SECTAB_ACTIVATED, nIndex);
}

void SECTabControlBase::ReactivateTab()
{
    // Tells the parent that the tab which is already active was clicked again.
    GetParent()->SendMessage(WM_SECTAB_REACTIVATED, m_nActiveTab);
}

// Marks the tab selected and repaints it, but leaves the active index unchanged.
void SECTabControlBase::SelectTab(int nIndex)
{
    if (!IsValidIndex(nIndex))
        return;
    GetTab(nIndex)->m_bSelected = TRUE;
    InvalidateTab(nIndex);
    GetParent()->SendMessage(WM_SECTAB_ACTIVATED, m_nActiveTab);
}

// Afterwards no tab is active. m_nActiveTab keeps its value, but GetActiveTab reports FALSE.
void SECTabControlBase::ClearSelection()
{
    for (int i = 0; i < GetTabCount(); i++)
    {
        if (GetTab(i)->m_bSelected)
        {
            GetTab(i)->m_bSelected = FALSE;
            InvalidateTab(i);
        }
    }
    m_bActiveTab = FALSE;
    GetParent()->SendMessage(WM_SECTAB_SELCLEARED);
}

BOOL SECTabControlBase::GetTabInfo(int nIndex, CString& rLabel, BOOL& bSelected, CWnd*& pClient,
                                   DWORD& dwData1, DWORD& dwData2) const
{
    SECTab* pTab = GetTab(nIndex);
    if (pTab == NULL)
        return FALSE;
    SEC3DTab* p3DTab = DYNAMIC_DOWNCAST(SEC3DTab, pTab);
    // For 3-D tabs the full label is given, never the one FitLabels shortened for display.
    rLabel = p3DTab != NULL ? p3DTab->m_csFullLabel : pTab->m_csLabel;
    bSelected = pTab->m_bSelected;
    pClient = pTab->m_pClient;
    dwData1 = pTab->m_dwData1;
    dwData2 = pTab->m_dwData2;
    return TRUE;
}

int SECTabControlBase::FindTab(const CWnd* pClient) const
{
    // Searching from the end means that when several tabs share one client window, the highest
    // index is returned; -1 means none.
    for (int i = GetTabCount() - 1; i >= 0; i--)
    {
        if (GetTab(i)->m_pClient == pClient)
            return i;
    }
    return -1;
}

BOOL SECTabControlBase::GetActiveTab(int& nIndex) const
{
    // nIndex is meaningful only when the return value is TRUE.
    nIndex = m_nActiveTab;
    return m_bActiveTab;
}

BOOL SECTabControlBase::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(m_hcurArrow);
    // Returning TRUE stops further cursor handling, so the arrow is shown over the whole control.
    return TRUE;
}

void SECTabControlBase::OnDestroy()
{
    for (int i = 0; i < GetTabCount(); i++)
        delete m_pTabArray->GetAt(i);
    delete m_pTabArray;
    // A new empty list keeps GetTabCount and the destructor working on an empty list after the
    // tabs are gone.
    m_pTabArray = new CObArray;  // an empty list until the object goes
    m_bActiveTab = FALSE;
    CWnd::OnDestroy();
}

// ---------------------------------------------------------------- SEC3DTabControl: setup

BEGIN_MESSAGE_MAP(SEC3DTabControl, SECTabControlBase)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_STYLECHANGED, OnStyleChanged)
END_MESSAGE_MAP()

SEC3DTabControl::SEC3DTabControl() {}

SEC3DTabControl::~SEC3DTabControl()
{
    DeleteGdiObjects();
}

DWORD SEC3DTabControl::Side() const
{
    // With no window yet the style counts as 0, so the side is right.
    DWORD dwStyle = m_hWnd != NULL ? GetStyle() : 0;
    // Checked in this order, and the first bit found wins. With no side bit set, the tabs go on
    // the right.
    for (DWORD dwSide : {TWS_TABS_BOTTOM, TWS_TABS_TOP, TWS_TABS_LEFT})
    {
        if (dwStyle & dwSide)
            return dwSide;
    }
    return TWS_TABS_RIGHT;
}

BOOL SEC3DTabControl::IsHorizontal() const
{
    DWORD dwSide = Side();
    return dwSide == TWS_TABS_BOTTOM || dwSide == TWS_TABS_TOP;
}

int SEC3DTabControl::Escapement() const
{
    switch (Side())
    {
    // Escapement is in tenths of a degree: 900 runs the text upwards for left tabs, and -900 runs
    // it downwards for right tabs.
    case TWS_TABS_LEFT: return 900;
    case TWS_TABS_RIGHT: return -900;
    default: return 0;
    }
}

void SEC3DTabControl::InitGdiObjects(DWORD dwStyle)
{
    CreateFonts(dwStyle);
    m_brushFace.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    // Index 0 draws inactive outlines and index 1 the active tab's outline; BlackPen picks between
    // them.
    m_penBlack[0].CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_penBlack[1].CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_penShadow.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    m_penHighlight.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    // Both text colors start as black; OnPaint uses m_clrActiveText for the active tab only.
    m_clrText = 0;
    m_clrActiveText = 0;
    // Tooltips show the full labels while they are shortened or hidden.
    EnableToolTips(TRUE);
}

void SEC3DTabControl::DeleteGdiObjects()
{
    for (CFont& font : m_fonts)
        font.DeleteObject();
    for (CPen& pen : m_penBlack)
        pen.DeleteObject();
    m_penShadow.DeleteObject();
    m_penHighlight.DeleteObject();
    m_brushFace.DeleteObject();
}

// Takes the style as a parameter, not Side(), so that OnStyleChanged can pass the new style. Font
// 0 draws inactive tabs, and the heavier font 1 draws the active tab and measures every label.
void SEC3DTabControl::CreateFonts(DWORD dwStyle)
{
    LOGFONT lf;
    memset(&lf, 0, sizeof(lf));
    lf.lfHeight = 15;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = FF_SWISS;
    strcpy(lf.lfFaceName, "Arial Narrow");
    lf.lfEscapement = (dwStyle & TWS_TABS_BOTTOM) || (dwStyle & TWS_TABS_TOP) ? 0
                      : (dwStyle & TWS_TABS_LEFT) ? 900 : -900;
    lf.lfOrientation = lf.lfEscapement;
    // Deleting first lets the fonts be made again when the side changes.
    m_fonts[0].DeleteObject();
    m_fonts[0].CreateFontIndirect(&lf);
    lf.lfWeight = 600;
    m_fonts[1].DeleteObject();
    m_fonts[1].CreateFontIndirect(&lf);
}

// Takes size and face from pFont but forces the current side's escapement. If the new font cannot
// be made, the previous one is restored and FALSE is returned. Font 1 also drives MeasureLabel, so
// changing it changes the layout too.
BOOL SEC3DTabControl::SetTabFont(CFont* pFont, int nWhich, BOOL bRedraw)
{
    if ((nWhich != 0 && nWhich != 1) || pFont == NULL)
        return FALSE;
    LOGFONT lf, previous;
    if (pFont->GetLogFont(&lf) == 0)
        return FALSE;
    m_fonts[nWhich].GetLogFont(&previous);
    lf.lfEscapement = lf.lfOrientation = Escapement();
    m_fonts[nWhich].DeleteObject();
    if (!m_fonts[nWhich].CreateFontIndirect(&lf))
    {
        m_fonts[nWhich].CreateFontIndirect(&previous);
        return FALSE;
    }
    RecalcLayout();
    if (bRedraw)
    {
        // Only the active tab uses font 1, so only it needs repainting.
        if (nWhich == 1)
            InvalidateTab(m_nActiveTab);
        else
            InvalidateFrom(0);
    }
    return TRUE;
}

LRESULT SEC3DTabControl::OnStyleChanged(WPARAM wParam, LPARAM lParam)
{
    const STYLESTRUCT* pStyles = (const STYLESTRUCT*)lParam;
    // Only side bits that this change adds trigger the work below.
    DWORD dwAdded = pStyles->styleNew & ~pStyles->styleOld;
    if (wParam == (WPARAM)GWL_STYLE && (dwAdded & TWS_TABS_SIDES))
    {
        // A new side: the fonts turn with it and the labels are fitted anew.
        CreateFonts(pStyles->styleNew);
        CRect rect;
        GetClientRect(&rect);
        // Each WM_SIZE runs OnSize and so at least one fitting step; one message per tab lets the
        // labels settle for the new orientation.
        for (int i = 0; i < GetTabCount(); i++)
            SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.Width(), rect.Height()));
        Invalidate();
    }
    // Default passes the message on to the window's default handling.
    return Default();
}

// ---------------------------------------------------------------- tabs

SECTab* SEC3DTabControl::InsertTab(int nIndex, LPCTSTR lpszLabel, CWnd* pClient, DWORD dwData1, DWORD dwData2)
{
    // The casts below presume that NewTab yields an SEC3DTab.
    SECTab* pTab = SECTabControlBase::InsertTab(nIndex, lpszLabel, pClient, dwData1, dwData2);
    if (pTab == NULL)
        return NULL;
    ((SEC3DTab*)pTab)->m_csFullLabel = lpszLabel;
    // The full label must be set before the layout, since FitLabels shortens m_csLabel by
    // comparing it with m_csFullLabel.
    RecalcLayout();
    InvalidateFrom(nIndex);
    return pTab;
}

SECTab* SEC3DTabControl::AddTab(LPCTSTR lpszLabel, CWnd* pClient, DWORD dwData1, DWORD dwData2)
{
    // Appending is always in range, so the base call is not checked for NULL here.
    SECTab* pTab = SECTabControlBase::InsertTab(GetTabCount(), lpszLabel, pClient, dwData1, dwData2);
    ((SEC3DTab*)pTab)->m_csFullLabel = lpszLabel;
    RecalcLayout();
    InvalidateTab(GetTabCount() - 1);
    return pTab;
}

void SEC3DTabControl::RenameTab(int nIndex, LPCTSTR lpszLabel)
{
    if (!IsValidIndex(nIndex))
        return;
    // Set before the base rename because its RecalcLayout fits the new label against the full one.
    Get3DTab(nIndex)->m_csFullLabel = lpszLabel;
    SECTabControlBase::RenameTab(nIndex, lpszLabel);
}

void SEC3DTabControl::SetTabIcon(int nIndex, LPCTSTR lpszIconName, int cx, int cy)
{
    if (!IsValidIndex(nIndex))
        return;
    // The resource module is looked up from the icon's name, and the icon is loaded at cx by cy. A
    // failed load leaves the tab with no icon.
    HICON hIcon = (HICON)::LoadImage(AfxFindResourceHandle(lpszIconName, RT_GROUP_ICON), lpszIconName,
                                     IMAGE_ICON, cx, cy, 0);
    SetTabIcon(nIndex, hIcon);
    // Must follow SetTabIcon(HICON), which clears the ownership flag; this tab then destroys the
    // loaded icon on replacement or deletion.
    Get3DTab(nIndex)->m_bOwnIcon = hIcon != NULL;
}

void SEC3DTabControl::SetTabIcon(int nIndex, UINT nIconID, int cx, int cy)
{
    SetTabIcon(nIndex, MAKEINTRESOURCE(nIconID), cx, cy);
}

void SEC3DTabControl::SetTabIcon(int nIndex, HICON hIcon)
{
    SEC3DTab* pTab = Get3DTab(nIndex);
    if (pTab == NULL)
        return;
    // Any icon the tab loaded itself is destroyed before the new handle replaces it.
    if (pTab->m_bOwnIcon && pTab->m_hIcon != NULL)
        ::DestroyIcon(pTab->m_hIcon);
    pTab->m_hIcon = hIcon;
    pTab->m_bOwnIcon = FALSE;
    // An icon changes the tab's length from 6 to 25 pixels before the label, so the tabs are laid
    // out again.
    RecalcLayout();
    InvalidateFrom(nIndex);
}

void SEC3DTabControl::EnableTab(int nIndex, BOOL bEnable)
{
    SEC3DTab* pTab = Get3DTab(nIndex);
    // Nothing is repainted when the state is unchanged. Disabled tabs ignore clicks in HitTest and
    // are drawn embossed.
    if (pTab == NULL || pTab->m_bEnabled == bEnable)
        return;
    pTab->m_bEnabled = bEnable;
    InvalidateTab(nIndex);
}

BOOL SEC3DTabControl::IsTabEnabled(int nIndex) const
{
    SEC3DTab* pTab = Get3DTab(nIndex);
    return pTab != NULL && pTab->m_bEnabled;
}

BOOL SEC3DTabControl::GetTabRect(int nIndex, CRect& rect) const
{
    SEC3DTab* pTab = Get3DTab(nIndex);
    if (pTab == NULL)
        return FALSE;
    // For the active tab this includes the growth RecalcLayout gives it.
    rect = pTab->m_rcTab;
    return TRUE;
}

void SEC3DTabControl::InvalidateTab(int nIndex)
{
    SEC3DTab* pTab = Get3DTab(nIndex);
    // Does nothing before the window exists or for a bad index.
    if (pTab == NULL || m_hWnd == NULL)
        return;
    CRect rect = pTab->m_rcTab;
    rect.right++;
    rect.bottom++;
    InvalidateRect(&rect, TRUE);
}

void SEC3DTabControl::EnsureVisible(int)
{
    // The index is ignored: every tab is laid out along the strip, and the layout also grows the
    // active tab.
    RecalcLayout();
}

// ---------------------------------------------------------------- layout and label fitting

int SEC3DTabControl::MeasureLabel(const CString& label) const
{
    // Measured on a screen DC with the active tab's font, so the tabs have room for the heavier
    // text.
    CWindowDC dc(NULL);
    CFont* pOld = dc.SelectObject(const_cast<CFont*>(&m_fonts[1]));
    int cx = dc.GetTextExtent(label).cx;
    dc.SelectObject(pOld);
    return cx;
}

int SEC3DTabControl::StripLength() const
{
    CRect rect;
    GetClientRect(&rect);
    int nLength = IsHorizontal() ? rect.Width() : rect.Height();
    // A zero length, as before the first sizing, is treated as 1000 so the labels are not
    // collapsed at once.
    return nLength == 0 ? 1000 : nLength;
}

int SEC3DTabControl::TabLength(const SEC3DTab* pTab, BOOL bLabel) const
{
    // Example: a 40-pixel label gives 6 + 40 + 6 = 52 pixels without an icon and 25 + 40 + 6 = 71
    // with one; hidden labels leave 6 or 25.
    int nLength = pTab->m_hIcon != NULL ? kIconLength : kLabelMargin;
    if (bLabel)
        nLength += MeasureLabel(pTab->m_csLabel) + kLabelMargin;
    return nLength;
}

// Sums the current labels, shortened ones included, so this length falls as FitLabels shortens
// them.
int SEC3DTabControl::NaturalLength() const
{
    int nLength = 0;
    for (int i = 0; i < GetTabCount(); i++)
        nLength += TabLength(Get3DTab(i), TRUE);
    return nLength;
}

// Each call takes at most one step: shrinking cuts one character from the longest label, and
// growing gives one back to the shortest shortened label. RecalcLayout and OnSize call it
// repeatedly until the labels settle.
void SEC3DTabControl::FitLabels(int nLength)
{
    int nCount = GetTabCount();
    // The minimal length, with every label shown as "...", is recounted only when the tab count
    // has changed and the window is visible.
    if (nCount != m_nCountedTabs && IsWindowVisible())
    {
        m_nMinimalLength = 0;
        for (int i = 0; i < nCount; i++)
        {
            SEC3DTab* pTab = Get3DTab(i);
            m_nMinimalLength += (pTab->m_hIcon != NULL ? kIconLength : kLabelMargin) + MeasureLabel(kEllipsis) + kLabelMargin;
        }
        m_nCountedTabs = nCount;
    }
    // Example: with 3 tabs without icons and "..." measuring 10 pixels, the minimal length is 3 ×
    // (6 + 10 + 6) = 66, so a strip of 75 pixels or less collapses.
    if (nLength != 0 && nLength <= m_nMinimalLength + kCollapseMargin)
    {
        for (int i = 0; i < nCount; i++)
            Get3DTab(i)->m_csLabel = kEllipsis;
        m_bShowLabels = FALSE;
    }
    else
    {
        m_bShowLabels = TRUE;
        int nNatural = NaturalLength();
        // Example: with a natural length of 300 and a last length of 320, a strip of 305 shrinks.
        // Coming from 300, a strip of 320 grows, since it is above 315, while 312 changes nothing.
        BOOL bShrinking = nLength <= m_nLastLength && nLength <= nNatural + kShrinkMargin;
        BOOL bGrowing = nLength > m_nLastLength && nLength > nNatural + kGrowMargin;
        if (bShrinking || bGrowing)
        {
            // Work on the bare shortened labels, then mark them again.
            for (int i = 0; i < nCount; i++)
            {
                SEC3DTab* pTab = Get3DTab(i);
                // Only labels that differ from their full text carry a mark, so a full label that
                // happens to end in "..." keeps it.
                if (pTab->m_csLabel != pTab->m_csFullLabel && EndsWithEllipsis(pTab->m_csLabel))
                    pTab->m_csLabel = pTab->m_csLabel.Left(pTab->m_csLabel.GetLength() - kEllipsisLength);
            }
        }
        if (bShrinking)
        {
            int nLongest = -1;
            for (int i = 0; i < nCount; i++)
            {
                // On ties the first longest label wins.
                if (nLongest < 0 || Get3DTab(i)->m_csLabel.GetLength() > Get3DTab(nLongest)->m_csLabel.GetLength())
                    nLongest = i;
            }
            SEC3DTab* pLongest = Get3DTab(nLongest);
            if (pLongest != NULL && !pLongest->m_csLabel.IsEmpty())
                pLongest->m_csLabel = pLongest->m_csLabel.Left(pLongest->m_csLabel.GetLength() - 1);
            for (int i = 0; i < nCount; i++)
            {
                SEC3DTab* pTab = Get3DTab(i);
                if (pTab->m_csLabel == pTab->m_csFullLabel)
                    continue;
                int nFull = pTab->m_csFullLabel.GetLength();
                // A label 1 or 2 characters short is cut to 3 short, so that
                // "..." never makes it longer; short labels cut to nothing.
                if (nFull - pTab->m_csLabel.GetLength() <= 2)
                    pTab->m_csLabel = pTab->m_csFullLabel.Left(nFull > kEllipsisLength ? nFull - kEllipsisLength : 0);
                pTab->m_csLabel += kEllipsis;
            }
        }
        else if (bGrowing)
        {
            int nShortest = -1;
            // The first pass looks only at shortened labels; the second, over all labels, runs
            // only when none is shortened.
            for (int pass = 0; pass < 2 && nShortest < 0; pass++)
            {
                // The first shortest of the shortened labels, else of all labels.
                for (int i = 0; i < nCount; i++)
                {
                    SEC3DTab* pTab = Get3DTab(i);
                    if (pass == 0 && pTab->m_csLabel == pTab->m_csFullLabel)
                        continue;
                    if (nShortest < 0 || pTab->m_csLabel.GetLength() < Get3DTab(nShortest)->m_csLabel.GetLength())
                        nShortest = i;
                }
            }
            SEC3DTab* pShortest = Get3DTab(nShortest);
            if (pShortest != NULL && pShortest->m_csLabel != pShortest->m_csFullLabel)
                pShortest->m_csLabel = pShortest->m_csFullLabel.Left(pShortest->m_csLabel.GetLength() + 1);
            for (int i = 0; i < nCount; i++)
            {
                SEC3DTab* pTab = Get3DTab(i);
                // Example: "Setti" grown to "Settin" is 2 short of "Settings", so the full label
                // returns instead of "Settin...", which would be longer. Labels that are already
                // full are assigned their full text again.
                if (pTab->m_csFullLabel.GetLength() - pTab->m_csLabel.GetLength() > 2)
                    pTab->m_csLabel += kEllipsis;
                else
                    pTab->m_csLabel = pTab->m_csFullLabel;
            }
        }
    }
    // This flag enables the tooltips and feeds RecalcLayout's far-off test.
    m_bLabelsShortened = FALSE;
    for (int i = 0; i < nCount; i++)
    {
        if (Get3DTab(i)->m_csLabel != Get3DTab(i)->m_csFullLabel)
            m_bLabelsShortened = TRUE;
    }
}

void SEC3DTabControl::RecalcLayout()
{
    if (m_hWnd == NULL)
        return;
    int nCount = GetTabCount();
    int nLength = StripLength();
    if (m_bFitLabels)
    {
        // On the first layout the last length is seeded with the current one, so FitLabels does
        // not read it as a change.
        if (m_nLastLength == 0)
            m_nLastLength = nLength;
        int nNatural = NaturalLength();
        // Horizontal strips count as far off only while labels are shortened. Vertical strips also
        // count when they are well above the natural length. Example: horizontal, natural 300,
        // shortened, strip 340 gives one step per tab, while 290 gives one step.
        BOOL bFar = IsHorizontal()
            ? m_bLabelsShortened && (nLength > nNatural + kFarAbove || nLength < nNatural - kFarBelow)
            : nLength > nNatural + kFarAbove || (nLength < nNatural - kFarBelow && m_bLabelsShortened);
        int nSteps = bFar ? nCount : 1;
        for (int i = 0; i < nSteps; i++)
            FitLabels(nLength);
    }
    else
        m_bShowLabels = nLength > NaturalLength();

    CRect client;
    GetClientRect(&client);
    DWORD dwSide = Side();
    // The tabs abut: each starts where the previous one ended, beginning 7 pixels in from the
    // strip's start.
    int nPos = (IsHorizontal() ? client.left : client.top) + kStripStart;
    for (int i = 0; i < nCount; i++)
    {
        SEC3DTab* pTab = Get3DTab(i);
        int nTabLength = TabLength(pTab, m_bShowLabels);
        CRect& r = pTab->m_rcTab;
        switch (dwSide)
        {
        // The tabs hang from the edge that joins the view: bottom tabs from the client's top, top
        // tabs from its bottom, and so on.
        case TWS_TABS_BOTTOM: r.SetRect(nPos, client.top + 2, nPos + nTabLength, client.top + 2 + kTabThickness); break;
        case TWS_TABS_TOP: r.SetRect(nPos, client.bottom - 25, nPos + nTabLength, client.bottom - 25 + kTabThickness); break;
        case TWS_TABS_LEFT: r.SetRect(client.right - 25, nPos, client.right - 25 + kTabThickness, nPos + nTabLength); break;
        default: r.SetRect(client.left + 2, nPos, client.left + 2 + kTabThickness, nPos + nTabLength); break;
        }
        // Records the size before the active tab's growth below.
        pTab->m_nWidth = r.Width();
        pTab->m_nHeight = r.Height();
        nPos += nTabLength;
    }
    SEC3DTab* pActive = m_bActiveTab ? Get3DTab(m_nActiveTab) : NULL;
    // Example: an active bottom tab of 52 × 22 grows to 58 × 25, overlapping its neighbours.
    // OnPaint draws it last, so it covers them.
    if (pActive != NULL && !(GetStyle() & TWS_FLAT_ACTIVE))
    {
        CRect& r = pActive->m_rcTab;
        if (IsHorizontal())
            r.InflateRect(kActiveGrowth, 0);
        else
            r.InflateRect(0, kActiveGrowth);
        switch (dwSide)
        {
        case TWS_TABS_BOTTOM: r.bottom += kActiveGrowth; break;
        case TWS_TABS_TOP: r.top -= kActiveGrowth; break;
        case TWS_TABS_LEFT: r.left -= kActiveGrowth; break;
        default: r.right += kActiveGrowth; break;
        }
    }
}

void SEC3DTabControl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    int nCount = GetTabCount();
    // With no tabs there is nothing to lay out.
    if (nCount == 0)
        return;
    int nLength = IsHorizontal() ? cx : cy;
    if (nLength == 0)
        nLength = 1000;
    // m_nLastLength still holds the previous size during these layouts, so FitLabels can tell
    // shrinking from growing.
    RecalcLayout();
    // A large jump takes several fitting steps at once.
    if (abs(nLength - m_nLastLength) > kResizeJump)
    {
        // Example: with 4 tabs, going from 400 to 300 pixels runs 1 + 12 layouts, and each may run
        // one fitting step per tab when the strip is far off.
        for (int i = 0; i < kResizeStepsPerTab * nCount; i++)
            RecalcLayout();
    }
    m_nLastLength = nLength;
}

// ---------------------------------------------------------------- painting

BOOL SEC3DTabControl::OnEraseBkgnd(CDC*)
{
    // Nothing is erased here because OnPaint fills the whole client area in its off-screen bitmap.
    return TRUE;
}

void SEC3DTabControl::FillColor(CDC* pDC, int x, int y, int cx, int cy, COLORREF color)
{
    COLORREF old = pDC->SetBkColor(color);
    CRect rect(x, y, x + cx, y + cy);
    // ExtTextOut with ETO_OPAQUE and no text fills the rectangle with the background color without
    // needing a brush.
    pDC->ExtTextOut(0, 0, ETO_OPAQUE, &rect, NULL, 0, NULL);
    pDC->SetBkColor(old);
}

void SEC3DTabControl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // An empty client area would mean a bitmap of zero size.
    if (client.IsRectEmpty())
        return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* pOldBitmap = mem.SelectObject(&bitmap);

    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    FillColor(&mem, 0, 0, client.Width(), client.Height(), face);
    CFont* pOldFont = mem.SelectObject(&m_fonts[0]);
    CBrush* pOldBrush = mem.SelectObject(&m_brushFace);
    CPen* pOldPen = mem.SelectObject(&m_penBlack[0]);
    mem.SetTextColor(m_clrText);
    mem.SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetTabCount(); i++)
    {
        // The active tab is skipped here and drawn after the edge, so it covers both the edge and
        // its neighbours.
        if (!m_bActiveTab || i != m_nActiveTab)
            DrawTab(&mem, i);
    }

    // The edge that joins the strip to the view: white, face, shadow and
    // black lines, the white one farthest from the view on the sides where
    // the view's frame is light.
    const COLORREF edge[4] = {RGB(255, 255, 255), face, ::GetSysColor(COLOR_BTNSHADOW), RGB(0, 0, 0)};
    // Example for bottom tabs: rows 0 to 3 hold white, face, shadow and black; top tabs use rows
    // h-4 to h-1 in the same order.
    int w = client.Width(), h = client.Height();
    for (int k = 0; k < 4; k++)
    {
        switch (Side())
        {
        case TWS_TABS_BOTTOM: FillColor(&mem, 0, k, w, 1, edge[k]); break;
        case TWS_TABS_TOP: FillColor(&mem, 0, h - 4 + k, w, 1, edge[k]); break;
        case TWS_TABS_LEFT: FillColor(&mem, w - 4 + k, 0, 1, h, edge[k]); break;
        default: FillColor(&mem, k, 0, 1, h, edge[k]); break;
        }
    }

    CRect active;
    // The active tab is drawn only when it meets the update area; output outside that area is
    // clipped anyway.
    if (m_bActiveTab && GetTabRect(m_nActiveTab, active) && active.IntersectRect(&active, &dc.m_ps.rcPaint))
    {
        mem.SetTextColor(m_clrActiveText);
        mem.SelectObject(&m_fonts[1]);
        mem.SelectObject(&m_penBlack[1]);
        DrawTab(&mem, m_nActiveTab);
    }
    // One copy puts the finished image on screen, avoiding flicker.
    dc.BitBlt(0, 0, w, h, &mem, 0, 0, SRCCOPY);
    // Restored so that the bitmap is no longer selected into the memory DC when its destructor
    // deletes it.
    mem.SelectObject(pOldFont);
    mem.SelectObject(pOldBrush);
    mem.SelectObject(pOldPen);
    mem.SelectObject(pOldBitmap);
}

void SEC3DTabControl::DrawTab(CDC* pDC, int nIndex)
{
    SEC3DTab* pTab = Get3DTab(nIndex);
    if (pTab == NULL)
        return;
    const CRect& r = pTab->m_rcTab;
    // The tab's face is painted over whatever lies beneath it before the outline is drawn.
    FillColor(pDC, r.left, r.top, r.Width(), r.Height(), ::GetSysColor(COLOR_BTNFACE));
    switch (Side())
    {
    case TWS_TABS_BOTTOM: DrawBottomTab(pDC, pTab); break;
    case TWS_TABS_TOP: DrawTopTab(pDC, pTab); break;
    case TWS_TABS_LEFT: DrawLeftTab(pDC, pTab); break;
    default: DrawRightTab(pDC, pTab); break;
    }
}

// Each outline: a white line along the edges nearest the top-left light, a
// shadow line inside and a black line along the far edges, with the corners
// away from the view cut by 2 pixels. Coordinates are inclusive pixels.
namespace
{
// A horizontal or vertical line, or one pixel, both ends included.
void Line(CDC* pDC, CPen* pPen, int x1, int y1, int x2, int y2)
{
    // LineTo leaves out its end pixel, so one is added to include it. A single pixel has equal y
    // values and takes the horizontal branch.
    CPen* pOld = pDC->SelectObject(pPen);
    pDC->MoveTo(x1, y1);
    if (y1 == y2)
        pDC->LineTo(x2 + 1, y2);
    else
        pDC->LineTo(x2, y2 + 1);
    pDC->SelectObject(pOld);
}
}  // namespace

CPen* SEC3DTabControl::BlackPen(const SEC3DTab* pTab)
{
    // The active tab gets pen 1, all other tabs pen 0.
    return &m_penBlack[m_bActiveTab && GetTab(m_nActiveTab) == pTab ? 1 : 0];
}

void SEC3DTabControl::DrawBottomTab(CDC* pDC, SEC3DTab* pTab)
{
    CPen* pBlack = BlackPen(pTab);
    // Example: a tab at (10, 2) to (62, 24) gives l = 10, t = 2, r = 61 and b = 23. It is open at
    // the top where it joins the view, with its lower corners cut.
    int l = pTab->m_rcTab.left, t = pTab->m_rcTab.top, r = pTab->m_rcTab.right - 1, b = pTab->m_rcTab.bottom - 1;
    Line(pDC, &m_penHighlight, l, t, l, b - 2);
    Line(pDC, &m_penShadow, l + 1, b - 1, r - 2, b - 1);
    Line(pDC, &m_penShadow, r - 1, t, r - 1, b - 2);
    Line(pDC, pBlack, r, t, r, b - 2);
    Line(pDC, pBlack, r - 1, b - 1, r - 1, b - 1);
    Line(pDC, pBlack, l + 2, b, r - 2, b);
    Line(pDC, &m_penHighlight, l + 1, b - 1, l + 1, b - 1);
    DrawTabContent(pDC, pTab, pTab->m_rcTab);
}

void SEC3DTabControl::DrawTopTab(CDC* pDC, SEC3DTab* pTab)
{
    CPen* pBlack = BlackPen(pTab);
    // Top tab: open at the bottom, white along the left and top, shadow and black down the right,
    // with its upper corners cut.
    int l = pTab->m_rcTab.left, t = pTab->m_rcTab.top, r = pTab->m_rcTab.right - 1, b = pTab->m_rcTab.bottom - 1;
    Line(pDC, &m_penHighlight, l, t + 2, l, b);
    Line(pDC, &m_penHighlight, l + 1, t + 1, l + 1, t + 1);
    Line(pDC, &m_penHighlight, l + 2, t, r - 2, t);
    Line(pDC, &m_penShadow, r - 1, t + 2, r - 1, b);
    Line(pDC, pBlack, r - 1, t + 1, r - 1, t + 1);
    Line(pDC, pBlack, r, t + 2, r, b);
    DrawTabContent(pDC, pTab, pTab->m_rcTab);
}

void SEC3DTabControl::DrawLeftTab(CDC* pDC, SEC3DTab* pTab)
{
    CPen* pBlack = BlackPen(pTab);
    // Left tab: open on the right, white along the top and left, shadow and black along the
    // bottom, with its left corners cut.
    int l = pTab->m_rcTab.left, t = pTab->m_rcTab.top, r = pTab->m_rcTab.right - 1, b = pTab->m_rcTab.bottom - 1;
    Line(pDC, &m_penHighlight, l + 2, t, r, t);
    Line(pDC, &m_penHighlight, l + 1, t + 1, l + 1, t + 1);
    Line(pDC, &m_penHighlight, l, t + 2, l, b - 2);
    Line(pDC, &m_penShadow, l + 2, b - 1, r, b - 1);
    Line(pDC, pBlack, l + 1, b - 1, l + 1, b - 1);
    Line(pDC, pBlack, l + 2, b, r, b);
    DrawTabContent(pDC, pTab, pTab->m_rcTab);
}

void SEC3DTabControl::DrawRightTab(CDC* pDC, SEC3DTab* pTab)
{
    CPen* pBlack = BlackPen(pTab);
    // Right tab: open on the left, white along the top, shadow and black along the bottom and
    // right, with its right corners cut.
    int l = pTab->m_rcTab.left, t = pTab->m_rcTab.top, r = pTab->m_rcTab.right - 1, b = pTab->m_rcTab.bottom - 1;
    Line(pDC, &m_penHighlight, l, t, r - 2, t);
    Line(pDC, &m_penShadow, l, b - 1, r - 2, b - 1);
    Line(pDC, &m_penShadow, r - 1, t + 2, r - 1, b - 2);
    Line(pDC, pBlack, r - 1, t + 1, r - 1, t + 1);
    Line(pDC, pBlack, r, t + 2, r, b - 2);
    Line(pDC, pBlack, r - 1, b - 1, r - 1, b - 1);
    Line(pDC, pBlack, l, b, r - 2, b);
    DrawTabContent(pDC, pTab, pTab->m_rcTab);
}

void SEC3DTabControl::DrawTabContent(CDC* pDC, SEC3DTab* pTab, const CRect& rect)
{
    // A disabled tab is drawn into an image first. The flag is set to TRUE for the recursive call
    // so the normal path runs, restored afterwards, and the image is copied embossed.
    if (!pTab->m_bEnabled)
    {
        // Drawn into an image of the tab first, then copied embossed.
        CDC image;
        image.CreateCompatibleDC(pDC);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(pDC, rect.Width(), rect.Height());
        CBitmap* pOldBitmap = image.SelectObject(&bitmap);
        FillColor(&image, 0, 0, rect.Width(), rect.Height(), ::GetSysColor(COLOR_BTNFACE));
        // The caller's current font is used, so the image keeps the rotation and weight of the tab
        // being drawn.
        CFont* pOldFont = image.SelectObject(pDC->GetCurrentFont());
        image.SetBkMode(TRANSPARENT);
        image.SetTextColor(0);
        pTab->m_bEnabled = TRUE;
        DrawTabContent(&image, pTab, CRect(0, 0, rect.Width(), rect.Height()));
        pTab->m_bEnabled = FALSE;
        image.SelectObject(pOldFont);
        image.SelectObject(pOldBitmap);
        DrawDisabled(pDC, &bitmap, rect);
        return;
    }
    TEXTMETRIC tm;
    pDC->GetTextMetrics(&tm);
    int nAcross = IsHorizontal() ? rect.Height() : rect.Width();
    // Example: across a 22-pixel tab, a 16-pixel icon starts 3 pixels in, and text 15 pixels high
    // also starts 3 pixels in.
    int nIconAcross = (nAcross - kIconSize) / 2;
    int nTextAcross = (nAcross - tm.tmHeight) / 2;
    int nOffset = kLabelMargin;
    if (pTab->m_hIcon != NULL)
    {
        switch (Side())
        {
        // Left-side text runs upwards, so the icon sits at the bottom end where the label begins.
        case TWS_TABS_LEFT:
            ::DrawIconEx(pDC->GetSafeHdc(), rect.left + nIconAcross, rect.bottom - nOffset - kIconSize, pTab->m_hIcon, kIconSize, kIconSize, 0, NULL, DI_NORMAL);
            break;
        case TWS_TABS_RIGHT:
            ::DrawIconEx(pDC->GetSafeHdc(), rect.left + nIconAcross, rect.top + nOffset, pTab->m_hIcon, kIconSize, kIconSize, 0, NULL, DI_NORMAL);
            break;
        default:
            ::DrawIconEx(pDC->GetSafeHdc(), rect.left + nOffset, rect.top + nIconAcross, pTab->m_hIcon, kIconSize, kIconSize, 0, NULL, DI_NORMAL);
            break;
        }
        // Text then starts 25 pixels along the tab, after the icon, the same as kIconLength.
        nOffset += kIconLength - kLabelMargin;
    }
    // Icons are drawn even while labels are hidden.
    if (!m_bShowLabels)
        return;
    const CString& label = pTab->m_csLabel;
    switch (Side())
    {
    case TWS_TABS_LEFT:  // the text runs upwards from near the bottom
        // ETO_CLIPPED keeps the text inside the tab's rectangle.
        pDC->ExtTextOut(rect.left + nTextAcross, rect.bottom - nOffset, ETO_CLIPPED, &rect, label, label.GetLength(), NULL);
        break;
    case TWS_TABS_RIGHT:  // the text runs downwards, its top towards the right
        pDC->ExtTextOut(rect.right - nTextAcross, rect.top + nOffset, ETO_CLIPPED, &rect, label, label.GetLength(), NULL);
        break;
    default:
        pDC->ExtTextOut(rect.left + nOffset, rect.top + nTextAcross, ETO_CLIPPED, &rect, label, label.GetLength(), NULL);
        break;
    }
}

void SEC3DTabControl::DrawDisabled(CDC* pDC, CBitmap* pImage, const CRect& rect)
{
    ::DrawState(pDC->GetSafeHdc(), NULL, NULL, (LPARAM)pImage->GetSafeHandle(), 0, rect.left, rect.top,
                rect.Width(), rect.Height(), DST_BITMAP | DSS_DISABLED);
}

// ---------------------------------------------------------------- mouse and tooltips

int SEC3DTabControl::HitTest(CPoint point) const
{
    for (int i = 0; i < GetTabCount(); i++)
    {
        SEC3DTab* pTab = Get3DTab(i);
        // The first enabled tab in index order wins, so a click where the grown active tab
        // overlaps a neighbour goes to the lower index. Disabled tabs never match.
        if (pTab->m_bEnabled && pTab->m_rcTab.PtInRect(point))
            return i;
    }
    return -1;
}

void SEC3DTabControl::OnLButtonDown(UINT nFlags, CPoint point)
{
    int nHit = HitTest(point);
    if (nHit >= 0)
    {
        // A click on the active tab tells the parent again instead of activating it again.
        if (m_bActiveTab && nHit == m_nActiveTab)
            ReactivateTab();
        else
            ActivateTab(nHit);
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void SEC3DTabControl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    int nHit = HitTest(point);
    // The first click of the pair has already activated the tab through OnLButtonDown.
    if (nHit >= 0)
        GetParent()->SendMessage(WM_SECTAB_DBLCLK, nHit);
    CWnd::OnLButtonDblClk(nFlags, point);
}

INT_PTR SEC3DTabControl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const
{
    // Tooltips are offered only while labels are hidden or shortened, to show the full text.
    if (m_bShowLabels && !m_bLabelsShortened)
        return -1;
    // Child windows' tools take precedence over the tabs.
    INT_PTR nHit = CWnd::OnToolHitTest(point, pTI);
    if (nHit != -1)
        return nHit;
    for (int i = 0; i < GetTabCount(); i++)
    {
        SEC3DTab* pTab = Get3DTab(i);
        if (!pTab->m_rcTab.PtInRect(point))
            continue;
        if (pTI != NULL)
        {
            pTI->hwnd = m_hWnd;
            // Each tab's tool id and return value are its index plus 1, so they are never 0.
            pTI->uId = i + 1;
            pTI->rect = pTab->m_rcTab;
            // The buffer holds the full label and its terminating null.
            pTI->lpszText = (LPTSTR)malloc(pTab->m_csFullLabel.GetLength() + 1);
            strcpy(pTI->lpszText, pTab->m_csFullLabel);
        }
        return i + 1;
    }
    return -1;
}

void SEC3DTabControl::OnDestroy()
{
    // The base handler frees the tabs first. The destructor's later DeleteGdiObjects finds the
    // objects already empty.
    SECTabControlBase::OnDestroy();
    DeleteGdiObjects();
}
