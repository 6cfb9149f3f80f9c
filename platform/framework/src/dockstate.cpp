/*
 * Saves and restores where a frame's control bars stand. GetDockState fills a CDockState with one
 * CControlBarInfo per bar through each bar's GetBarInfo. The state is written to profile sections
 * (one per record plus a summary) or to an archive, and read back the same way, with saved
 * positions scaled from the recorded screen size to the current one. SetDockState checks every
 * record against the frame with FitsFrame before changing anything, then creates floating frames,
 * applies dock bar records before plain bar records, and finally places the floating frames.
 */
#include <framework/archive.h>
#include <framework/dockcontext.h>
#include <framework/dockstate.h>
#include <framework/frame.h>
#include <framework/winapp.h>

#include <set>
#include <vector>

IMPLEMENT_SERIAL(CDockState, CObject, 0)

namespace
{
// A point of (kNoPosition, kNoPosition) means no saved position: it is not scaled and moves no
// window.
const int kNoPosition = -1;
// SaveKeys leaves this default unwritten, and LoadKeys returns it for a missing key.
const int kDefaultMRUWidth = 32767;
// Marks a dock bar entry as a placeholder value rather than a bar ID; the value sits in the low 16
// bits.
const DWORD kPlaceholderFlag = 0x10000;
const int kMaxCount = 0xFFFF;  // counts are 16-bit in the archive form

CSize CurrentScreen()
{
    return CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

// Side dock bars only; IsDockBarID also accepts the floating dock bar ID.
bool IsSideDockBarID(UINT nID)
{
    return nID >= AFX_IDW_DOCKBAR_TOP && nID <= AFX_IDW_DOCKBAR_BOTTOM;
}

bool IsDockBarID(UINT nID)
{
    return nID >= AFX_IDW_DOCKBAR_TOP && nID <= AFX_IDW_DOCKBAR_FLOAT;
}

// Profile "Main" with index 3 gives the section "Main-Bar3"; SummaryName gives "Main-Summary".
CString SectionName(LPCTSTR lpszProfileName, int nIndex)
{
    CString section;
    section.Format(TEXT("%s-Bar%d"), lpszProfileName, nIndex);
    return section;
}

CString SummaryName(LPCTSTR lpszProfileName)
{
    CString section;
    section.Format(TEXT("%s-Summary"), lpszProfileName);
    return section;
}

// A record's keys in its profile section, held open while they are read or
// written.
class ProfileStore : public CBarInfoStore
{
public:
    // Lets SaveKeys and LoadKeys, which see only a CBarInfoStore, read and write one profile
    // section.
    ProfileStore(CWinApp* pApp, const CString& section) : m_section(pApp, section) {}
    void WriteInt(LPCTSTR lpszKey, int nValue) override { m_section.WriteInt(lpszKey, nValue); }
    int ReadInt(LPCTSTR lpszKey, int nDefault) override { return (int)m_section.GetInt(lpszKey, nDefault); }
    void WriteString(LPCTSTR lpszKey, LPCTSTR lpszValue) override { m_section.WriteString(lpszKey, lpszValue); }
    CString ReadString(LPCTSTR lpszKey) override { return m_section.GetString(lpszKey, TEXT("")); }
    void WriteBinary(LPCTSTR lpszKey, const BYTE* pData, UINT nBytes) override
    {
        m_section.WriteBinary(lpszKey, (LPBYTE)pData, nBytes);
    }
    BOOL ReadBinary(LPCTSTR lpszKey, CByteArray& data) override
    {
        // The buffer GetBinary hands back is copied into data and freed here with delete[]. A
        // missing key returns FALSE and leaves data unchanged.
        LPBYTE pData = NULL;
        UINT nBytes = 0;
        if (!m_section.GetBinary(lpszKey, &pData, &nBytes))
            return FALSE;
        data.SetSize(nBytes);
        if (nBytes > 0)
            memcpy(data.GetData(), pData, nBytes);
        delete[] pData;
        return TRUE;
    }

private:
    CProfileSection m_section;
};

// Returns the frame's bar only if its kind matches bDockBar (a dock bar when true, any other bar
// when false); otherwise NULL.
CControlBar* ExistingBar(CFrameWnd* pFrame, UINT nID, bool bDockBar)
{
    CControlBar* pBar = pFrame->GetControlBar(nID);
    if (pBar == NULL || (pBar->IsKindOf(RUNTIME_CLASS(CDockBar)) != (BOOL)bDockBar))
        return NULL;
    return pBar;
}

// Whether every record names what the frame has: its dock bars and sides,
// its bars each in one dock bar at most, well-formed dock bar entries.
bool FitsFrame(const CDockState& state, CFrameWnd* pFrame)
{
    // The sets are shared across all records, so a side, a docked bar or a bar record that repeats
    // in any two records fails the check.
    std::set<UINT> sides, dockedBars, barRecords;
    for (int i = 0; i < (int)state.m_arrBarInfo.GetSize(); ++i)
    {
        const CControlBarInfo* pInfo = (const CControlBarInfo*)state.m_arrBarInfo[i];
        if (!pInfo->m_bDockBar)
        {
            // A plain bar record must not float, must name an existing bar that is not a dock bar,
            // and must appear only once.
            if (pInfo->m_bFloating || ExistingBar(pFrame, pInfo->m_nBarID, false) == NULL ||
                !barRecords.insert(pInfo->m_nBarID).second)
                return false;
            // A remembered dock side must be an existing side dock bar.
            if (pInfo->m_bDocking && pInfo->m_uMRUDockID != 0 &&
                (!IsSideDockBarID(pInfo->m_uMRUDockID) || ExistingBar(pFrame, pInfo->m_uMRUDockID, true) == NULL))
                return false;
            continue;
        }
        // A floating dock bar record must carry the floating ID; a docked one must name an
        // existing side dock bar, with each side used once.
        if (pInfo->m_bFloating ? pInfo->m_nBarID != AFX_IDW_DOCKBAR_FLOAT
                               : (!IsSideDockBarID(pInfo->m_nBarID) ||
                                  ExistingBar(pFrame, pInfo->m_nBarID, true) == NULL ||
                                  !sides.insert(pInfo->m_nBarID).second))
            return false;
        // Entries form rows, each ended by 0, after a leading 0: {0, 5, 6, 0, 7, 0} holds one row
        // with bars 5 and 6 and another with bar 7.
        const CDWordArray& ids = pInfo->m_arrBarID;
        int nCount = (int)ids.GetSize();
        if (nCount > 0 && (ids[0] != 0 || ids[nCount - 1] != 0))
            return false;  // entry 0 and the last row's end are row ends
        int nBars = 0;
        for (int k = 0; k < nCount; ++k)
        {
            DWORD id = ids[k];
            if (id == 0)
                continue;
            // An entry may hold only the placeholder flag and a nonzero 16-bit value: 0x10005
            // passes, while 0x20005 and 0x10000 fail.
            if ((id & ~(kPlaceholderFlag | 0xFFFF)) != 0 || (id & 0xFFFF) == 0)
                return false;
            // Placeholders name no window, so they are not looked up in the frame.
            if (id & kPlaceholderFlag)
                continue;
            // A real bar must exist, must not be a dock bar, and may stand in only one dock bar
            // across all records.
            if (ExistingBar(pFrame, id, false) == NULL || !dockedBars.insert(id).second)
                return false;
            ++nBars;
        }
        if (pInfo->m_bFloating && nBars == 0)
            return false;  // a floating frame never stands empty
    }
    return true;
}
}  // namespace

// ------------------------------------------------------------ bar records

CControlBarInfo::CControlBarInfo()
    : m_nBarID(0), m_bVisible(TRUE), m_bFloating(FALSE), m_bHorz(FALSE), m_bDockBar(FALSE),
      m_pointPos(kNoPosition, kNoPosition), m_nMRUWidth(kDefaultMRUWidth), m_bDocking(FALSE), m_uMRUDockID(0),
      m_rectMRUDockPos(0, 0, 0, 0), m_dwMRUFloatStyle(0), m_ptMRUFloatPos(0, 0), m_pBar(NULL)
{
}

BOOL CControlBarInfo::SaveState(LPCTSTR lpszProfileName, int nIndex)
{
    CWinApp* pApp = AfxGetApp();
    // An empty side dock bar writes no section and returns FALSE, so CDockState::SaveState gives
    // its index to the next record.
    if (pApp == NULL || IsEmptyDockBar())
        return FALSE;
    CString section = SectionName(lpszProfileName, nIndex);
    // Keys left at their defaults are not written: clear the old ones.
    pApp->WriteProfileString(section, NULL, NULL);
    ProfileStore store(pApp, section);
    SaveKeys(store);
    return TRUE;
}

BOOL CControlBarInfo::LoadState(LPCTSTR lpszProfileName, int nIndex, CDockState* pDockState)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return FALSE;
    // Fails when the section has no nonzero BarID or its bar count is out of range.
    ProfileStore store(pApp, SectionName(lpszProfileName, nIndex));
    return LoadKeys(store, pDockState);
}

BOOL CControlBarInfo::IsEmptyDockBar() const
{
    // An empty dock bar is a visible, docked dock bar with no position and no entry beyond its
    // leading row end.
    return m_bDockBar && m_bVisible && !m_bFloating && m_pointPos == CPoint(kNoPosition, kNoPosition) &&
           m_arrBarID.GetSize() <= 1;
}

void CControlBarInfo::SaveKeys(CBarInfoStore& store)
{
    // Skips values equal to the defaults LoadKeys uses, which keeps sections short.
    auto write = [&store](LPCTSTR lpszKey, int nValue, int nDefault) {
        if (nValue != nDefault)
            store.WriteInt(lpszKey, nValue);
    };
    // Always written, since LoadKeys takes a missing or zero BarID as no record.
    store.WriteInt(TEXT("BarID"), (int)m_nBarID);
    write(TEXT("Visible"), m_bVisible ? 1 : 0, 1);
    // Horz and Floating are written only for floating records; LoadKeys reads both as 0 when they
    // are missing.
    if (m_bFloating)
    {
        store.WriteInt(TEXT("Horz"), m_bHorz ? 1 : 0);
        store.WriteInt(TEXT("Floating"), 1);
    }
    write(TEXT("XPos"), m_pointPos.x, kNoPosition);
    write(TEXT("YPos"), m_pointPos.y, kNoPosition);
    write(TEXT("MRUWidth"), m_nMRUWidth, kDefaultMRUWidth);
    // The remembered places are written only for bars with a dock context, and LoadKeys reads them
    // back only when Docking is 1.
    if (m_bDocking)
    {
        store.WriteInt(TEXT("Docking"), 1);
        store.WriteInt(TEXT("MRUDockID"), (int)m_uMRUDockID);
        store.WriteInt(TEXT("MRUDockLeftPos"), m_rectMRUDockPos.left);
        store.WriteInt(TEXT("MRUDockTopPos"), m_rectMRUDockPos.top);
        store.WriteInt(TEXT("MRUDockRightPos"), m_rectMRUDockPos.right);
        store.WriteInt(TEXT("MRUDockBottomPos"), m_rectMRUDockPos.bottom);
        store.WriteInt(TEXT("MRUFloatStyle"), (int)m_dwMRUFloatStyle);
        store.WriteInt(TEXT("MRUFloatXPos"), m_ptMRUFloatPos.x);
        store.WriteInt(TEXT("MRUFloatYPos"), m_ptMRUFloatPos.y);
    }
    // A single entry is the lone row end and is not written. LoadKeys then reads an empty array,
    // which CDockBar::SetBarInfo turns back into one row end. Entries are stored as "Bar#0",
    // "Bar#1" and so on.
    if (m_arrBarID.GetSize() > 1)
    {
        store.WriteInt(TEXT("Bars"), (int)m_arrBarID.GetSize());
        for (int i = 0; i < (int)m_arrBarID.GetSize(); ++i)
        {
            CString entry;
            entry.Format(TEXT("Bar#%d"), i);
            store.WriteInt(entry, (int)m_arrBarID[i]);
        }
    }
}

BOOL CControlBarInfo::LoadKeys(CBarInfoStore& store, CDockState* pDockState)
{
    m_nBarID = (UINT)store.ReadInt(TEXT("BarID"), 0);
    if (m_nBarID == 0)
        return FALSE;
    // Whether the record is a dock bar comes from the ID range and is not stored.
    m_bDockBar = IsDockBarID(m_nBarID);
    m_bVisible = store.ReadInt(TEXT("Visible"), 1) != 0;
    m_bHorz = store.ReadInt(TEXT("Horz"), 0) != 0;
    m_bFloating = store.ReadInt(TEXT("Floating"), 0) != 0;
    m_pointPos = CPoint(store.ReadInt(TEXT("XPos"), kNoPosition), store.ReadInt(TEXT("YPos"), kNoPosition));
    // Each point is scaled as it is read, from the saved screen size to the current one.
    pDockState->ScalePoint(m_pointPos);
    m_nMRUWidth = store.ReadInt(TEXT("MRUWidth"), kDefaultMRUWidth);
    m_bDocking = store.ReadInt(TEXT("Docking"), 0) != 0;
    if (m_bDocking)
    {
        m_uMRUDockID = (UINT)store.ReadInt(TEXT("MRUDockID"), 0);
        m_rectMRUDockPos = CRect(store.ReadInt(TEXT("MRUDockLeftPos"), 0), store.ReadInt(TEXT("MRUDockTopPos"), 0),
                                 store.ReadInt(TEXT("MRUDockRightPos"), 0),
                                 store.ReadInt(TEXT("MRUDockBottomPos"), 0));
        pDockState->ScaleRectPos(m_rectMRUDockPos);
        m_dwMRUFloatStyle = (DWORD)store.ReadInt(TEXT("MRUFloatStyle"), 0);
        m_ptMRUFloatPos = CPoint(store.ReadInt(TEXT("MRUFloatXPos"), 0), store.ReadInt(TEXT("MRUFloatYPos"), 0));
        pDockState->ScalePoint(m_ptMRUFloatPos);
    }
    int nBars = store.ReadInt(TEXT("Bars"), 0);
    // A count outside 0 to 0xFFFF fails the record; a missing "Bar#" key reads as 0, a row end.
    if (nBars < 0 || nBars > kMaxCount)
        return FALSE;
    m_arrBarID.RemoveAll();
    for (int i = 0; i < nBars; ++i)
    {
        CString entry;
        entry.Format(TEXT("Bar#%d"), i);
        m_arrBarID.Add((DWORD)store.ReadInt(entry, 0));
    }
    return TRUE;
}

void CControlBarInfo::Serialize(CArchive& ar, CDockState* pDockState)
{
    // While loading, GetVersion reports the version just read from the archive, which
    // CDockState::Serialize keeps until every record is read. The same fields are therefore read
    // as were written.
    bool bVersion2 = pDockState->GetVersion() > 1;
    if (ar.IsStoring())
    {
        ar << (DWORD)m_nBarID << (DWORD)m_bVisible << (DWORD)m_bFloating << (DWORD)m_bHorz;
        ar << m_pointPos.x << m_pointPos.y;
        // Version 1 stops after the position; later versions add the MRU width and, for bars with
        // a dock context, the remembered places.
        if (bVersion2)
        {
            ar << m_nMRUWidth << (DWORD)m_bDocking;
            if (m_bDocking)
            {
                ar << (DWORD)m_uMRUDockID << m_rectMRUDockPos.left << m_rectMRUDockPos.top
                   << m_rectMRUDockPos.right << m_rectMRUDockPos.bottom << m_dwMRUFloatStyle
                   << m_ptMRUFloatPos.x << m_ptMRUFloatPos.y;
            }
        }
        // SerializeExtra sits between the fixed fields and the entry list in both directions, so
        // an override must read exactly what it writes.
        SerializeExtra(ar, pDockState);
        // The entry count is stored as a WORD, matching kMaxCount in the profile form.
        ar << (WORD)m_arrBarID.GetSize();
        for (int i = 0; i < (int)m_arrBarID.GetSize(); ++i)
            ar << m_arrBarID[i];
        return;
    }
    DWORD dwID, dwVisible, dwFloating, dwHorz;
    ar >> dwID >> dwVisible >> dwFloating >> dwHorz;
    m_nBarID = dwID;
    m_bDockBar = IsDockBarID(m_nBarID);
    m_bVisible = dwVisible != 0;
    m_bFloating = dwFloating != 0;
    m_bHorz = dwHorz != 0;
    ar >> m_pointPos.x >> m_pointPos.y;
    pDockState->ScalePoint(m_pointPos);
    if (bVersion2)
    {
        DWORD dwDocking;
        ar >> m_nMRUWidth >> dwDocking;
        m_bDocking = dwDocking != 0;
        if (m_bDocking)
        {
            DWORD dwDockID;
            ar >> dwDockID >> m_rectMRUDockPos.left >> m_rectMRUDockPos.top >> m_rectMRUDockPos.right >>
                m_rectMRUDockPos.bottom >> m_dwMRUFloatStyle >> m_ptMRUFloatPos.x >> m_ptMRUFloatPos.y;
            m_uMRUDockID = dwDockID;
            pDockState->ScaleRectPos(m_rectMRUDockPos);
            pDockState->ScalePoint(m_ptMRUFloatPos);
        }
    }
    SerializeExtra(ar, pDockState);
    WORD wCount;
    ar >> wCount;
    // Entries are read in place after SetSize; a count of 0 leaves an empty array.
    m_arrBarID.SetSize(wCount);
    for (int i = 0; i < (int)wCount; ++i)
        ar >> m_arrBarID[i];
}

// ------------------------------------------------------------------ state

CDockState::CDockState() : m_dwVersion(kVersion), m_sizeScreen(CurrentScreen()), m_sizeScaledTo(0, 0)
{
}

CDockState::~CDockState()
{
    // The state owns its records, so they are freed here.
    Clear();
}

void CDockState::Clear()
{
    // Clearing the scale target makes the next ScalePoint read the current screen again.
    m_sizeScaledTo = CSize(0, 0);
    for (int i = 0; i < (int)m_arrBarInfo.GetSize(); ++i)
        delete (CControlBarInfo*)m_arrBarInfo[i];
    m_arrBarInfo.RemoveAll();
}

void CDockState::ScalePoint(CPoint& pt) const
{
    // The current screen is read once per load, at its first point: Clear,
    // which starts every load, forgets it.
    if (m_sizeScaledTo == CSize(0, 0))
        m_sizeScaledTo = CurrentScreen();
    if (m_sizeScreen == m_sizeScaledTo || pt == CPoint(kNoPosition, kNoPosition))
        return;
    // MulDiv rounds the result: with a saved 1600x1200 screen and a current 800x600 one, (400,300)
    // becomes (200,150).
    pt.x = ::MulDiv(pt.x, m_sizeScaledTo.cx, m_sizeScreen.cx);
    pt.y = ::MulDiv(pt.y, m_sizeScaledTo.cy, m_sizeScreen.cy);
}

void CDockState::ScaleRectPos(CRect& rect) const
{
    // Moves the rectangle by its scaled top-left and keeps its size: with the halving above,
    // (400,300,500,330) becomes (200,150,300,180).
    CPoint topLeft = rect.TopLeft();
    ScalePoint(topLeft);
    rect.OffsetRect(topLeft - rect.TopLeft());
}

void CDockState::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Stores always use the current version, kVersion.
        ar << (DWORD)kVersion << m_sizeScreen.cx << m_sizeScreen.cy;
        ar << (WORD)m_arrBarInfo.GetSize();
        for (int i = 0; i < (int)m_arrBarInfo.GetSize(); ++i)
            ((CControlBarInfo*)m_arrBarInfo[i])->Serialize(ar, this);
        return;
    }
    // Earlier records are dropped, and a failed load leaves the state empty.
    Clear();
    try
    {
        ar >> m_dwVersion;
        // Only version 1 and the current version are read; any other version throws badSchema.
        if (m_dwVersion != 1 && m_dwVersion != kVersion)
            AfxThrowArchiveException(CArchiveException::badSchema);
        if (m_dwVersion > 1)
        {
            ar >> m_sizeScreen.cx >> m_sizeScreen.cy;
            // A non-positive saved screen size is rejected, since ScalePoint divides by it.
            if (m_sizeScreen.cx <= 0 || m_sizeScreen.cy <= 0)
                AfxThrowArchiveException(CArchiveException::badIndex);
        }
        else
            m_sizeScreen = CurrentScreen();  // the first form kept no screen
        WORD wCount;
        ar >> wCount;
        for (int i = 0; i < (int)wCount; ++i)
        {
            CControlBarInfo* pInfo = CreateBarInfo();
            // Each record is added to the array before it is read, so if its Serialize throws,
            // Clear still deletes it.
            m_arrBarInfo.Add(pInfo);
            pInfo->Serialize(ar, this);
        }
    }
    catch (CException*)
    {
        Clear();
        // The version is reset before rethrowing, so later stores see the current version; the
        // exception then passes to the caller.
        m_dwVersion = kVersion;
        throw;
    }
    // The same reset follows a successful load, once every record has been read in the archive's
    // version.
    m_dwVersion = kVersion;
}

BOOL CDockState::LoadState(LPCTSTR lpszProfileName)
{
    Clear();
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return FALSE;
    ProfileStore summary(pApp, SummaryName(lpszProfileName));
    // A missing summary reads as 0 bars and a 0 screen size.
    int nBars = summary.ReadInt(TEXT("Bars"), 0);
    CSize screen(summary.ReadInt(TEXT("ScreenCX"), 0), summary.ReadInt(TEXT("ScreenCY"), 0));
    if (nBars == 0)
        return TRUE;  // nothing saved: an empty layout
    // A bad count or a non-positive screen size fails the whole load.
    if (nBars < 0 || nBars > kMaxCount || screen.cx <= 0 || screen.cy <= 0)
        return FALSE;
    m_sizeScreen = screen;
    for (int i = 0; i < nBars; ++i)
    {
        CControlBarInfo* pInfo = CreateBarInfo();
        m_arrBarInfo.Add(pInfo);
        // Sections are read in index order; if any one fails, every record read so far is cleared.
        if (!pInfo->LoadState(lpszProfileName, i, this))
        {
            Clear();
            return FALSE;
        }
    }
    return TRUE;
}

void CDockState::SaveState(LPCTSTR lpszProfileName)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return;
    // nIndex counts only records that wrote a section, so skipped empty dock bars leave no gap.
    // Records A, an empty dock bar and B are saved as sections 0 and 1 with Bars = 2. LoadState
    // does not read sections past that count left from an earlier save.
    int nIndex = 0;
    for (int i = 0; i < (int)m_arrBarInfo.GetSize(); ++i)
        nIndex += ((CControlBarInfo*)m_arrBarInfo[i])->SaveState(lpszProfileName, nIndex) ? 1 : 0;
    CString summary = SummaryName(lpszProfileName);
    pApp->WriteProfileInt(summary, TEXT("Bars"), nIndex);
    pApp->WriteProfileInt(summary, TEXT("ScreenCX"), m_sizeScreen.cx);
    pApp->WriteProfileInt(summary, TEXT("ScreenCY"), m_sizeScreen.cy);
}

// Creates a floating frame with the record's orientation and returns its dock bar; a frame without
// a dock bar is destroyed and NULL is returned.
CDockBar* CDockState::CreateFloatingDockBar(CFrameWnd* pFrame, const CControlBarInfo* pInfo) const
{
    CMiniDockFrameWnd* pMini = pFrame->CreateFloatingFrame(pInfo->m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    if (pMini == NULL)
        return NULL;
    if (pMini->GetFloatingDockBar() == NULL)
    {
        pMini->DestroyWindow();
        return NULL;
    }
    return pMini->GetFloatingDockBar();
}

// ----------------------------------------------------- bars and dock bars

void CControlBar::GetBarInfo(CControlBarInfo* pInfo)
{
    // IDs are cut to 16 bits, the width used by the placeholder form and checked by FitsFrame.
    pInfo->m_nBarID = (UINT)GetDlgCtrlID() & 0xFFFF;
    pInfo->m_pBar = this;
    pInfo->m_bVisible = IsVisible();
    pInfo->m_nMRUWidth = m_nMRUWidth;
    // Only a bar inside a dock bar records a position, in that dock bar's client coordinates;
    // other bars keep (kNoPosition, kNoPosition).
    if (m_pDockBar != NULL)
    {
        CRect rect;
        GetWindowRect(&rect);
        m_pDockBar->ScreenToClient(&rect);
        pInfo->m_pointPos = rect.TopLeft();
    }
    // A bar without a dock context saves no remembered places.
    pInfo->m_bDocking = m_pDockContext != NULL;
    if (m_pDockContext != NULL)
    {
        pInfo->m_uMRUDockID = m_pDockContext->m_uMRUDockID;
        pInfo->m_rectMRUDockPos = m_pDockContext->m_rectMRUDockPos;
        pInfo->m_dwMRUFloatStyle = m_pDockContext->m_dwMRUFloatStyle;
        pInfo->m_ptMRUFloatPos = m_pDockContext->m_ptMRUFloatPos;
    }
}

void CControlBar::SetBarInfo(CControlBarInfo* pInfo, CFrameWnd*)
{
    m_nMRUWidth = pInfo->m_nMRUWidth;
    if (pInfo->m_bDocking && m_pDockContext != NULL)
    {
        m_pDockContext->m_uMRUDockID = pInfo->m_uMRUDockID;
        m_pDockContext->m_rectMRUDockPos = pInfo->m_rectMRUDockPos;
        // Only the alignment and CBRS_FLOAT_MULTI bits of the remembered float style are kept.
        m_pDockContext->m_dwMRUFloatStyle = pInfo->m_dwMRUFloatStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
        m_pDockContext->m_ptMRUFloatPos = pInfo->m_ptMRUFloatPos;
    }
    // The recorded visibility wins over a pending delayed show or hide.
    m_nStateFlags &= ~(delayHide | delayShow);
    UINT nFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (pInfo->m_bVisible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    // A bar outside any dock bar, or one with no saved position, is only shown or hidden.
    if (m_pDockBar == NULL || pInfo->m_pointPos == CPoint(kNoPosition, kNoPosition))
        nFlags |= SWP_NOMOVE;
    SetWindowPos(NULL, pInfo->m_pointPos.x, pInfo->m_pointPos.y, 0, 0, nFlags);
}

void CDockBar::GetBarInfo(CControlBarInfo* pInfo)
{
    pInfo->m_nBarID = (UINT)GetDlgCtrlID() & 0xFFFF;
    pInfo->m_pBar = this;
    pInfo->m_bDockBar = TRUE;
    pInfo->m_bVisible = IsVisible();
    pInfo->m_bFloating = m_bFloating;
    // A floating dock bar records its orientation and its window's top-left in screen coordinates;
    // ApplyFloatingState later places its frame from that point.
    if (m_bFloating)
    {
        pInfo->m_bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
        CRect rect;
        GetWindowRect(&rect);
        pInfo->m_pointPos = rect.TopLeft();
    }
    // Each entry becomes a DWORD: a row end becomes 0, a placeholder becomes its value with
    // kPlaceholderFlag set, and a bar becomes its 16-bit ID.
    pInfo->m_arrBarID.RemoveAll();
    for (int i = 0; i < (int)m_arrBars.GetSize(); ++i)
    {
        void* pEntry = m_arrBars[i];
        if (pEntry == NULL)
            pInfo->m_arrBarID.Add(0);
        else if (IsPlaceholder(pEntry))
            pInfo->m_arrBarID.Add((DWORD)(UINT_PTR)pEntry | kPlaceholderFlag);
        else
            pInfo->m_arrBarID.Add((DWORD)((CControlBar*)pEntry)->GetDlgCtrlID() & 0xFFFF);
    }
}

void CDockBar::SetBarInfo(CControlBarInfo* pInfo, CFrameWnd* pFrameWnd)
{
    CPtrArray entries;
    // When called through SetDockState, FitsFrame has already checked that every plain ID names an
    // existing bar, so GetControlBar returns no NULL that could be taken for a row end.
    for (int i = 0; i < (int)pInfo->m_arrBarID.GetSize(); ++i)
    {
        DWORD id = pInfo->m_arrBarID[i];
        if (id == 0)
            entries.Add(NULL);
        else if (id & kPlaceholderFlag)
            entries.Add((void*)(UINT_PTR)(id & 0xFFFF));
        else
            entries.Add(pFrameWnd->GetControlBar(id));
    }
    // An entry list starts with a row end, so even an empty record gets one.
    if (entries.GetSize() == 0)
        entries.Add(NULL);
    // Bars docked here that the record leaves out stay, in a row of their
    // own at the end: a later record may still take them elsewhere.
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        CControlBar* pBar = GetDockedControlBar(i);
        bool bListed = false;
        for (int k = 0; k < (int)entries.GetSize() && !bListed; ++k)
            bListed = entries[k] == pBar;
        if (pBar != NULL && !bListed)
        {
            entries.Add(pBar);
            entries.Add(NULL);
        }
    }
    // Collects only the real bars, leaving out row ends and placeholders.
    std::vector<CControlBar*> bars;
    for (int i = 0; i < (int)entries.GetSize(); ++i)
    {
        if (entries[i] != NULL && !IsPlaceholder(entries[i]))
            bars.push_back((CControlBar*)entries[i]);
    }
    for (CControlBar* pBar : bars)
    {
        // Re-parent before leaving the old dock bar: an emptied floating
        // frame destroys its children.
        PrepareToDock(pBar);
        if (pBar->GetParent() != this)
            pBar->SetParent(this);
        // After re-parenting, the bar leaves the dock bar it stood in before, unless that was this
        // one.
        if (pBar->m_pDockBar != NULL && pBar->m_pDockBar != this)
            pBar->m_pDockBar->RemoveControlBar(pBar);
        pBar->m_pDockBar = this;
        pBar->m_pDockSite = pFrameWnd;
    }
    // The new list replaces the old one whole, and the parent frame redoes its layout later.
    m_arrBars.Copy(entries);
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->DelayRecalcLayout();
}

// ------------------------------------------------------------------ frame

void CFrameWnd::GetDockState(CDockState& state)
{
    state.Clear();
    // The current screen size is recorded so that a later load can scale the positions.
    state.SetScreenSize(CurrentScreen());
    // One record is made per bar in the frame's list, dock bars included, in list order.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        CControlBarInfo* pInfo = state.CreateBarInfo();
        pBar->GetBarInfo(pInfo);
        state.m_arrBarInfo.Add(pInfo);
    }
}

BOOL CFrameWnd::SetDockState(const CDockState& state)
{
    // The state is checked as a whole before any window changes, so a state that does not fit
    // leaves the frame as it was.
    if (!FitsFrame(state, this))
        return FALSE;
    int nCount = (int)state.m_arrBarInfo.GetSize();
    for (int i = 0; i < nCount; ++i)
    {
        CControlBarInfo* pInfo = (CControlBarInfo*)state.m_arrBarInfo[i];
        // m_pBar is set only for this call and cleared at the end.
        pInfo->m_pBar = NULL;
        // By FitsFrame, only dock bar records float. Each gets a new floating frame; one whose
        // frame cannot be made keeps a NULL bar and is skipped below.
        if (!pInfo->m_bFloating)
        {
            pInfo->m_pBar = GetControlBar(pInfo->m_nBarID);
            continue;
        }
        CDockBar* pDockBar = state.CreateFloatingDockBar(this, pInfo);
        if (pDockBar == NULL)
            continue;
        pInfo->m_pBar = pDockBar;
    }
    // Dock bars first, so that each bar stands in its dock bar when its
    // own record places it.
    for (BOOL bDockBars : { TRUE, FALSE })
    {
        for (int i = 0; i < nCount; ++i)
        {
            CControlBarInfo* pInfo = (CControlBarInfo*)state.m_arrBarInfo[i];
            if (pInfo->m_pBar != NULL && pInfo->m_bDockBar == bDockBars)
                pInfo->m_pBar->SetBarInfo(pInfo, this);
        }
    }
    // Floating frames are placed only after their bars stand in them.
    state.ApplyFloatingState();
    // Records can outlive this call, so m_pBar is cleared to keep them from holding window
    // pointers.
    for (int i = 0; i < nCount; ++i)
        ((CControlBarInfo*)state.m_arrBarInfo[i])->m_pBar = NULL;
    RecalcLayout();
    return TRUE;
}

void CDockState::ApplyFloatingState() const
{
    for (int i = 0; i < (int)m_arrBarInfo.GetSize(); ++i)
    {
        auto* pInfo = (CControlBarInfo*)m_arrBarInfo[i];
        // Only floating records whose bar is a CDockBar inside a frame are placed.
        auto* pDockBar = pInfo->m_bFloating ? DYNAMIC_DOWNCAST(CDockBar, pInfo->m_pBar) : NULL;
        CFrameWnd* pMini = pDockBar != NULL ? pDockBar->GetParentFrame() : NULL;
        if (pMini == NULL)
            continue;
        // The saved position is the dock bar's, inside the frame.
        CRect rect(pInfo->m_pointPos, CSize(10, 10));
        // CalcWindowRect turns the dock bar's client rectangle into the frame's window rectangle.
        // Only its top-left is used, and SWP_NOSIZE keeps the frame's size.
        pMini->CalcWindowRect(&rect);
        pMini->SetWindowPos(NULL, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (pDockBar->GetDockedVisibleCount() > 0)
            pMini->RecalcLayout();  // shows it above its owner
    }
}

void CFrameWnd::SaveBarState(LPCTSTR lpszProfileName)
{
    CDockState state;
    GetDockState(state);
    state.SaveState(lpszProfileName);
}

BOOL CFrameWnd::LoadBarState(LPCTSTR lpszProfileName)
{
    CDockState state;
    // SetDockState runs only after a successful load; the local state frees its records on return.
    return state.LoadState(lpszProfileName) && SetDockState(state);
}
