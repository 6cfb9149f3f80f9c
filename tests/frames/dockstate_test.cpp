// The toolkit's saved layout: round trips in its three forms (archive,
// profile, tree), the archive's bytes, bars made again from their class
// names, and mutated archives, profiles and trees, each applied whole or
// refused with the live layout kept.
#include "archive_bytes.h"
#include "frames_test_resources.h"
#include "mdi_fixture.h"
#include "processes.h"

#include <iostream>
#include <map>
#include <random>

namespace
{
// Registry key name passed to SetRegistryKey. RegQuery and SavedRegistryValue build their key
// paths from it too, so all three must agree for the tests to find what the frame saved.
const TCHAR kCompany[] = TEXT("Orvane Frames Tests");
const TCHAR kProfile[] = TEXT("SECLayout");
// The mutation tests save under a name of their own, so their damaged values sit in sections apart
// from those the round-trip tests write under kProfile.
const TCHAR kFaultProfile[] = TEXT("SECLayoutFaults");
// Each mutation loop runs this many iterations, and each iteration makes one load and at most one
// apply.
const int kMutations = 1000;

// A bar the layout makes again from its class name.
class OutputBar : public SECControlBar
{
    // Gives the class a runtime class that can create objects, so a layout can make the bar from
    // its class name alone.
    DECLARE_DYNCREATE(OutputBar)
};
IMPLEMENT_DYNCREATE(OutputBar, SECControlBar)
const UINT kOutputID = 0xE830;

// One bar's placement as the tests compare it before saving and after loading.
struct Place
{
    UINT nDockBarID;
    // Index of the bar in its dock bar's list, or -1 when the bar has no dock bar.
    int nEntry;
    bool bVisible;
    bool bMdiChild;
    float fProportion;
    CSize szFloat;
    // The proportion is compared exactly, so a value that comes back off in its last bit counts as
    // a different layout.
    bool operator==(const Place& o) const
    {
        return nDockBarID == o.nDockBarID && nEntry == o.nEntry && bVisible == o.bVisible &&
               bMdiChild == o.bMdiChild && fProportion == o.fProportion && szFloat == o.szFloat;
    }
};

// Keyed by control ID, so the order of bars does not matter, but two bars sharing an ID would
// leave only the last one.
std::map<UINT, Place> Layout(const std::vector<SECControlBar*>& bars)
{
    std::map<UINT, Place> places;
    for (SECControlBar* pBar : bars)
    {
        // !! turns the BOOL results into bool so they compare with the stored fields.
        places[(UINT)pBar->GetDlgCtrlID()] = { DockBarID(*pBar),
                                               pBar->m_pDockBar ? pBar->m_pDockBar->FindBar(pBar) : -1,
                                               !!pBar->IsVisible(),
                                               !!pBar->IsMdiFloating(),
                                               pBar->m_fRowProportion,
                                               pBar->m_szFloat };
    }
    return places;
}

// Used only in failure messages. Each bar starts a new line, so the output reads well after
// "saved:" or "loaded:".
std::ostream& operator<<(std::ostream& os, const std::map<UINT, Place>& places)
{
    for (const auto& p : places)
    {
        os << "\n  bar " << p.first << ": dock bar " << p.second.nDockBarID << " entry " << p.second.nEntry
           << (p.second.bVisible ? " visible" : " hidden") << (p.second.bMdiChild ? " MDI child" : "")
           << " proportion " << p.second.fProportion << " float " << p.second.szFloat.cx << "x"
           << p.second.szFloat.cy;
    }
    return os;
}

// Every bar stands once, in the dock bar it names.
void ExpectConsistent(CFrameWnd* pFrame, const std::vector<SECControlBar*>& bars)
{
    // For each bar, every control bar of the frame is scanned. Entries that are not dock bars give
    // NULL from DYNAMIC_DOWNCAST, and the inner loop's condition skips them.
    for (SECControlBar* pBar : bars)
    {
        int nFound = 0;
        for (POSITION pos = pFrame->m_listControlBars.GetHeadPosition(); pos != NULL;)
        {
            auto* pDockBar = DYNAMIC_DOWNCAST(CDockBar, (CObject*)pFrame->m_listControlBars.GetNext(pos));
            for (int i = 0; pDockBar != NULL && i < (int)pDockBar->m_arrBars.GetSize(); ++i)
            {
                if (pDockBar->m_arrBars[i] == pBar)
                {
                    ++nFound;
                    // Each place the bar is found must be the dock bar the bar itself points to.
                    ASSERT_EQ(pDockBar, pBar->m_pDockBar);
                }
            }
        }
        // A bar with a dock bar must be listed exactly once, and a bar with none must be listed
        // nowhere. The ID is printed to name the bar on failure.
        ASSERT_EQ(pBar->m_pDockBar != NULL ? 1 : 0, nFound) << pBar->GetDlgCtrlID();
    }
}

// The main frame with the navigator floating as an MDI child, the tools
// floating in a frame of their own, the controller docked at a third of
// the top row.
struct SavedFrame : MdiMain
{
    // The three bars every Layout comparison covers. Bars the tests add are checked separately.
    std::vector<SECControlBar*> Bars() { return { &navigator, &controller, &tools }; }
    SavedFrame()
    {
        pFrame->FloatControlBarInMdiChild(&navigator, CPoint(-1, -1));
        pFrame->FloatControlBar(&tools, At(420, 40));
        pFrame->DockControlBarEx(&controller, AFX_IDW_DOCKBAR_TOP, 0, 1, 1.0f, 40);
        // Set after floating, so the saved float size is 150x60, which Scramble later changes.
        tools.m_szFloat = CSize(150, 60);
        // The frame is laid out and given an idle update, so positions settle before any state is
        // read.
        pFrame->RecalcLayout();
        AfxIdleUpdateFrames();
    }
    // Moves every bar away from its saved place and changes the proportion and the float size, so
    // a round trip has to bring back each field that Place compares.
    void Scramble()
    {
        pFrame->DockControlBar(&navigator, AFX_IDW_DOCKBAR_RIGHT);
        pFrame->DockControlBar(&tools, AFX_IDW_DOCKBAR_BOTTOM);
        pFrame->FloatControlBar(&controller, At(100, 100));
        controller.m_fRowProportion = 1.0f;
        tools.m_szFloat = CSize(10, 10);
        pFrame->RecalcLayout();
    }
};

// FALSE when loading throws; the state is then empty.
bool LoadState(CDockState& state, const std::vector<BYTE>& bytes)
{
    if (LoadArchived(state, bytes))
        return true;
    // This expectation checks, on every failed load, that no partial records are left.
    EXPECT_EQ(0, state.m_arrBarInfo.GetSize()) << "a failed load leaves nothing behind";
    return false;
}

// What "reg query" prints for a value of the profile.
std::string RegQuery(LPCTSTR lpszSection, LPCTSTR lpszValue)
{
    std::string output;
    // Follows where SetRegistryKey makes the profile live: HKCU\Software\<company>\<profile
    // name>\<section>.
    std::string key = std::string("HKCU\\Software\\") + kCompany + "\\" + AfxGetApp()->m_pszProfileName + "\\" +
                      lpszSection;
    // The tests search reg's printed text for the value's type and data.
    RunProgram("reg query \"" + key + "\" /v " + lpszValue, output);
    return output;
}

// The form a layout is saved in, and loaded back from.
enum Form { kInArchive, kInProfile, kInTree };

// Holds one saved copy of a layout in a single form, to be saved and then loaded once. m_factory
// is declared before m_pRoot, so it is built first; the constructor relies on that order to make
// the root node.
class SavedLayout
{
public:
    SavedLayout(Form form, LPCTSTR lpszProfile)
        : m_form(form), m_lpszProfile(lpszProfile), m_pRoot(m_factory.CreateNode(TEXT("Workspace")))
    {
    }
    // Saves the frame's layout (the state of it, cleaned up).
    bool Save(SECDockState& state, SECMDIFrameWnd* pFrame)
    {
        // The archive and tree forms save the state passed in. The profile form saves from the
        // frame itself through SaveBarState.
        if (m_form == kInArchive)
            m_bytes = Archived(state);
        else if (m_form == kInProfile)
            pFrame->SaveBarState(m_lpszProfile);
        // The archive and profile forms always report success. Only the tree form returns what
        // SaveToTree gives.
        return m_form != kInTree || state.SaveToTree(m_factory, m_pRoot);
    }
    // Loads the layout and applies it to the frame, which keeps the bars made.
    bool Load(SECMDIFrameWnd* pFrame)
    {
        // The profile form loads and applies in one call.
        if (m_form == kInProfile)
            return pFrame->LoadBarState(m_lpszProfile);
        SECDockState loaded;
        // Bars that the state makes from class names are added to the frame's list, which the
        // class-name test counts.
        loaded.m_pCreatedBars = &pFrame->m_listCreatedBars;
        bool bLoaded = m_form == kInArchive ? LoadState(loaded, m_bytes) : loaded.LoadFromTree(m_pRoot);
        // SetState runs only after a successful load, because of short-circuit evaluation.
        return bLoaded && loaded.SetState(pFrame);
    }

private:
    Form m_form;
    // Only the pointer is kept. The strings the tests pass are arrays that outlive the object.
    LPCTSTR m_lpszProfile;
    SECPTNFactory m_factory;
    SECPersistentTreeNode* m_pRoot;
    std::vector<BYTE> m_bytes;
};

// The profile section "<profile>-Bar<i>" whose integer lpszKey is nValue, or "".
CString ProfileSectionWith(LPCTSTR lpszProfile, LPCTSTR lpszKey, int nValue)
{
    // Searches sections Bar0 through Bar15 only. Since 0 is the default, asking for the value 0
    // would match the first section that lacks the key.
    for (int i = 0; i < 16; ++i)
    {
        CString candidate;
        candidate.Format(TEXT("%s-Bar%d"), lpszProfile, i);
        if ((int)AfxGetApp()->GetProfileInt(candidate, lpszKey, 0) == nValue)
            return candidate;
    }
    // An empty string when no section matches. Callers assert that the result is not empty.
    return CString();
}

TEST(SECDockStateTest, TheLayoutComesBackInEachForm)
{
    // Makes profile writes go to the registry under kCompany, where RegQuery looks.
    AfxGetApp()->SetRegistryKey(kCompany);
    SavedFrame frame;
    // Taken once for all forms. Each successful load restores this layout, so every iteration
    // starts from the same place.
    auto saved = Layout(frame.Bars());
    const struct
    {
        const char* name;
        Form form;
    } forms[] = { { "archive", kInArchive }, { "profile", kInProfile }, { "tree", kInTree } };
    for (const auto& f : forms)
    {
        SCOPED_TRACE(f.name);
        SavedLayout layout(f.form, kProfile);
        SECDockState state;
        ASSERT_TRUE(state.GetState(frame.pFrame));
        state.CleanUpBarIds();
        ASSERT_TRUE(layout.Save(state, frame.pFrame));
        frame.Scramble();
        // Proves that Scramble changed something; otherwise a Load that did nothing would still
        // pass.
        ASSERT_FALSE(saved == Layout(frame.Bars()));

        ASSERT_TRUE(layout.Load(frame.pFrame));
        AfxIdleUpdateFrames();
        EXPECT_TRUE(saved == Layout(frame.Bars())) << "saved:" << saved << "\nloaded:" << Layout(frame.Bars());
        ExpectConsistent(frame.pFrame, frame.Bars());
        EXPECT_TRUE(frame.navigator.IsMdiFloating()) << "an MDI child again";
    }
    // A third of a row is kept as millionths.
    frame.controller.m_fRowProportion = 0.333333f;
    frame.pFrame->SaveBarState(kProfile);
    // Sections are numbered by record order, so the controller's section is found by its BarID
    // instead.
    CString section = ProfileSectionWith(kProfile, TEXT("BarID"), kControllerID);
    ASSERT_FALSE(section.IsEmpty());
    std::string query = RegQuery(section, TEXT("PctWidth"));
    EXPECT_NE(std::string::npos, query.find("REG_SZ")) << query;
    EXPECT_NE(std::string::npos, query.find("333333")) << query;
    std::string className = RegQuery(section, TEXT("ClassName"));
    // A substring match, so any class name containing SECControlBar would pass.
    EXPECT_NE(std::string::npos, className.find("SECControlBar")) << className;
}

TEST(SECDockStateTest, TheArchiveHoldsEachRecordsToolkitStateBeforeItsIds)
{
    SECDockState state;
    state.SetScreenSize(CSize(1024, 768));
    // The state makes the record, so it has the toolkit's record type. The cast relies on that.
    auto* pInfo = (SECControlBarInfo*)state.CreateBarInfo();
    state.m_arrBarInfo.Add(pInfo);
    pInfo->m_nBarID = 0x65;
    pInfo->m_pointPos = CPoint(2, 3);
    pInfo->m_dwBarStyle = 0x1F10;
    pInfo->m_dwExStyle = 0x221;
    pInfo->m_bWasFloating = TRUE;
    pInfo->m_fRowProportion = 0.5f;
    pInfo->m_szFloat = CSize(300, 180);
    pInfo->m_szDockHorz = CSize(400, 40);
    pInfo->m_szDockVert = CSize(120, 254);
    pInfo->m_dwSavedDockStyle = 0xF000;
    pInfo->m_dwDockStyle = 0xF000;
    pInfo->m_dwTypeID = 7;
    // The expected bytes contain no class name, so this string must not reach the archive.
    pInfo->m_strClassName = TEXT("NotInTheArchive");
    const std::vector<BYTE> kGolden = {
        0x02, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,  // version, screen
        0x01, 0x00,                                                              // one record
        0x65, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // id, visible, floating
        0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // horizontal, position
        0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // MRU width, no dock context
        0x10, 0x1F, 0x00, 0x00, 0x21, 0x02, 0x00, 0x00,                          // bar style, extended style
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // was floating, MDI child
        0x06, '5', '0', '0', '0', '0', '0',                                      // proportion x 1000000
        0x2C, 0x01, 0x00, 0x00, 0xB4, 0x00, 0x00, 0x00,                          // floating size
        0x90, 0x01, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00,                          // docked horizontally
        0x78, 0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00,                          // docked vertically
        0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,  // dock styles, type id
        0x00, 0x00,                                                              // no ids
    };
    // A byte-exact comparison: any change in field order, width or encoding fails here.
    EXPECT_EQ(kGolden, Archived(state));
    SECDockState loaded;
    // Loading the golden bytes must bring back the toolkit fields that follow the standard ones.
    ASSERT_TRUE(LoadState(loaded, kGolden));
    auto* pLoaded = (SECControlBarInfo*)loaded.m_arrBarInfo[0];
    EXPECT_FLOAT_EQ(0.5f, pLoaded->m_fRowProportion);
    EXPECT_EQ(CSize(120, 254), pLoaded->m_szDockVert);
    EXPECT_EQ(0x221u, pLoaded->m_dwExStyle);
}

TEST(SECDockStateTest, BarsAreMadeFromTheirClassNameAndUnknownClassesAreLeftOut)
{
    SavedFrame frame;
    SECDockState state;
    state.GetState(frame.pFrame);
    state.CleanUpBarIds();
    // Two records of bars the frame does not have, docked on the left
    // after the navigator's place: one of a class the program has.
    auto* pLeft = (CControlBarInfo*)NULL;
    // Finds the left dock bar's own record, whose ID list says which bars stand in it. If there
    // are several, the last match wins.
    for (int i = 0; i < (int)state.m_arrBarInfo.GetSize(); ++i)
    {
        auto* pInfo = (CControlBarInfo*)state.m_arrBarInfo[i];
        if (pInfo->m_nBarID == AFX_IDW_DOCKBAR_LEFT)
            pLeft = pInfo;
    }
    ASSERT_TRUE(pLeft != NULL);
    const struct
    {
        UINT nID;
        LPCTSTR lpszClass;
    } records[] = { { kOutputID, TEXT("OutputBar") }, { kOutputID + 1, TEXT("NoSuchBar") } };
    for (const auto& r : records)
    {
        auto* pInfo = (SECControlBarInfo*)state.CreateBarInfo();
        pInfo->m_nBarID = r.nID;
        pInfo->m_strClassName = r.lpszClass;
        pInfo->m_strWindowName = TEXT("Output");
        pInfo->m_dwBarStyle = CBRS_LEFT | CBRS_SIZE_DYNAMIC;
        pInfo->m_fRowProportion = 1.0f;
        pInfo->m_szDockVert = CSize(90, 100);
        state.m_arrBarInfo.Add(pInfo);
        // MFC dock bar lists separate rows with 0 entries. A leading 0 is added if the list is
        // empty, and each new ID is followed by a 0, so each new bar stands in its own row.
        if (pLeft->m_arrBarID.GetSize() == 0)
            pLeft->m_arrBarID.Add(0);
        pLeft->m_arrBarID.Add(r.nID);
        pLeft->m_arrBarID.Add(0);
    }
    // Bars made during SetState go into the frame's list, which frees them.
    state.m_pCreatedBars = &frame.pFrame->m_listCreatedBars;
    // The record naming an unknown class does not make SetState fail. That bar is simply not made.
    ASSERT_TRUE(state.SetState(frame.pFrame));
    auto* pOutput = DYNAMIC_DOWNCAST(OutputBar, frame.pFrame->GetControlBar(kOutputID));
    ASSERT_TRUE(pOutput != NULL) << "made from its class name";
    EXPECT_EQ((UINT)AFX_IDW_DOCKBAR_LEFT, DockBarID(*pOutput));
    CString text;
    pOutput->GetWindowText(text);
    EXPECT_STREQ(TEXT("Output"), text);
    // Exactly one bar was made, the OutputBar. NoSuchBar added nothing.
    EXPECT_EQ(1, frame.pFrame->m_listCreatedBars.GetCount()) << "the frame deletes it";
    EXPECT_TRUE(frame.pFrame->GetControlBar(kOutputID + 1) == NULL);
    ExpectConsistent(frame.pFrame, frame.Bars());
}

TEST(SECDockStateTest, ADialogBarKeepsItsTemplateIdAndIsMadeAgainFromIt)
{
    AfxGetApp()->SetRegistryKey(kCompany);
    const TCHAR kDialogProfile[] = TEXT("SECDialogLayout");
    const UINT kStepBarID = 0xE840;
    const struct
    {
        const char* name;
        Form form;
        bool bMadeAgain;  // the bar is gone before loading (the archive keeps no class names)
    } forms[] = { { "archive", kInArchive, false }, { "profile", kInProfile, true }, { "tree", kInTree, true } };
    for (const auto& f : forms)
    {
        SCOPED_TRACE(f.name);
        SavedFrame frame;
        // With m_bAutoDelete set, destroying the window frees the bar. After DestroyWindow, the
        // bar found on load must be a new object.
        auto* pBar = new SECDialogBar;
        ASSERT_TRUE(pBar->Create(frame.pFrame, IDD_STEP_BAR, WS_VISIBLE | CBRS_BOTTOM, CBRS_EX_GRIPPER, kStepBarID));
        pBar->m_bAutoDelete = TRUE;
        pBar->SetWindowText(TEXT("Step"));
        pBar->EnableDocking(CBRS_ALIGN_ANY);
        frame.pFrame->DockControlBarEx(pBar, AFX_IDW_DOCKBAR_BOTTOM, 0, 1);
        frame.pFrame->RecalcLayout();
        // Covers only the three fixture bars. The dialog bar is checked on its own after loading.
        auto saved = Layout(frame.Bars());

        SECDockState state;
        ASSERT_TRUE(state.GetState(frame.pFrame));
        state.CleanUpBarIds();
        auto* pRecord = (SECControlBarInfo*)NULL;
        for (int i = 0; i < (int)state.m_arrBarInfo.GetSize(); ++i)
        {
            if (((CControlBarInfo*)state.m_arrBarInfo[i])->m_nBarID == kStepBarID)
                pRecord = (SECControlBarInfo*)state.m_arrBarInfo[i];
        }
        ASSERT_TRUE(pRecord != NULL);
        // The template ID and class name are what the profile and tree forms need to make the bar
        // again.
        EXPECT_EQ((UINT)IDD_STEP_BAR, pRecord->m_nResourceID);
        EXPECT_STREQ(TEXT("SECDialogBar"), pRecord->m_strClassName);
        SavedLayout layout(f.form, kDialogProfile);
        ASSERT_TRUE(layout.Save(state, frame.pFrame));
        if (f.form == kInProfile)
        {
            CString section = ProfileSectionWith(kDialogProfile, TEXT("BarID"), kStepBarID);
            EXPECT_EQ((int)IDD_STEP_BAR, AfxGetApp()->GetProfileInt(section, TEXT("ResourceID"), 0));
        }
        // Only forms that keep class names get a destroyed bar. The archive form keeps the bar and
        // just moves it, so loading has to re-dock it.
        if (f.bMadeAgain)
            pBar->DestroyWindow();
        else
            frame.pFrame->FloatControlBar(pBar, frame.At(100, 200));
        frame.Scramble();

        ASSERT_TRUE(layout.Load(frame.pFrame));
        AfxIdleUpdateFrames();
        // Looked up by control ID; the downcast checks that it is a dialog bar again.
        auto* pBack = DYNAMIC_DOWNCAST(SECDialogBar, frame.pFrame->GetControlBar(kStepBarID));
        ASSERT_TRUE(pBack != NULL);
        // The template is compared as the integer-resource pointer, not as a string.
        EXPECT_EQ(MAKEINTRESOURCE(IDD_STEP_BAR), pBack->m_lpszTemplateName);
        EXPECT_TRUE(pBack->GetDlgItem(IDC_STEP_NAME) != NULL) << "with its controls";
        EXPECT_EQ((UINT)AFX_IDW_DOCKBAR_BOTTOM, DockBarID(*pBack));
        CString text;
        pBack->GetWindowText(text);
        EXPECT_STREQ(TEXT("Step"), text);
        EXPECT_TRUE(saved == Layout(frame.Bars())) << "saved:" << saved << "\nloaded:" << Layout(frame.Bars());
        ExpectConsistent(frame.pFrame, frame.Bars());
    }
}

// A placement of any length but 44 bytes is damage: the layout is refused.
TEST(SECDockStateTest, AnMdiChildPlacementIsTakenOnlyWhole)
{
    AfxGetApp()->SetRegistryKey(kCompany);
    const TCHAR kPlacementProfile[] = TEXT("SECPlacement");
    SavedFrame frame;
    frame.pFrame->SaveBarState(kPlacementProfile);
    // Only the navigator floats as an MDI child, so the section whose MDIChild is 1 is its own.
    CString section = ProfileSectionWith(kPlacementProfile, TEXT("MDIChild"), 1);
    ASSERT_FALSE(section.IsEmpty()) << "the navigator's MDI child is saved";
    // Zeroed beyond the placement, so writes of up to 64 bytes read defined data. The 45-byte case
    // takes one zero byte past the structure.
    BYTE placement[64] = {};
    // Only the length field is set. On Windows a WINDOWPLACEMENT is 44 bytes, the one case
    // expected to load.
    WINDOWPLACEMENT wp = { sizeof(wp) };
    memcpy(placement, &wp, sizeof(wp));
    const struct
    {
        UINT nBytes;
        BOOL bLoads;
    } cases[] = { { 44, TRUE }, { 43, FALSE }, { 45, FALSE }, { 0, FALSE } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nBytes);
        // Each case overwrites the same value, so each load sees only that case's length.
        AfxGetApp()->WriteProfileBinary(section, TEXT("MDIChildWindowPlacement"), placement, c.nBytes);
        SECDockState state;
        // LoadState reads the profile without applying it, so the frame is not touched here.
        EXPECT_EQ(c.bLoads, state.LoadState(kPlacementProfile));
    }
}

// ------------------------------------------------------------- mutations

// Applies the archived layout again.
void Restore(SavedFrame& frame, const std::vector<BYTE>& bytes)
{
    // Used to take the baseline and to undo an applied mutation. A fatal failure inside only
    // leaves this helper, which is why the loops check HasFatalFailure.
    SECDockState copy;
    ASSERT_TRUE(LoadState(copy, bytes) && copy.SetState(frame.pFrame));
    AfxIdleUpdateFrames();
}

// A mutation loop's tally, printed at its end.
struct Tally
{
    int nLoadFailed = 0, nRefused = 0, nApplied = 0;
    void Print(const char* form)
    {
        std::cout << form << ": " << nLoadFailed << " failed to load, " << nRefused << " refused, " << nApplied
                  << " applied\n";
    }
};

// 32-bit values written over four archive bytes. They mix boundary integers with IDs the layout
// itself uses.
const DWORD kTelling[] = { 0, 1, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF, AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_FLOAT,
                           kNavigatorID, kToolsID | 0x10000 };

// Loads with load (false: it failed), applies, and checks the frame
// either took the layout consistently or kept its own.
// An applied layout is then replaced by the original (bytes).
template <class Load>
void ApplyMutated(SavedFrame& frame, const std::map<UINT, Place>& baseline, const std::vector<BYTE>& bytes,
                  Tally& tally, Load load)
{
    SECDockState state;
    if (!load(state))
    {
        ++tally.nLoadFailed;
        // A failed load must leave no records behind.
        EXPECT_EQ(0, state.m_arrBarInfo.GetSize());
        return;
    }
    if (!state.SetState(frame.pFrame))
    {
        ++tally.nRefused;
        // Lets any pending layout settle before comparing, so a partly applied layout would show
        // here.
        AfxIdleUpdateFrames();
        ASSERT_TRUE(baseline == Layout(frame.Bars())) << "a refused layout leaves the frame's own";
        return;
    }
    ++tally.nApplied;
    AfxIdleUpdateFrames();
    ExpectConsistent(frame.pFrame, frame.Bars());
    // An applied layout that moved any bar is replaced by the original, so the next mutation
    // starts from the baseline.
    if (!(baseline == Layout(frame.Bars())))
    {
        Restore(frame, bytes);
        ASSERT_TRUE(baseline == Layout(frame.Bars()));
    }
}

TEST(SECDockStateTest, MutatedArchivesApplyWholeOrAreRefusedWithTheLayoutKept)
{
    SavedFrame frame;
    SECDockState original;
    original.GetState(frame.pFrame);
    original.CleanUpBarIds();
    const std::vector<BYTE> bytes = Archived(original);
    // Applied once before the baseline is taken, so the baseline is what an archive load produces,
    // the same path Restore takes after each mutation.
    Restore(frame, bytes);
    auto baseline = Layout(frame.Bars());
    // A fixed seed repeats the same mutations on every run, so an iteration number from
    // SCOPED_TRACE can be reproduced.
    std::mt19937 random(20261212);
    Tally tally;
    for (int i = 0; i < kMutations; ++i)
    {
        SCOPED_TRACE(i);
        std::vector<BYTE> mutated = bytes;
        size_t nAt = random() % mutated.size();
        // Three kinds of damage: one random byte, one four-byte value from kTelling, or truncation
        // at nAt.
        switch (random() % 3)
        {
        case 0:
            mutated[nAt] = (BYTE)random();
            break;
        case 1:
        {
            DWORD value = kTelling[random() % (sizeof(kTelling) / sizeof(kTelling[0]))];
            // Keeps the write inside the archive. For example, with 100 bytes and nAt 98, the
            // value goes at 96.
            nAt = std::min(nAt, mutated.size() - sizeof(value));
            memcpy(&mutated[nAt], &value, sizeof(value));
            break;
        }
        default:
            // nAt is below the size, so at least the last byte goes. An nAt of 0 leaves an empty
            // archive.
            mutated.resize(nAt);
            break;
        }
        ApplyMutated(frame, baseline, bytes, tally,
                     [&](SECDockState& state) { return LoadState(state, mutated); });
        // An ASSERT inside ApplyMutated only leaves that function, so the loop stops here instead.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // Truncation should make some loads fail, and undamaged parts should let some layouts apply.
    // Refusals are not required for archives.
    EXPECT_GT(tally.nLoadFailed, 0);
    EXPECT_GT(tally.nApplied, 0);
    tally.Print("archives");
}

// One value of a saved layout: a key of the layout's node or of a record's,
// in the tree and in the profile section that holds the same.
struct Value
{
    // The tree node that holds the key: the layout's own node or one record's node.
    SECPersistentTreeNode* pNode;
    // The registry section of the same values, under kFaultProfile.
    CString section;
    CString key;
};

// A profile value's raw registry form, put back after a mutation.
class SavedRegistryValue
{
public:
    // Opens the section's registry key for reading and writing, and keeps the value's type and raw
    // bytes as they were before the mutation.
    SavedRegistryValue(const CString& section, const CString& key) : m_key(key)
    {
        CString path;
        path.Format(TEXT("Software\\%s\\%s\\%s"), kCompany, AfxGetApp()->m_pszProfileName, (LPCTSTR)section);
        ::RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, &m_hKey);
        // Up to 512 bytes are kept. dwSize goes in as the buffer size and comes back as the
        // value's length.
        DWORD dwSize = sizeof(m_data);
        m_bExists = m_hKey != NULL &&
                    ::RegQueryValueEx(m_hKey, key, NULL, &m_dwType, m_data, &dwSize) == ERROR_SUCCESS;
        m_dwSize = dwSize;
    }
    // Puts back the old type and bytes, or deletes a value that did not exist before, so each
    // iteration damages only one value.
    ~SavedRegistryValue()
    {
        if (m_hKey == NULL)
            return;
        if (m_bExists)
            ::RegSetValueEx(m_hKey, m_key, 0, m_dwType, m_data, m_dwSize);
        else
            ::RegDeleteValue(m_hKey, m_key);
        ::RegCloseKey(m_hKey);
    }

private:
    HKEY m_hKey = NULL;
    CString m_key;
    bool m_bExists = false;
    DWORD m_dwType = 0, m_dwSize = 0;
    BYTE m_data[512];
};

// Mutates one value of a saved profile (bTree false) or tree at a time.
void MutateValues(bool bTree)
{
    AfxGetApp()->SetRegistryKey(kCompany);
    SavedFrame frame;
    SECDockState original;
    original.GetState(frame.pFrame);
    original.CleanUpBarIds();
    // The same state is saved both to the profile and to the tree, so the keys listed from the
    // tree name the profile values too.
    original.SaveState(kFaultProfile);
    SECPTNFactory factory;
    SECPersistentTreeNode* pRoot = factory.CreateNode(TEXT("Workspace"));
    ASSERT_TRUE(original.SaveToTree(factory, pRoot));
    SECPersistentTreeNode* pDockState = pRoot->FindChild(TEXT("DockState"));
    ASSERT_TRUE(pDockState != NULL);
    const std::vector<BYTE> bytes = Archived(original);
    Restore(frame, bytes);
    auto baseline = Layout(frame.Bars());

    std::vector<Value> values;
    // n = -1 stands for the layout's own node and its Summary section. For example, n = 2 gives
    // node "Bar-2" and section "SECLayoutFaults-Bar2".
    for (int n = -1; n < (int)original.m_arrBarInfo.GetSize(); ++n)
    {
        CString name, section;
        name.Format(TEXT("Bar-%d"), n);
        section.Format(TEXT("%s-Bar%d"), kFaultProfile, n);
        if (n < 0)
            section.Format(TEXT("%s-Summary"), kFaultProfile);
        // A record without a node adds no keys.
        SECPersistentTreeNode* pNode = n < 0 ? pDockState : pDockState->FindChild(name);
        for (POSITION pos = pNode != NULL ? pNode->GetFirstKeyPosition() : NULL; pos != NULL;)
            values.push_back({ pNode, section, pNode->GetNextKeyValuePair(pos)->m_strKey });
    }
    // Requires enough keys that random picks reach many kinds of field.
    ASSERT_GT(values.size(), 50u);

    // Replacement texts: numbers at or past limits, IDs, non-numeric text, an empty string and a
    // long string.
    const CString kTellingTexts[] = { TEXT("0"), TEXT("-1"), TEXT("65536"), TEXT("2147483647"), TEXT("x"),
                                      TEXT("1000001"), TEXT("59423"), TEXT("101"), TEXT(""), TEXT("ABCDEFGHIJ") };
    std::mt19937 random(20261213);
    Tally tally;
    for (int i = 0; i < kMutations; ++i)
    {
        SCOPED_TRACE(i);
        const Value& value = values[random() % values.size()];
        const CString& text = kTellingTexts[random() % (sizeof(kTellingTexts) / sizeof(kTellingTexts[0]))];
        if (bTree)
        {
            // The old text is read first and put back after the apply, so each iteration changes
            // only one key of the tree.
            CString old;
            value.pNode->GetKeyValue(value.key, old, TEXT(""));
            value.pNode->SetKeyValue(value.key, text);
            ApplyMutated(frame, baseline, bytes, tally,
                         [&](SECDockState& state) { return state.LoadFromTree(pRoot); });
            value.pNode->SetKeyValue(value.key, old);
        }
        else
        {
            // Taken before the write. Its destructor restores the value when this block ends,
            // after ApplyMutated.
            SavedRegistryValue saved(value.section, value.key);
            AfxGetApp()->WriteProfileString(value.section, value.key, text);
            ApplyMutated(frame, baseline, bytes, tally,
                         [&](SECDockState& state) { return state.LoadState(kFaultProfile); });
        }
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // Damaged values must be caught at least once, whether at load or at apply, and some must
    // still apply.
    EXPECT_GT(tally.nLoadFailed + tally.nRefused, 0);
    EXPECT_GT(tally.nApplied, 0);
    tally.Print(bTree ? "trees" : "profiles");
}

TEST(SECDockStateTest, MutatedProfilesApplyWholeOrAreRefusedWithTheLayoutKept)
{
    MutateValues(false);
}

TEST(SECDockStateTest, MutatedTreesApplyWholeOrAreRefusedWithTheLayoutKept)
{
    MutateValues(true);
}
}  // namespace
