/*
 * Drives a separate console process from outside through Win32 window calls. It starts the
 * program, finds its visible top-level windows by process id, class and title prefix, answers
 * dialogs by posting button clicks, and sends keys. Most waits poll every kPoll milliseconds
 * against a bound passed through WaitBound. Registry helpers clear the saved layout and set the
 * tip option under the program's profile key. m_process is filled by StartAsLeft and cleared by
 * WaitForExit; Kill terminates the process and then waits through WaitForExit.
 */
#include "zqadmin_driver.h"

#include "wait_bound.h"

#include <commctrl.h>

#include <string.h>

#include <string>
#include <vector>

namespace
{
const int kHostCombo = 1003;
const int kControllerList = 108;
const int kNavigatorTree = 102;
const WPARAM kOpenCommand = 32835;
const DWORD kPoll = 100;
const char kAppKey[] = "Software\\Orvane\\Vantorel\\Vantorel Administrator";
// Long enough for a key's command (a step of a script) to be handled.
const DWORD kKeyWait = 500;

// In/out block passed to MatchWindow through EnumWindows' LPARAM. A NULL className or title skips
// that test, and found stays NULL when no window matches.
struct Search {
    DWORD processId;
    const char* className;
    const char* title;  // the start of the window's title
    HWND found;
};

// Returning FALSE stops EnumWindows at the first match. Windows of other processes and invisible
// windows are skipped. The title is compared as a prefix over strlen(search->title) characters, so
// "" matches any title, and text longer than 255 characters is cut.
BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM lParam)
{
    Search* search = (Search*)lParam;
    DWORD processId = 0;
    GetWindowThreadProcessId(hWnd, &processId);
    if (processId != search->processId || !IsWindowVisible(hWnd))
        return TRUE;
    char text[256] = "";
    if (search->className != NULL) {
        GetClassNameA(hWnd, text, sizeof text);
        if (lstrcmpA(text, search->className) != 0)
            return TRUE;
    }
    if (search->title != NULL) {
        GetWindowTextA(hWnd, text, sizeof text);
        if (strncmp(text, search->title, strlen(search->title)) != 0)
            return TRUE;
    }
    search->found = hWnd;
    return FALSE;
}

// Depth-first search: a direct child with the id wins; otherwise each child's subtree is searched
// in z-order. Returns NULL when no window has the id.
HWND FindDescendant(HWND parent, int id)
{
    if (HWND child = GetDlgItem(parent, id))
        return child;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND found = FindDescendant(child, id))
            return found;
    return NULL;
}

// Removes the bar layout and the window's place a console saved when it
// closed ("Toolbar State-*" and "Main Frame" sections), so that the next one
// starts with its bars and its window where they are made.
void ForgetSavedLayout()
{
    HKEY app = NULL;
    // Nothing is removed when the profile key does not exist yet.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAppKey, 0, KEY_READ | KEY_WRITE, &app) != ERROR_SUCCESS)
        return;
    char name[256];
    // i advances only when a key is kept or cannot be deleted. After a deletion the next subkey
    // moves into index i, and advancing would skip it. The loop ends on any enumeration failure,
    // including ERROR_NO_MORE_ITEMS.
    for (DWORD i = 0;;) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(app, i, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        // 14 is the length of "Toolbar State-", so every subkey starting with it matches.
        const bool saved = strncmp(name, "Toolbar State-", 14) == 0 || strcmp(name, "Main Frame") == 0;
        if (!saved || RegDeleteKeyA(app, name) != ERROR_SUCCESS)
            ++i;
    }
    RegCloseKey(app);
}
}  // namespace

void SetTipAtStartUp(bool shown)
{
    HKEY key = NULL;
    // Creates the Tip subkey when it is missing. On failure the setting is left as it was, without
    // a report.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kAppKey) + "\\Tip").c_str(), 0, NULL, 0, KEY_SET_VALUE,
                        NULL, &key, NULL) != ERROR_SUCCESS)
        return;
    DWORD value = shown ? 1 : 0;
    RegSetValueExA(key, "StartUp", 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
}

std::string LocalComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    // length is in/out. If the call fails, name stays empty and an empty string is returned.
    DWORD length = sizeof name;
    GetComputerNameA(name, &length);
    return name;
}

ZqadminProcess::~ZqadminProcess()
{
    Kill();
}

bool ZqadminProcess::Start(const std::string& path)
{
    ForgetSavedLayout();
    return StartAsLeft(path);
}

bool ZqadminProcess::StartAsLeft(const std::string& path)
{
    STARTUPINFOA startup = {sizeof startup};
    // The path is quoted so that spaces in it do not split the command line. &commandLine[0] gives
    // the non-const buffer that CreateProcessA takes.
    std::string commandLine = "\"" + path + "\"";
    return CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                          &m_process) != FALSE;
}

HWND ZqadminProcess::FindTopWindow(const char* className, const char* title) const
{
    Search search = {m_process.dwProcessId, className, title, NULL};
    EnumWindows(MatchWindow, (LPARAM)&search);
    return search.found;
}

HWND ZqadminProcess::WaitForConnectDialog(DWORD timeoutMs)
{
    return WaitForDialog("Connect", timeoutMs);
}

HWND ZqadminProcess::WaitForDialog(const char* title, DWORD timeoutMs) const
{
    timeoutMs = WaitBound(timeoutMs);
    // GetTickCount() - start is unsigned, so the elapsed time stays right across the tick
    // counter's wraparound.
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(kPoll))
        if (HWND dialog = FindTopWindow("#32770", title))
            return dialog;
    return NULL;
}

bool ZqadminProcess::Connect(const std::string& host, DWORD timeoutMs)
{
    HWND dialog = WaitForConnectDialog(timeoutMs);
    if (dialog == NULL)
        return false;
    HWND combo = GetDlgItem(dialog, kHostCombo);
    // Sent, so the host text is in the combo before the posted OK click is handled.
    SendMessageA(combo, WM_SETTEXT, 0, (LPARAM)host.c_str());
    // Posted, so this returns without waiting for the dialog to handle OK.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
    return true;
}

bool ZqadminProcess::CancelConnect(DWORD timeoutMs)
{
    HWND dialog = WaitForConnectDialog(timeoutMs);
    if (dialog == NULL)
        return false;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 (LPARAM)GetDlgItem(dialog, IDCANCEL));
    return true;
}

bool ZqadminProcess::CloseTip(DWORD timeoutMs)
{
    HWND tip = WaitForDialog("Tip of the Day", timeoutMs);
    if (tip == NULL)
        return false;
    PostMessageA(tip, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(tip, IDOK));
    // Gone before the caller looks for its next dialog, which could else be
    // this one still closing.
    timeoutMs = WaitBound(timeoutMs);
    // IsWindow is tested first, so a tip already gone returns true at once. This loop fails only
    // once more than timeoutMs has passed.
    for (DWORD start = GetTickCount(); IsWindow(tip); Sleep(kPoll))
        if (GetTickCount() - start > timeoutMs)
            return false;
    return true;
}

namespace
{
// Whether hWnd or a window under it is still to be painted.
bool AnyToPaint(HWND hWnd)
{
    // With a NULL rectangle, GetUpdateRect reports only whether the update region is non-empty.
    if (GetUpdateRect(hWnd, NULL, FALSE))
        return true;
    for (HWND child = GetWindow(hWnd, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT))
        if (AnyToPaint(child))
            return true;
    return false;
}
}  // namespace

bool ZqadminProcess::Repaint(DWORD timeoutMs) const
{
    HWND main = MainWindow();
    if (main == NULL)
        return false;
    RedrawWindow(main, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    timeoutMs = WaitBound(timeoutMs);
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(kPoll)) {
        // A window's update region goes when its painting starts; a message
        // sent to the program returns only after that painting has ended.
        DWORD_PTR result = 0;
        // The first check skips the round trip while painting is pending. The WM_NULL round trip
        // waits for any painting in progress to end, and the second check catches regions
        // invalidated meanwhile. A timeout or hung window makes SendMessageTimeoutA return 0, and
        // polling goes on.
        if (!AnyToPaint(main) &&
            SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0 &&
            !AnyToPaint(main))
            return true;
    }
    return false;
}

bool ZqadminProcess::SelectAndOpenInNavigator(int folder, int item) const
{
    HWND main = MainWindow();
    HWND tree = main != NULL ? FindDescendant(main, kNavigatorTree) : NULL;
    if (tree == NULL)
        return false;
    // The keys a user presses: to the root, down to the folder, open it
    // (which fills it from the server), down to the object; then File > Open.
    std::vector<WPARAM> keys = {VK_HOME};
    // Home lands on the root above folder 0, hence folder + 1. For example, folder 2, item 0 gives
    // Home, three Downs, Right, one Down.
    keys.insert(keys.end(), folder + 1, VK_DOWN);
    keys.push_back(VK_RIGHT);
    keys.insert(keys.end(), item + 1, VK_DOWN);
    for (WPARAM key : keys)
        PostMessageA(tree, WM_KEYDOWN, key, 0);
    // Posted after the keys, so it is queued behind them rather than handled before the selection
    // moves.
    PostMessageA(main, WM_COMMAND, kOpenCommand, 0);
    return true;
}

HWND ZqadminProcess::OpenFromNavigator(int folder, int item, DWORD timeoutMs)
{
    HWND main = MainWindow();
    HWND client = main != NULL ? FindWindowExA(main, NULL, "MDIClient", NULL) : NULL;
    if (client == NULL)
        return NULL;
    // Recorded so that a child already active before the open is not taken for the new one.
    HWND before = (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0);
    if (!SelectAndOpenInNavigator(folder, item))
        return NULL;
    // This loop uses timeoutMs as given, without WaitBound.
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(kPoll)) {
        HWND active = (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0);
        if (active != NULL && active != before) {
            SendMessageA(client, WM_MDIMAXIMIZE, (WPARAM)active, 0);
            return active;
        }
    }
    return NULL;
}

void ZqadminProcess::PressKey(WPARAM key) const
{
    GUITHREADINFO gui = {sizeof gui};
    // The focus window of the program's first thread. When it has none, or the call fails, the
    // keys go to the main frame.
    HWND focus = GetGUIThreadInfo(m_process.dwThreadId, &gui) ? gui.hwndFocus : NULL;
    HWND target = focus != NULL ? focus : MainWindow();
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
    Sleep(kKeyWait);
}

HWND ZqadminProcess::MainWindow() const
{
    return FindTopWindow("ZQInstanceClass", NULL);
}

int ZqadminProcess::BatchRows() const
{
    HWND main = MainWindow();
    if (main == NULL)
        return -1;
    HWND list = FindDescendant(main, kControllerList);
    // Also -1 when the main frame has no control with this id.
    return list != NULL ? (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) : -1;
}

bool ZqadminProcess::WaitForBatchRows(int rows, DWORD timeoutMs) const
{
    timeoutMs = WaitBound(timeoutMs);
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(kPoll))
        if (BatchRows() >= rows)
            return true;
    return false;
}

void ZqadminProcess::Close() const
{
    if (HWND main = MainWindow())
        PostMessageA(main, WM_CLOSE, 0, 0);
}

int ZqadminProcess::WaitForExit(DWORD timeoutMs)
{
    if (m_process.hProcess == NULL)
        return -1;
    // On a timeout the handles are kept, so a later WaitForExit or Kill can wait again.
    if (WaitForSingleObject(m_process.hProcess, WaitBound(timeoutMs)) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    CloseHandle(m_process.hProcess);
    CloseHandle(m_process.hThread);
    // Zeroing m_process makes later Kill and WaitForExit calls return at once.
    m_process = {};
    return (int)code;
}

void ZqadminProcess::Kill()
{
    if (m_process.hProcess == NULL)
        return;
    // Exit code 1. The wait that follows, up to 5000 ms passed through WaitBound, also closes the
    // handles.
    TerminateProcess(m_process.hProcess, 1);
    WaitForExit(5000);
}

std::string MessageBoxText(HWND box)
{
    // A message box shows its text in the static control 0xFFFF.
    char text[1024] = "";
    // Returns empty text when the box has no such control; longer text is cut to 1023 characters.
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}
