// The sample application: a main window with the menu and accelerators of
// its resources, painted shapes and text, and a modeless dialog with an
// edit, a check box, a combo box filled from its init data, a list control
// and a tool tip. Its picture goes to build/<arch>/pictures/sample_app.png.
// The application object: the entry point, the recent-file list and Exit.
#include <framework/framework.h>
#include <gtest/gtest.h>

#include "gui_resources.h"
#include "picture.h"

#include <string>
#include <vector>

namespace
{
// OnPaint draws with these, and the test checks the captured picture against the same values.
const COLORREF kShapeFill = RGB(0, 128, 255);
const COLORREF kFrameColour = RGB(200, 0, 0);
const CRect kShapeRect(20, 20, 140, 100);

class SampleMainWnd : public CWnd
{
public:
    int m_nNewCommands = 0;
    HACCEL m_hAccel = NULL;
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        // The client area is cleared to white first, so every pixel of the picture is one the code
        // painted.
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        CBrush brush(kShapeFill);
        CPen pen(PS_SOLID, 1, kFrameColour);
        // The brush fills the rectangle's inside, and the 1-pixel pen draws its border, so the
        // left edge at x=20 takes kFrameColour.
        CBrush* pOldBrush = dc.SelectObject(&brush);
        CPen* pOldPen = dc.SelectObject(&pen);
        dc.Rectangle(kShapeRect);
        dc.Ellipse(160, 20, 260, 100);
        dc.SelectObject(pOldBrush);
        dc.SelectObject(pOldPen);
        // A transparent background keeps the text from painting boxes over the white.
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(20, 120, CString("Batch diagram"));
        dc.Draw3dRect(CRect(20, 150, 260, 170), RGB(255, 255, 255), RGB(64, 64, 64));
    }
    afx_msg void OnFileNew() { ++m_nNewCommands; }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Without a table it returns FALSE and the message goes on; a matched accelerator sends
        // WM_COMMAND to this window, reaching OnFileNew through the message map.
        return m_hAccel != NULL && ::TranslateAccelerator(m_hWnd, m_hAccel, pMsg);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SampleMainWnd, CWnd)
    ON_WM_PAINT()
    ON_COMMAND(ID_SAMPLE_NEW, OnFileNew)
END_MESSAGE_MAP()

class ToolsDialog : public CDialog
{
public:
    CListCtrl m_steps;
    CToolTipCtrl m_tip;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Subclassing attaches m_steps to the dialog's existing control, so the calls below act on
        // it.
        m_steps.SubclassDlgItem(IDC_STEPS, this);
        m_steps.InsertColumn(0, "Step", LVCFMT_LEFT, 120);
        m_steps.InsertColumn(1, "Agent", LVCFMT_LEFT, 100);
        m_steps.InsertItem(0, "Copy files");
        m_steps.SetItemText(0, 1, "HOST1");
        m_steps.InsertItem(1, "Run report");
        m_steps.SetItemText(1, 1, "HOST2");
        SetDlgItemText(IDC_NAME, "Nightly batch");
        CheckDlgButton(IDC_ENABLED, BST_CHECKED);
        // Index 1 is selected; the combo's strings come from the dialog's init data, and the test
        // expects "Green" there.
        SendDlgItemMessage(IDC_COLOUR, CB_SETCURSEL, 1);
        m_tip.Create(this);
        m_tip.AddTool(GetDlgItem(IDC_NAME), "The batch's name");
        return TRUE;
    }
    // The dialog is modeless, made with Create, so OK and Cancel only hide it; the test destroys
    // it itself.
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
};

TEST(SampleAppTest, MainWindowAndToolsDialogRunAndArePictured)
{
    SampleMainWnd main;
    CString title;
    title.LoadString(IDS_SAMPLE_TITLE);
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), title,
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 520, 320, NULL, NULL));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_SAMPLE_MENU));
    main.SetMenu(&menu);
    main.m_hAccel = ::LoadAccelerators(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_SAMPLE_ACCEL));
    ASSERT_NE((HACCEL)NULL, main.m_hAccel);
    // The main window is registered so the application's message translation can reach its
    // PreTranslateMessage.
    AfxGetApp()->m_pMainWnd = &main;

    // Ctrl+N through the application's translation reaches the command.
    MSG msg = { main.m_hWnd, WM_KEYDOWN, 'N', 1 };
    BYTE keys[256];
    GetKeyboardState(keys);
    // Setting the high bit makes Ctrl read as held when the accelerator is matched; it is cleared
    // afterwards so later code does not see Ctrl down.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_TRUE(AfxGetApp()->PreTranslateMessage(&msg));
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    // The accelerator's command was sent, not posted, so it has already been counted.
    EXPECT_EQ(1, main.m_nNewCommands);

    ToolsDialog tools;
    ASSERT_TRUE(tools.Create(IDD_SAMPLE_TOOLS, &main));
    tools.SetWindowPos(NULL, 280, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    tools.ShowWindow(SW_SHOW);
    // Pending paints run now, so the captured pictures hold the shapes and text.
    main.UpdateWindow();
    tools.UpdateWindow();

    CComboBox* pColour = (CComboBox*)tools.GetDlgItem(IDC_COLOUR);
    EXPECT_EQ(3, pColour->GetCount()) << "the combo box is filled from the dialog's init data";
    CString colour;
    pColour->GetLBText(1, colour);
    EXPECT_STREQ("Green", colour);
    EXPECT_EQ(2, tools.m_steps.GetItemCount());
    EXPECT_STREQ("HOST2", tools.m_steps.GetItemText(1, 1));
    EXPECT_EQ(1, tools.m_tip.GetToolCount());

    Picture mainPicture = Picture::OfWindow(main.m_hWnd);
    ASSERT_FALSE(mainPicture.Empty());
    CPoint origin(0, 0);
    ::ClientToScreen(main.m_hWnd, &origin);
    CRect windowRect;
    main.GetWindowRect(&windowRect);
    // The picture covers the whole window, so client points shift by the client origin minus the
    // window's corner; with the client at screen (18,61) and the window at (10,10), the centre
    // (80,60) becomes (88,111).
    CPoint inside = kShapeRect.CenterPoint() + CSize(origin.x - windowRect.left, origin.y - windowRect.top);
    EXPECT_EQ(kShapeFill, mainPicture.At(inside.x, inside.y));
    // x = kShapeRect.left is the pen's 1-pixel border, so it is the frame colour, not the fill.
    EXPECT_EQ(kFrameColour, mainPicture.At(kShapeRect.left + origin.x - windowRect.left,
                                           inside.y));
    EXPECT_NE("", mainPicture.SavePng("sample_app"));
    EXPECT_NE("", Picture::OfWindow(tools.m_hWnd).SavePng("sample_tools"));

    tools.DestroyWindow();
    // The application's pointer is cleared before the stack window it points at is destroyed.
    AfxGetApp()->m_pMainWnd = NULL;
    main.DestroyWindow();
}
}  // namespace

namespace
{
TEST(ApplicationTest, TheEntryPointRunsTheApplicationUntilQuit)
{
    const int kExitCode = 7;
    ::PostQuitMessage(kExitCode);
    EXPECT_EQ(kExitCode, AfxWinMain(::GetModuleHandle(NULL), NULL, (LPSTR) "", SW_SHOWMINIMIZED));
    EXPECT_EQ(SW_SHOWMINIMIZED, AfxGetApp()->m_nCmdShow);
}

// The menu's entries from the first recent-file item on, as text.
std::vector<std::string> RecentEntries(HMENU hMenu)
{
    std::vector<std::string> entries;
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        UINT nID = ::GetMenuItemID(hMenu, i);
        // Only recent-file IDs count, so New and Exit never appear in the result.
        if (nID < ID_FILE_MRU_FILE1 || nID > ID_FILE_MRU_FILE16)
            continue;
        char szText[MAX_PATH] = "";
        ::GetMenuStringA(hMenu, i, szText, sizeof(szText), MF_BYPOSITION);
        bool bGrey = (::GetMenuState(hMenu, i, MF_BYPOSITION) & MF_GRAYED) != 0;
        entries.push_back(std::string(szText) + (bGrey ? " (grey)" : ""));
    }
    return entries;
}

TEST(ApplicationTest, RecentFilesKeepTheNewestOnceAndFillTheMenu)
{
    CWinApp* pApp = AfxGetApp();
    // With a size of 0 there is no list, so the file added next is dropped.
    pApp->LoadStdProfileSettings(0);  // no list: adding does nothing
    pApp->AddToRecentFileList("C:\\none.vsd");
    EXPECT_EQ(nullptr, pApp->m_pRecentFileList);
    pApp->LoadStdProfileSettings(3);
    // Entries read from the profile are removed, so the steps start from an empty list.
    while (pApp->m_pRecentFileList->GetSize() > 0)
        pApp->m_pRecentFileList->Remove(0);

    // Made with new because a CFrameWnd deletes itself when its window is destroyed, so the test
    // never deletes it.
    CFrameWnd* pFrame = new CFrameWnd;
    ASSERT_TRUE(pFrame->Create(NULL, TEXT("Recent files")));
    pApp->m_pMainWnd = pFrame;
    HMENU hPopup = ::CreatePopupMenu();
    ::AppendMenuA(hPopup, MF_STRING, ID_SAMPLE_NEW, "New");
    ::AppendMenuA(hPopup, MF_STRING, ID_FILE_MRU_FILE1, "Recent File");
    ::AppendMenuA(hPopup, MF_STRING, ID_APP_EXIT, "Exit");
    // A non-empty name is added, an empty one adds nothing, and NULL opens the first entry; for
    // example, after d.vsd the list is d, c, A, opening d fails, and c and A remain.
    static const struct
    {
        const char* added;  // NULL: the first entry's file fails to open
        std::vector<std::string> entries;
    } steps[] = {
        { "", { "Recent File (grey)" } },
        { "C:\\a.vsd", { "&1 C:\\a.vsd" } },
        { "C:\\b.vsd", { "&1 C:\\b.vsd", "&2 C:\\a.vsd" } },
        { "c:\\A.VSD", { "&1 c:\\A.VSD", "&2 C:\\b.vsd" } },  // once, letter case aside
        { "C:\\c.vsd", { "&1 C:\\c.vsd", "&2 c:\\A.VSD", "&3 C:\\b.vsd" } },
        { "C:\\d.vsd", { "&1 C:\\d.vsd", "&2 C:\\c.vsd", "&3 c:\\A.VSD" } },  // at most three
        { NULL, { "&1 C:\\c.vsd", "&2 c:\\A.VSD" } },  // no template opens it: it leaves the list
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.added != NULL ? step.added : "open the first");
        if (step.added == NULL)
            pFrame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1);
        else if (*step.added != '\0')
            pApp->AddToRecentFileList(step.added);
        // The frame rewrites the recent-file items of the popup as it is about to show, so the
        // menu is read only after this.
        pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hPopup, 0);
        EXPECT_EQ(step.entries, RecentEntries(hPopup));
        // The recent-file entries are inserted where the placeholder stood, so Exit stays the last
        // item.
        EXPECT_EQ(ID_APP_EXIT, ::GetMenuItemID(hPopup, ::GetMenuItemCount(hPopup) - 1));
    }

    // The list comes back from the profile.
    pApp->m_pRecentFileList->WriteList();
    // The list written out is read back, with the newest file first.
    pApp->LoadStdProfileSettings(3);
    ASSERT_EQ(2, pApp->m_pRecentFileList->GetSize());
    EXPECT_STREQ("C:\\c.vsd", (*pApp->m_pRecentFileList)[0]);

    // Exit closes the main window.
    HWND hFrame = pFrame->m_hWnd;
    pFrame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_FALSE(::IsWindow(hFrame));
    MSG msg;
    // Any WM_QUIT left by closing the main window is removed, so it cannot end a later test's
    // message loop.
    while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
    pApp->m_pMainWnd = NULL;
    // A size of 0 leaves no list for the tests that follow.
    pApp->LoadStdProfileSettings(0);
    ::DestroyMenu(hPopup);
}
}  // namespace

TEST(ResourceTest, AResourceIsFoundInItsModuleAndAResourceExceptionSaysWhatFailed)
{
    // The menu resource is found in the test's own module.
    EXPECT_EQ(AfxGetInstanceHandle(), AfxFindResourceHandle(MAKEINTRESOURCE(IDR_SAMPLE_MENU), RT_MENU));
    try
    {
        // MFC throws exceptions as pointers, so the catch takes CException* and frees it with
        // Delete, not delete.
        AfxThrowResourceException();
    }
    catch (CException* e)
    {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CResourceException)));
        TCHAR szMessage[64];
        EXPECT_TRUE(e->GetErrorMessage(szMessage, 64));
        EXPECT_STREQ(TEXT("A required resource was unavailable."), szMessage);
        e->Delete();
    }
}
