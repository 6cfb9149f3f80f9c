// SECControlBarManager: what a frame and its saved layout (SECDockState) ask
// of a manager of bars: a bar's type id, the extension record that carries a
// bar's own state, a bar re-created from its record, and the manager's own
// options in a profile or tree. The base manages nothing: SECToolBarManager
// (tbmanager.h) is the toolbars' manager.
#pragma once

#include <framework/framework.h>

class SECControlBarInfo;
class SECControlBarInfoEx;
class SECPersistentTreeNode;
class SECPTNFactory;

class SECControlBarManager : public CObject
{
    DECLARE_DYNAMIC(SECControlBarManager)
public:
    explicit SECControlBarManager(CFrameWnd* pFrameWnd = NULL) : m_pFrameWnd(pFrameWnd) {}

    // Options under pNode; TRUE when a node was given.
    virtual BOOL LoadState(SECPersistentTreeNode* pNode) { return pNode != NULL; }
    virtual void LoadState(LPCTSTR lpszProfileName) { (void)lpszProfileName; }
    // Options as a child of pParent (made by factory); TRUE when a parent was given.
    virtual BOOL SaveState(SECPTNFactory& factory, SECPersistentTreeNode* pParent)
    {
        (void)factory;
        return pParent != NULL;
    }
    virtual void SaveState(LPCTSTR lpszProfileName) { (void)lpszProfileName; }
    // The type id saved with a bar (0: none of this manager's kinds).
    virtual DWORD GetBarTypeId(CControlBar* pBar) { (void)pBar; return 0; }
    // A new, empty extension record for a record of a bar of this manager.
    virtual SECControlBarInfoEx* CreateBarInfoEx(SECControlBarInfo* pInfo) { (void)pInfo; return NULL; }
    // The bar of a saved record the frame does not have, or NULL.
    virtual CControlBar* CreateBar(SECControlBarInfo* pInfo) { (void)pInfo; return NULL; }

    CFrameWnd* GetFrameWnd() const { return m_pFrameWnd; }

protected:
    CFrameWnd* m_pFrameWnd;  // not owned
};
