// An MDI main frame of the toolkit with bars on its edges, for the docking
// drag, floating and caption tests.
#pragma once

#include "dock_fixture.h"
#include "require.h"

#include <string>
#include <vector>

const UINT kNavigatorID = 101;
const UINT kControllerID = 107;
const UINT kToolsID = 0xE820;
const int kLeftThickness = 120;
const int kTopThickness = 40;

// A toolkit bar that logs its docking hooks.
class HookedBar : public ColourBar
{
public:
    using ColourBar::ColourBar;
    std::vector<std::string> m_hooks;
    void NotifyBeforeDock() override
    {
        Log("NotifyBeforeDock");
        ColourBar::NotifyBeforeDock();
    }
    void OnBeforeDock() override { Log("OnBeforeDock"); }
    void OnAfterDock() override { Log("OnAfterDock"); }
    void NotifyBeforeFloat() override
    {
        Log("NotifyBeforeFloat");
        ColourBar::NotifyBeforeFloat();
    }
    void OnBeforeFloat() override { Log("OnBeforeFloat"); }
    void OnAfterFloat() override { Log("OnAfterFloat"); }
    void NotifyBeforeMdiFloat() override
    {
        Log("NotifyBeforeMdiFloat");
        ColourBar::NotifyBeforeMdiFloat();
    }
    void OnBeforeMdiFloat() override { Log("OnBeforeMdiFloat"); }
    void OnAfterMdiFloat() override { Log("OnAfterMdiFloat"); }

private:
    void Log(const char* name) { m_hooks.push_back(name); }
};

// The hook triples of a change, as a HookedBar logs them.
const std::vector<std::string> kDockHooks = { "NotifyBeforeDock", "OnBeforeDock", "OnAfterDock" };
const std::vector<std::string> kFloatHooks = { "NotifyBeforeFloat", "OnBeforeFloat", "OnAfterFloat" };
const std::vector<std::string> kMdiFloatHooks = { "NotifyBeforeMdiFloat", "OnBeforeMdiFloat", "OnAfterMdiFloat" };

// A point of pFrame's client area, in screen coordinates.
inline CPoint ScreenPointOf(CWnd* pFrame, int x, int y)
{
    CPoint pt(x, y);
    pFrame->ClientToScreen(&pt);
    return pt;
}

// The main frame: a navigator and a controller sharing the left edge half
// and half (as the console docks them), a tool bar on top.
struct MdiMain
{
    SECMDIFrameWnd* pFrame;
    HookedBar navigator{ RGB(0, 160, 64) };
    HookedBar controller{ RGB(200, 120, 0) };
    HookedBar tools{ RGB(0, 128, 255) };

    explicit MdiMain(int cx = kClientWidth, int cy = kClientHeight)
    {
        pFrame = MakeFrame<SECMDIFrameWnd>();
        CRect rect(0, 0, cx, cy);
        pFrame->CalcWindowRect(&rect);
        pFrame->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
        pFrame->EnableDocking(CBRS_ALIGN_ANY);
        const DWORD kExStyle = CBRS_EX_STDCONTEXTMENU | CBRS_EX_ALLOW_MDI_FLOAT | CBRS_EX_GRIPPER;
        // Sized freely while floating, as the console's bars are.
        REQUIRE_TRUE(navigator.CreateIn(pFrame, TEXT("Navigator"), kExStyle, kNavigatorID,
                                        CBRS_LEFT | CBRS_SIZE_DYNAMIC));
        REQUIRE_TRUE(controller.CreateIn(pFrame, TEXT("Batch Controller"), kExStyle, kControllerID,
                                         CBRS_LEFT | CBRS_SIZE_DYNAMIC));
        REQUIRE_TRUE(tools.CreateIn(pFrame, TEXT("Tools"), kExStyle, kToolsID, CBRS_TOP | CBRS_SIZE_DYNAMIC));
        pFrame->DockControlBarEx(&navigator, AFX_IDW_DOCKBAR_LEFT, 0, 1, 0.5f, kLeftThickness);
        pFrame->DockControlBarEx(&controller, AFX_IDW_DOCKBAR_LEFT, 1, 1, 0.5f, kLeftThickness);
        pFrame->DockControlBarEx(&tools, AFX_IDW_DOCKBAR_TOP, 0, 1, 1.0f, kTopThickness);
        pFrame->RecalcLayout();
        pFrame->UpdateWindow();
        SettleWindows();
        for (HookedBar* pBar : { &navigator, &controller, &tools })
            pBar->m_hooks.clear();
    }
    ~MdiMain()
    {
        if (::IsWindow(pFrame->m_hWnd))
            pFrame->DestroyWindow();
    }
    // A point of the frame's client area, in screen coordinates.
    CPoint At(int x, int y) const { return ScreenPointOf(pFrame, x, y); }
    SECDockBar* Side(UINT nID) const { return (SECDockBar*)pFrame->GetControlBar(nID); }
};

// The dock bar a bar is in: a side's id, AFX_IDW_DOCKBAR_FLOAT, or 0.
inline UINT DockBarID(CControlBar& bar)
{
    return bar.m_pDockBar != NULL ? (UINT)bar.m_pDockBar->GetDlgCtrlID() : 0;
}

// Where a bar stands now.
enum class Place { kDocked, kFloating, kMdiChild };

inline Place PlaceOf(SECControlBar& bar)
{
    if (bar.IsMdiFloating())
        return Place::kMdiChild;
    return bar.IsFloating() ? Place::kFloating : Place::kDocked;
}

inline const char* PlaceName(Place place)
{
    return place == Place::kDocked ? "docked" : place == Place::kFloating ? "floating" : "MDI child";
}
