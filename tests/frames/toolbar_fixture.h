// A docking frame with a toolbar manager beside it: the frame enables the
// test commands (and disables those it is told to) and records what its
// toolbars send.
#pragma once

#include <frames/frames.h>

#include "dock_fixture.h"
#include "frames_test_resources.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

const UINT kFirstDefaultID = 59392;
const UINT kSecondDefaultID = 59397;
const UINT kThirdDefaultID = 59398;
const UINT kDefaultIDs[3][4] = {
    { ID_RED, 0, ID_GREEN, ID_BLUE },
    { ID_MAGENTA, ID_RED },
    { ID_BLUE, 0, ID_GREEN },
};
const int kDefaultCounts[3] = { 4, 2, 3 };

class CommandFrame : public DockFrame
{
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nID < ID_RED || nID > ID_MAGENTA || (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI))
            return DockFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        if (nCode == CN_UPDATE_COMMAND_UI)
        {
            ((CCmdUI*)pExtra)->Enable(m_disabled.count(nID) == 0);
            if (m_checks.count(nID) != 0)
                ((CCmdUI*)pExtra)->SetCheck(m_checks[nID]);
        }
        else if (nCode == CN_COMMAND && pHandlerInfo == NULL)
            m_commands.push_back(nID);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY)
            m_notifications.push_back((int)((NMHDR*)lParam)->code);
        return DockFrame::WindowProc(message, wParam, lParam);
    }
    std::set<UINT> m_disabled;
    std::map<UINT, int> m_checks;  // SetCheck for these ids
    std::vector<UINT> m_commands;
    std::vector<int> m_notifications;
};

struct ToolBarHost
{
    CommandFrame* pFrame;
    std::unique_ptr<SECToolBarManager> manager;

    ToolBarHost()
    {
        pFrame = MakeFrame<CommandFrame>();
        pFrame->EnableDocking(CBRS_ALIGN_ANY);
        manager.reset(new SECToolBarManager(pFrame));
        EXPECT_TRUE(manager->LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_A)));
        EXPECT_TRUE(manager->LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_B)));
    }
    ~ToolBarHost()
    {
        pFrame->DestroyWindow();  // the bars go with it, then the manager
        manager.reset();
    }
    // The console's three default bars, each docked beside the one before.
    void CreateDefaults()
    {
        const UINT ids[3] = { kFirstDefaultID, kSecondDefaultID, kThirdDefaultID };
        const LPCTSTR titles[3] = { TEXT("Standard"), TEXT("Batch"), TEXT("Window") };
        for (int i = 0; i < 3; ++i)
            manager->DefineDefaultToolBar(ids[i], titles[i], kDefaultCounts[i], kDefaultIDs[i], CBRS_ALIGN_ANY,
                                          AFX_IDW_DOCKBAR_TOP, i == 0 ? 0 : ids[i - 1]);
        manager->CreateDefaultToolBars();
    }
    // A user toolbar with these buttons, docked at the top.
    SECCustomToolBar* UserBar(const std::vector<UINT>& ids)
    {
        SECCustomToolBar* pBar = manager->CreateNewToolBar();
        EXPECT_TRUE(pBar != NULL);
        pBar->SetButtons(ids.data(), (int)ids.size());
        pFrame->DockControlBar(pBar, AFX_IDW_DOCKBAR_TOP);
        pFrame->RecalcLayout();
        return pBar;
    }
};

// The command ids of a bar's buttons (0 for separators).
inline std::vector<UINT> ButtonIds(SECCustomToolBar* pBar)
{
    std::vector<UINT> ids;
    for (int i = 0; i < pBar->GetButtonCount(); ++i)
        ids.push_back(pBar->GetButton(i)->HasStyle(TBBS_SEPARATOR) ? 0 : pBar->GetButton(i)->m_nID);
    return ids;
}
