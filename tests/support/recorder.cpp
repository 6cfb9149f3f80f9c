/*
 * Records the messages of one thread. The constructor hooks WH_CALLWNDPROC for the calling thread
 * and makes itself the thread's current recorder through a TLS slot, keeping the one before so
 * that recorders nest; the destructor restores it, so recorders must end in the reverse order of
 * their making. The hook and RecordedWindow::WindowProc both feed Record, which keeps each message
 * with the notification code of a WM_NOTIFY read at once. Names picks one window's messages, drops
 * those in Noise, and names the rest through Name and NotificationName. SetModifierKeys edits the
 * thread's keyboard state.
 */
#include "recorder.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

namespace
{
// One slot for every thread, allocated during static initialisation; each thread sees its own
// value, NULL until a recorder is made on it.
DWORD g_slot = TlsAlloc();

LRESULT CALLBACK CallWndProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    // Other hook codes are passed on without being recorded.
    if (nCode == HC_ACTION)
    {
        const CWPSTRUCT* p = (const CWPSTRUCT*)lParam;
        MessageRecorder* pRecorder = MessageRecorder::Current();
        // A window with a permanent framework object is skipped here: RecordedWindow logs it, and
        // logging it here too would list each of its messages twice.
        if (pRecorder != NULL && CWnd::FromHandlePermanent(p->hwnd) == NULL)
            pRecorder->Record(p->hwnd, p->message, p->wParam, p->lParam);
    }
    // A NULL hook handle is accepted by CallNextHookEx; the chain goes on either way.
    return CallNextHookEx(NULL, nCode, wParam, lParam);
}
}  // namespace

MessageRecorder::MessageRecorder()
    : m_hHook(SetWindowsHookEx(WH_CALLWNDPROC, CallWndProc, NULL, GetCurrentThreadId())),
      m_pPrevious(Current())
{
    // Set after m_pPrevious was read, so an inner recorder takes over and the outer one records
    // nothing until the inner is destroyed.
    TlsSetValue(g_slot, this);
}

MessageRecorder::~MessageRecorder()
{
    UnhookWindowsHookEx(m_hHook);
    TlsSetValue(g_slot, m_pPrevious);
}

MessageRecorder* MessageRecorder::Current()
{
    return static_cast<MessageRecorder*>(TlsGetValue(g_slot));
}

void MessageRecorder::Record(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The NMHDR that lParam points to need not outlive the message, so its code is copied now; the
    // lParam kept later may no longer point at it. A WM_NOTIFY with lParam 0 keeps code 0.
    UINT code = message == WM_NOTIFY && lParam != 0 ? ((const NMHDR*)lParam)->code : 0;
    m_messages.push_back({ hWnd, message, wParam, lParam, code });
}

const std::set<UINT>& MessageRecorder::Noise()
{
    // Filtering works by message only, so a message both here and in Name's table, such as WM_SIZE
    // or WM_PAINT, still has a name but never shows in Names.
    static const std::set<UINT> noise = {
        WM_GETTEXT, WM_GETTEXTLENGTH, WM_GETICON, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_NCPAINT,
        WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS, WM_WINDOWPOSCHANGING,
        WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE, WM_SHOWWINDOW, WM_PAINT, WM_ERASEBKGND,
        WM_SETCURSOR, WM_NCHITTEST, WM_IME_SETCONTEXT, WM_IME_NOTIFY, WM_CHANGEUISTATE,
        WM_UPDATEUISTATE, WM_QUERYUISTATE, WM_GETDLGCODE, WM_CTLCOLORBTN, WM_CTLCOLORDLG,
        WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_SETFONT, WM_GETFONT,
        WM_NOTIFYFORMAT, WM_QUERYNEWPALETTE, WM_SYNCPAINT, WM_NCMOUSEMOVE, WM_MOUSEMOVE,
        0x031F /* non-client rendering */, WM_STYLECHANGING, WM_STYLECHANGED, WM_PARENTNOTIFY,
        WM_NCCREATE, WM_NCDESTROY, WM_ENTERIDLE, WM_TIMER, 0x0118 /* caret blink */, WM_NULL,
        0x0090 /* theme */, WM_PRINTCLIENT, WM_USER, WM_CANCELMODE, WM_CAPTURECHANGED };
    return noise;
}

std::string MessageRecorder::Name(UINT message)
{
    static const struct
    {
        UINT message;
        const char* name;
    } names[] = {
        { WM_CREATE, "WM_CREATE" }, { WM_DESTROY, "WM_DESTROY" }, { WM_NCDESTROY, "WM_NCDESTROY" },
        { WM_CLOSE, "WM_CLOSE" }, { WM_COMMAND, "WM_COMMAND" }, { WM_NOTIFY, "WM_NOTIFY" },
        { WM_INITDIALOG, "WM_INITDIALOG" }, { WM_TIMER, "WM_TIMER" }, { WM_PAINT, "WM_PAINT" },
        { WM_LBUTTONDOWN, "WM_LBUTTONDOWN" }, { WM_LBUTTONUP, "WM_LBUTTONUP" },
        { WM_KEYDOWN, "WM_KEYDOWN" }, { WM_CHAR, "WM_CHAR" }, { WM_CONTEXTMENU, "WM_CONTEXTMENU" },
        { WM_INITMENUPOPUP, "WM_INITMENUPOPUP" }, { WM_DRAWITEM, "WM_DRAWITEM" },
        { WM_MEASUREITEM, "WM_MEASUREITEM" }, { WM_SIZE, "WM_SIZE" }, { WM_SETTEXT, "WM_SETTEXT" },
        { WM_ENTERMENULOOP, "WM_ENTERMENULOOP" }, { WM_EXITMENULOOP, "WM_EXITMENULOOP" },
        { WM_MENUSELECT, "WM_MENUSELECT" }, { WM_INITMENU, "WM_INITMENU" },
        { WM_UNINITMENUPOPUP, "WM_UNINITMENUPOPUP" }, { WM_CTLCOLORBTN, "WM_CTLCOLORBTN" },
        { WM_MDIACTIVATE, "WM_MDIACTIVATE" }, { WM_MDIMAXIMIZE, "WM_MDIMAXIMIZE" },
        { WM_MDIRESTORE, "WM_MDIRESTORE" }, { WM_MDITILE, "WM_MDITILE" }, { WM_ENABLE, "WM_ENABLE" },
        { WM_NCACTIVATE, "WM_NCACTIVATE" }, { WM_ACTIVATE, "WM_ACTIVATE" }, { WM_ENTERIDLE, "WM_ENTERIDLE" },
        { WM_MOUSEWHEEL, "WM_MOUSEWHEEL" }, { WM_VSCROLL, "WM_VSCROLL" }, { WM_HSCROLL, "WM_HSCROLL" },
        { WM_IDLEUPDATECMDUI, "WM_IDLEUPDATECMDUI" }, { WM_FLOATSTATUS, "WM_FLOATSTATUS" },
        { WM_SIZEPARENT, "WM_SIZEPARENT" }, { WM_SETMESSAGESTRING, "WM_SETMESSAGESTRING" },
        { WM_INITIALUPDATE, "WM_INITIALUPDATE" }, { WM_COMMANDHELP, "WM_COMMANDHELP" },
        { WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE" }, { WM_RBUTTONDOWN, "WM_RBUTTONDOWN" },
        { WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK" }, { WM_MOUSEMOVE, "WM_MOUSEMOVE" },
    };
    // A linear search of a short table; the first entry with the value wins.
    for (const auto& n : names)
    {
        if (n.message == message)
            return n.name;
    }
    // Registered messages share their names' atoms with clipboard formats.
    char szName[256];
    // Registered messages lie in 0xC000 to 0xFFFF; a zero length from GetClipboardFormatNameA
    // means no name and falls through to the number.
    if (message >= 0xC000 && message <= 0xFFFF && GetClipboardFormatNameA(message, szName, sizeof szName) > 0)
        return szName;
    char sz[16];
    // Four hex digits at least, e.g. WM_USER + 1 reads "0x0401"; 16 chars hold "0x" and the eight
    // digits of any UINT.
    sprintf(sz, "0x%04X", message);
    return sz;
}

std::string MessageRecorder::NotificationName(UINT code)
{
    static const struct
    {
        UINT code;
        const char* name;
    } names[] = {
        { NM_CLICK, "NM_CLICK" }, { NM_DBLCLK, "NM_DBLCLK" }, { NM_RETURN, "NM_RETURN" },
        { NM_RCLICK, "NM_RCLICK" }, { NM_RDBLCLK, "NM_RDBLCLK" }, { NM_SETFOCUS, "NM_SETFOCUS" },
        { NM_KILLFOCUS, "NM_KILLFOCUS" }, { NM_CUSTOMDRAW, "NM_CUSTOMDRAW" }, { NM_HOVER, "NM_HOVER" },
        { TTN_GETDISPINFOA, "TTN_GETDISPINFOA" }, { TTN_GETDISPINFOW, "TTN_GETDISPINFOW" },
        { TTN_SHOW, "TTN_SHOW" }, { TTN_POP, "TTN_POP" },
        { TCN_SELCHANGE, "TCN_SELCHANGE" }, { TCN_SELCHANGING, "TCN_SELCHANGING" }, { TCN_KEYDOWN, "TCN_KEYDOWN" },
        { LVN_ITEMCHANGING, "LVN_ITEMCHANGING" }, { LVN_ITEMCHANGED, "LVN_ITEMCHANGED" },
        { LVN_COLUMNCLICK, "LVN_COLUMNCLICK" }, { LVN_BEGINLABELEDITA, "LVN_BEGINLABELEDITA" },
        { LVN_ENDLABELEDITA, "LVN_ENDLABELEDITA" }, { LVN_KEYDOWN, "LVN_KEYDOWN" },
        { LVN_DELETEITEM, "LVN_DELETEITEM" }, { LVN_INSERTITEM, "LVN_INSERTITEM" },
        { LVN_GETDISPINFOA, "LVN_GETDISPINFOA" }, { LVN_BEGINDRAG, "LVN_BEGINDRAG" },
        { TVN_DELETEITEMA, "TVN_DELETEITEMA" }, { TVN_GETDISPINFOA, "TVN_GETDISPINFOA" },
        { TVN_SETDISPINFOA, "TVN_SETDISPINFOA" }, { TVN_BEGINDRAGA, "TVN_BEGINDRAGA" },
        { TVN_BEGINRDRAGA, "TVN_BEGINRDRAGA" },
        { TVN_SELCHANGINGA, "TVN_SELCHANGINGA" }, { TVN_SELCHANGEDA, "TVN_SELCHANGEDA" },
        { TVN_ITEMEXPANDINGA, "TVN_ITEMEXPANDINGA" }, { TVN_ITEMEXPANDEDA, "TVN_ITEMEXPANDEDA" },
        { TVN_BEGINLABELEDITA, "TVN_BEGINLABELEDITA" }, { TVN_ENDLABELEDITA, "TVN_ENDLABELEDITA" },
        { TVN_KEYDOWN, "TVN_KEYDOWN" }, { TBN_DROPDOWN, "TBN_DROPDOWN" }, { UDN_DELTAPOS, "UDN_DELTAPOS" },
        { DTN_DATETIMECHANGE, "DTN_DATETIMECHANGE" }, { MCN_SELCHANGE, "MCN_SELCHANGE" },
        { MCN_SELECT, "MCN_SELECT" },
    };
    for (const auto& n : names)
    {
        if (n.code == code)
            return n.name;
    }
    // Printed as a signed int, as common-control codes lie below zero: 0xFFFFFFF0, not in the
    // table, reads "-16".
    return std::to_string((int)code);
}

std::string MessageRecorder::Name(const RecordedMessage& m)
{
    // Only a WM_NOTIFY gets its code, e.g. "WM_NOTIFY NM_CLICK"; one recorded with lParam 0 reads
    // "WM_NOTIFY 0".
    if (m.message == WM_NOTIFY)
        return Name(m.message) + " " + NotificationName(m.code);
    return Name(m.message);
}

std::vector<std::string> MessageRecorder::Names(HWND hWnd) const
{
    std::vector<std::string> result;
    for (const RecordedMessage& m : m_messages)
    {
        // Recording order is kept, so tests can compare the result with an ordered table.
        if (m.hWnd == hWnd && Noise().count(m.message) == 0)
            result.push_back(Name(m));
    }
    return result;
}

void SetModifierKeys(bool bShift, bool bCtrl, bool bAlt)
{
    BYTE keys[256];
    // Read first, so every key other than these three keeps its state.
    GetKeyboardState(keys);
    // 0x80 is the down bit; only the generic and left-hand codes are set, and the right-hand ones
    // stay as they were.
    keys[VK_SHIFT] = keys[VK_LSHIFT] = bShift ? 0x80 : 0;
    keys[VK_CONTROL] = keys[VK_LCONTROL] = bCtrl ? 0x80 : 0;
    keys[VK_MENU] = keys[VK_LMENU] = bAlt ? 0x80 : 0;
    // This changes the thread's keyboard state only, not the keys as the hardware has them.
    SetKeyboardState(keys);
}
