// The date-time field as a window on a schedule-like page: made over a
// placeholder, laid out, edited with keys, what its parent hears, its text
// against the system's date formatting, the drop-down calendar and where it
// opens, and a picture of the field with its calendar down.
#include <controls/calendar.h>
#include <controls/datetime.h>
#include <frames/syscolors.h>
#include <gtest/gtest.h>

#include "datetime_resources.h"
#include "datetime_test_support.h"
#include "frame_fixture.h"
#include "picture.h"
#include "recorder.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// CRect lives in the global namespace, so gtest finds this PrintTo there. Failed rectangle
// comparisons then print as (left, top, right, bottom) instead of raw bytes.
inline void PrintTo(const CRect& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace
{
typedef std::vector<std::string> Strings;

// The field's picture is day name, day, month name and year, then two spaces before hours and
// minutes. TextAfterKeys rebuilds the same text from the system formatter's two halves joined by
// those two spaces.
const char kConsoleFormat[] = "dddd d MMMM yyyy  HH:mm";
const DWORD kConsoleStyle = SEC_DTS_DROPDOWN | SEC_DTS_SPIN;
// The width the layout test expects of the drop-down button and of the spin, each. kWednesday, 15
// March 2000 at 09:30, is a Wednesday and is the value every page opens with.
const int kFixedWidth = 16;
const COleDateTime kWednesday(2000, 3, 15, 9, 30, 0);

class SchedulePage : public CDialog
{
public:
    SchedulePage() : CDialog(IDD_SCHEDULE) {}
};

// A schedule page with the field made over its placeholder, as the wizard does.
class DateTimeCtrlTest : public testing::Test
{
public:
    void TearDown() override { Close(); }

    // Any earlier page is closed first. Format and value are given before CreateOverPlaceholder,
    // so the field appears with them. The page must be foreground before focus and key tests, and
    // the messages of opening are cleared so TakeCodes reports only what a test causes.
    void Open(DWORD dwCtrlStyle = kConsoleStyle, DWORD dwExStyle = WS_EX_CLIENTEDGE, CPoint where = CPoint(60, 60))
    {
        Close();
        m_pPage = new RecordedWindow<SchedulePage>;
        ASSERT_TRUE(m_pPage->Create(IDD_SCHEDULE));
        m_pPage->SetWindowPos(NULL, where.x, where.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_pCtrl = new SECDateTimeCtrl;
        m_pCtrl->SetFormat(kConsoleFormat);
        m_pCtrl->SetDateTime(kWednesday);
        ASSERT_TRUE(m_pCtrl->CreateOverPlaceholder(IDC_START, m_pPage, dwCtrlStyle, WS_CHILD | WS_TABSTOP, dwExStyle));
        m_pPage->ShowWindow(SW_SHOW);
        m_pPage->SetForegroundWindow();
        ASSERT_TRUE(SettleUntil([&] { return ::GetForegroundWindow() == m_pPage->m_hWnd; }));
        SettleWindows();
        m_recorder.Clear();
    }
    void Close()
    {
        // With no page open there is nothing to close, so TearDown after an absent or failed Open
        // does nothing. The control is deleted before the page window it lives on is destroyed,
        // and both pointers are reset for the next Open.
        if (m_pPage == NULL)
            return;
        delete m_pCtrl;
        m_pPage->DestroyWindow();
        delete m_pPage;
        m_pPage = NULL;
        m_pCtrl = NULL;
    }
    // The EN_ codes the page received since the last call.
    Strings TakeCodes()
    {
        Strings codes;
        for (const RecordedMessage& m : m_recorder.Messages())
            if (m.hWnd == m_pPage->m_hWnd && m.message == WM_COMMAND && (HWND)m.lParam == m_pCtrl->m_hWnd)
            {
                switch (HIWORD(m.wParam))
                {
                case EN_SETFOCUS: codes.push_back("EN_SETFOCUS"); break;
                case EN_KILLFOCUS: codes.push_back("EN_KILLFOCUS"); break;
                case EN_CHANGE: codes.push_back("EN_CHANGE"); break;
                default: codes.push_back(std::to_string(HIWORD(m.wParam)));
                }
            }
        m_recorder.Clear();
        return codes;
    }
    void Key(UINT nKey) { m_pCtrl->SendMessage(WM_KEYDOWN, nKey, 0); }
    void Set(const COleDateTime& value) { EXPECT_TRUE(m_pCtrl->SetDateTime(value)); }
    void Focus()
    {
        m_pCtrl->SetFocus();
        EXPECT_TRUE(SettleUntil([&] { return ::GetFocus() == m_pCtrl->m_hWnd; }));
    }
    void FocusAway()
    {
        ::SetFocus(::GetDlgItem(m_pPage->m_hWnd, IDC_RUNS));
        EXPECT_TRUE(SettleUntil([&] { return ::GetFocus() != m_pCtrl->m_hWnd; }));
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p != 0; p++)
            m_pCtrl->SendMessage(WM_CHAR, (BYTE)*p, 0);
    }
    std::string Text(int nBuffer = 256)
    {
        // The buffer is prefilled with '#' so the control must write its own terminator, and the
        // returned length is checked against strlen of what was written. With nBuffer 5 the text
        // is cut to four characters plus the terminator.
        std::vector<char> buffer(nBuffer + 1, '#');
        LRESULT nLength = m_pCtrl->SendMessage(WM_GETTEXT, nBuffer, (LPARAM)buffer.data());
        EXPECT_EQ((size_t)nLength, strlen(buffer.data()));
        return buffer.data();
    }
    CRect WindowRect(HWND hWnd)
    {
        CRect rect;
        ::GetWindowRect(hWnd, &rect);
        return rect;
    }
    SECPopupCalendar* WaitForPopupGone()
    {
        // Waits up to the 3000 limit for the popup to go and returns what remains, NULL once it
        // has closed. The tests use it where keys sent to the popup itself close it.
        SettleUntil([&] { return m_pCtrl->Popup() == NULL; }, 3000);
        return m_pCtrl->Popup();
    }

    MessageRecorder m_recorder;
    RecordedWindow<SchedulePage>* m_pPage = NULL;
    SECDateTimeCtrl* m_pCtrl = NULL;
};

TEST_F(DateTimeCtrlTest, MadeOverThePlaceholderAndReadBack)
{
    CRect placeholder;
    {
        SchedulePage page;
        ASSERT_TRUE(page.Create(IDD_SCHEDULE));
        page.GetDlgItem(IDC_START)->GetWindowRect(&placeholder);
        page.ScreenToClient(&placeholder);
        page.DestroyWindow();
    }
    Open();
    CRect rect = WindowRect(m_pCtrl->m_hWnd);
    m_pPage->ScreenToClient(&rect);
    EXPECT_EQ(placeholder, rect);
    EXPECT_EQ(m_pCtrl->m_hWnd, ::GetDlgItem(m_pPage->m_hWnd, IDC_START)) << "the placeholder is gone";
    // The field takes the placeholder's place in the z-order, between its label and IDC_RUNS, so
    // the dialog's tab order is unchanged.
    EXPECT_EQ(::GetDlgItem(m_pPage->m_hWnd, IDC_START_LABEL), ::GetWindow(m_pCtrl->m_hWnd, GW_HWNDPREV));
    EXPECT_EQ(::GetDlgItem(m_pPage->m_hWnd, IDC_RUNS), ::GetWindow(m_pCtrl->m_hWnd, GW_HWNDNEXT));
    EXPECT_TRUE(m_pCtrl->GetExStyle() & WS_EX_CLIENTEDGE);

    // Button rightmost, spin left of it, the first field 1 pixel in.
    CRect client;
    m_pCtrl->GetClientRect(&client);
    // Gadget 0 is the button and gadget 1 the spin, each kFixedWidth wide and full height. Gadget
    // 2 is the first field and starts as the current one.
    ASSERT_EQ(2, m_pCtrl->FixedCount());
    EXPECT_EQ(SECDT_BUTTON, m_pCtrl->Gadget(0)->GetID());
    EXPECT_EQ(CRect(client.right - kFixedWidth, 0, client.right, client.bottom), m_pCtrl->Gadget(0)->GetRect());
    EXPECT_EQ(CRect(client.right - 2 * kFixedWidth, 0, client.right - kFixedWidth, client.bottom),
              m_pCtrl->Gadget(1)->GetRect());
    EXPECT_EQ(1, m_pCtrl->Gadget(2)->GetRect().left);
    EXPECT_EQ(2, m_pCtrl->CurrentField());

    EXPECT_EQ(DateText(kWednesday), DateText(m_pCtrl->GetDateTime()));
    COleDateTime later(2001, 12, 31, 23, 59, 0);
    EXPECT_TRUE(m_pCtrl->SetDateTime(later));
    EXPECT_EQ(DateText(later), DateText(m_pCtrl->GetDateTime()));
    // An invalid status, one day before kMinDate and one day after kMaxDate are all refused. The
    // value and the shown text stay those of the last accepted date.
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    std::string shown = Text();
    EXPECT_FALSE(m_pCtrl->SetDateTime(invalid));
    EXPECT_FALSE(m_pCtrl->SetDateTime(COleDateTime(SECDateTimeCtrl::kMinDate - 1)));
    EXPECT_FALSE(m_pCtrl->SetDateTime(COleDateTime(SECDateTimeCtrl::kMaxDate + 1)));
    EXPECT_EQ(DateText(later), DateText(m_pCtrl->GetDateTime()));
    EXPECT_EQ(shown, Text());
}

TEST_F(DateTimeCtrlTest, NarrowFieldScrollsToTheCurrentField)
{
    Open();
    CRect client;
    m_pCtrl->GetClientRect(&client);
    // Narrow enough that the minutes lie beyond the right edge.
    int nWidth = 2 * kFixedWidth + m_pCtrl->Gadget(6)->GetRect().right;
    CRect window = WindowRect(m_pCtrl->m_hWnd);
    m_pCtrl->SetWindowPos(NULL, 0, 0, nWidth + window.Width() - client.Width(), window.Height(),
                          SWP_NOMOVE | SWP_NOZORDER);
    m_pCtrl->GetClientRect(&client);
    CRect button = m_pCtrl->Gadget(0)->GetRect();
    std::vector<int> offsets;
    // After each Right, the current field must lie wholly between the left edge and the spin, in
    // scrolled coordinates (rect minus ScrollOffset).
    for (int i = 0; i < 6; i++)
    {
        Key(VK_RIGHT);
        SECDTGadget* pCurrent = m_pCtrl->Gadget(m_pCtrl->CurrentField());
        int nRight = pCurrent->GetRect().right - m_pCtrl->ScrollOffset();
        EXPECT_LE(nRight, client.right - 2 * kFixedWidth) << "field " << m_pCtrl->CurrentField();
        EXPECT_GE(pCurrent->GetRect().left - m_pCtrl->ScrollOffset(), 0);
        offsets.push_back(m_pCtrl->ScrollOffset());
    }
    EXPECT_EQ(12, m_pCtrl->CurrentField()) << "Right at the last field stays there";
    EXPECT_GT(offsets.back(), 0);
    EXPECT_EQ(button, m_pCtrl->Gadget(0)->GetRect()) << "the button never moves";
    // Six Left presses return to gadget 2. The offset then equals that field's left edge, so the
    // field is drawn at x 0.
    for (int i = 0; i < 6; i++)
        Key(VK_LEFT);
    EXPECT_EQ(2, m_pCtrl->CurrentField());
    EXPECT_EQ(m_pCtrl->Gadget(2)->GetRect().left, m_pCtrl->ScrollOffset());
}

// A named user or program action and the EN_ codes the page should receive right after it.
struct NotifyStep
{
    const char* name;
    std::function<void(DateTimeCtrlTest*)> action;
    Strings codes;
};

class DateTimeNotifyTest : public DateTimeCtrlTest
{
public:
    void Run(DWORD dwExStyle, bool bQuiet)
    {
        Open(kConsoleStyle, dwExStyle);
        // Traced from Wednesday 15 March 2000 09:30: focus gives EN_SETFOCUS, and Up on the day
        // name changes the date. Typing 17 changes the day, but typing 17 again leaves it equal
        // and tells nothing. A value set by the program is not told. Home makes the day 1, already
        // 1 in February 2002, so nothing is told. End makes it 28, that month's last day, which is
        // told, so the final check reads 28 February 2002 02:02.
        const NotifyStep kSteps[] = {
            {"focus", [](DateTimeCtrlTest* t) { t->Focus(); }, {"EN_SETFOCUS"}},
            {"Up on the day name", [](DateTimeCtrlTest* t) { t->Key(VK_UP); }, {"EN_CHANGE"}},
            {"Right to the day", [](DateTimeCtrlTest* t) { t->Key(VK_RIGHT); }, {}},
            {"17 typed", [](DateTimeCtrlTest* t) { t->Type("17"); }, {"EN_CHANGE"}},
            {"17 typed again", [](DateTimeCtrlTest* t) { t->Type("17"); }, {}},
            {"a set value", [](DateTimeCtrlTest* t) { t->Set(COleDateTime(2002, 2, 1, 2, 2, 0)); }, {}},
            {"Home on the day", [](DateTimeCtrlTest* t) { t->Key(VK_HOME); }, {}},
            {"End on the day", [](DateTimeCtrlTest* t) { t->Key(VK_END); }, {"EN_CHANGE"}},
            {"focus leaves", [](DateTimeCtrlTest* t) { t->FocusAway(); }, {"EN_KILLFOCUS"}},
        };
        for (const NotifyStep& step : kSteps)
        {
            step.action(this);
            // With WS_EX_NOPARENTNOTIFY every step, focus codes included, must leave the page with
            // no codes.
            EXPECT_EQ(bQuiet ? Strings() : step.codes, TakeCodes()) << step.name;
        }
        EXPECT_EQ(DateText(COleDateTime(2002, 2, 28, 2, 2, 0)), DateText(m_pCtrl->GetDateTime()));
    }
};

TEST_F(DateTimeNotifyTest, ParentHearsChangesMadeByTheUser) { Run(WS_EX_CLIENTEDGE, false); }

TEST_F(DateTimeNotifyTest, NoParentNotifyKeepsTheParentQuiet) { Run(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, true); }

TEST_F(DateTimeCtrlTest, TextAfterKeysMatchesTheSystemFormatting)
{
    Open();  // the locale of the system, as the console runs
    struct KeyStep
    {
        UINT nKey;
        const char* chars;
    };
    // The arrows move between fields and change the current one, Home and End take its lowest and
    // highest value, and typed digits replace it. After each step the text must equal the system's
    // formatting of the current value.
    const KeyStep kSteps[] = {
        {VK_UP, ""},   {VK_RIGHT, ""}, {VK_DOWN, ""}, {VK_RIGHT, ""}, {VK_END, ""},  {VK_RIGHT, ""},
        {0, "1999"},   {VK_RIGHT, ""}, {0, "23"},    {VK_RIGHT, ""},  {VK_UP, ""},   {VK_LEFT, ""},
        {VK_LEFT, ""}, {VK_DOWN, ""},  {VK_LEFT, ""}, {VK_LEFT, ""},  {VK_HOME, ""}, {VK_LEFT, ""},
        {VK_END, ""},
    };
    int nStep = 0;
    for (const KeyStep& step : kSteps)
    {
        if (step.nKey != 0)
            Key(step.nKey);
        Type(step.chars);
        SYSTEMTIME st;
        ASSERT_TRUE(m_pCtrl->GetDateTime().GetAsSystemTime(st));
        char date[128], time[64];
        // The system formatter gets the same picture split at the two spaces, since date and time
        // go to separate calls, and the user's locale.
        ASSERT_GT(::GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, "dddd d MMMM yyyy", date, sizeof(date)), 0);
        ASSERT_GT(::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, "HH:mm", time, sizeof(time)), 0);
        EXPECT_EQ(std::string(date) + "  " + time, Text()) << "after step " << nStep;
        ++nStep;
    }
    // 1999 was typed into the year, and the later Down on that field takes it to 1998.
    EXPECT_EQ(1998, m_pCtrl->GetDateTime().GetYear());
    // A short buffer gets the text cut and terminated.
    std::string whole = Text();
    EXPECT_EQ(whole.substr(0, 4), Text(5));
    // The reported length is that of the whole text, whatever buffer an earlier WM_GETTEXT was
    // given.
    EXPECT_EQ((LRESULT)whole.size(), m_pCtrl->SendMessage(WM_GETTEXTLENGTH));
}

TEST_F(DateTimeCtrlTest, ChoosingADayKeepsTheTimeAndTellsOnce)
{
    Open();
    Focus();
    TakeCodes();
    Key(VK_F4);
    // F4 opens the popup. It shows March with 15 March at noon selected, and its top-left corner
    // sits at the field's bottom-left.
    SECPopupCalendar* pPopup = m_pCtrl->Popup();
    ASSERT_TRUE(pPopup != NULL);
    EXPECT_TRUE(pPopup->IsWindowVisible());
    EXPECT_EQ(3, pPopup->GetDisplayDate().GetMonth());
    EXPECT_EQ(DateText(COleDateTime(2000, 3, 15, 12, 0, 0)), DateText(pPopup->GetSelectedDate()));
    CRect field = WindowRect(m_pCtrl->m_hWnd);
    CRect popup = WindowRect(pPopup->m_hWnd);
    EXPECT_EQ(field.left, popup.left);
    EXPECT_EQ(field.bottom, popup.top);

    // Another day: the date changes, the time stays, one EN_CHANGE.
    pPopup->SelectDate(COleDateTime(2000, 4, 2, 0, 0, 0), TRUE);
    // Sending the choice to the field closes the popup within the SendMessage, so Popup() is
    // checked before any settling. The date becomes 2 April and 09:30 is kept.
    m_pCtrl->SendMessage(SECCAL_CHOSEN);
    EXPECT_TRUE(m_pCtrl->Popup() == NULL);
    SettleWindows();
    EXPECT_EQ(DateText(COleDateTime(2000, 4, 2, 9, 30, 0)), DateText(m_pCtrl->GetDateTime()));
    Strings codes = TakeCodes();
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), "EN_CHANGE"));

    // The same day again: nothing to tell.
    m_pCtrl->SendMessage(WM_SYSKEYDOWN, VK_DOWN, 0);
    ASSERT_TRUE(m_pCtrl->Popup() != NULL);
    m_pCtrl->Popup()->SendMessage(WM_KEYDOWN, VK_RETURN);
    EXPECT_TRUE(WaitForPopupGone() == NULL);
    codes = TakeCodes();
    EXPECT_EQ(0, std::count(codes.begin(), codes.end(), "EN_CHANGE"));
    EXPECT_EQ(DateText(COleDateTime(2000, 4, 2, 9, 30, 0)), DateText(m_pCtrl->GetDateTime()));

    // Chosen, then cancelled: no popup is left and the second does nothing.
    Key(VK_F4);
    ASSERT_TRUE(m_pCtrl->Popup() != NULL);
    HWND hPopup = m_pCtrl->Popup()->m_hWnd;
    m_pCtrl->SendMessage(SECCAL_CHOSEN);
    // The cancel arrives after the choice has closed the popup, so it finds none to act on. The
    // popup window must be destroyed, not only hidden.
    m_pCtrl->SendMessage(SECCAL_CANCELLED);
    SettleWindows();
    EXPECT_TRUE(m_pCtrl->Popup() == NULL);
    EXPECT_FALSE(::IsWindow(hPopup));

    // Escape in the calendar cancels.
    Key(VK_F4);
    ASSERT_TRUE(m_pCtrl->Popup() != NULL);
    // Right moves the popup's selection to 3 April, but Escape discards it and the field keeps 2
    // April.
    m_pCtrl->Popup()->SendMessage(WM_KEYDOWN, VK_RIGHT);
    m_pCtrl->Popup()->SendMessage(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(WaitForPopupGone() == NULL);
    EXPECT_EQ(DateText(COleDateTime(2000, 4, 2, 9, 30, 0)), DateText(m_pCtrl->GetDateTime()));
}

TEST_F(DateTimeCtrlTest, OnlyTheDropDownStyleOpensTheCalendar)
{
    Open(SEC_DTS_SPIN);
    // With the spin alone there is a single fixed gadget, and neither F4 nor Alt+Down makes a
    // popup.
    EXPECT_EQ(1, m_pCtrl->FixedCount());
    Key(VK_F4);
    m_pCtrl->SendMessage(WM_SYSKEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(m_pCtrl->Popup() == NULL);
}

TEST_F(DateTimeCtrlTest, PopupOpensAboveNearTheBottomOfTheWorkArea)
{
    CRect work;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The page is placed 60 above the work area's bottom, leaving no room below the field. The
    // popup therefore opens above, its bottom meeting the field's top.
    Open(kConsoleStyle, WS_EX_CLIENTEDGE, CPoint(work.left + 20, work.bottom - 60));
    CRect field = WindowRect(m_pCtrl->m_hWnd);
    ASSERT_GT(field.bottom, work.bottom - 100) << "the page lies near the bottom";
    Key(VK_F4);
    ASSERT_TRUE(m_pCtrl->Popup() != NULL);
    CRect popup = WindowRect(m_pCtrl->Popup()->m_hWnd);
    EXPECT_EQ(field.top, popup.bottom);
    EXPECT_EQ(field.left, popup.left);

    // The rule itself, with the desktop's work area.
    const CSize kSize(200, 150);
    struct PlaceCase
    {
        CRect anchor;
        CRect expected;
    };
    // With a 200 by 150 popup, an anchor near the top-left gets the popup below it, from work.top
    // + 30 down to + 180. Near the bottom the popup goes above, its bottom at the anchor's top,
    // from bottom - 40 up to - 190. Near the right edge its right side lines up with the anchor's,
    // right - 10, so its left is right - 210.
    const PlaceCase kCases[] = {
        {{work.left + 10, work.top + 10, work.left + 110, work.top + 30},
         {work.left + 10, work.top + 30, work.left + 210, work.top + 180}},
        {{work.left + 10, work.bottom - 40, work.left + 110, work.bottom - 20},
         {work.left + 10, work.bottom - 190, work.left + 210, work.bottom - 40}},
        {{work.right - 110, work.top + 10, work.right - 10, work.top + 30},
         {work.right - 210, work.top + 30, work.right - 10, work.top + 180}},
        {{work.right - 110, work.bottom - 40, work.right - 10, work.bottom - 20},
         {work.right - 210, work.bottom - 190, work.right - 10, work.bottom - 40}},
    };
    for (const PlaceCase& c : kCases)
        EXPECT_EQ(c.expected, SECPopupCalendar::Place(c.anchor, kSize, work));
}

TEST_F(DateTimeCtrlTest, OnOlderSystemsTheFieldDrawsItsOwnEdge)
{
    struct OlderSystem
    {
        // OlderSystem clears m_bWin4 for the test's length and sets it back to TRUE in its
        // destructor, which also runs when an ASSERT ends the test early.
        OlderSystem() { g_sysColors.m_bWin4 = FALSE; }
        ~OlderSystem() { g_sysColors.m_bWin4 = TRUE; }
    } older;
    Open();
    CRect window = WindowRect(m_pCtrl->m_hWnd);
    CRect client;
    m_pCtrl->GetClientRect(&client);
    // The field draws its own edge two pixels wide on each side, so the client is 4 smaller each
    // way.
    EXPECT_EQ(window.Width() - 4, client.Width());
    EXPECT_EQ(window.Height() - 4, client.Height());
    // The frame is redrawn with RDW_FRAME first so the picture holds the edge as drawn now.
    m_pCtrl->RedrawWindow(NULL, NULL, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Picture picture = Picture::OfWindow(m_pCtrl->m_hWnd);
    ASSERT_FALSE(picture.Empty());
    int right = picture.Width() - 1, bottom = picture.Height() - 1;
    // Outer ring: shadow at top-left, highlight at bottom-right. Inner ring: window-frame colour
    // at top-left, button face at bottom-right.
    EXPECT_EQ(g_sysColors.m_clrBtnShadow, picture.At(0, 0));
    EXPECT_EQ(g_sysColors.m_clrBtnHilite, picture.At(right, bottom));
    EXPECT_EQ(g_sysColors.m_clrWindowFrame, picture.At(1, 1));
    EXPECT_EQ(g_sysColors.m_clrBtnFace, picture.At(right - 1, bottom - 1));
}

TEST_F(DateTimeCtrlTest, PictureOfTheFieldWithItsCalendarDown)
{
    // The fixed locale keeps the popup's title and the field's text the same wherever the picture
    // is taken.
    ScopedFixedLocale locale;
    Open();
    Focus();
    Key(VK_F4);
    ASSERT_TRUE(m_pCtrl->Popup() != NULL);
    SettleWindows();
    CRect page = WindowRect(m_pPage->m_hWnd);
    CRect popup = WindowRect(m_pCtrl->Popup()->m_hWnd);
    CRect both;
    both.UnionRect(&page, &popup);
    // The screen is copied over the union of the page and popup rectangles, since the popup lies
    // outside the page. SavePng must report a non-empty result.
    HDC hScreen = ::GetDC(NULL);
    Picture picture = Picture::OfDC(hScreen, both.left, both.top, both.Width(), both.Height());
    ::ReleaseDC(NULL, hScreen);
    ASSERT_FALSE(picture.Empty());
    EXPECT_FALSE(picture.SavePng("controls_datetime").empty());

    // The title's own text says which month is shown.
    EXPECT_STREQ("Mar 2000", m_pCtrl->Popup()->Title().GetText());
    // The selected day is drawn sunken: its top-left edge is the shadow colour.
    SECDayBox* pBox = m_pCtrl->Popup()->GetSelectedBox();
    ASSERT_TRUE(pBox != NULL);
    Picture calendar = Picture::OfWindow(m_pCtrl->Popup()->m_hWnd);
    CRect client;
    m_pCtrl->Popup()->GetClientRect(&client);
    CPoint origin(0, 0);
    ::ClientToScreen(m_pCtrl->Popup()->m_hWnd, &origin);
    // OfWindow covers the whole popup window, while the box rectangle is in client coordinates.
    // offset is the client origin's position within the window, added to the box's top-left to
    // find its pixel.
    CPoint offset = origin - popup.TopLeft();
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW),
              calendar.At(offset.x + pBox->GetRect().left, offset.y + pBox->GetRect().top));
}
}  // namespace
