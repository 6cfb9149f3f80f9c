// The list-box editor on a dialog's list box: what ending an edit does to
// the rows, the keyboard commands, where a dragged row lands, a drag by
// posted input, the buttons of the title strip, the codes the dialog hears,
// a sorted list, and a picture of a row being edited.
#include <controls/controlsres.h>
#include <controls/listboxeditor.h>
#include <gtest/gtest.h>

#include "controls_resources.h"
#include "frame_fixture.h"
#include "picture.h"
#include "recorder.h"
#include "require.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Strings;

const DWORD kNoTrailingRow = LBE_DEFAULT | LBE_NOTRAILINGBLANK;
const DWORD kNoShortcuts = LBE_DEFAULT & ~LBE_SHORTCUTS;
const DWORD kWithBrowse = LBE_DEFAULT | LBE_BROWSE;
const Strings kRows = {"A", "B", "C"};

// Logs the change notifications before their default handling.
class LoggingEditor : public SECListBoxEditor
{
public:
    void OnItemChanged(int nIndex, const CString& strOld, const CString& strNew) override
    {
        log.push_back("changed " + std::to_string(nIndex) + " " + (LPCTSTR)strOld + ">" + (LPCTSTR)strNew);
        SECListBoxEditor::OnItemChanged(nIndex, strOld, strNew);
    }
    void OnItemAdded(int nIndex, const CString& strText) override
    {
        log.push_back("added " + std::to_string(nIndex) + " " + (LPCTSTR)strText);
        SECListBoxEditor::OnItemAdded(nIndex, strText);
    }
    Strings log;
};

class EditorDialog : public CDialog
{
public:
    EditorDialog() : CDialog(IDD_EDITOR) {}
};

// One dialog with an editor on its list box, made again when a case needs
// other options; the rows are set anew for each case.
class ListBoxEditorTest : public testing::Test
{
protected:
    void TearDown() override { Close(); }

    void Close()
    {
        if (m_pDialog != NULL)
        {
            m_pDialog->DestroyWindow();
            delete m_pEditor;
            delete m_pDialog;
            m_pDialog = NULL;
            m_pEditor = NULL;
        }
    }
    // The editor with these options, over the rows given (and a trailing row).
    LoggingEditor& Editor(DWORD dwOptions, const Strings& rows = kRows, int nSelect = -1)
    {
        if (m_pEditor == NULL || m_pEditor->GetOptions() != dwOptions)
        {
            Close();
            m_pDialog = new RecordedWindow<EditorDialog>;
            REQUIRE_TRUE(m_pDialog->Create(IDD_EDITOR));
            m_pDialog->SetWindowPos(NULL, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            m_pDialog->ShowWindow(SW_SHOW);
            m_pEditor = new LoggingEditor;
            EXPECT_TRUE(m_pEditor->Initialize(m_pDialog, IDC_VARIABLES, dwOptions));
        }
        if (SECListBoxEdit* pEdit = m_pEditor->GetEdit())
            pEdit->Cancel();
        SetRows(rows);
        if (nSelect >= 0)
            SECSelectListRow(m_pEditor->GetListBox(), nSelect);
        SettleWindows();
        m_pEditor->log.clear();
        m_recorder.Clear();
        return *m_pEditor;
    }
    void SetRows(const Strings& rows)
    {
        CListBox* pList = m_pEditor->GetListBox();
        pList->ResetContent();
        for (const std::string& row : rows)
            pList->InsertString(-1, row.c_str());
        if (m_pEditor->HasTrailingRow())
            pList->InsertString(-1, "");
    }
    HWND List() const { return m_pEditor->GetListBox()->m_hWnd; }
    Strings Rows() const
    {
        Strings rows;
        CListBox* pList = m_pEditor->GetListBox();
        for (int i = 0; i < pList->GetCount(); i++)
        {
            CString text;
            pList->GetText(i, text);
            rows.push_back((LPCTSTR)text);
        }
        return rows;
    }
    // A point of row nRow: its middle, moved by dy.
    CPoint RowPoint(int nRow, int dy = 0) const
    {
        CRect rect;
        m_pEditor->GetListBox()->GetItemRect(nRow, &rect);
        return CPoint(rect.CenterPoint().x, rect.CenterPoint().y + dy);
    }
    int RowHeight() const { return m_pEditor->GetListBox()->GetItemHeight(0); }
    // The codes the dialog heard from the list box, by name; the list's own
    // focus codes are left out.
    Strings Codes() const
    {
        Strings codes;
        for (const RecordedMessage& m : m_recorder.Messages())
        {
            if (m.hWnd != m_pDialog->m_hWnd || m.message != WM_COMMAND || LOWORD(m.wParam) != IDC_VARIABLES ||
                HIWORD(m.wParam) == LBN_SETFOCUS || HIWORD(m.wParam) == LBN_KILLFOCUS)
                continue;
            switch (HIWORD(m.wParam))
            {
            case LBN_SELCHANGE: codes.push_back("LBN_SELCHANGE"); break;
            case LBE_DELETED: codes.push_back("deleted"); break;
            case LBE_MOVED: codes.push_back("moved"); break;
            default: codes.push_back(std::to_string(HIWORD(m.wParam))); break;
            }
        }
        return codes;
    }
    static void Key(HWND hWnd, UINT message, UINT nKey) { ::SendMessage(hWnd, message, nKey, 1); }

    MessageRecorder m_recorder;
    RecordedWindow<EditorDialog>* m_pDialog = NULL;
    LoggingEditor* m_pEditor = NULL;
};

// Posts pointer messages to a window after delays, from thread timers that
// the drag's loop dispatches: each timer posts its message once.
struct DelayedPosts
{
    static void At(HWND hWnd, DWORD dwMs, UINT message, CPoint point)
    {
        s_pending[::SetTimer(NULL, 0, dwMs, Fire)] = {hWnd, message, point};
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR nID, DWORD)
    {
        ::KillTimer(NULL, nID);
        Post p = s_pending[nID];
        s_pending.erase(nID);
        WPARAM wKeys = p.message == WM_MOUSEMOVE ? MK_LBUTTON : 0;
        ::PostMessage(p.hWnd, p.message, wKeys, MAKELPARAM(p.point.x, p.point.y));
    }
    struct Post
    {
        HWND hWnd;
        UINT message;
        CPoint point;
    };
    static std::map<UINT_PTR, Post> s_pending;
};
std::map<UINT_PTR, DelayedPosts::Post> DelayedPosts::s_pending;

// The CPU time this thread has used, in ms.
DWORD ThreadCpuMs()
{
    FILETIME created, ended, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
    ULARGE_INTEGER k = {{kernel.dwLowDateTime, kernel.dwHighDateTime}}, u = {{user.dwLowDateTime, user.dwHighDateTime}};
    return (DWORD)((k.QuadPart + u.QuadPart) / 10000);
}
}  // namespace

// Ending an edit with Enter or Esc: renames, additions and what the editor
// makes of empty and blank rows, with and without the trailing row.
TEST_F(ListBoxEditorTest, EndingAnEditChangesAddsOrDeletesTheRow)
{
    enum Start { kEditSelected, kNewItem, kTypeOnRow };
    struct Case
    {
        const char* name;
        DWORD dwOptions;
        int nSelect;
        Start start;
        const char* text;  // put in the edit; NULL: as it starts
        UINT nKey;
        Strings log;
        Strings rows;
    };
    const Case cases[] = {
        {"rename", LBE_DEFAULT, 1, kEditSelected, "X", VK_RETURN, {"changed 1 B>X"}, {"A", "X", "C", ""}},
        {"rename to blanks", LBE_DEFAULT, 1, kEditSelected, "  ", VK_RETURN, {"changed 1 B>  "}, {"A", "C", ""}},
        {"same name", LBE_DEFAULT, 1, kEditSelected, NULL, VK_RETURN, {}, {"A", "B", "C", ""}},
        {"Esc keeps the name", LBE_DEFAULT, 1, kEditSelected, "X", VK_ESCAPE, {}, {"A", "B", "C", ""}},
        {"type on the trailing row", LBE_DEFAULT, 3, kTypeOnRow, NULL, VK_RETURN, {"added 3 D"}, {"A", "B", "C", "D", ""}},
        {"trailing row left empty", LBE_DEFAULT, 3, kEditSelected, "", VK_RETURN, {"added 3 "}, {"A", "B", "C", ""}},
        {"new row", LBE_DEFAULT, 1, kNewItem, "N", VK_RETURN, {"added 3 N"}, {"A", "B", "C", "N", ""}},
        {"new row left empty", LBE_DEFAULT, 1, kNewItem, "", VK_RETURN, {"added 3 "}, {"A", "B", "C", ""}},
        {"new row, Esc", LBE_DEFAULT, 1, kNewItem, "N", VK_ESCAPE, {}, {"A", "B", "C", ""}},
        {"rename the last row", kNoTrailingRow, 2, kEditSelected, "X", VK_RETURN, {"changed 2 C>X"}, {"A", "B", "X"}},
        {"new last row", kNoTrailingRow, 1, kNewItem, "N", VK_RETURN, {"added 3 N"}, {"A", "B", "C", "N"}},
        {"new last row left empty", kNoTrailingRow, 1, kNewItem, "", VK_RETURN, {"added 3 "}, {"A", "B", "C"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoggingEditor& editor = Editor(c.dwOptions, kRows, c.nSelect);
        switch (c.start)
        {
        case kEditSelected: editor.EditCurrent(0); break;
        case kNewItem: editor.NewItem(); break;
        case kTypeOnRow: ::SendMessage(List(), WM_CHAR, 'D', 1); break;
        }
        SECListBoxEdit* pEdit = editor.GetEdit();
        ASSERT_NE(nullptr, pEdit);
        EXPECT_EQ(pEdit->m_hWnd, ::GetFocus());
        if (c.text != NULL)
            pEdit->SetWindowText(c.text);
        Key(pEdit->m_hWnd, WM_KEYDOWN, c.nKey);
        EXPECT_EQ(nullptr, editor.GetEdit());
        EXPECT_EQ(c.log, editor.log);
        EXPECT_EQ(c.rows, Rows());
        if (c.start == kNewItem && c.nKey == VK_ESCAPE)
        {
            EXPECT_EQ(c.nSelect, editor.GetSelection());  // the selection before the new row
        }
    }
}

// An Esc cancels its own edit only: a new row made after it, filled without
// a key (a paste) and left by a click on the list, still reaches
// OnItemAdded.
TEST_F(ListBoxEditorTest, AnEscCancelsOnlyItsOwnEdit)
{
    LoggingEditor& editor = Editor(LBE_DEFAULT, kRows, 1);
    editor.EditCurrent(0);
    Key(editor.GetEdit()->m_hWnd, WM_KEYDOWN, VK_ESCAPE);
    editor.NewItem();
    ASSERT_NE(nullptr, editor.GetEdit());
    editor.GetEdit()->SetWindowText("N");
    CPoint press = RowPoint(0);
    ::PostMessage(List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    ::PostMessage(List(), WM_LBUTTONUP, 0, MAKELPARAM(press.x, press.y));
    SettleWindows();
    EXPECT_EQ(nullptr, editor.GetEdit());
    EXPECT_EQ(Strings{"added 3 N"}, editor.log);
    EXPECT_EQ((Strings{"A", "B", "C", "N", ""}), Rows());
}

// Keys on the list: Insert, Delete, Alt+Up and Alt+Down with the shortcuts,
// F2 with the browse option, characters without Ctrl; the trailing row is
// never deleted or moved, and nothing moves past the ends.
TEST_F(ListBoxEditorTest, KeysRunTheirCommands)
{
    struct Case
    {
        const char* name;
        DWORD dwOptions;
        int nSelect;
        UINT message;
        UINT nKey;
        BOOL bCtrl;
        Strings rows;
        int nSelectAfter;
        const char* editText;  // the edit started, or NULL for none
    };
    const Case cases[] = {
        {"Delete", LBE_DEFAULT, 1, WM_KEYDOWN, VK_DELETE, FALSE, {"A", "C", ""}, 1, NULL},
        {"Delete the trailing row", LBE_DEFAULT, 3, WM_KEYDOWN, VK_DELETE, FALSE, {"A", "B", "C", ""}, 3, NULL},
        {"Delete without shortcuts", kNoShortcuts, 1, WM_KEYDOWN, VK_DELETE, FALSE, {"A", "B", "C", ""}, 1, NULL},
        {"Alt+Up", LBE_DEFAULT, 1, WM_SYSKEYDOWN, VK_UP, FALSE, {"B", "A", "C", ""}, 0, NULL},
        {"Alt+Up at the top", LBE_DEFAULT, 0, WM_SYSKEYDOWN, VK_UP, FALSE, {"A", "B", "C", ""}, 0, NULL},
        {"Alt+Up on the trailing row", LBE_DEFAULT, 3, WM_SYSKEYDOWN, VK_UP, FALSE, {"A", "B", "C", ""}, 3, NULL},
        {"Alt+Down", LBE_DEFAULT, 1, WM_SYSKEYDOWN, VK_DOWN, FALSE, {"A", "C", "B", ""}, 2, NULL},
        {"Alt+Down above the trailing row", LBE_DEFAULT, 2, WM_SYSKEYDOWN, VK_DOWN, FALSE, {"A", "B", "C", ""}, 2, NULL},
        {"Alt+Down at the bottom", kNoTrailingRow, 2, WM_SYSKEYDOWN, VK_DOWN, FALSE, {"A", "B", "C"}, 2, NULL},
        {"Insert", LBE_DEFAULT, 0, WM_KEYDOWN, VK_INSERT, FALSE, {"A", "B", "C", "", ""}, 3, ""},
        {"F2", kWithBrowse, 1, WM_KEYDOWN, VK_F2, FALSE, {"A", "B", "C", ""}, 1, "B"},
        {"F2 without the option", LBE_DEFAULT, 1, WM_KEYDOWN, VK_F2, FALSE, {"A", "B", "C", ""}, 1, NULL},
        {"a character", LBE_DEFAULT, 1, WM_CHAR, 'q', FALSE, {"A", "B", "C", ""}, 1, "q"},
        {"Ctrl and a character", LBE_DEFAULT, 1, WM_CHAR, 'q', TRUE, {"A", "B", "C", ""}, 1, NULL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoggingEditor& editor = Editor(c.dwOptions, kRows, c.nSelect);
        SetModifierKeys(false, c.bCtrl);
        Key(List(), c.message, c.nKey);
        SetModifierKeys(false, false);
        EXPECT_EQ(c.rows, Rows());
        EXPECT_EQ(c.nSelectAfter, editor.GetSelection());
        SECListBoxEdit* pEdit = editor.GetEdit();
        if (c.editText == NULL)
        {
            EXPECT_EQ(nullptr, pEdit);
            continue;
        }
        ASSERT_NE(nullptr, pEdit);
        CString text;
        pEdit->GetWindowText(text);
        EXPECT_STREQ(c.editText, text);
        // The browse button stands beside the edit only with its option.
        EXPECT_EQ((c.dwOptions & LBE_BROWSE) != 0, ::GetDlgItem(List(), LBE_IDC_BROWSE) != NULL);
        Key(pEdit->m_hWnd, WM_KEYDOWN, VK_ESCAPE);
    }
}

// A blank or a backspace on the list, or enough blanks typed at the end of
// an edit, move on to the dialog's next field with space advance on; without
// it a blank on the list starts editing the row as it is.
TEST_F(ListBoxEditorTest, SpaceAdvanceMovesToTheNextField)
{
    struct Case
    {
        const char* name;
        BOOL bSpaceAdvance;
        BOOL bInEdit;   // the blank is typed at the end of an edit of "B"
        UINT nChar;
        int nFocusID;   // the control with the focus after it
        Strings rows;
    };
    const Case cases[] = {
        {"blank on the list", TRUE, FALSE, ' ', IDC_SORTED, {"A", "B", "C", ""}},
        {"backspace on the list", TRUE, FALSE, VK_BACK, IDOK, {"A", "B", "C", ""}},
        {"blank at the end of an edit", TRUE, TRUE, ' ', IDC_SORTED, {"A", "Bx", "C", ""}},
        {"blank on the list, no advance", FALSE, FALSE, ' ', LBE_IDC_EDIT, {"A", "B", "C", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoggingEditor& editor = Editor(LBE_DEFAULT, kRows, 1);
        editor.SetSpaceAdvance(c.bSpaceAdvance);
        ::SetFocus(List());
        if (c.bInEdit)
        {
            editor.EditCurrent(0);
            editor.GetEdit()->SetWindowText("Bx");
            editor.GetEdit()->SetSel(2, 2);
            ::SendMessage(editor.GetEdit()->m_hWnd, WM_CHAR, c.nChar, 1);
        }
        else
            ::SendMessage(List(), WM_CHAR, c.nChar, 1);
        EXPECT_EQ(c.nFocusID, ::GetDlgCtrlID(::GetFocus()));
        EXPECT_EQ(c.rows, Rows());
        if (SECListBoxEdit* pEdit = editor.GetEdit())
        {
            CString text;
            pEdit->GetWindowText(text);
            EXPECT_STREQ("B", text);  // the row's text, the blank dropped
            Key(pEdit->m_hWnd, WM_KEYDOWN, VK_ESCAPE);
        }
        editor.SetSpaceAdvance(FALSE);
    }
}

// Where a row dropped over another lands: the drop index from the row under
// the pointer and its half, and the index the row takes once moved.
TEST(ListBoxDropTest, DropAndTargetIndexes)
{
    struct DropCase
    {
        int nItem;
        BOOL bLowerHalf;
        int nCount;
        BOOL bTrailingRow;
        int nDrop;
        int nLineItem;
    };
    const DropCase drops[] = {
        {1, FALSE, 5, TRUE, 1, 1},
        {1, TRUE, 5, TRUE, 2, 1},
        {0, FALSE, 5, TRUE, 0, 0},
        {3, TRUE, 5, TRUE, 4, 3},   // just above the trailing row
        {4, FALSE, 5, TRUE, 4, 3},  // over the trailing row: below the row before it
        {4, TRUE, 5, TRUE, 4, 3},
        {3, TRUE, 4, FALSE, -1, 3},  // past the end
        {3, FALSE, 4, FALSE, 3, 3},
        {0, FALSE, 1, TRUE, 0, 0},   // the trailing row alone
    };
    for (const DropCase& d : drops)
    {
        int nLineItem = -9;
        EXPECT_EQ(d.nDrop, SECListBoxDragWnd::DropIndex(d.nItem, d.bLowerHalf, d.nCount, d.bTrailingRow, &nLineItem))
            << "item " << d.nItem << (d.bLowerHalf ? " lower" : " upper") << " of " << d.nCount;
        EXPECT_EQ(d.nLineItem, nLineItem) << "item " << d.nItem << " of " << d.nCount;
    }
    struct TargetCase
    {
        int nFrom;
        int nDrop;
        int nCount;
        BOOL bTrailingRow;
        int nTarget;
    };
    const TargetCase targets[] = {
        {0, 3, 5, TRUE, 2}, {3, 1, 5, TRUE, 1}, {1, -1, 4, FALSE, -1}, {1, -1, 5, TRUE, 3}, {2, 3, 5, TRUE, 2},
    };
    for (const TargetCase& t : targets)
        EXPECT_EQ(t.nTarget, SECListBoxDragWnd::TargetIndex(t.nFrom, t.nDrop, t.nCount, t.bTrailingRow))
            << "from " << t.nFrom << " to drop " << t.nDrop << " of " << t.nCount;
}

// A drag by posted input: a press on row A, a move and a release after a
// delay. Only a drag held more than 250 ms that left the double-click
// rectangle moves the row; nothing lands below the trailing row.
TEST_F(ListBoxEditorTest, DraggingMovesARowOnlyPastTheDoubleClickRectangleAndTime)
{
    struct Case
    {
        const char* name;
        DWORD dwHoldMs;
        int nTargetRow;
        int nQuarters;  // quarters of a row height from the target row's middle
        BOOL bTinyMove; // a move of one pixel instead
        Strings rows;
        Strings codes;
    };
    const Case cases[] = {
        {"below C", 400, 2, 1, FALSE, {"B", "C", "A", "D", ""}, {"moved", "LBN_SELCHANGE"}},
        {"onto the trailing row", 400, 4, 1, FALSE, {"B", "C", "D", "A", ""}, {"moved", "LBN_SELCHANGE"}},
        {"released within 250 ms", 0, 2, 1, FALSE, {"A", "B", "C", "D", ""}, {}},
        {"inside the double-click rectangle", 400, 0, 0, TRUE, {"A", "B", "C", "D", ""}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Editor(LBE_DEFAULT, {"A", "B", "C", "D"}, 0);
        CPoint press = RowPoint(0);
        CPoint target = c.bTinyMove ? CPoint(press.x + 1, press.y) : RowPoint(c.nTargetRow, c.nQuarters * RowHeight() / 4);
        ::PostMessage(List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
        ::PostMessage(List(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(target.x, target.y));
        if (c.dwHoldMs == 0)
            ::PostMessage(List(), WM_LBUTTONUP, 0, MAKELPARAM(target.x, target.y));
        else
            DelayedPosts::At(List(), c.dwHoldMs, WM_LBUTTONUP, target);
        SettleWindows();
        EXPECT_EQ(c.rows, Rows());
        EXPECT_EQ(c.codes, Codes());
        EXPECT_EQ(nullptr, CWnd::GetCapture());
    }
}

// A row held outside the list: below a list with rows to show it scrolls
// them in; above a list at its top there is nothing to do. Either way the
// drag's loop sleeps between steps instead of spinning on the processor.
TEST_F(ListBoxEditorTest, AutoScrollWaitsForItsStepsWhileThePointerIsOutside)
{
    Strings rows;
    for (char c = 'A'; c <= 'Z'; c++)
        rows.push_back(std::string(1, c));
    const struct
    {
        const char* name;
        bool bBelow;
        bool bScrolls;
    } cases[] = {
        {"below", true, true},
        {"above, at the top", false, false},
    };
    const DWORD kMoveAt = 2 * SECListBoxDragWnd::kMinDragTime, kReleaseAt = kMoveAt + 800;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Editor(LBE_DEFAULT, rows, 0);
        CRect client;
        m_pEditor->GetListBox()->GetClientRect(&client);
        CPoint press = RowPoint(0);
        CPoint outside(press.x, c.bBelow ? client.bottom + 20 : -20);
        ::PostMessage(List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
        ::PostMessage(List(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(press.x, press.y + RowHeight()));
        DelayedPosts::At(List(), kMoveAt, WM_MOUSEMOVE, outside);
        DelayedPosts::At(List(), kReleaseAt, WM_LBUTTONUP, outside);
        DWORD dwCpuBefore = ThreadCpuMs(), dwStart = ::GetTickCount();
        SettleUntil([&] { return ::GetTickCount() - dwStart > kReleaseAt && CWnd::GetCapture() == NULL; });
        DWORD dwCpu = ThreadCpuMs() - dwCpuBefore;
        EXPECT_LT(dwCpu, (kReleaseAt - kMoveAt) / 2) << "processor time of the drag in ms";
        EXPECT_EQ(c.bScrolls, m_pEditor->GetListBox()->GetTopIndex() > 0);
        EXPECT_EQ(nullptr, CWnd::GetCapture());
    }
}

// The codes the dialog hears, step by step on one list: LBN_SELCHANGE
// posted when the editor is attached, when editing starts and ends and
// after a click that moved the selection; 10 sent after a deletion and 11
// after a move.
TEST_F(ListBoxEditorTest, DialogHearsSelectionDeletionAndMoveCodesInOrder)
{
    m_pDialog = new RecordedWindow<EditorDialog>;
    ASSERT_TRUE(m_pDialog->Create(IDD_EDITOR));
    m_pDialog->ShowWindow(SW_SHOW);
    m_pEditor = new LoggingEditor;
    CListBox* pList = (CListBox*)m_pDialog->GetDlgItem(IDC_VARIABLES);
    for (const std::string& row : kRows)
        pList->InsertString(-1, row.c_str());
    m_recorder.Clear();
    auto post = [&](UINT message, CPoint point) { ::PostMessage(List(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(point.x, point.y)); };
    struct Step
    {
        const char* name;
        std::function<void()> action;
        Strings codes;
    };
    const Step steps[] = {
        {"attach", [&] { m_pEditor->Initialize(m_pDialog, IDC_VARIABLES, LBE_DEFAULT); }, {"LBN_SELCHANGE"}},
        {"click B", [&] { post(WM_LBUTTONDOWN, RowPoint(1)); post(WM_LBUTTONUP, RowPoint(1)); }, {"LBN_SELCHANGE"}},
        {"click B again", [&] { post(WM_LBUTTONDOWN, RowPoint(1)); post(WM_LBUTTONUP, RowPoint(1)); }, {}},
        {"Delete", [&] { Key(List(), WM_KEYDOWN, VK_DELETE); }, {"deleted"}},
        {"Alt+Up", [&] { Key(List(), WM_SYSKEYDOWN, VK_UP); }, {"moved"}},
        {"double-click to edit", [&] { post(WM_LBUTTONDBLCLK, RowPoint(0)); }, {"LBN_SELCHANGE"}},
        {"Enter blanks", [&] { m_pEditor->GetEdit()->SetWindowText(" "); Key(m_pEditor->GetEdit()->m_hWnd, WM_KEYDOWN, VK_RETURN); },
         {"deleted", "LBN_SELCHANGE"}},
        {"Insert", [&] { Key(List(), WM_KEYDOWN, VK_INSERT); }, {"LBN_SELCHANGE"}},
        {"Esc", [&] { Key(m_pEditor->GetEdit()->m_hWnd, WM_KEYDOWN, VK_ESCAPE); }, {"LBN_SELCHANGE"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        m_recorder.Clear();
        step.action();
        SettleWindows();
        EXPECT_EQ(step.codes, Codes());
    }
    EXPECT_EQ(Strings({"A", ""}), Rows());
}

// The title strip's buttons, pressed and released by posted input: each
// runs its command when released over it, nothing when released outside;
// each has its tooltip.
TEST_F(ListBoxEditorTest, StripButtonsRunTheirCommandsWhenReleasedOverThem)
{
    struct Case
    {
        int nButton;
        BOOL bReleaseInside;
        Strings rows;
        BOOL bEditing;
    };
    const Case cases[] = {
        {SECListBoxEditor::kNew, TRUE, {"A", "B", "C", "", ""}, TRUE},
        {SECListBoxEditor::kDelete, TRUE, {"A", "C", ""}, FALSE},
        {SECListBoxEditor::kDelete, FALSE, {"A", "B", "C", ""}, FALSE},
        {SECListBoxEditor::kUp, TRUE, {"B", "A", "C", ""}, FALSE},
        {SECListBoxEditor::kDown, TRUE, {"A", "C", "B", ""}, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "button " << c.nButton << (c.bReleaseInside ? " inside" : " outside"));
        SECListBoxEditor& editor = Editor(LBE_DEFAULT, kRows, 1);
        CRect rect = editor.GetButtonRect(c.nButton);
        ASSERT_FALSE(rect.IsRectEmpty());
        CPoint press = rect.CenterPoint();
        CPoint release = c.bReleaseInside ? press : CPoint(rect.left - 40, press.y);
        editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
        editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
        SettleWindows();
        EXPECT_EQ(c.rows, Rows());
        EXPECT_EQ((bool)c.bEditing, editor.GetEdit() != NULL);
    }
    CToolTipCtrl& tips = m_pEditor->GetToolTip();
    EXPECT_EQ(4, tips.GetToolCount());
    CString tip;
    tips.GetText(tip, m_pEditor, IDS_LBE_DELETE);
    EXPECT_STREQ("Delete (Delete)", tip);
}

// A sorted list box keeps every row where the editor puts it.
TEST_F(ListBoxEditorTest, SortedListKeepsRowPositions)
{
    m_pDialog = new RecordedWindow<EditorDialog>;
    ASSERT_TRUE(m_pDialog->Create(IDD_EDITOR));
    m_pDialog->ShowWindow(SW_SHOW);
    ::SendDlgItemMessage(m_pDialog->m_hWnd, IDC_SORTED, LB_ADDSTRING, 0, (LPARAM) "d");
    ::SendDlgItemMessage(m_pDialog->m_hWnd, IDC_SORTED, LB_ADDSTRING, 0, (LPARAM) "b");
    m_pEditor = new LoggingEditor;
    ASSERT_TRUE(m_pEditor->Initialize(m_pDialog, IDC_SORTED, LBE_DEFAULT));
    EXPECT_EQ(Strings({"b", "d", ""}), Rows());

    SECSelectListRow(m_pEditor->GetListBox(), 0);
    m_pEditor->EditCurrent(0);
    m_pEditor->GetEdit()->SetWindowText("z");
    Key(m_pEditor->GetEdit()->m_hWnd, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(Strings({"z", "d", ""}), Rows());

    m_pEditor->NewItem();
    m_pEditor->GetEdit()->SetWindowText("a");
    Key(m_pEditor->GetEdit()->m_hWnd, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(Strings({"z", "d", "a", ""}), Rows());

    EXPECT_TRUE(m_pEditor->MoveUp());
    EXPECT_EQ(Strings({"z", "a", "d", ""}), Rows());
}

// The editor in its dialog with the second row being edited.
TEST_F(ListBoxEditorTest, PictureOfARowBeingEdited)
{
    LoggingEditor& editor = Editor(LBE_DEFAULT, {"PATH=C:\\Tools", "TEMP=C:\\Temp", "LOG=daily.log"}, 1);
    editor.SetWindowText("Variables");
    editor.EditCurrent(0);
    ASSERT_NE(nullptr, editor.GetEdit());
    editor.GetEdit()->SetWindowText("TEMP=D:\\Scratch");
    m_pDialog->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SettleWindows();
    CRect strip, list;
    editor.GetWindowRect(&strip);
    ::GetWindowRect(List(), &list);
    EXPECT_EQ(strip.bottom + 2 * ::GetSystemMetrics(SM_CYBORDER), list.top);
    EXPECT_NE("", Picture::OfWindow(m_pDialog->m_hWnd).SavePng("controls_listbox_editor"));
}
