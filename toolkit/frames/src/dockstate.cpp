/*
 * Saves and restores where a frame's control bars sit, extending the framework's dock state with
 * per-bar records that add styles, row share, remembered sizes, an MDI child placement and the
 * class and window names needed to rebuild a bar. A record moves through an archive
 * (SerializeExtra), a key/value store (SaveKeys/LoadKeys) or a persistent tree node, which
 * TreeStore adapts to the store interface so the same key code serves both. SECDockState::SetState
 * first makes the bars the frame lacks, dropping records whose bar cannot be made and their ids in
 * dock bars, then lets the frame apply the layout and restores MDI child placements. A manager,
 * given or taken from the frame, makes bars and per-type extension records.
 */
#include <frames/barmanager.h>
#include <frames/controlbar.h>
#include <frames/dialogbar.h>
#include <frames/dockbar.h>
#include <frames/dockcontext.h>
#include <frames/dockstate.h>
#include <frames/framewnd.h>
#include <frames/mdiframe.h>
#include <frames/perstree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_SERIAL(SECDockState, CDockState, 0)
IMPLEMENT_DYNCREATE(SECControlBarInfoEx, CObject)
IMPLEMENT_DYNAMIC(SECControlBarManager, CObject)

namespace
{
// Bit that marks an id in a dock bar's list as a placeholder rather than a bar present there; the
// bar's own id stays in the low 16 bits, and HoldsBars ignores such ids.
const DWORD kPlaceholderFlag = 0x10000;

// A record's values in a tree node.
class TreeStore : public CBarInfoStore
{
public:
    // The node is held, not owned: nothing here deletes it, so it must outlive the store.
    explicit TreeStore(SECPersistentTreeNode* pNode) : m_pNode(pNode) {}
    void WriteInt(LPCTSTR lpszKey, int nValue) override { m_pNode->SetKeyValue(lpszKey, nValue); }
    int ReadInt(LPCTSTR lpszKey, int nDefault) override
    {
        int nValue = nDefault;
        m_pNode->GetKeyValue(lpszKey, nValue, nDefault);
        return nValue;
    }
    void WriteString(LPCTSTR lpszKey, LPCTSTR lpszValue) override { m_pNode->SetKeyValue(lpszKey, lpszValue); }
    CString ReadString(LPCTSTR lpszKey) override
    {
        CString value;
        m_pNode->GetKeyValue(lpszKey, value, TEXT(""));
        return value;
    }
    void WriteBinary(LPCTSTR lpszKey, const BYTE* pData, UINT nBytes) override
    {
        m_pNode->SetKeyValue(lpszKey, pData, nBytes);
    }
    BOOL ReadBinary(LPCTSTR lpszKey, CByteArray& data) override
    {
        BYTE* pData = NULL;
        UINT nBytes = 0;
        // A nonzero return counts as failure; on success the returned buffer is released with
        // delete[] once copied, leaving the caller only the CByteArray.
        if (m_pNode->GetKeyValue(lpszKey, &pData, &nBytes) != 0 || pData == NULL)
            return FALSE;
        data.SetSize(nBytes);
        memcpy(data.GetData(), pData, nBytes);
        delete[] pData;
        return TRUE;
    }

private:
    SECPersistentTreeNode* m_pNode;
};

// Both dimensions must lie in 0..kMaxSize inclusive.
bool SizeInRange(const CSize& size)
{
    return size.cx >= 0 && size.cy >= 0 && size.cx <= SECControlBarInfo::kMaxSize &&
           size.cy <= SECControlBarInfo::kMaxSize;
}

// A size read from a profile or tree: below 0 it is 0, past the limit the
// value is damaged.
bool ReadSize(CBarInfoStore& store, LPCTSTR lpszX, LPCTSTR lpszY, CSize& size)
{
    // A missing key reads as 0 and a negative one is raised to 0, so -5 is accepted as 0, while a
    // value past kMaxSize fails the whole read.
    size = CSize(std::max(0, store.ReadInt(lpszX, 0)), std::max(0, store.ReadInt(lpszY, 0)));
    return SizeInRange(size);
}
}  // namespace

// ---------------------------------------------------------------- records

SECControlBarInfo::SECControlBarInfo()
    : m_szDockHorz(0, 0), m_szDockVert(0, 0), m_szFloat(0, 0), m_dwSavedDockStyle(0), m_dwDockStyle(0),
      m_fRowProportion(0.0f), m_dwBarStyle(0), m_dwExStyle(0), m_bWasFloating(FALSE), m_bMDIChild(FALSE),
      m_wpMDIChild(), m_nResourceID(0), m_dwTypeID(0), m_pBarInfoEx(NULL), m_pManager(NULL)
{
}

SECControlBarInfo::~SECControlBarInfo()
{
    // The record owns its extension record.
    delete m_pBarInfoEx;
}

void SECControlBarInfo::CreateBarInfoEx()
{
    // Any earlier extension is replaced; without a manager or with type id 0 there is none.
    delete m_pBarInfoEx;
    m_pBarInfoEx = m_pManager != NULL && m_dwTypeID != 0 ? m_pManager->CreateBarInfoEx(this) : NULL;
}

// The share is written as a whole count of millionths, so 0.5 becomes "500000"; ParseProportion
// reverses it.
CString SECControlBarInfo::ProportionText(float fProportion)
{
    CString text;
    // Rounded to the nearest millionth: cut down, the float product (0.333333
    // times a million is 333332.99 before it is rounded to a float) would
    // give 333333 on one target's floating-point unit and 333332 on another's.
    text.Format(TEXT("%ld"), std::lround((double)fProportion * kProportionScale));
    return text;
}

BOOL SECControlBarInfo::ParseProportion(const CString& text, float& fProportion)
{
    // Decimal digits with an optional sign; a negative share is none.
    int nLength = text.GetLength();
    // Twelve characters keep _atoi64 well inside 64 bits; longer text is refused as damaged.
    if (nLength > 12)
        return FALSE;
    for (int i = 0; i < nLength; ++i)
    {
        TCHAR ch = text[i];
        // A minus sign is allowed only first, so "1-2" is refused.
        if (!(ch >= '0' && ch <= '9') && !(i == 0 && ch == '-'))
            return FALSE;
    }
    // Empty text or a lone "-" reads as 0, so a missing key gives a zero share.
    long long nValue = nLength == 0 || text == TEXT("-") ? 0 : _atoi64(text);
    // A share above the scale, such as "1000001", is refused.
    if (nValue > kProportionScale)
        return FALSE;
    // "250000" becomes 0.25; "-5" becomes 0.
    fProportion = nValue < 0 ? 0.0f : (float)(nValue * 0.000001);
    return TRUE;
}

void SECControlBarInfo::SerializeExtra(CArchive& ar, CDockState* pDockState)
{
    (void)pDockState;
    // Fields are written in exactly the order the loading branch reads them.
    if (ar.IsStoring())
    {
        // BOOLs go out as DWORDs so their width in the archive is fixed.
        ar << m_dwBarStyle << m_dwExStyle << (DWORD)m_bWasFloating << (DWORD)m_bMDIChild;
        ar << ProportionText(m_fRowProportion);
        // Sizes go float, horizontal dock, vertical dock, the same order the read loop uses.
        for (const CSize* pSize : { &m_szFloat, &m_szDockHorz, &m_szDockVert })
            ar << pSize->cx << pSize->cy;
        ar << m_dwSavedDockStyle << m_dwDockStyle << m_dwTypeID;
        // Written as it is read: the extension record the manager makes for
        // the type id, none without a manager.
        if (m_pManager != NULL && m_pBarInfoEx == NULL)
            CreateBarInfoEx();
        if (m_pManager != NULL && m_pBarInfoEx != NULL)
            m_pBarInfoEx->Serialize(ar, (SECDockState*)pDockState);
        return;
    }
    DWORD dwWasFloating, dwMDIChild;
    ar >> m_dwBarStyle >> m_dwExStyle >> dwWasFloating >> dwMDIChild;
    m_bWasFloating = dwWasFloating != 0;
    m_bMDIChild = dwMDIChild != 0;
    CString proportion;
    ar >> proportion;
    // A bad share or an out-of-range size aborts the load with an archive exception; fields read
    // before it are already overwritten.
    if (!ParseProportion(proportion, m_fRowProportion))
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (CSize* pSize : { &m_szFloat, &m_szDockHorz, &m_szDockVert })
    {
        ar >> pSize->cx >> pSize->cy;
        if (!SizeInRange(*pSize))
            AfxThrowArchiveException(CArchiveException::badIndex);
    }
    ar >> m_dwSavedDockStyle >> m_dwDockStyle >> m_dwTypeID;
    // The type id just read picks the extension record, which reads its own data right after the
    // base fields.
    CreateBarInfoEx();
    if (m_pBarInfoEx != NULL)
        m_pBarInfoEx->Serialize(ar, (SECDockState*)pDockState);
}

void SECControlBarInfo::SaveKeys(CBarInfoStore& store)
{
    // Framework keys first, then this record's keys, then the extension's.
    CControlBarInfo::SaveKeys(store);
    SaveOwnKeys(store);
    if (m_pBarInfoEx != NULL)
        m_pBarInfoEx->SaveState(store);
}

void SECControlBarInfo::SaveOwnKeys(CBarInfoStore& store)
{
    store.WriteInt(TEXT("Style"), (int)m_dwBarStyle);
    store.WriteInt(TEXT("ExStyle"), (int)m_dwExStyle);
    store.WriteInt(TEXT("PrevFloating"), m_bWasFloating ? 1 : 0);
    store.WriteInt(TEXT("MDIChild"), m_bMDIChild ? 1 : 0);
    // The placement is written only for MDI child bars, and LoadOwnKeys then requires it.
    if (m_bMDIChild)
        store.WriteBinary(TEXT("MDIChildWindowPlacement"), (const BYTE*)&m_wpMDIChild, sizeof(m_wpMDIChild));
    store.WriteString(TEXT("PctWidth"), ProportionText(m_fRowProportion));
    store.WriteInt(TEXT("MRUFloatCX"), m_szFloat.cx);
    store.WriteInt(TEXT("MRUFloatCY"), m_szFloat.cy);
    store.WriteInt(TEXT("MRUHorzDockCX"), m_szDockHorz.cx);
    store.WriteInt(TEXT("MRUHorzDockCY"), m_szDockHorz.cy);
    store.WriteInt(TEXT("MRUVertDockCX"), m_szDockVert.cx);
    store.WriteInt(TEXT("MRUVertDockCY"), m_szDockVert.cy);
    store.WriteInt(TEXT("MRUDockingState"), (int)m_dwSavedDockStyle);
    store.WriteInt(TEXT("DockingStyle"), (int)m_dwDockStyle);
    store.WriteInt(TEXT("TypeID"), (int)m_dwTypeID);
    store.WriteString(TEXT("ClassName"), m_strClassName);
    store.WriteString(TEXT("WindowName"), m_strWindowName);
    store.WriteInt(TEXT("ResourceID"), (int)m_nResourceID);
}

BOOL SECControlBarInfo::LoadKeys(CBarInfoStore& store, CDockState* pDockState)
{
    // The extension is made only after the keys load, since it depends on the type id and manager.
    if (!CControlBarInfo::LoadKeys(store, pDockState) || !LoadOwnKeys(store))
        return FALSE;
    CreateBarInfoEx();
    if (m_pBarInfoEx != NULL)
        m_pBarInfoEx->LoadState(store);
    return TRUE;
}

BOOL SECControlBarInfo::LoadOwnKeys(CBarInfoStore& store)
{
    m_dwBarStyle = (DWORD)store.ReadInt(TEXT("Style"), 0);
    m_dwExStyle = (DWORD)store.ReadInt(TEXT("ExStyle"), 0);
    m_bWasFloating = store.ReadInt(TEXT("PrevFloating"), 0) != 0;
    m_bMDIChild = store.ReadInt(TEXT("MDIChild"), 0) != 0;
    if (m_bMDIChild)
    {
        // A placement is whole or the record is damaged.
        CByteArray placement;
        // Both the byte count and the placement's own length field must equal the structure's
        // size.
        if (!store.ReadBinary(TEXT("MDIChildWindowPlacement"), placement) ||
            placement.GetSize() != (INT_PTR)sizeof(m_wpMDIChild))
            return FALSE;
        memcpy(&m_wpMDIChild, placement.GetData(), sizeof(m_wpMDIChild));
        if (m_wpMDIChild.length != sizeof(m_wpMDIChild))
            return FALSE;
    }
    // The first failing check returns FALSE; fields read before it stay overwritten.
    if (!ParseProportion(store.ReadString(TEXT("PctWidth")), m_fRowProportion) ||
        !ReadSize(store, TEXT("MRUFloatCX"), TEXT("MRUFloatCY"), m_szFloat) ||
        !ReadSize(store, TEXT("MRUHorzDockCX"), TEXT("MRUHorzDockCY"), m_szDockHorz) ||
        !ReadSize(store, TEXT("MRUVertDockCX"), TEXT("MRUVertDockCY"), m_szDockVert))
        return FALSE;
    // A missing key keeps the current value, which it passes as the default.
    m_dwSavedDockStyle = (DWORD)store.ReadInt(TEXT("MRUDockingState"), (int)m_dwSavedDockStyle);
    m_dwDockStyle = (DWORD)store.ReadInt(TEXT("DockingStyle"), (int)m_dwDockStyle);
    m_dwTypeID = (DWORD)store.ReadInt(TEXT("TypeID"), 0);
    m_strClassName = store.ReadString(TEXT("ClassName"));
    m_strWindowName = store.ReadString(TEXT("WindowName"));
    m_nResourceID = (UINT)store.ReadInt(TEXT("ResourceID"), (int)m_nResourceID);
    // A name past kMaxNameLength marks the record as damaged, though the strings stay assigned.
    return m_strClassName.GetLength() <= kMaxNameLength && m_strWindowName.GetLength() <= kMaxNameLength;
}

BOOL SECControlBarInfo::SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pParent, int nIndex)
{
    // A skipped record returns FALSE so the caller's count does not advance and node names stay
    // without gaps.
    if (IsEmptyDockBar())
        return FALSE;
    CString name;
    // The node is named from nIndex, the number saved so far: "Bar-0", "Bar-1", and so on.
    name.Format(TEXT("Bar-%d"), nIndex);
    SECPersistentTreeNode* pNode = factory.CreateNode(name, pParent);
    if (pNode == NULL)
        return FALSE;
    SaveBaseToTree(pNode);
    SaveExtraToTree(factory, pNode);
    return TRUE;
}

void SECControlBarInfo::SaveBaseToTree(SECPersistentTreeNode* pNode)
{
    TreeStore store(pNode);
    CControlBarInfo::SaveKeys(store);
    SaveOwnKeys(store);
}

void SECControlBarInfo::SaveExtraToTree(SECPTNFactory& factory, SECPersistentTreeNode* pNode)
{
    // The extension writes into the same node as the base keys.
    if (m_pBarInfoEx != NULL)
        m_pBarInfoEx->SaveToTree(factory, pNode);
}

BOOL SECControlBarInfo::LoadFromTree(SECPersistentTreeNode* pNode, CDockState* pDockState)
{
    // The extension is read only when the base keys load; its own result is not checked.
    if (!LoadBaseFromTree(pNode, pDockState))
        return FALSE;
    LoadExtraFromTree(pNode);
    return TRUE;
}

BOOL SECControlBarInfo::LoadBaseFromTree(SECPersistentTreeNode* pNode, CDockState* pDockState)
{
    TreeStore store(pNode);
    return CControlBarInfo::LoadKeys(store, pDockState) && LoadOwnKeys(store);
}

void SECControlBarInfo::LoadExtraFromTree(SECPersistentTreeNode* pNode)
{
    CreateBarInfoEx();
    if (m_pBarInfoEx != NULL)
        m_pBarInfoEx->LoadFromTree(pNode);
}

// ------------------------------------------------------------------ state

SECDockState::SECDockState(SECControlBarManager* pManager) : m_pCreatedBars(NULL), m_pManager(pManager)
{
}

void SECDockState::TakeManagerFrom(CFrameWnd* pFrame)
{
    // A manager given to the constructor wins; frames that are neither SECFrameWnd nor
    // SECMDIFrameWnd leave it NULL, so no bars or extension records come from a manager.
    if (m_pManager != NULL)
        return;
    if (auto* pSDI = DYNAMIC_DOWNCAST(SECFrameWnd, pFrame))
        m_pManager = pSDI->GetControlBarManager();
    else if (auto* pMDI = DYNAMIC_DOWNCAST(SECMDIFrameWnd, pFrame))
        m_pManager = pMDI->GetControlBarManager();
}

CControlBarInfo* SECDockState::CreateBarInfo()
{
    auto* pInfo = new SECControlBarInfo;
    // Each record gets the manager so CreateBarInfoEx can use it later.
    pInfo->m_pManager = m_pManager;
    return pInfo;
}

BOOL SECDockState::GetState(CFrameWnd* pFrame)
{
    if (pFrame == NULL)
        return FALSE;
    // The manager is taken before the frame fills the state.
    TakeManagerFrom(pFrame);
    pFrame->GetDockState(*this);
    return TRUE;
}

namespace
{
// Leaves out the ids for which drop is true and the empty rows that leaves.
template <class Drop>
void RemoveIds(CDWordArray& ids, Drop drop)
{
    // Example: ids {5,0,7,0,8,0} dropping 7 give {5,0,8,0}: 7 goes, then the 0 that now follows a
    // 0 goes. drop sees indexes into the list as it was, since ids changes only at Copy.
    CDWordArray kept;
    for (int i = 0; i < (int)ids.GetSize(); ++i)
    {
        DWORD id = ids[i];
        // Zeros end rows and never reach drop.
        if (id != 0 && drop(i, id))
            continue;
        // A row end right after another collapses a row that lost all its bars; a leading row end
        // is kept.
        if (id == 0 && kept.GetSize() > 0 && kept[kept.GetSize() - 1] == 0)
            continue;  // an empty row
        kept.Add(id);
    }
    ids.Copy(kept);
}

bool HoldsBars(const CDWordArray& ids)
{
    for (int i = 0; i < (int)ids.GetSize(); ++i)
    {
        // A list of only row ends and placeholders holds no bar.
        if (ids[i] != 0 && !(ids[i] & kPlaceholderFlag))
            return true;
    }
    return false;
}
}  // namespace

void SECDockState::DropRecord(int nIndex)
{
    auto* pDropped = (CControlBarInfo*)m_arrBarInfo[nIndex];
    // The id is read before the record is deleted.
    UINT nID = pDropped->m_nBarID;
    delete pDropped;
    m_arrBarInfo.RemoveAt(nIndex);
    // Backwards, because emptied floating dock bar records are removed from the array as it goes.
    for (int i = (int)m_arrBarInfo.GetSize() - 1; i >= 0; --i)
    {
        auto* pInfo = (CControlBarInfo*)m_arrBarInfo[i];
        if (!pInfo->m_bDockBar)
            continue;
        // The mask strips kPlaceholderFlag, so the bar's plain id and its placeholder both go.
        RemoveIds(pInfo->m_arrBarID, [nID](int, DWORD id) { return (id & 0xFFFF) == nID; });
        // A floating frame left without bars is not made at all.
        if (pInfo->m_bFloating && !HoldsBars(pInfo->m_arrBarID))
        {
            delete pInfo;
            m_arrBarInfo.RemoveAt(i);
        }
    }
}

BOOL SECDockState::SetState(CFrameWnd* pFrame)
{
    if (pFrame == NULL)
        return FALSE;
    TakeManagerFrom(pFrame);
    std::vector<CControlBar*> created;
    // Bars are made first so SetDockState finds every bar a record names.
    CreateBarsForInfos(pFrame, created);
    if (!pFrame->SetDockState(*this))
    {
        for (CControlBar* pBar : created)
            pBar->DestroyWindow();  // deletes itself (m_bAutoDelete)
        return FALSE;
    }
    // When a list is supplied, made bars are handed to it with auto-delete off, so destroying a
    // window no longer deletes its object.
    if (m_pCreatedBars != NULL)
    {
        for (CControlBar* pBar : created)
        {
            pBar->m_bAutoDelete = FALSE;
            m_pCreatedBars->AddTail(pBar);
        }
    }
    if (auto* pMdiFrame = DYNAMIC_DOWNCAST(SECMDIFrameWnd, pFrame))
    {
        // Placements are applied after SetDockState has put the bars into their frames.
        RestoreMdiPlacements(pMdiFrame);
        pFrame->DelayRecalcLayout();
    }
    return TRUE;
}

void SECDockState::CreateBarsForInfos(CFrameWnd* pFrame, std::vector<CControlBar*>& created)
{
    // i advances only when a record is kept, since DropRecord removes entry i and the next record
    // slides into it.
    for (int i = 0; i < (int)m_arrBarInfo.GetSize();)
    {
        auto* pInfo = (SECControlBarInfo*)m_arrBarInfo[i];
        if (pInfo->m_bDockBar)
        {
            ++i;
            continue;
        }
        // A bar comes from the frame if it exists, else from the manager, else from the record's
        // class name.
        CControlBar* pBar = pFrame->GetControlBar(pInfo->m_nBarID);
        if (pBar == NULL && m_pManager != NULL && (pBar = m_pManager->CreateBar(pInfo)) != NULL)
            created.push_back(pBar);
        if (pBar == NULL && (pBar = CreateBarFromInfo(pFrame, pInfo)) != NULL)
            created.push_back(pBar);
        if (pBar == NULL)
            DropRecord(i);
        else
            ++i;
    }
}

void SECDockState::ApplyFloatingState() const
{
    for (int i = 0; i < (int)m_arrBarInfo.GetSize(); ++i)
    {
        auto* pInfo = (SECControlBarInfo*)m_arrBarInfo[i];
        // Extended styles are set before the base applies the floating state; dock bar records are
        // skipped.
        if (auto* pBar = pInfo->m_bDockBar ? NULL : DYNAMIC_DOWNCAST(SECControlBar, pInfo->m_pBar))
            pBar->SetExtendedStyle(pInfo->m_dwExStyle, FALSE);
    }
    CDockState::ApplyFloatingState();
}

CDockBar* SECDockState::CreateFloatingDockBar(CFrameWnd* pFrame, const CControlBarInfo* pInfo) const
{
    auto* pMdiFrame = DYNAMIC_DOWNCAST(SECMDIFrameWnd, pFrame);
    if (pMdiFrame == NULL || !((const SECControlBarInfo*)pInfo)->m_bMDIChild)
        return CDockState::CreateFloatingDockBar(pFrame, pInfo);
    // The child is laid out top for a horizontal bar and left otherwise; a child that cannot be
    // made yields NULL.
    SECMDIChildWnd* pChild = pMdiFrame->CreateMdiFloatingFrame(pInfo->m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    return pChild != NULL ? &SECFloatBarHost::Of(pChild)->GetFloatDockBar() : NULL;
}

void SECDockState::RestoreMdiPlacements(SECMDIFrameWnd* pFrame)
{
    for (int i = 0; i < (int)m_arrBarInfo.GetSize(); ++i)
    {
        auto* pInfo = (SECControlBarInfo*)m_arrBarInfo[i];
        if (!pInfo->m_bDockBar || !pInfo->m_bFloating || !pInfo->m_bMDIChild)
            continue;
        // The first id naming a real bar leads to the child frame; the break places each frame
        // once.
        for (int k = 0; k < (int)pInfo->m_arrBarID.GetSize(); ++k)
        {
            DWORD id = pInfo->m_arrBarID[k];
            // Row ends and placeholders name no bar and are skipped.
            CControlBar* pBar = id != 0 && !(id & kPlaceholderFlag) ? pFrame->GetControlBar(id) : NULL;
            CFrameWnd* pChild = pBar != NULL ? pBar->GetParentFrame() : NULL;
            SECFloatBarHost* pHost = pChild != NULL ? SECFloatBarHost::Of(pChild) : NULL;
            if (pHost == NULL)
                continue;
            // The host is sized to its bars before the saved placement is applied, then laid out
            // again.
            pHost->SizeToBars();
            ::SetWindowPlacement(pChild->m_hWnd, &pInfo->m_wpMDIChild);
            pChild->RecalcLayout();
            break;
        }
    }
}

void SECDockState::CleanUpBarIds()
{
    // A bar keeps its placeholder only in the dock bar it last docked in.
    for (int a = 0; a < (int)m_arrBarInfo.GetSize(); ++a)
    {
        auto* pBar = (CControlBarInfo*)m_arrBarInfo[a];
        if (pBar->m_bDockBar)
            continue;
        // The bar's placeholder is removed from every dock bar but the one its m_uMRUDockID names.
        DWORD placeholder = pBar->m_nBarID | kPlaceholderFlag;
        for (int b = 0; b < (int)m_arrBarInfo.GetSize(); ++b)
        {
            auto* pDockBar = (CControlBarInfo*)m_arrBarInfo[b];
            if (pDockBar->m_bDockBar && pDockBar->m_nBarID != pBar->m_uMRUDockID)
                RemoveIds(pDockBar->m_arrBarID, [placeholder](int, DWORD id) { return id == placeholder; });
        }
    }
    // Each id once per dock bar, and one row end at the end.
    for (int i = 0; i < (int)m_arrBarInfo.GetSize(); ++i)
    {
        CDWordArray& ids = ((CControlBarInfo*)m_arrBarInfo[i])->m_arrBarID;
        // Later repeats of an id go, keeping the first; e.g. {3,0,3,0,0} becomes {3,0} here.
        RemoveIds(ids, [&ids](int nAt, DWORD id) {
            for (int k = 0; k < nAt; ++k)
            {
                if (ids[k] == id)
                    return true;
            }
            return false;
        });
        // Trailing row ends are trimmed and one is appended, so a list that is not empty ends in
        // exactly one 0 and an empty list stays empty.
        while (ids.GetSize() > 0 && ids[ids.GetSize() - 1] == 0)
            ids.RemoveAt(ids.GetSize() - 1);
        if (ids.GetSize() > 0)
            ids.Add(0);
    }
}

CRuntimeClass* SECDockState::FindRuntimeClass(const CString& strClassName) const
{
    return CRuntimeClass::FromName(strClassName);
}

CControlBar* SECDockState::CreateBarFromInfo(CFrameWnd* pFrame, SECControlBarInfo* pInfo)
{
    if (pInfo->m_strClassName.IsEmpty())
        return NULL;
    CRuntimeClass* pClass = FindRuntimeClass(pInfo->m_strClassName);
    // Only classes derived from SECControlBar are made from a saved name.
    if (pClass == NULL || !pClass->IsDerivedFrom(RUNTIME_CLASS(SECControlBar)))
        return NULL;
    auto* pBar = (SECControlBar*)pClass->CreateObject();
    if (pBar == NULL)
        return NULL;
    // Only the CBRS_ALL bits of the saved style are kept, with WS_CHILD added.
    DWORD dwStyle = WS_CHILD | (pInfo->m_dwBarStyle & CBRS_ALL);
    // A dialog bar is made from its template, any other bar by its name.
    auto* pDialogBar = DYNAMIC_DOWNCAST(SECDialogBar, pBar);
    // A dialog bar needs a nonzero resource id; without one it is not made.
    BOOL bMade = pDialogBar != NULL ? pInfo->m_nResourceID != 0 &&
                                          pDialogBar->Create(pFrame, pInfo->m_nResourceID, dwStyle,
                                                             pInfo->m_dwExStyle, pInfo->m_nBarID)
                                    : pBar->Create(pFrame, pInfo->m_strWindowName, dwStyle, pInfo->m_dwExStyle,
                                                   pInfo->m_nBarID);
    if (!bMade)
    {
        // The object is deleted here because its window was never made.
        delete pBar;
        return NULL;
    }
    // Auto-delete lets DestroyWindow free the bar, which SetState relies on when the layout fails.
    pBar->m_bAutoDelete = TRUE;
    pBar->SetWindowText(pInfo->m_strWindowName);
    // Docking is enabled on every side, whatever the saved dock style.
    pBar->EnableDocking(CBRS_ALIGN_ANY);
    return pBar;
}

BOOL SECDockState::SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pParent)
{
    SECPersistentTreeNode* pNode = factory.CreateNode(TEXT("DockState"), pParent);
    if (pNode == NULL)
        return FALSE;
    int nSaved = 0;
    for (int i = 0; i < (int)m_arrBarInfo.GetSize(); ++i)
        nSaved += ((SECControlBarInfo*)m_arrBarInfo[i])->SaveToTree(factory, pNode, nSaved) ? 1 : 0;
    pNode->SetKeyValue(TEXT("Bars"), nSaved);
    pNode->SetKeyValue(TEXT("ScreenCX"), (int)GetScreenSize().cx);
    pNode->SetKeyValue(TEXT("ScreenCY"), (int)GetScreenSize().cy);
    return TRUE;
}

BOOL SECDockState::LoadFromTree(SECPersistentTreeNode* pParent)
{
    // Earlier records are cleared even when nothing is found.
    Clear();
    SECPersistentTreeNode* pNode = pParent != NULL ? pParent->FindChild(TEXT("DockState")) : NULL;
    if (pNode == NULL)
        return TRUE;  // nothing saved: an empty layout
    int nBars = 0, cx = 0, cy = 0;
    pNode->GetKeyValue(TEXT("Bars"), nBars, 0);
    pNode->GetKeyValue(TEXT("ScreenCX"), cx, 0);
    pNode->GetKeyValue(TEXT("ScreenCY"), cy, 0);
    if (nBars == 0)
        return TRUE;
    // A count past 0xFFFF or a screen size that is not positive marks the node as damaged.
    if (nBars < 0 || nBars > 0xFFFF || cx <= 0 || cy <= 0)
        return FALSE;
    SetScreenSize(CSize(cx, cy));
    for (int i = 0; i < nBars; ++i)
    {
        CString name;
        name.Format(TEXT("Bar-%d"), i);
        SECPersistentTreeNode* pBarNode = pNode->FindChild(name);
        // A missing bar node is skipped rather than failing the load.
        if (pBarNode == NULL)
            continue;
        auto* pInfo = (SECControlBarInfo*)CreateBarInfo();
        // The record is added before it loads so Clear deletes it along with the rest on failure.
        m_arrBarInfo.Add(pInfo);
        if (!pInfo->LoadFromTree(pBarNode, this))
        {
            Clear();
            return FALSE;
        }
    }
    return TRUE;
}
