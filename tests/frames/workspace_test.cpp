// The workspace manager: the store's layout after a save, capture and
// restore of documents (an untitled modified one among them), stale
// records, damaged records read whole or skipped, and the workspace menu.
#include "workspace_fixture.h"

#include "mutation_seed.h"
#include "processes.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

// The dynamic-creation and message-map definitions for the fixture's classes sit in this one
// source file, because the header declares them and more than one test includes it.
IMPLEMENT_DYNCREATE(TextDoc, CDocument)
IMPLEMENT_DYNCREATE(TextView, CView)
IMPLEMENT_DYNCREATE(WorkspaceChild, SECMDIChildWnd)
BEGIN_MESSAGE_MAP(WorkspaceChild, SECMDIChildWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
const CString kNight = TEXT("Night");

// The values "reg query <key> /s" lists, as "<subkey>|<name>|<type>|<data>",
// the subkey relative to the key queried, sorted (the order of values in a
// key means nothing).
std::vector<std::string> RegValues(const std::string& key)
{
    std::string output;
    // Exit status 0 means reg found the key and listed it.
    EXPECT_EQ(0, RunProgram("reg query \"" + key + "\" /s", output));
    std::vector<std::string> values;
    std::istringstream lines(output);
    std::string line, current;
    while (std::getline(lines, line))
    {
        // Output lines end in CR LF, so the CR is dropped before the fields are split.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines starting with "HKEY_" name a key. The root is spelled out there, while key begins
        // "HKCU\", so the search skips those five characters. For key "HKCU\S\W" and line
        // "HKEY_CURRENT_USER\S\W\window_0", what follows the queried key is "\window_0", and its
        // backslash is removed. A line that does not contain the key is kept whole.
        if (line.rfind("HKEY_", 0) == 0)
        {
            size_t at = line.find(key.substr(5));
            current = at == std::string::npos ? line : line.substr(at + key.size() - 5);
            if (!current.empty() && current[0] == '\\')
                current.erase(0, 1);
            continue;
        }
        std::istringstream fields(line);
        std::string name, type, data;
        // Value lines start with a name and a type; blank lines fail here and are skipped.
        if (!(fields >> name >> type))
            continue;
        // The rest of the line is the data, with leading spaces trimmed; for an empty string it is
        // "".
        std::getline(fields, data);
        data.erase(0, data.find_first_not_of(' '));
        values.push_back(current + "|" + name + "|" + type + "|" + data);
    }
    // Sorted, so the comparison does not depend on the order in which reg lists values.
    std::sort(values.begin(), values.end());
    return values;
}

// The hex text "reg" shows for a placement.
std::string PlacementHex(HWND hWnd)
{
    // The length field is set before GetWindowPlacement fills the struct.
    WINDOWPLACEMENT wp = { sizeof(wp) };
    ::GetWindowPlacement(hWnd, &wp);
    std::string hex;
    const BYTE* p = (const BYTE*)&wp;
    // Every byte of the struct in memory order, as two uppercase hex digits, matching how reg
    // prints REG_BINARY data.
    for (size_t i = 0; i < sizeof(wp); i++)
    {
        char sz[3];
        sprintf(sz, "%02X", p[i]);
        hex += sz;
    }
    return hex;
}

CFrameWnd* FrameOf(CDocument* pDoc)
{
    POSITION pos = pDoc->GetFirstViewPosition();
    // The frame of the document's first view; the document needs at least one view.
    return pDoc->GetNextView(pos)->GetParentFrame();
}
}  // namespace

// Either toolkit frame is recorded as one (its layout kept as the toolkit's
// state); only the MDI frame as an MDI frame.
TEST(SECWorkspaceManagerTest, BothToolkitFramesKeepTheToolkitsLayout)
{
    const struct
    {
        const char* name;
        CFrameWnd* (*make)();
        DWORD dwType;
    } frames[] = {
        { "MDI", [] { return (CFrameWnd*)MakeFrame<SECMDIFrameWnd>(); },
          (DWORD)(SECWindowInfo::kToolkitFrame | SECWindowInfo::kMDIFrame) },
        { "single document", [] { return (CFrameWnd*)MakeFrame<SECFrameWnd>(); }, (DWORD)SECWindowInfo::kToolkitFrame },
        { "framework", [] { return MakeFrame<CFrameWnd>(); }, 0u },
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.name);
        CFrameWnd* pFrame = f.make();
        SECWindowInfo info;
        // The type starts with kMDIFrame set, so the plain framework case shows that SetFrameType
        // clears the bit rather than leaving it.
        info.m_dwType = SECWindowInfo::kMDIFrame;
        info.SetFrameType(pFrame);
        EXPECT_EQ(f.dwType, info.m_dwType);
        pFrame->DestroyWindow();
    }
}

TEST(SECWorkspaceManagerTest, ASavedWorkspaceHasTheStoredLayout)
{
    Desktop desktop;
    TextDoc* pBatch = desktop.Open(desktop.pBatches, TEXT("night.bat"));
    TextDoc* pLog = desktop.Open(desktop.pLogs, TEXT("night.log"));
    ASSERT_TRUE(pBatch != NULL && pLog != NULL);
    ASSERT_TRUE(desktop.manager.AddWorkspace(kNight));
    desktop.manager.SaveWorkspace(kNight);
    EXPECT_EQ(kNight, desktop.manager.GetActiveWorkspace());

    // The list key holds the one name and a count of 1.
    const std::vector<std::string> kList = { "|worspace_0|REG_SZ|Night", "|worspace_count|REG_DWORD|0x1" };
    EXPECT_EQ(kList, RegValues(desktop.Key("Workspace List")));
    const std::string kBatchPath = (LPCTSTR)Desktop::Path(TEXT("night.bat"));
    const std::string kLogPath = (LPCTSTR)Desktop::Path(TEXT("night.log"));
    // Record 0 is the main frame, which has no document type or path. Records 1 and 2 are the
    // documents in the order they were opened, titled Window 0 and Window 1.
    const std::vector<std::string> kRecords = {
        "window_0|DocType|REG_SZ|",
        "window_0|PathName|REG_SZ|",
        "window_0|Type|REG_DWORD|0x7",
        "window_0|WindowPlacement|REG_BINARY|" + PlacementHex(desktop.pFrame->m_hWnd),
        "window_0|WindowTitle|REG_SZ|Vantorel Administrator",
        "window_1|DocType|REG_SZ|Batch Diagram",
        "window_1|PathName|REG_SZ|" + kBatchPath,
        "window_1|Type|REG_DWORD|0x0",
        "window_1|WindowPlacement|REG_BINARY|" + PlacementHex(FrameOf(pBatch)->m_hWnd),
        "window_1|WindowTitle|REG_SZ|Window 0",
        "window_2|DocType|REG_SZ|Run Log",
        "window_2|PathName|REG_SZ|" + kLogPath,
        "window_2|Type|REG_DWORD|0x0",
        "window_2|WindowPlacement|REG_BINARY|" + PlacementHex(FrameOf(pLog)->m_hWnd),
        "window_2|WindowTitle|REG_SZ|Window 1",
    };
    EXPECT_EQ(kRecords, RegValues(desktop.Key("Workspaces\\Night")));

    // The layout and the toolbar options are in the profile under the name.
    std::string profile = std::string("HKCU\\Software\\") + kWorkspaceCompany + "\\" + AfxGetApp()->m_pszProfileName;
    std::string output;
    // Only the exit status is checked: 0 means the value exists.
    EXPECT_EQ(0, RunProgram("reg query \"" + profile + "\\Night-Summary\" /v Bars", output)) << output;
    EXPECT_EQ(0, RunProgram("reg query \"" + profile + "\\Night-ToolBarManager\" /v CoolLook", output)) << output;
}

TEST(SECWorkspaceManagerTest, DocumentsComeBackWhereTheyWere)
{
    const struct
    {
        const char* name;
        LPCTSTR lpszSaveAs;  // what the untitled document's Save As answers
        const char* restoredPath;
    } cases[] = {
        { "untitled saved", TEXT("saved.log"), "saved.log" },
        { "untitled, save cancelled", TEXT(""), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Desktop desktop;
        TextDoc* pBatch = desktop.Open(desktop.pBatches, TEXT("day.bat"));
        TextDoc* pUntitled = desktop.Open(desktop.pLogs, NULL);
        ASSERT_TRUE(pBatch != NULL && pUntitled != NULL);
        pBatch->SetModifiedFlag();
        pUntitled->SetModifiedFlag();
        FrameOf(pBatch)->MoveWindow(10, 20, 200, 120);
        FrameOf(pUntitled)->MoveWindow(40, 60, 180, 100);
        // An empty answer makes DoSave fail, as a cancelled Save As would; otherwise the answer is
        // the scratch path of the file.
        SaveAsAnswer() = *c.lpszSaveAs ? Desktop::Path(c.lpszSaveAs) : CString();
        // Saving runs DoSave on the untitled modified document, so its count becomes 1, but not on
        // the one that has a path.
        desktop.manager.SaveWorkspace(TEXT("Day"));
        // A modified document with a path is recorded as it is.
        EXPECT_EQ(0, pBatch->m_nSaves);
        EXPECT_EQ(1, pUntitled->m_nSaves);
        const std::string kExpected = *c.lpszSaveAs ? (LPCTSTR)Desktop::Path(c.lpszSaveAs) : "";
        const std::vector<std::string> kPaths = { (LPCTSTR)Desktop::Path(TEXT("day.bat")), kExpected };

        // Closing the workspace closes its windows and clears the active name.
        desktop.manager.CloseWorkspace();
        EXPECT_EQ(std::vector<std::string>(), desktop.OpenPaths());
        EXPECT_EQ(CString(), desktop.manager.GetActiveWorkspace());
        desktop.manager.OpenWorkspace(TEXT("Day"));
        // Restored in saved order; the untitled document whose save was cancelled comes back with
        // an empty path.
        ASSERT_EQ(kPaths, desktop.OpenPaths());
        POSITION pos = desktop.manager.GetFirstWindowPosition();
        CFrameWnd* pFirst = desktop.manager.GetNextWindow(pos);
        CFrameWnd* pSecond = desktop.manager.GetNextWindow(pos);
        EXPECT_EQ(desktop.pBatches, pFirst->GetActiveDocument()->GetDocTemplate());
        EXPECT_EQ(desktop.pLogs, pSecond->GetActiveDocument()->GetDocTemplate());
        // MoveWindow took left, top, width and height, so (10, 20, 200, 120) is the rectangle from
        // 10,20 to 210,140 in the MDI client.
        EXPECT_EQ(CRect(10, 20, 210, 140), RectInFrame(pFirst, CWnd::FromHandle(desktop.pFrame->m_hWndMDIClient)));
        EXPECT_EQ(CRect(40, 60, 220, 160), RectInFrame(pSecond, CWnd::FromHandle(desktop.pFrame->m_hWndMDIClient)));
        EXPECT_EQ(TEXT("Day"), desktop.manager.GetActiveWorkspace());
    }
}

TEST(SECWorkspaceManagerTest, SavingAgainLeavesNoStaleRecords)
{
    Desktop desktop;
    desktop.Open(desktop.pBatches, TEXT("a.bat"));
    desktop.Open(desktop.pBatches, TEXT("b.bat"));
    TextDoc* pLast = desktop.Open(desktop.pLogs, TEXT("c.log"));
    desktop.manager.SaveWorkspace(kNight);
    // The first save writes window_0 to window_3, the main frame and three documents. After the
    // close, three records remain, and window_3 is expected to be gone.
    FrameOf(pLast)->SendMessage(WM_CLOSE);
    desktop.manager.SaveWorkspace(kNight);

    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.Open(desktop.manager.GetWorkspacesKey() + kNight));
    std::vector<std::string> keys;
    CString strKey;
    // EnumerateKeys returns false once it is past the last subkey.
    for (DWORD i = 0; reg.EnumerateKeys(i, strKey); i++)
        keys.push_back((LPCTSTR)strKey);
    EXPECT_EQ((std::vector<std::string>{ "window_0", "window_1", "window_2" }), keys);
}

// Damaged records: each is read whole or skipped, and opening restores the
// records read; the others still open.
TEST(SECWorkspaceManagerTest, DamagedRecordsAreReadWholeOrSkipped)
{
    Desktop desktop;
    desktop.Open(desktop.pBatches, TEXT("m.bat"));
    desktop.Open(desktop.pLogs, TEXT("m.log"));
    desktop.manager.SaveWorkspace(kNight);
    // Record 0 is the main frame and records 1 and 2 are the two documents.
    const CString kKey = desktop.manager.GetWorkspacesKey() + kNight;
    // The pristine values of each record.
    struct Record
    {
        CString path, type;
        DWORD dwType;
        CByteArray placement;
    };
    // Opens window_i below the workspace key; one SECRegistry is moved from record to record this
    // way.
    auto openRecord = [&](SECRegistry& reg, int i) {
        CString strRecord;
        strRecord.Format(TEXT("%s\\window_%d"), (LPCTSTR)kKey, i);
        return reg.Open(strRecord);
    };
    std::vector<Record> pristine(3);
    for (int i = 0; i < 3; i++)
    {
        SECRegistry reg;
        reg.Connect(HKEY_CURRENT_USER);
        ASSERT_TRUE(openRecord(reg, i));
        reg.GetStringValue(TEXT("PathName"), pristine[i].path);
        reg.GetStringValue(TEXT("DocType"), pristine[i].type);
        reg.GetDoubleWordValue(TEXT("Type"), pristine[i].dwType);
        reg.GetBinaryValue(TEXT("WindowPlacement"), pristine[i].placement);
    }
    enum Mutation { kShortPlacement, kLongPlacement, kLengthField, kPlacementBytes, kNoPlacement, kUnknownType,
                    kNoDocType, kNoPath, kTypeBits, kMutations };
    const char* kNames[] = { "short placement", "long placement", "length field", "placement bytes", "no placement",
                             "unknown type", "no doc type", "no path", "type bits" };
    // The seed is printed with each failure and in the summary, so a run can be repeated.
    const unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    std::map<std::string, int> read, skipped, opened;
    const int kRuns = 1000;
    for (int run = 0; run < kRuns; run++)
    {
        int nRecord = (int)(random() % 3);
        Mutation mutation = (Mutation)(random() % kMutations);
        // Every record as saved, then one damaged.
        SECRegistry reg;
        reg.Connect(HKEY_CURRENT_USER);
        for (int i = 0; i < 3; i++)
        {
            ASSERT_TRUE(openRecord(reg, i));
            reg.SetStringValue(TEXT("PathName"), pristine[i].path);
            reg.SetStringValue(TEXT("DocType"), pristine[i].type);
            reg.SetDoubleWordValue(TEXT("Type"), pristine[i].dwType);
            reg.SetBinaryValue(TEXT("WindowPlacement"), pristine[i].placement);
        }
        const Record& r = pristine[nRecord];
        ASSERT_TRUE(openRecord(reg, nRecord));
        CByteArray placement;
        placement.Copy(r.placement);
        switch (mutation)
        {
        // Shortens the placement below 44 bytes, the size of WINDOWPLACEMENT, to between 0 and 43.
        case kShortPlacement: placement.SetSize(random() % 44); break;
        // Lengthens it to between 45 and 84 bytes.
        case kLongPlacement: placement.SetSize(45 + random() % 40); break;
        // XOR with a value from 1 to 255 always changes one byte of the 4-byte length field.
        case kLengthField: placement[random() % 4] ^= (BYTE)(1 + random() % 255); break;
        // Changes a byte after the length field, possibly to the same value; such a record is
        // still read whole.
        case kPlacementBytes: placement[4 + random() % 40] = (BYTE)random(); break;
        case kUnknownType: reg.SetStringValue(TEXT("DocType"), TEXT("No Such Type")); break;
        case kNoDocType: reg.DeleteValue(TEXT("DocType")); break;
        case kNoPath: reg.DeleteValue(TEXT("PathName")); break;
        // XOR with 4 flips one type bit; the record is still read whole.
        case kTypeBits: reg.SetDoubleWordValue(TEXT("Type"), r.dwType ^ 4); break;
        default: break;
        }
        // Only kNoPlacement deletes the value. Every other mutation writes the placement back,
        // unchanged unless it was a placement mutation.
        if (mutation == kNoPlacement)
            reg.DeleteValue(TEXT("WindowPlacement"));
        else
            reg.SetBinaryValue(TEXT("WindowPlacement"), placement);
        reg.Close();

        SECWorkspaceState state;
        ASSERT_TRUE(desktop.manager.ReadState(&state, kNight));
        // A record is dropped only when its placement has the wrong size, a changed length field
        // or no value at all; every other mutation keeps all 3 records.
        const bool bWhole = mutation != kShortPlacement && mutation != kLongPlacement && mutation != kLengthField &&
                            mutation != kNoPlacement;
        ASSERT_EQ(bWhole ? 3 : 2, state.m_records.GetCount()) << kNames[mutation] << ", seed " << seed;
        (bWhole ? read : skipped)[kNames[mutation]]++;
        for (POSITION pos = state.m_records.GetHeadPosition(); pos != NULL;)
        {
            auto* pInfo = (SECWindowInfo*)state.m_records.GetNext(pos);
            // Every record that was read has a full placement, with a length of 44.
            EXPECT_EQ(44u, pInfo->m_wp.length);
            // A path is either one of the two documents' own or empty, as for the main frame or a
            // deleted PathName.
            EXPECT_TRUE(pInfo->m_strPathName.IsEmpty() || pInfo->m_strPathName == pristine[1].path ||
                        pInfo->m_strPathName == pristine[2].path);
        }
        // Opening restores what was read: a record of an unknown type or a
        // main-frame record never opens a document.
        if (run % 50 == 0)
        {
            desktop.manager.OpenWorkspace(kNight);
            int nDocRecords = 0;
            for (POSITION pos = state.m_records.GetHeadPosition(); pos != NULL;)
            {
                auto* pInfo = (SECWindowInfo*)state.m_records.GetNext(pos);
                // Counts the records expected to open a document: not the main frame, and with a
                // document type that a template knows.
                if (!(pInfo->m_dwType & SECWindowInfo::kMainFrame) && !pInfo->m_strDocType.IsEmpty() &&
                    pInfo->m_strDocType != TEXT("No Such Type"))
                    nDocRecords++;
            }
            // The registered windows after opening match those records one for one.
            EXPECT_EQ(nDocRecords, (int)desktop.OpenPaths().size()) << kNames[mutation] << ", seed " << seed;
            opened[kNames[mutation]]++;
        }
    }
    // The summary shows how often each mutation was read, skipped and opened under this seed.
    printf("seed %u, %d mutated records:", seed, kRuns);
    for (const char* name : kNames)
        printf(" %s %d read, %d skipped, %d opened;", name, read[name], skipped[name], opened[name]);
    printf("\n");
}

TEST(SECWorkspaceManagerTest, ACountPastTheStoredNamesReadsTheNamesThere)
{
    Desktop desktop;
    desktop.manager.AddWorkspace(TEXT("One"));
    desktop.manager.AddWorkspace(TEXT("Two"));
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    CString strList = desktop.manager.GetListKey();
    // GetListKey ends with a backslash, which is cut off before Open.
    ASSERT_TRUE(reg.Open(strList.Left(strList.GetLength() - 1)));
    // A count far past the two names stored. Reading still yields just the names that are present.
    reg.SetDoubleWordValue(TEXT("worspace_count"), 0x7FFFFFFF);
    reg.Close();
    desktop.manager.ReadWorkspaceList();
    EXPECT_EQ(2, desktop.manager.GetWorkspaceNames().GetCount());
    EXPECT_TRUE(desktop.manager.IsWorkspace(TEXT("Two")));
}

TEST(SECWorkspaceManagerTest, TheMenuListsEightNamesAndTheManager)
{
    const CString kManagerItem = TEXT("&Workspaces...");
    const struct
    {
        int nNames;
        std::vector<std::string> items;  // "<id> <text>", a '*' before a checked one
    } cases[] = {
        { 0, { "100 &New", "43031 &Workspaces...", "101 E&xit" } },
        { 1, { "100 &New", "*43031 &1 W1", "101 E&xit" } },
        { 8,
          { "100 &New", "*43031 &1 W1", "43032 &2 W2", "43033 &3 W3", "43034 &4 W4", "43035 &5 W5", "43036 &6 W6",
            "43037 &7 W7", "43038 &8 W8", "101 E&xit" } },
        { 12,
          { "100 &New", "*43031 &1 W1", "43032 &2 W2", "43033 &3 W3", "43034 &4 W4", "43035 &5 W5", "43036 &6 W6",
            "43037 &7 W7", "43038 &8 W8", "43039 &Workspaces...", "101 E&xit" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nNames << " names");
        Desktop desktop;
        for (int i = 1; i <= c.nNames; i++)
        {
            CString name;
            name.Format(TEXT("W%d"), i);
            // Names are added straight to the manager's list, without being stored.
            desktop.manager.GetWorkspaceNames().AddTail(name);
        }
        // W1 is active, so its item is the checked one.
        desktop.manager.SetActiveWorkspace(TEXT("W1"));
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 100, TEXT("&New"));
        // The update replaces this placeholder, whose ID is the first name ID, with the workspace
        // items.
        menu.AppendMenu(MF_STRING, ID_SEC_WORKSPACE_FIRST_NAME, TEXT("(workspaces)"));
        menu.AppendMenu(MF_STRING, 101, TEXT("E&xit"));
        // Shown twice: the second time replaces the items the first put in.
        for (int nShown = 0; nShown < 2; nShown++)
        {
            CCmdUI state;
            state.m_pMenu = &menu;
            // Points the update at the placeholder's position, 1. Up to eight names take
            // consecutive IDs from there. With no names, the manager item takes the first ID; with
            // more than eight, it takes the ID after the eighth name.
            state.m_nIndex = 1;
            state.m_nID = ID_SEC_WORKSPACE_FIRST_NAME;
            state.m_nIndexMax = menu.GetMenuItemCount();
            // Running the update a second time, over the items the first run put in, leaves the
            // same menu as running it once.
            state.DoUpdate(&desktop.manager, FALSE);
        }
        std::vector<std::string> items;
        for (int i = 0; i < (int)menu.GetMenuItemCount(); i++)
        {
            CString text;
            menu.GetMenuString(i, text, MF_BYPOSITION);
            BOOL bChecked = (menu.GetMenuState(i, MF_BYPOSITION) & MF_CHECKED) != 0;
            items.push_back((bChecked ? "*" : "") + std::to_string(menu.GetMenuItemID(i)) + " " + (LPCTSTR)text);
        }
        EXPECT_EQ(c.items, items);
    }
}

TEST(SECWorkspaceManagerTest, RenamingMovesTheToolbarOptionsWithoutApplyingThem)
{
    Desktop desktop;
    // Large buttons are on while saving and off afterwards, so the stored option differs from the
    // live one.
    desktop.pToolBars->SetLargeButtons(TRUE);
    desktop.manager.SaveWorkspace(TEXT("Large"));
    desktop.pToolBars->SetLargeButtons(FALSE);

    ASSERT_TRUE(desktop.manager.RenameWorkspace(TEXT("Large"), TEXT("Big")));
    EXPECT_FALSE(desktop.pToolBars->LargeButtons()) << "the live frame keeps its options";
    // The renamed workspace's toolbar section holds the value saved under the old name.
    EXPECT_EQ(1u, AfxGetApp()->GetProfileInt(TEXT("Big-ToolBarManager"), TEXT("LargeButtons"), 0));
    SECRegistry reg;
    reg.Connect(HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.Open(desktop.manager.GetWorkspacesKey() + TEXT("Large")));
    EXPECT_TRUE(reg.Open(desktop.manager.GetWorkspacesKey() + TEXT("Big")));
    // The layout's sections moved too: none is left under the old name (as
    // none is under the dialog's temporary names).
    EXPECT_LT(0, (int)AfxGetApp()->GetProfileInt(TEXT("Big-Summary"), TEXT("Bars"), 0));
    HKEY hApp = AfxGetApp()->GetAppRegistryKey();
    for (LPCTSTR lpszSection : {TEXT("Large-Summary"), TEXT("Large-Bar0"), TEXT("Large-ToolBarManager")})
    {
        HKEY hKey = NULL;
        LONG nResult = ::RegOpenKeyEx(hApp, lpszSection, 0, KEY_READ, &hKey);
        if (nResult == ERROR_SUCCESS)
            ::RegCloseKey(hKey);
        EXPECT_NE(ERROR_SUCCESS, nResult) << lpszSection;
    }
    ::RegCloseKey(hApp);

    // Opening the workspace applies them.
    desktop.manager.OpenWorkspace(TEXT("Big"));
    EXPECT_TRUE(desktop.pToolBars->LargeButtons());
}
