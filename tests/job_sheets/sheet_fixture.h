// What the sheet tests share: recorded message boxes, a modeless sheet
// driven through its controls, a real zqserver (or the stand-in server)
// with the console's connection to it, and stored objects to open.
#pragma once

#include <batch/script_dialog.h>
#include <batch/sheet_resources.h>

#include <console/console_rpc.h>
#include <model/batch.h>
#include <model/steps.h>

#include <against_server.h>
#include <fake_server_client.h>
#include <gui_test_app.h>
#include <message_box.h>
#include <picture.h>
#include <zqserver_copy.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheets
{
const int kRules = 0, kEnvironment = 1, kConstraints = 2, kAgents = 3;
// The sheet's Apply button.
const UINT kApplyButton = 0x3021;

// Message boxes are recorded and answered with `answer`.
struct Messages {
    static std::vector<std::string>& Shown()
    {
        static std::vector<std::string> shown;
        return shown;
    }
    static int& Answer()
    {
        static int answer = IDOK;
        return answer;
    }
    // The icon of each message shown (MB_ICONINFORMATION and the like).
    static std::vector<UINT>& Icons()
    {
        static std::vector<UINT> icons;
        return icons;
    }
    static int Record(LPCTSTR text, UINT nType)
    {
        Shown().push_back(text);
        Icons().push_back(nType & MB_ICONMASK);
        return Answer();
    }
};

inline std::string Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return (const char*)text;
}

inline void Pump()
{
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        Sleep(10);
    }
}

// The next message box shown for real, as a person sees it: its text, and
// a picture of it with `sheet` saved under `name`; OK then closes it. A
// thread timer's procedure, as the box runs its own loop.
struct RealBox {
    static HWND& Sheet()
    {
        static HWND sheet = NULL;
        return sheet;
    }
    static std::string& Name()
    {
        static std::string name;
        return name;
    }
    static std::string& Shown()
    {
        static std::string shown;
        return shown;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND box = ShownMessageBox(Sheet());
        if (box == NULL)
            return;
        ::KillTimer(NULL, timer);
        ForEachBoxText(box, [](const std::string& text) { Shown() += text; });
        RECT bounds;
        Picture::OfWindows({Sheet(), box}, &bounds).SavePng(Name());
        ::SendMessage(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }
    // Until the box is closed, boxes are shown for real.
    RealBox(HWND sheet, const std::string& name)
    {
        Sheet() = sheet;
        Name() = name;
        Shown().clear();
        m_previous = AfxSetMessageBoxHandler(NULL);
        m_timer = ::SetTimer(NULL, 0, 50, Tick);
    }
    ~RealBox()
    {
        ::KillTimer(NULL, m_timer);
        AfxSetMessageBoxHandler(m_previous);
    }
    AFX_MESSAGEBOX_HANDLER m_previous;
    UINT_PTR m_timer;
};

// A modeless sheet, driven page by page as a user would.
template <class Sheet>
struct Driven {
    explicit Driven(const char* caption) : sheet(caption) {}
    ~Driven()
    {
        if (sheet.m_hWnd != NULL)
            sheet.DestroyWindow();
    }
    bool Open()
    {
        bool created = sheet.Create(NULL) != FALSE;
        Pump();
        return created;
    }
    CWnd* Page(int page) { return sheet.GetPage(page); }
    void Show(int page)
    {
        sheet.SetActivePage(page);
        Pump();
    }
    std::string Get(int page, UINT id)
    {
        CString text;
        Page(page)->GetDlgItemText(id, text);
        return (const char*)text;
    }
    void Set(int page, UINT id, const char* text) { Page(page)->SetDlgItemText(id, text); }
    // Types the text into the edit as keys do, over what it held: the
    // focus in it, each character a WM_CHAR.
    void Type(int page, UINT id, const char* text)
    {
        CWnd* edit = Page(page)->GetDlgItem(id);
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
        for (const char* c = text; *c != 0; ++c)
            edit->PostMessage(WM_CHAR, (WPARAM)(unsigned char)*c, 1);
        Pump();
    }
    // The focus leaves for the control, as a click or Tab moves it.
    void Leave(int page, UINT toID)
    {
        Page(page)->GetDlgItem(toID)->SetFocus();
        Pump();
    }
    bool Checked(int page, UINT id) { return Page(page)->IsDlgButtonChecked(id) == BST_CHECKED; }
    bool Enabled(int page, UINT id) { return Page(page)->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // A check box or radio set as a click leaves it, with the click's
    // notification.
    void Click(int page, UINT id, bool checked = true)
    {
        CWnd* p = Page(page);
        p->CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED);
        p->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)p->GetDlgItem(id)->m_hWnd);
    }
    void Radio(int page, UINT first, UINT last, UINT id)
    {
        Page(page)->CheckRadioButton(first, last, id);
        Click(page, id);
    }
    void Choose(int page, UINT id, int index)
    {
        CWnd* p = Page(page);
        p->SendDlgItemMessage(id, CB_SETCURSEL, index, 0);
        p->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)p->GetDlgItem(id)->m_hWnd);
    }
    int Chosen(int page, UINT id) { return (int)Page(page)->SendDlgItemMessage(id, CB_GETCURSEL, 0, 0); }
    // OK; TRUE when the sheet closed.
    bool Ok()
    {
        sheet.PressButton(PSBTN_OK);
        Pump();
        return Closed();
    }
    bool Closed() { return sheet.SendMessage(PSM_GETCURRENTPAGEHWND) == 0; }
    // <prefix>_rules.png, _environment, _constraints and _agents: each page
    // shown in turn.
    void SavePictures(const std::string& prefix)
    {
        const char* const names[] = {"_rules", "_environment", "_constraints", "_agents"};
        for (int page = kRules; page <= kAgents; ++page) {
            Show(page);
            sheet.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            Pump();
            Picture::OfWindow(sheet.m_hWnd).SavePng(prefix + names[page]);
        }
    }

    Sheet sheet;
};

// The console connected to a server of its own; message boxes recorded.
class SheetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }
    void SetUp() override
    {
        Messages::Shown().clear();
        Messages::Answer() = IDOK;
        m_previousHandler = AfxSetMessageBoxHandler(Messages::Record);
        gServerConnection = &m_connection;
    }
    void TearDown() override
    {
        m_connection.Disconnect();
        StopConsoleRpcServer();
        gServerConnection = NULL;
        AfxSetMessageBoxHandler(m_previousHandler);
    }

    ServerConnection m_connection;
    AFX_MESSAGEBOX_HANDLER m_previousHandler = NULL;
};

class AgainstServer : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        ASSERT_TRUE(m_server.copied);
        ASSERT_TRUE(m_server.StartDebug());
        ASSERT_TRUE(ConnectWithin(m_connection, 30000));
    }
    void TearDown() override
    {
        SheetTest::TearDown();
        m_server.Kill();
    }

    // Stores a new object of class T, filled by `fill`; its ID.
    template <class T, class Fill>
    long Store(const char* name, Fill fill)
    {
        CNeoLock lock;
        Scratch scratch;
        CNeoRef<T> object(scratch.Add<T>(0, name));
        fill(object.get());
        object->setDirty(kNeoChanged);
        EXPECT_EQ(m_connection.StoreObjects(scratch.get()), 0);
        return object->getID();
    }
    long StoreAgent(const char* name)
    {
        return Store<CPAgent>(name, [](CPAgent*) {});
    }
    // The server's object of a class with the ID, read into `into`.
    template <class T>
    T* Read(ConsoleDatabase& into, NeoClassID classID, long id)
    {
        m_connection.GetObjectByID(into.get(), classID, id);
        return static_cast<T*>(into.Find(classID, id));
    }

    ZqserverCopy m_server;
};

// The stand-in server, whose account tests answer what a test tells it.
class AgainstFakeServer : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        ASSERT_TRUE(m_fake.Start());
        ASSERT_EQ(m_connection.Connect(""), 0);
    }
    void TearDown() override
    {
        SheetTest::TearDown();
        m_fake.Quit();
    }
    void Command(const std::string& line) { m_fake.Command(line); }

    FakeServer m_fake;
};
}  // namespace sheets
