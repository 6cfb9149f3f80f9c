// Windows: handle maps and temporaries, creation hooks, subclassing, the
// message sequence of a window's life, and the application's profile and
// message boxes.
#include <framework/framework.h>
#include <gtest/gtest.h>

#include "recorder.h"

#include <string>
#include <vector>

namespace
{
// FromHandle wraps an unattached window in a temporary CWnd, and it gives the same temporary on a
// second call. FromHandlePermanent gives NULL because nothing attached the handle. After
// DestroyWindow the test expects the map to have let go of that temporary. The next FromHandle
// must then build a new object for the same handle value instead of handing back pFirst.
TEST(HandleMapTest, DestroyedWindowGivesAFreshTemporaryNeverAFreedObject)
{
    HWND hWnd = CreateWindow(TEXT("STATIC"), TEXT("plain"), WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE((HWND)NULL, hWnd);
    CWnd* pFirst = CWnd::FromHandle(hWnd);
    EXPECT_EQ(pFirst, CWnd::FromHandle(hWnd)) << "one temporary per handle until idle";
    EXPECT_EQ(NULL, CWnd::FromHandlePermanent(hWnd));

    DestroyWindow(hWnd);
    // Reading pFirst here relies on the temporary object outliving its window until the temp maps
    // are deleted; only its handle has been cleared.
    EXPECT_EQ((HWND)NULL, pFirst->m_hWnd) << "the old temporary no longer names the window";
    // The handle value no longer names a live window, yet FromHandle still wraps it in a fresh
    // temporary holding that value.
    CWnd* pAfter = CWnd::FromHandle(hWnd);
    EXPECT_NE(pFirst, pAfter);
    EXPECT_EQ(hWnd, pAfter->m_hWnd);
    // Frees the temporaries this test made, so later tests start without them.
    AfxDeleteTempMaps();
}

// AfxLockTempMaps raises a lock count, so the AfxDeleteTempMaps call in between must leave the
// desktop's temporary in place; hence the same pointer. The unlock is expected to report TRUE as
// the last unlock. Only the handle is compared afterwards, because a new temporary may reuse a
// freed address.
TEST(HandleMapTest, LockedTemporariesSurviveIdleUntilTheLastUnlock)
{
    CWnd* pDesktop = CWnd::GetDesktopWindow();
    AfxLockTempMaps();
    AfxDeleteTempMaps();
    EXPECT_EQ(pDesktop, CWnd::GetDesktopWindow());
    EXPECT_TRUE(AfxUnlockTempMaps());
    CWnd* pAgain = CWnd::GetDesktopWindow();
    EXPECT_EQ(GetDesktopWindow(), pAgain->m_hWnd);
    AfxDeleteTempMaps();
}

// The owner attaches h; an object that merely holds the same handle gives
// it up; the owner must still be the one the map gives for h.
template <class T, class H>
void ExpectDetachKeepsTheOwner(H h, H T::*pMember)
{
    // The owner enters h in the permanent map through Attach. The sharer gets the same handle
    // written straight into its member, so it never enters the map. Both objects end detached, and
    // the caller destroys each handle itself after all five checks.
    T owner, sharer;
    ASSERT_TRUE(owner.Attach(h));
    sharer.*pMember = h;
    // Detach on the sharer must clear its member and return h without removing the map entry that
    // belongs to the owner.
    EXPECT_EQ(h, sharer.Detach());
    EXPECT_EQ((H)NULL, sharer.*pMember);
    EXPECT_EQ(&owner, T::FromHandle(h));
    EXPECT_EQ(h, owner.Detach());
    EXPECT_NE(&owner, T::FromHandle(h)) << "a temporary once the owner let go";
    // Each instantiation leaves one temporary from the last FromHandle call; this frees it.
    AfxDeleteTempMaps();
}

TEST(HandleMapTest, AnObjectThatOnlySharesAHandleDetachesWithoutTakingTheOwnersEntry)
{
    HWND hWnd = CreateWindow(TEXT("STATIC"), TEXT("plain"), WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    HMENU hMenu = ::CreatePopupMenu();
    HDC hDC = ::CreateCompatibleDC(NULL);
    HBRUSH hBrush = ::CreateSolidBrush(RGB(1, 2, 3));
    // A 16 by 16, 32-bit image list with room for one image is enough to get a real handle to map.
    HIMAGELIST hImages = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    {
        SCOPED_TRACE("window");
        ExpectDetachKeepsTheOwner<CWnd, HWND>(hWnd, &CWnd::m_hWnd);
    }
    {
        SCOPED_TRACE("menu");
        ExpectDetachKeepsTheOwner<CMenu, HMENU>(hMenu, &CMenu::m_hMenu);
    }
    {
        SCOPED_TRACE("DC");
        ExpectDetachKeepsTheOwner<CDC, HDC>(hDC, &CDC::m_hDC);
    }
    {
        SCOPED_TRACE("GDI object");
        ExpectDetachKeepsTheOwner<CGdiObject, HGDIOBJ>(hBrush, &CGdiObject::m_hObject);
    }
    {
        SCOPED_TRACE("image list");
        ExpectDetachKeepsTheOwner<CImageList, HIMAGELIST>(hImages, &CImageList::m_hImageList);
    }
    ImageList_Destroy(hImages);
    ::DeleteObject(hBrush);
    ::DeleteDC(hDC);
    ::DestroyMenu(hMenu);
    ::DestroyWindow(hWnd);
}

// PreCreateWindow adds WS_CAPTION before calling the base, so the test can see from the style that
// the hook ran. PostNcDestroy ends with delete this, so such an object must be allocated with new.
// Once it is destroyed, no pointer to it may be used. The log vector belongs to the caller and
// must outlive the window.
class SelfDeletingWnd : public CWnd
{
public:
    explicit SelfDeletingWnd(std::vector<std::string>* pLog) : m_pLog(pLog) {}
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        m_pLog->push_back("PreCreateWindow");
        cs.style |= WS_CAPTION;
        return CWnd::PreCreateWindow(cs);
    }
    void PostNcDestroy() override
    {
        m_pLog->push_back("PostNcDestroy");
        delete this;
    }
    std::vector<std::string>* m_pLog;
};

TEST(WindowLifeTest, CreateAndDestroyRunTheHooksAndTheMessagesInOrder)
{
    std::vector<std::string> log;
    MessageRecorder recorder;
    // Allocated with new because PostNcDestroy deletes the object; a stack object would be deleted
    // twice.
    auto* pWnd = new RecordedWindow<SelfDeletingWnd>(&log);
    ASSERT_TRUE(pWnd->CreateEx(0, NULL, TEXT("life"), WS_POPUP, 0, 0, 50, 50, NULL, NULL));
    // The handle is copied now because DestroyWindow deletes pWnd, and the later map lookup and
    // recorder.Names still need it.
    HWND hWnd = pWnd->m_hWnd;
    EXPECT_TRUE(pWnd->GetStyle() & WS_CAPTION) << "PreCreateWindow changed the style";
    EXPECT_EQ(pWnd, CWnd::FromHandlePermanent(hWnd));
    pWnd->DestroyWindow();  // deletes the object
    EXPECT_EQ(NULL, CWnd::FromHandlePermanent(hWnd));

    const std::vector<std::string> expectedHooks = { "PreCreateWindow", "PostNcDestroy" };
    EXPECT_EQ(expectedHooks, log);
    const std::vector<std::string> expectedMessages = { "WM_CREATE", "WM_DESTROY" };
    EXPECT_EQ(expectedMessages, recorder.Names(hWnd));
}

// OnLButtonUp counts the click and then calls Default, so the button's own procedure still handles
// the message. PreTranslateMessage claims a message only when m_bEatKeys is set and the message is
// WM_KEYDOWN; a TRUE return ends a pre-translate walk there.
class ClickCounter : public CWnd
{
public:
    int m_nClicks = 0;
    BOOL m_bEatKeys = FALSE;
    afx_msg void OnLButtonUp(UINT, CPoint) { ++m_nClicks; Default(); }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        return m_bEatKeys && pMsg->message == WM_KEYDOWN;
    }
    DECLARE_MESSAGE_MAP()
};

// Only WM_LBUTTONUP is routed to ClickCounter's handler; every other message falls through to the
// CWnd map.
BEGIN_MESSAGE_MAP(ClickCounter, CWnd)
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST(SubclassTest, AnExistingControlIsRoutedThroughTheObjectAndReleased)
{
    // The parent must exist before the button, since SubclassDlgItem looks up child ID 7 under it.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, NULL, TEXT("parent"), WS_POPUP, 0, 0, 100, 100, NULL, NULL));
    HWND hButton = CreateWindow(TEXT("BUTTON"), TEXT("b"), WS_CHILD | WS_VISIBLE, 0, 0, 30, 20, parent.m_hWnd,
                                (HMENU)7, NULL, NULL);
    ClickCounter button;
    // Subclassing swaps the existing button's window procedure, so messages sent to hButton pass
    // through ClickCounter's message map first.
    ASSERT_TRUE(button.SubclassDlgItem(7, &parent));
    SendMessage(hButton, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(1, button.m_nClicks);
    EXPECT_EQ(hButton, button.UnsubclassWindow());
    // UnsubclassWindow put the old procedure back and returned the handle, so this second click
    // must leave the count at 1.
    SendMessage(hButton, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(1, button.m_nClicks) << "no message reaches the object after UnsubclassWindow";
    parent.DestroyWindow();
}

TEST(StaticTest, AStaticTextIsASystemStaticWithItsTextAndTheUnusedId)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, NULL, TEXT("parent"), WS_POPUP, 0, 0, 100, 100, NULL, NULL));
    CStatic label;
    ASSERT_TRUE(label.Create(TEXT("Ready"), WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(5, 6, 85, 26), &parent));
    TCHAR className[32];
    ::GetClassName(label.m_hWnd, className, 32);
    EXPECT_STREQ(TEXT("Static"), className);
    CString text;
    label.GetWindowText(text);
    EXPECT_EQ(CString(TEXT("Ready")), text);
    // Create was given no ID, and the test expects the static to carry 0xFFFF.
    EXPECT_EQ(0xFFFF, ::GetDlgCtrlID(label.m_hWnd));
    // FromHandle finds label itself in the permanent map, so the runtime class check is made on
    // the CStatic object.
    EXPECT_TRUE(CWnd::FromHandle(label.m_hWnd)->IsKindOf(RUNTIME_CLASS(CStatic)));
    CRect rect;
    label.GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates; converting to the parent's client coordinates lets
    // the rectangle be compared with the one given to Create.
    parent.ScreenToClient(&rect);
    EXPECT_TRUE(rect == CRect(5, 6, 85, 26));
    parent.DestroyWindow();
}

// The walk starts at msg.hwnd, the inner child, and offers the message to each window up to outer.
// Inner is a plain CWnd and declines. Outer declines until m_bEatKeys is set, so the same message
// first passes through and then is taken.
TEST(PreTranslateTest, TheWalkOffersAMessageToEachParentUntilOneTakesIt)
{
    ClickCounter outer;
    ASSERT_TRUE(outer.CreateEx(0, NULL, TEXT("outer"), WS_POPUP, 0, 0, 100, 100, NULL, NULL));
    CWnd inner;
    ASSERT_TRUE(inner.Create(NULL, TEXT("inner"), WS_VISIBLE, CRect(0, 0, 50, 50), &outer, 1));
    // Aggregate order is hwnd, message, wParam, lParam; the time and point stay zero.
    MSG msg = { inner.m_hWnd, WM_KEYDOWN, VK_F5, 0 };
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(outer.m_hWnd, &msg));
    outer.m_bEatKeys = TRUE;
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(outer.m_hWnd, &msg));
    outer.DestroyWindow();
}

// A window whose vertical bar is a child scroll bar control.
class ControlScrolled : public CWnd
{
public:
    // Only the vertical bar maps to the child control, and only once it has a window. SB_HORZ gets
    // NULL, so horizontal calls use the window's own bar. The cast drops const because the method
    // is const but returns a non-const pointer.
    CScrollBar* GetScrollBarCtrl(int nBar) const override
    {
        return nBar == SB_VERT && m_bar.m_hWnd != NULL ? (CScrollBar*)&m_bar : NULL;
    }
    CScrollBar m_bar;
};

// The scroll calls address the control GetScrollBarCtrl names, and leave
// the window's own bar alone; a bar without a control stays the window's.
TEST(ScrollBarTest, ScrollCallsReachTheControlThatGetScrollBarCtrlNames)
{
    ControlScrolled wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, TEXT("scrolled"), WS_POPUP, 0, 0, 200, 200, NULL, NULL));
    // The bar is created without WS_VISIBLE, so the later ShowScrollBar calls can be seen in its
    // style.
    ASSERT_TRUE(wnd.m_bar.Create(WS_CHILD | SBS_VERT, CRect(180, 0, 196, 180), &wnd, 59920));

    // Field order is cbSize, fMask, nMin 0, nMax 99, nPage 10, nPos 40, nTrackPos 0.
    SCROLLINFO si = { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 40, 0 };
    wnd.SetScrollInfo(SB_VERT, &si);
    SCROLLINFO read = {};
    EXPECT_TRUE(wnd.GetScrollInfo(SB_VERT, &read));
    EXPECT_EQ(99, read.nMax);
    EXPECT_EQ(40, read.nPos);
    // SIF_ALL with SB_CTL reads the control directly, bypassing the wrapper, to show that the
    // values landed on the control.
    SCROLLINFO control = { sizeof(SCROLLINFO), SIF_ALL };
    ASSERT_TRUE(::GetScrollInfo(wnd.m_bar.m_hWnd, SB_CTL, &control));
    EXPECT_EQ(99, control.nMax);
    EXPECT_EQ(10u, control.nPage);

    wnd.SetScrollPos(SB_VERT, 55);
    EXPECT_EQ(55, wnd.m_bar.GetScrollPos());
    EXPECT_EQ(55, wnd.GetScrollPos(SB_VERT));
    // ::GetScrollPos on the window's own handle reads its built-in bar, which the redirected calls
    // never set.
    EXPECT_EQ(0, ::GetScrollPos(wnd.m_hWnd, SB_VERT)) << "the window's own bar is untouched";

    wnd.ShowScrollBar(SB_VERT, TRUE);
    EXPECT_TRUE(::GetWindowLong(wnd.m_bar.m_hWnd, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(wnd.GetStyle() & WS_VSCROLL) << "the window keeps no bar of its own";
    wnd.ShowScrollBar(SB_VERT, FALSE);
    EXPECT_FALSE(::GetWindowLong(wnd.m_bar.m_hWnd, GWL_STYLE) & WS_VISIBLE);

    // With no control for SB_HORZ, the range 0 to 30 and the position 12 (inside that range, so
    // not clamped) go to the window's own bar.
    wnd.SetScrollRange(SB_HORZ, 0, 30);
    wnd.SetScrollPos(SB_HORZ, 12);
    EXPECT_EQ(12, ::GetScrollPos(wnd.m_hWnd, SB_HORZ)) << "no control: the window's own bar";
    wnd.DestroyWindow();
}

// SetRegistryKey makes the profile calls use the registry under the given key. Reads before any
// write return the defaults, 17 and "fallback". The count goes in as -3 and comes back through an
// unsigned return, so the cast restores -3. GetProfileBinary allocates the copy, which the caller
// frees with delete[]. A NULL entry with a NULL value removes the whole section, so the later read
// falls back to 5.
TEST(ProfileTest, ValuesRoundTripThroughTheRegistryProfile)
{
    CWinApp* pApp = AfxGetApp();
    // A registered CWinApp must exist while this test runs; without one the test stops here.
    ASSERT_NE(nullptr, pApp);
    pApp->SetRegistryKey(TEXT("Orvane Tests"));
    const char* const kSection = "Profile Test";
    BYTE blob[] = { 0, 1, 0xFE, 0x7F };

    EXPECT_EQ(17u, pApp->GetProfileInt(kSection, "Missing", 17));
    EXPECT_STREQ("fallback", pApp->GetProfileString(kSection, "Missing", "fallback"));
    ASSERT_TRUE(pApp->WriteProfileInt(kSection, "Count", -3));
    ASSERT_TRUE(pApp->WriteProfileString(kSection, "Name", "Vantorel"));
    ASSERT_TRUE(pApp->WriteProfileBinary(kSection, "Blob", blob, sizeof(blob)));
    EXPECT_EQ(-3, (int)pApp->GetProfileInt(kSection, "Count", 0));
    EXPECT_STREQ("Vantorel", pApp->GetProfileString(kSection, "Name"));
    LPBYTE pData = NULL;
    UINT nBytes = 0;
    ASSERT_TRUE(pApp->GetProfileBinary(kSection, "Blob", &pData, &nBytes));
    ASSERT_EQ(sizeof(blob), nBytes);
    EXPECT_EQ(0, memcmp(blob, pData, nBytes));
    delete[] pData;
    EXPECT_TRUE(pApp->WriteProfileString(kSection, NULL, NULL)) << "removing the section";
    EXPECT_EQ(5u, pApp->GetProfileInt(kSection, "Count", 5));
}

// Assigning an LPCTSTR to a std::string compiles only where TCHAR is char, which these tests
// assume.
std::string g_lastBoxText;
int AnswerYes(LPCTSTR lpszText, UINT)
{
    g_lastBoxText = lpszText;
    return IDYES;
}

TEST(MessageBoxTest, TheSeamAnswersInsteadOfAWindow)
{
    // The old handler is kept and put back at the end, so later tests see the usual boxes; an
    // EXPECT failure does not return early, so the restore always runs.
    AFX_MESSAGEBOX_HANDLER pfnOld = AfxSetMessageBoxHandler(AnswerYes);
    EXPECT_EQ(IDYES, AfxMessageBox("Continue?", MB_YESNO));
    EXPECT_EQ("Continue?", g_lastBoxText);
    AfxSetMessageBoxHandler(pfnOld);
}

}  // namespace
