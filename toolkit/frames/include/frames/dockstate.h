// SECDockState: the saved docking layout of a toolkit frame, with each
// bar's toolkit state. See the manual (frames.h).
#pragma once

#include <vector>

#include <framework/framework.h>

class SECPersistentTreeNode;
class SECPTNFactory;
class SECControlBarManager;
class SECDockState;
class SECMDIFrameWnd;
class CBarInfoStore;

// A bar's own state carried by its record (a toolbar's buttons), made by
// the manager for the record's type id. Each form has its own step; the
// base keeps nothing and loads nothing.
class SECControlBarInfoEx : public CObject
{
    DECLARE_DYNCREATE(SECControlBarInfoEx)
public:
    virtual void Serialize(CArchive& ar, SECDockState* pDockState)
    {
        (void)ar;
        (void)pDockState;
    }
    virtual BOOL LoadFromTree(SECPersistentTreeNode* pNode)
    {
        (void)pNode;
        return FALSE;
    }
    // The record's profile section.
    virtual BOOL LoadState(CBarInfoStore& section)
    {
        (void)section;
        return FALSE;
    }
    virtual BOOL SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pNode)
    {
        (void)factory;
        (void)pNode;
        return FALSE;
    }
    virtual BOOL SaveState(CBarInfoStore& section)
    {
        (void)section;
        return FALSE;
    }
};

// One record: the framework's, plus a toolkit bar's sizes, row proportion,
// styles and floating as an MDI child, and what re-creates a bar the frame
// does not have (its class name, window name and dialog template id).
class SECControlBarInfo : public CControlBarInfo
{
public:
    SECControlBarInfo();
    ~SECControlBarInfo() override;
    SECControlBarInfo(const SECControlBarInfo&) = delete;
    SECControlBarInfo& operator=(const SECControlBarInfo&) = delete;

    enum { kMaxSize = 32767, kMaxNameLength = 255, kProportionScale = 1000000 };

    void SerializeExtra(CArchive& ar, CDockState* pDockState) override;
    void SaveKeys(CBarInfoStore& store) override;
    BOOL LoadKeys(CBarInfoStore& store, CDockState* pDockState) override;
    // The record as the node "Bar-<index>" under pParent, made by factory;
    // FALSE for a record left out (an empty dock bar).
    BOOL SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pParent, int nIndex);
    BOOL LoadFromTree(SECPersistentTreeNode* pNode, CDockState* pDockState);
    // The record's node in two parts: the framework's and the toolkit's
    // keys, then the extension record (a child node of its own).
    virtual BOOL LoadBaseFromTree(SECPersistentTreeNode* pNode, CDockState* pDockState);
    virtual void LoadExtraFromTree(SECPersistentTreeNode* pNode);
    virtual void SaveBaseToTree(SECPersistentTreeNode* pNode);
    virtual void SaveExtraToTree(SECPTNFactory& factory, SECPersistentTreeNode* pNode);

    CSize m_szDockHorz;
    CSize m_szDockVert;
    CSize m_szFloat;
    DWORD m_dwSavedDockStyle;
    DWORD m_dwDockStyle;
    float m_fRowProportion;
    DWORD m_dwBarStyle;
    DWORD m_dwExStyle;
    BOOL m_bWasFloating;
    BOOL m_bMDIChild;  // a dock bar of an MDI child that floats bars
    WINDOWPLACEMENT m_wpMDIChild;  // that child's placement
    CString m_strClassName;
    CString m_strWindowName;
    UINT m_nResourceID;  // a dialog bar's template
    // The manager's type id of the bar. In the archive the extension record
    // follows the type id when the manager makes one for it, on store as on
    // load (so a layout with extension records is read back with the
    // manager that saved it); without a manager none is written or read.
    DWORD m_dwTypeID;
    SECControlBarInfoEx* m_pBarInfoEx;  // owned, or NULL
    SECControlBarManager* m_pManager;   // makes the extension record on load

private:
    // The extension record for the type id, from the manager.
    void CreateBarInfoEx();
    // The toolkit's keys, without the framework's and the extension's.
    void SaveOwnKeys(CBarInfoStore& store);
    BOOL LoadOwnKeys(CBarInfoStore& store);
    // The proportion as the text of proportion x 1000000; a text that is no
    // such number is refused.
    static CString ProportionText(float fProportion);
    static BOOL ParseProportion(const CString& text, float& fProportion);
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "a saved placement is 44 bytes");

class SECDockState : public CDockState
{
    DECLARE_SERIAL(SECDockState)
public:
    // pManager: the frame's toolbar manager, which gives each record its
    // extension (a toolbar's buttons); loading needs the manager that saved.
    explicit SECDockState(SECControlBarManager* pManager = NULL);

    CControlBarInfo* CreateBarInfo() override;

    // The frame's layout; FALSE without a frame. GetState and SetState take
    // the manager from a toolkit frame when none is set.
    virtual BOOL GetState(CFrameWnd* pFrame);
    // Applies the layout: a bar the frame lacks is made by the manager
    // from its type id, else from its class
    // name (added to m_pCreatedBars); a record of a bar that is neither
    // found nor made is dropped with its entries in the dock bars. A state
    // that does not fit the frame is refused (FALSE) and the live layout
    // stays. Bars that floated as MDI children of an SECMDIFrameWnd float
    // there again at their saved placement.
    virtual BOOL SetState(CFrameWnd* pFrame);
    // The bars of the records that are no dock bars: the frame's own, else
    // made (added to created); a record left without a bar is dropped.
    virtual void CreateBarsForInfos(CFrameWnd* pFrame, std::vector<CControlBar*>& created);
    // Each toolkit bar takes its saved extended style (SetBarInfo leaves
    // it), then the floating frames go to their places and show.
    void ApplyFloatingState() const override;
    // A record of bars that floated as an MDI child of an SECMDIFrameWnd
    // gets a new MDI child of the frame's; any other, the framework's frame.
    CDockBar* CreateFloatingDockBar(CFrameWnd* pFrame, const CControlBarInfo* pInfo) const override;
    // The MDI children of those records are sized to their bars and take
    // their saved placements.
    virtual void RestoreMdiPlacements(SECMDIFrameWnd* pFrame);
    // Keeps a bar's placeholder only in its most recently used dock bar and
    // each id once per dock bar; call before saving.
    void CleanUpBarIds();
    // A bar of the named class made for the record, or NULL.
    virtual CControlBar* CreateBarFromInfo(CFrameWnd* pFrame, SECControlBarInfo* pInfo);
    // The runtime class of that name (exactly), or NULL.
    virtual CRuntimeClass* FindRuntimeClass(const CString& strClassName) const;

    // Profile form: CDockState::SaveState and LoadState. Tree form: the
    // node "DockState" under pParent (nodes made by factory) with "Bars",
    // "ScreenCX", "ScreenCY" and a node "Bar-<index>" per record. A missing
    // node loads as an empty layout; a damaged one fails and leaves the
    // state empty.
    BOOL SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pParent);
    BOOL LoadFromTree(SECPersistentTreeNode* pParent);

    CPtrList* m_pCreatedBars;  // receives the bars SetState made (not owned)
    // The frame's bar manager, given to every record (not owned), or NULL.
    SECControlBarManager* m_pManager;

private:
    void DropRecord(int nIndex);
    // A toolkit frame's manager when none is set.
    void TakeManagerFrom(CFrameWnd* pFrame);
};
