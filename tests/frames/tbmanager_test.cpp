// The toolbar manager: default and user toolbars, "WM_BARNOTIFY" to its
// listeners, its options in the profile and in a tree (mutated ones too),
// and the console's bars saved and loaded in the three forms of a layout,
// with mutated "Buttons" values.
#include "archive_bytes.h"
#include "mutation_seed.h"
#include "recorder.h"
#include "toolbar_fixture.h"

#include <functional>
#include <random>
#include <sstream>

namespace
{
// Passed to SetRegistryKey, so the profile calls read and write the registry rather than an INI
// file.
const TCHAR kCompany[] = TEXT("Orvane Frames Tests");
// The manager keeps its options in the section "<profile>-ToolBarManager", as the GetProfileInt
// checks below read.
const TCHAR kProfile[] = TEXT("Toolbar State");
// A separate name, so the dock layout does not share entries with the manager's options.
const TCHAR kLayoutProfile[] = TEXT("ToolbarLayout");
// Iterations of each mutation loop. Every failure message names the seed and iteration.
const int kMutations = 1000;

CString Title(CWnd* pWnd)
{
    CString title;
    pWnd->GetWindowText(title);
    return title;
}

// Each bar's title and buttons, by id.
std::map<UINT, std::pair<CString, std::vector<UINT>>> Bars(SECToolBarManager& manager)
{
    std::map<UINT, std::pair<CString, std::vector<UINT>>> bars;
    for (SECCustomToolBar* pBar : manager.GetToolBars())
        bars[(UINT)pBar->GetDlgCtrlID()] = { Title(pBar), ButtonIds(pBar) };
    return bars;
}

// Only printed when a comparison fails, listing each id with its title and button ids.
std::string Describe(const std::map<UINT, std::pair<CString, std::vector<UINT>>>& bars)
{
    std::ostringstream os;
    for (const auto& bar : bars)
    {
        os << "\n  " << bar.first << " \"" << (LPCTSTR)bar.second.first << "\":";
        for (UINT id : bar.second.second)
            os << " " << id;
    }
    return os.str();
}

// The options as every toolbar shows them.
struct Options
{
    bool bToolTips, bCoolLook, bLarge;
    bool operator==(const Options& o) const
    {
        return bToolTips == o.bToolTips && bCoolLook == o.bCoolLook && bLarge == o.bLarge;
    }
};

// The manager's flags and every bar's styles must agree. Large buttons show as the bitmap manager
// not using its small images.
void ExpectBarsShow(SECToolBarManager& manager, const Options& options)
{
    EXPECT_EQ(options.bToolTips, !!manager.ToolTipsEnabled());
    EXPECT_EQ(options.bCoolLook, !!manager.CoolLookEnabled());
    EXPECT_EQ(options.bLarge, !!manager.LargeButtons());
    EXPECT_EQ(!options.bLarge, !!manager.GetBmpMgr()->UsesSmall());
    for (SECCustomToolBar* pBar : manager.GetToolBars())
    {
        EXPECT_EQ(options.bToolTips, (pBar->GetBarStyle() & CBRS_TOOLTIPS) != 0);
        EXPECT_EQ(options.bCoolLook, (pBar->GetExtendedStyle() & CBRS_EX_FLATLOOK) != 0);
    }
}
}  // namespace

TEST(ToolBarManagerTest, DefaultBarsComeInOrderBesideEachOther)
{
    ToolBarHost host;
    // No defaults have been defined yet, so attaching creates no bar.
    host.manager->AttachToolBars();  // no toolbar yet: the defaults are made
    EXPECT_TRUE(host.manager->GetToolBars().empty()) << "nothing defined, nothing made";
    host.CreateDefaults();
    const UINT ids[3] = { kFirstDefaultID, kSecondDefaultID, kThirdDefaultID };
    const LPCTSTR titles[3] = { TEXT("Standard"), TEXT("Batch"), TEXT("Window") };
    // nLeft starts at INT_MIN so the first bar passes the left-to-right check. The row check
    // starts from the second bar.
    int nLeft = INT_MIN, nTop = 0;
    for (int i = 0; i < 3; ++i)
    {
        SECCustomToolBar* pBar = host.manager->FindToolBarById(ids[i]);
        ASSERT_TRUE(pBar != NULL) << ids[i];
        EXPECT_EQ(CString(titles[i]), Title(pBar));
        EXPECT_EQ(std::vector<UINT>(kDefaultIDs[i], kDefaultIDs[i] + kDefaultCounts[i]), ButtonIds(pBar));
        EXPECT_EQ(AFX_IDW_DOCKBAR_TOP, (UINT)pBar->m_pDockBar->GetDlgCtrlID());
        CRect rect = RectInDockBar(pBar);
        EXPECT_LT(nLeft, rect.left) << "right of the one before";
        if (i > 0)
        {
            EXPECT_EQ(nTop, rect.top) << "in the same row";
        }
        nLeft = rect.left;
        nTop = rect.top;
        int nCount = 0;
        const UINT* pIDs = NULL;
        ASSERT_TRUE(host.manager->GetDefaultButtons(ids[i], nCount, pIDs));
        EXPECT_EQ(std::vector<UINT>(kDefaultIDs[i], kDefaultIDs[i] + kDefaultCounts[i]),
                  std::vector<UINT>(pIDs, pIDs + nCount));
    }
    int nCount;
    const UINT* pIDs;
    // Only default bars have default buttons; a user toolbar id gives FALSE.
    EXPECT_FALSE(host.manager->GetDefaultButtons(kFirstUserToolBarID, nCount, pIDs));
}

TEST(ToolBarManagerTest, UserToolBarsTakeTheLowestFreeIdAndANumberedTitle)
{
    ToolBarHost host;
    SECCustomToolBar* pFirst = host.manager->CreateNewToolBar();
    SECCustomToolBar* pSecond = host.manager->CreateNewToolBar();
    ASSERT_TRUE(pFirst != NULL && pSecond != NULL);
    EXPECT_EQ(kFirstUserToolBarID, (UINT)pFirst->GetDlgCtrlID());
    EXPECT_EQ(CString(TEXT("ToolBar1")), Title(pFirst));
    EXPECT_EQ(kFirstUserToolBarID + 1, (UINT)pSecond->GetDlgCtrlID());
    EXPECT_EQ(CString(TEXT("ToolBar2")), Title(pSecond));
    // Destroying the first user toolbar frees kFirstUserToolBarID, which the next new bar takes
    // back before any higher id.
    pFirst->DestroyWindow();
    CString longTitle(TEXT('x'), 200);
    SECCustomToolBar* pThird = host.manager->CreateNewToolBar(longTitle);
    ASSERT_TRUE(pThird != NULL);
    EXPECT_EQ(kFirstUserToolBarID, (UINT)pThird->GetDlgCtrlID()) << "the freed id";
    // A 200-character title is cut to kMaxTitleLength.
    EXPECT_EQ(SECToolBarManager::kMaxTitleLength, Title(pThird).GetLength());
    EXPECT_EQ(host.manager.get(), pThird->GetManager());
    EXPECT_EQ(host.manager->GetBmpMgr(), pThird->GetBmpMgr());
}

// While customizing, the frame takes the mouse again (its modal dialog
// disabled it) but its other windows stay disabled; the dock bars and
// their toolbars stay usable.
TEST(ToolBarManagerTest, CustomizingLeavesOnlyTheBarsUsable)
{
    ToolBarHost host;
    host.CreateDefaults();
    CWnd view;
    ASSERT_TRUE(view.Create(AfxRegisterWndClass(0), TEXT("View"), WS_CHILD | WS_VISIBLE, CRect(0, 40, 100, 100),
                            host.pFrame, AFX_IDW_PANE_FIRST));
    CWnd* pTop = host.pFrame->GetControlBar(AFX_IDW_DOCKBAR_TOP);
    // Customizing enables the frame again and disables its other children, such as the view, but
    // not the dock bars. Leaving re-enables the view and leaves the frame disabled for the dialog
    // that disabled it to restore.
    host.pFrame->EnableWindow(FALSE);  // as the customization dialog does
    host.manager->EnterCustomization();
    EXPECT_TRUE(host.manager->IsCustomizing());
    EXPECT_TRUE(host.pFrame->IsWindowEnabled());
    EXPECT_FALSE(view.IsWindowEnabled());
    EXPECT_TRUE(pTop->IsWindowEnabled());
    host.manager->LeaveCustomization();
    EXPECT_FALSE(host.manager->IsCustomizing());
    EXPECT_TRUE(view.IsWindowEnabled());
    EXPECT_FALSE(host.pFrame->IsWindowEnabled()) << "the closing dialog enables it";
    host.pFrame->EnableWindow(TRUE);
    view.DestroyWindow();
}

// A listener hears a bar made, hidden, shown and destroyed, in that order.
TEST(ToolBarManagerTest, ListenersHearEachBarChange)
{
    ToolBarHost host;
    // The recorder is made before the listener, so every message the listener receives is
    // captured.
    MessageRecorder recorder;
    RecordedWindow<CWnd> listener;
    ASSERT_TRUE(listener.Create(AfxRegisterWndClass(0), TEXT("Listener"), WS_CHILD, CRect(0, 0, 1, 1),
                                host.pFrame, 1));
    host.manager->AddListener(&listener);
    SECCustomToolBar* pBar = host.manager->CreateNewToolBar();
    ASSERT_TRUE(pBar != NULL);
    // Hidden, shown and hidden again, each settled so its notification is delivered before the
    // next change.
    for (BOOL bShow : { FALSE, TRUE, FALSE })
    {
        host.pFrame->ShowControlBar(pBar, bShow, FALSE);
        SettleWindows();
    }
    pBar->DestroyWindow();
    host.manager->RemoveListener(&listener);
    // After RemoveListener this creation notification must not appear, so the expected list ends
    // at the destruction.
    host.manager->CreateNewToolBar();  // not heard any more

    const std::vector<std::pair<WPARAM, LPARAM>> expected = {
        { kFirstUserToolBarID, kBarCreated },
        { kFirstUserToolBarID, kBarHidden },
        { kFirstUserToolBarID, kBarShown },
        { kFirstUserToolBarID, kBarHidden },
        { kFirstUserToolBarID, kBarDestroyed },
    };
    std::vector<std::pair<WPARAM, LPARAM>> heard;
    for (const RecordedMessage& m : recorder.Messages())
    {
        if (m.hWnd != listener.m_hWnd || m.message != SECToolBarManager::BarNotifyMessage())
            continue;
        // The registered message id maps back to the name "WM_BARNOTIFY".
        EXPECT_EQ("WM_BARNOTIFY", MessageRecorder::Name(m.message));
        heard.push_back({ m.wParam, m.lParam });
    }
    EXPECT_EQ(expected, heard);
    listener.DestroyWindow();
}

// Options round trip through the profile and the tree; a tree without a
// "ToolBarMgr" node still applies tooltips and the cool look; mutated
// values apply as read.
TEST(ToolBarManagerTest, OptionsComeBackAndApplyToEveryBar)
{
    // Set before the host is made, so the manager's profile access uses the registry.
    AfxGetApp()->SetRegistryKey(kCompany);
    ToolBarHost host;
    host.CreateDefaults();
    SECToolBarManager& manager = *host.manager;
    ExpectBarsShow(manager, { true, false, false });

    manager.EnableCoolLook(TRUE);
    manager.SetLargeButtons(TRUE);
    manager.EnableToolTips(FALSE);
    // Every option is flipped from the defaults, so a load that restored nothing would show.
    const Options saved = { false, true, true };
    ExpectBarsShow(manager, saved);
    SECPTNFactory factory;
    SECPersistentTreeNode* pRoot = factory.CreateNode(TEXT("Workspace"));
    manager.SaveState(kProfile);
    ASSERT_TRUE(manager.SaveState(factory, pRoot));
    EXPECT_EQ(0, AfxGetApp()->GetProfileInt(TEXT("Toolbar State-ToolBarManager"), TEXT("ToolTips"), -1));
    EXPECT_EQ(1, AfxGetApp()->GetProfileInt(TEXT("Toolbar State-ToolBarManager"), TEXT("CoolLook"), -1));

    const struct
    {
        const char* name;
        std::function<void()> load;
        Options options;
    } loads[] = {
        { "profile", [&] { manager.LoadState(kProfile); }, saved },
        { "tree", [&] { EXPECT_TRUE(manager.LoadState(pRoot)); }, saved },
        { "tree without a ToolBarMgr node", [&] { EXPECT_TRUE(manager.LoadState(factory.CreateNode(TEXT("Empty")))); },
          { true, true, false } },
    };
    for (const auto& l : loads)
    {
        SCOPED_TRACE(l.name);
        manager.EnableCoolLook(FALSE);
        manager.SetLargeButtons(FALSE);
        manager.EnableToolTips(TRUE);
        l.load();
        ExpectBarsShow(manager, l.options);
    }

    // Mutated values: profile integers count when not 0; tree texts when
    // they read "true" in any case, a missing one as true.
    unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    const LPCTSTR names[] = { TEXT("ToolTips"), TEXT("CoolLook"), TEXT("LargeButtons") };
    const LPCTSTR texts[] = { TEXT("True"), TEXT("TRUE"), TEXT("true"), TEXT("False"), TEXT(""), TEXT("1"),
                              TEXT("yes"), TEXT("truee") };
    for (int n = 0; n < kMutations; ++n)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " mutation " << n);
        bool values[3];
        if (n % 2 == 0)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Values from -1 to 2. Any value other than 0 counts as on, so -1 is on, as is 2.
                int nValue = (int)(random() % 4) - 1;
                AfxGetApp()->WriteProfileInt(TEXT("Toolbar State-ToolBarManager"), names[k], nValue);
                values[k] = nValue != 0;
            }
            manager.LoadState(kProfile);
        }
        else
        {
            SECPersistentTreeNode* pMutated = factory.CreateNode(TEXT("Mutated"));
            SECPersistentTreeNode* pMgr = factory.CreateNode(TEXT("ToolBarMgr"), pMutated);
            for (int k = 0; k < 3; ++k)
            {
                // 0 to 7 picks a text and 8 leaves the key out. A missing key reads as on. Of the
                // texts, only the three spellings of "true" differ from "TRUE" just by case, so
                // "1", "yes", "truee" and "" read as off.
                int nText = (int)(random() % 9);
                if (nText < 8)
                    pMgr->SetKeyValue(names[k], texts[nText]);
                // With nText 8 the comparison is skipped, and the index expression only keeps the
                // array access in range.
                values[k] = nText == 8 || CString(texts[nText < 8 ? nText : 0]).CompareNoCase(TEXT("TRUE")) == 0;
            }
            manager.LoadState(pMutated);
        }
        ExpectBarsShow(manager, { values[0], values[1], values[2] });
        // Stop at the first failing mutation, so one fault does not produce a thousand reports.
        if (HasFailure())
            break;
    }
    std::cout << "manager options: " << kMutations << " mutated profiles and trees, seed " << seed << "\n";
}

// The console's three bars and a floating user toolbar come back with
// their titles and buttons from an archive, the profile and a tree; the
// user toolbar is made again from its type id.
TEST(ToolBarManagerTest, TheConsoleBarsComeBackInEachForm)
{
    // Each form gets a fresh host, but the bytes and the tree root are kept outside the loop.
    // Every form saves and then loads inside one iteration.
    AfxGetApp()->SetRegistryKey(kCompany);
    SECPTNFactory factory;
    SECPersistentTreeNode* pRoot = factory.CreateNode(TEXT("Workspace"));
    std::vector<BYTE> bytes;
    enum Form { kInArchive, kInProfile, kInTree };
    const struct
    {
        const char* name;
        Form form;
    } forms[] = { { "archive", kInArchive }, { "profile", kInProfile }, { "tree", kInTree } };
    for (const auto& f : forms)
    {
        SCOPED_TRACE(f.name);
        ToolBarHost host;
        host.CreateDefaults();
        SECToolBarManager& manager = *host.manager;
        // A user toolbar with a 0 among its button ids, so the id list covers that entry.
        SECCustomToolBar* pUser = host.UserBar({ ID_BLUE, 0, ID_MAGENTA });
        pUser->SetWindowText(TEXT("My tools"));
        host.pFrame->FloatControlBar(pUser, CPoint(300, 300));
        // One default bar loses a button, so the saved layout differs from the defaults.
        manager.FindToolBarById(kSecondDefaultID)->RemoveButton(0);
        const auto saved = Bars(manager);
        // The three default bars plus the user toolbar.
        ASSERT_EQ(4u, saved.size());

        SECDockState state;
        // With a manager set, the layout records the toolbars' titles and buttons and how to
        // remake user toolbars.
        state.m_pManager = &manager;
        ASSERT_TRUE(state.GetState(host.pFrame));
        state.CleanUpBarIds();
        if (f.form == kInArchive)
            bytes = Archived(state);
        else if (f.form == kInProfile)
            state.SaveState(kLayoutProfile);
        else
            ASSERT_TRUE(state.SaveToTree(factory, pRoot));

        // The user toolbar goes, the defaults change.
        pUser->DestroyWindow();
        const UINT one = ID_GREEN;
        for (SECCustomToolBar* pBar : manager.GetToolBars())
            pBar->SetButtons(&one, 1);
        ASSERT_FALSE(saved == Bars(manager));

        SECDockState loaded;
        loaded.m_pManager = &manager;
        if (f.form == kInArchive)
            ASSERT_TRUE(LoadArchived(loaded, bytes));
        else if (f.form == kInProfile)
            ASSERT_TRUE(loaded.LoadState(kLayoutProfile));
        else
            ASSERT_TRUE(loaded.LoadFromTree(pRoot));
        // SetState remakes the destroyed user toolbar with its saved id and puts back every bar's
        // buttons. The idle update runs before the bars are compared.
        ASSERT_TRUE(loaded.SetState(host.pFrame));
        AfxIdleUpdateFrames();
        EXPECT_TRUE(saved == Bars(manager)) << "saved:" << Describe(saved) << "\nloaded:" << Describe(Bars(manager));
        SECCustomToolBar* pMade = manager.FindToolBarById(kFirstUserToolBarID);
        ASSERT_TRUE(pMade != NULL);
        EXPECT_TRUE(pMade->IsFloating());
        EXPECT_EQ(&manager, pMade->GetManager());
    }
}

// A layout taken without a manager holds the toolbars' records all the
// same; its archive is read back whole, by a state without a manager too.
TEST(ToolBarManagerTest, AnArchiveWithoutAManagerReadsBackWhole)
{
    ToolBarHost host;
    host.CreateDefaults();
    SECDockState state;
    // No manager is set on this state before it is taken.
    ASSERT_TRUE(state.GetState(host.pFrame));
    const std::vector<BYTE> bytes = Archived(state);
    SECDockState loaded;
    ASSERT_TRUE(LoadArchived(loaded, bytes));
    ASSERT_EQ(state.m_arrBarInfo.GetSize(), loaded.m_arrBarInfo.GetSize());
    for (int i = 0; i < (int)state.m_arrBarInfo.GetSize(); ++i)
    {
        auto* pSaved = (SECControlBarInfo*)state.m_arrBarInfo[i];
        auto* pLoaded = (SECControlBarInfo*)loaded.m_arrBarInfo[i];
        EXPECT_EQ(pSaved->m_nBarID, pLoaded->m_nBarID) << i;
        EXPECT_TRUE(pSaved->m_arrBarID.GetSize() == pLoaded->m_arrBarID.GetSize()) << i;
    }
    // Archiving the loaded state again must give the same bytes, so nothing was lost or added in
    // the round trip.
    EXPECT_EQ(bytes, Archived(loaded));
}

// "Buttons" values are read within their size: a record whose length
// passes the end stops the load, the records before it kept.
TEST(ToolBarInfoTest, PackedButtonsAreReadWithinTheirSize)
{
    SECCustomToolBarInfoEx info;
    // A 0 id, and a record with three extra bytes, so both shapes of record are packed.
    info.m_btnInfo = { { ID_RED, {} }, { 0, {} }, { ID_GREEN, { 7, 8, 9 } }, { ID_BLUE, {} } };
    CByteArray packed;
    info.PackButtons(packed);
    // Each record is 5 bytes plus its extra bytes, so the ID_GREEN record takes 8. The records
    // occupy bytes 0 to 4, 5 to 9, 10 to 17 and 18 to 22.
    ASSERT_EQ(5 + 5 + 8 + 5, packed.GetSize());
    std::vector<BYTE> bytes(packed.GetData(), packed.GetData() + packed.GetSize());
    const struct
    {
        const char* name;
        std::function<void(std::vector<BYTE>&)> change;
        bool bWhole;
        std::vector<UINT> ids;
    } cases[] = {
        { "whole", [](std::vector<BYTE>&) {}, true, { ID_RED, 0, ID_GREEN, ID_BLUE } },
        { "a length past the end", [](std::vector<BYTE>& b) { b[14] = 200; }, false, { ID_RED, 0 } },
        { "cut inside a record", [](std::vector<BYTE>& b) { b.resize(12); }, false, { ID_RED, 0 } },
        { "cut inside an id", [](std::vector<BYTE>& b) { b.resize(3); }, false, {} },
        { "empty", [](std::vector<BYTE>& b) { b.clear(); }, true, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> changed = bytes;
        c.change(changed);
        SECCustomToolBarInfoEx loaded;
        EXPECT_EQ(c.bWhole, !!loaded.UnpackButtons(changed.data(), (UINT)changed.size()));
        std::vector<UINT> ids;
        for (const SECBtnInfo& b : loaded.m_btnInfo)
            ids.push_back(b.nID);
        EXPECT_EQ(c.ids, ids);
    }
    // Packing leaves the original's extra bytes in place.
    EXPECT_EQ((std::vector<BYTE>{ 7, 8, 9 }), info.m_btnInfo[2].extra);

    // Mutated values: never a read past the end; whole exactly when the
    // records fill the value, and then packed back to the same bytes.
    unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    int nWhole = 0;
    for (int n = 0; n < kMutations; ++n)
    {
        std::vector<BYTE> mutated = bytes;
        int nChanges = 1 + (int)(random() % 3);
        for (int k = 0; k < nChanges; ++k)
        {
            // One to three changes of three kinds: overwrite a byte, truncate, or insert a byte.
            // An emptied value gets one byte back, so every mutation is at least 1 byte long.
            switch (random() % 3)
            {
            case 0:
                mutated[random() % mutated.size()] = (BYTE)random();
                break;
            case 1:
                mutated.resize(random() % (mutated.size() + 1));
                break;
            default:
                mutated.insert(mutated.begin() + random() % (mutated.size() + 1), (BYTE)random());
            }
            if (mutated.empty())
                mutated.push_back((BYTE)random());
        }
        // A copy on the heap of exactly its size: a read past it is caught.
        std::unique_ptr<BYTE[]> exact(new BYTE[mutated.size()]);
        memcpy(exact.get(), mutated.data(), mutated.size());
        SECCustomToolBarInfoEx loaded;
        BOOL bWhole = loaded.UnpackButtons(exact.get(), (UINT)mutated.size());
        // Each loaded record accounts for 5 bytes plus its extras. The sum must never pass the
        // value's size and equals it exactly when the load reports whole.
        size_t nUsed = 0;
        for (const SECBtnInfo& b : loaded.m_btnInfo)
            nUsed += 5 + b.extra.size();
        ASSERT_LE(nUsed, mutated.size()) << "seed " << seed << " mutation " << n;
        ASSERT_EQ(!!bWhole, nUsed == mutated.size()) << "seed " << seed << " mutation " << n;
        // A whole load packs back to the very bytes it was read from.
        if (bWhole)
        {
            CByteArray again;
            loaded.PackButtons(again);
            ASSERT_EQ(mutated, std::vector<BYTE>(again.GetData(), again.GetData() + again.GetSize()));
            ++nWhole;
        }
    }
    std::cout << "Buttons values: " << kMutations << " mutated, " << nWhole << " whole, seed " << seed << "\n";
}

// A frame's menu bar is made before the default bars, as the manager's
// kind 14947 with the id no user toolbar takes, and a saved layout gives
// it its window again.
TEST(ToolBarManagerTest, TheMenuBarComesFirstAndBackFromASavedLayout)
{
    SECMenuBar menuBar;  // the frame's own object: it outlives the windows
    ToolBarHost host;
    SECToolBarManager& manager = *host.manager;
    const UINT kMenuIDs[] = { ID_RED, ID_GREEN };
    // The menu bar and its buttons are given to the manager before CreateDefaults, so it is made
    // first and lands at the front of GetToolBars.
    manager.SetMenuBar(&menuBar);
    manager.SetMenuBarButtons(kMenuIDs, 2);
    host.CreateDefaults();
    ASSERT_TRUE(menuBar.m_hWnd != NULL);
    EXPECT_EQ(kMenuBarID, (UINT)menuBar.GetDlgCtrlID());
    EXPECT_EQ(CString(TEXT("Menu bar")), Title(&menuBar));
    EXPECT_EQ(std::vector<UINT>(kMenuIDs, kMenuIDs + 2), ButtonIds(&menuBar));
    EXPECT_EQ(&manager, menuBar.GetManager());
    EXPECT_EQ(AFX_IDW_DOCKBAR_TOP, (UINT)menuBar.m_pDockBar->GetDlgCtrlID());
    EXPECT_EQ(&menuBar, manager.GetToolBars().front()) << "made before the defaults";
    // The menu bar and the default toolbars carry different type ids, which the saved layout uses
    // to remake each kind.
    EXPECT_EQ(kMenuBarTypeId, manager.GetBarTypeId(&menuBar));
    EXPECT_EQ(kToolBarTypeId, manager.GetBarTypeId(manager.FindToolBarById(kFirstDefaultID)));

    SECDockState state;
    state.m_pManager = &manager;
    ASSERT_TRUE(state.GetState(host.pFrame));
    std::vector<BYTE> bytes = Archived(state);
    // Only the window is destroyed. The object stays, and SetState creates the window again into
    // that same object.
    menuBar.DestroyWindow();
    ASSERT_TRUE(menuBar.m_hWnd == NULL);
    SECDockState loaded;
    loaded.m_pManager = &manager;
    ASSERT_TRUE(LoadArchived(loaded, bytes));
    ASSERT_TRUE(loaded.SetState(host.pFrame));
    ASSERT_TRUE(menuBar.m_hWnd != NULL) << "made again from its record";
    EXPECT_EQ(kMenuBarID, (UINT)menuBar.GetDlgCtrlID());
    EXPECT_EQ(AFX_IDW_DOCKBAR_TOP, (UINT)menuBar.m_pDockBar->GetDlgCtrlID());
}
