// SECDockState: the saved docking layout of a toolkit frame, with each
// bar's toolkit state. See the manual (frames.h).
#pragma once

#include <framework/framework.h>

class SECPersistentTreeNode;
class SECPTNFactory;

// One record: the framework's, plus a toolkit bar's sizes, row proportion,
// styles and floating as an MDI child, and what re-creates a bar the frame
// does not have (its class name, window name and dialog template id).
class SECControlBarInfo : public CControlBarInfo
{
public:
    SECControlBarInfo();

    enum { kMaxSize = 32767, kMaxNameLength = 255, kProportionScale = 1000000 };

    void SerializeExtra(CArchive& ar, CDockState* pDockState) override;
    void SaveKeys(CBarInfoStore& store) override;
    BOOL LoadKeys(CBarInfoStore& store, CDockState* pDockState) override;
    // The record as the node "Bar-<index>" under pParent, made by factory;
    // FALSE for a record left out (an empty dock bar).
    BOOL SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pParent, int nIndex);
    BOOL LoadFromTree(SECPersistentTreeNode* pNode, CDockState* pDockState);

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
    DWORD m_dwTypeID;

private:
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
    SECDockState();

    CControlBarInfo* CreateBarInfo() override { return new SECControlBarInfo; }

    // The frame's layout; FALSE without a frame.
    virtual BOOL GetState(CFrameWnd* pFrame);
    // Applies the layout: a bar the frame lacks is made from its class
    // name (added to m_pCreatedBars); a record of a bar that is neither
    // found nor made is dropped with its entries in the dock bars. A state
    // that does not fit the frame is refused (FALSE) and the live layout
    // stays. Bars floating as MDI children of an SECMDIFrameWnd float there
    // again at their saved placement.
    virtual BOOL SetState(CFrameWnd* pFrame);
    // Keeps a bar's placeholder only in its most recently used dock bar and
    // each id once per dock bar; call before saving.
    void CleanUpBarIds();
    // A bar of the named class made for the record, or NULL.
    virtual CControlBar* CreateBarFromInfo(CFrameWnd* pFrame, SECControlBarInfo* pInfo);

    // Profile form: CDockState::SaveState and LoadState. Tree form: the
    // node "DockState" under pParent (nodes made by factory) with "Bars",
    // "ScreenCX", "ScreenCY" and a node "Bar-<index>" per record. A missing
    // node loads as an empty layout; a damaged one fails and leaves the
    // state empty.
    BOOL SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pParent);
    BOOL LoadFromTree(SECPersistentTreeNode* pParent);

    CPtrList* m_pCreatedBars;  // receives the bars SetState made (not owned)

private:
    void DropRecord(int nIndex);
};
