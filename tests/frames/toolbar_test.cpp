// Toolbar buttons and the customizable toolbar: pixels of each button state
// on a memory DC, sizes, row wrapping and balancing, presses and the
// commands they send, check boxes shared across bars, the hot button, and
// buttons dragged between bars, onto the desktop and away.
#include "picture.h"
#include "toolbar_fixture.h"

#include <map>
#include <set>

namespace
{
// The button is painted here in the memory DC, on magenta.
const CPoint kAt(10, 6);
const COLORREF kBackground = RGB(255, 0, 255);
// Where the test images' colour lies, and the column just right of it,
// in a 16 x 15 image with a 2-pixel light grey frame.
const CPoint kImageInside(8, 8);
const CPoint kRightOfImage(14, 8);

// Paints one button into a memory DC of its toolbar's manager context and
// reads pixels of it, relative to the button.
class ButtonPainting
{
public:
    ButtonPainting(SECStdBtn* pBtn, SECBtnDrawContext& context)
    {
        CClientDC screen(NULL);
        m_dc.CreateCompatibleDC(&screen);
        m_bitmap.CreateCompatibleBitmap(&screen, 80, 60);
        m_pOld = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, 80, 60, kBackground);
        pBtn->SetPos(kAt.x, kAt.y);
        EXPECT_TRUE(context.BeginPaint(pBtn->m_cx, pBtn->m_cy));
        pBtn->Draw(&m_dc, context);
        context.EndPaint();
    }
    ~ButtonPainting() { m_dc.SelectObject(m_pOld); }
    COLORREF At(int x, int y) { return m_dc.GetPixel(kAt.x + x, kAt.y + y); }

private:
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_pOld;
};

// The rows of a laid-out bar: how many buttons share each top.
std::vector<int> RowCounts(SECCustomToolBar* pBar)
{
    std::vector<int> counts;
    int nTop = INT_MIN;
    for (int i = 0; i < pBar->GetButtonCount(); ++i)
    {
        if (pBar->GetButton(i)->m_y != nTop)
            counts.push_back(0);
        nTop = pBar->GetButton(i)->m_y;
        ++counts.back();
    }
    return counts;
}

CPoint Centre(SECCustomToolBar* pBar, int nIndex)
{
    return pBar->GetButton(nIndex)->GetRect().CenterPoint();
}

void Click(SECCustomToolBar* pBar, CPoint down, CPoint up)
{
    pBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    pBar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
    pBar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
}

// The screen rectangle of a button moved by (dx, dy).
CRect ScreenRect(SECCustomToolBar* pBar, int nIndex, int dx = 0, int dy = 0)
{
    CRect rect = pBar->GetButton(nIndex)->GetRect();
    pBar->ClientToScreen(&rect);
    rect.OffsetRect(dx, dy);
    return rect;
}
}  // namespace

TEST(ToolBarButtonTest, EachStatePaintsItsFaceBordersAndImage)
{
    ToolBarHost host;
    SECCustomToolBar* pBar = host.UserBar({ ID_RED, 0 });
    SECStdBtn* pBtn = pBar->GetButton(0);
    const COLORREF face = g_sysColors.m_clrBtnFace, hilite = g_sysColors.m_clrBtnHilite,
                   shadow = g_sysColors.m_clrBtnShadow, frame = g_sysColors.m_clrWindowFrame;
    const COLORREF kAny = CLR_INVALID;
    const COLORREF kDither = CLR_INVALID - 1;  // face and highlight side by side
    // Image origin (3, 3) raised, (4, 4) sunk, in a 23 x 22 button.
    const struct Case
    {
        const char* name;
        UINT nStyle;
        BOOL bCool;
        COLORREF topLeft, bottomRight, image, rightOfImage, margin;
    } cases[] = {
        { "raised", 0, FALSE, hilite, frame, RGB(255, 0, 0), face, face },
        { "pressed", TBBS_PRESSED, FALSE, frame, hilite, RGB(255, 0, 0), kAny, face },
        { "checked", TBBS_CHECKED, FALSE, frame, hilite, RGB(255, 0, 0), kAny, kDither },
        { "disabled", TBBS_DISABLED, FALSE, hilite, frame, shadow, hilite, face },
        { "indeterminate", TBBS_INDETERMINATE, FALSE, hilite, frame, shadow, face, kDither },
        { "flat", 0, TRUE, face, face, RGB(255, 0, 0), face, face },
        { "flat hot", TBBS_HOT, TRUE, hilite, shadow, RGB(255, 0, 0), face, face },
        { "flat pressed", TBBS_PRESSED | TBBS_HOT, TRUE, shadow, hilite, RGB(255, 0, 0), kAny, face },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pBar->ModifyExtendedStyle(CBRS_EX_FLATLOOK, c.bCool ? CBRS_EX_FLATLOOK : 0, FALSE);
        pBtn->SetStyle(c.nStyle);
        ButtonPainting painting(pBtn, *host.manager->GetDrawContext());
        int nDown = (c.nStyle & (TBBS_PRESSED | TBBS_CHECKED)) ? 1 : 0;
        CPoint image(3 + nDown, 3 + nDown);
        EXPECT_EQ(c.topLeft, painting.At(0, 0));
        EXPECT_EQ(c.bottomRight, painting.At(pBtn->m_cx - 1, pBtn->m_cy - 1));
        EXPECT_EQ(c.image, painting.At(image.x + kImageInside.x, image.y + kImageInside.y));
        if (c.rightOfImage != kAny)
        {
            EXPECT_EQ(c.rightOfImage, painting.At(image.x + kRightOfImage.x, image.y + kRightOfImage.y));
        }
        // Two pixels of the margin above the image, side by side.
        std::set<COLORREF> margin = { painting.At(10, 2), painting.At(11, 2) };
        if (c.margin == kDither)
            EXPECT_EQ((std::set<COLORREF>{ face, hilite }), margin);
        else
            EXPECT_EQ(std::set<COLORREF>{ c.margin }, margin);
        EXPECT_EQ(kBackground, painting.At(pBtn->m_cx, 0)) << "nothing beyond the button";
    }

    // Separators: a gap in the classic look and when wrapped, an etched line when flat.
    SECStdBtn* pSeparator = pBar->GetButton(1);
    const struct
    {
        const char* name;
        BOOL bCool;
        UINT nStyle;
        COLORREF middle, right;
    } separators[] = {
        { "classic", FALSE, TBBS_SEPARATOR, kBackground, kBackground },
        { "flat", TRUE, TBBS_SEPARATOR, shadow, hilite },
        { "flat wrapped", TRUE, TBBS_SEPARATOR | TBBS_WRAPPED, kBackground, kBackground },
    };
    EXPECT_EQ(CSize(8, 22), CSize(pSeparator->m_cx, pSeparator->m_cy));
    for (const auto& s : separators)
    {
        SCOPED_TRACE(s.name);
        pBar->ModifyExtendedStyle(CBRS_EX_FLATLOOK, s.bCool ? CBRS_EX_FLATLOOK : 0, FALSE);
        pSeparator->SetStyle(s.nStyle);
        ButtonPainting painting(pSeparator, *host.manager->GetDrawContext());
        EXPECT_EQ(s.middle, painting.At(4, 10));
        EXPECT_EQ(s.right, painting.At(5, 10));
    }
}

TEST(ToolBarButtonTest, SizesFollowTheImagesTheTextAndTheCaption)
{
    ToolBarHost host;
    SECCustomToolBar* pBar = host.UserBar({ ID_RED });
    EXPECT_EQ(CSize(23, 22), pBar->GetButton(0)->GetRect().Size());

    const TCHAR kText[] = TEXT("&Window");
    const SECBtnMapEntry map[] = {
        { &SECTBMenuBtn::s_class, ID_GREEN, 0, { 0, (UINT_PTR)-1, (UINT_PTR)kText, 0, 0 } },
        { &SECBtnCaption::s_class, ID_BLUE, 0, {} },
        {},
    };
    host.manager->SetButtonMap(map);
    const UINT ids[] = { ID_GREEN, ID_BLUE };
    pBar->SetButtons(ids, 2);
    auto* pText = dynamic_cast<SECTBMenuBtn*>(pBar->GetButton(0));
    ASSERT_TRUE(pText != NULL);
    EXPECT_EQ(TEXT('w'), pText->m_chMnemonic);
    CRect measured(0, 0, 0, 0);
    CClientDC screen(NULL);
    CFont* pOld = screen.SelectObject(CFont::FromHandle(pBar->GetMenuFont()));
    screen.DrawText(kText, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP);
    screen.SelectObject(pOld);
    EXPECT_EQ(measured.Size() + CSize(10, 6), pText->GetRect().Size());
    auto* pCaption = dynamic_cast<SECBtnCaption*>(pBar->GetButton(1));
    ASSERT_TRUE(pCaption != NULL);
    EXPECT_EQ(CSize(3 * (::GetSystemMetrics(SM_CXSIZE) - 2) + 2, ::GetSystemMetrics(SM_CYSIZE) - 4),
              pCaption->GetRect().Size());
    EXPECT_FALSE(pCaption->IsDraggable());

    // Pressing the text button asks the owner to drop its menu; no command.
    host.pFrame->RecalcLayout();
    Click(pBar, Centre(pBar, 0), Centre(pBar, 0));
    EXPECT_EQ(std::vector<int>{ kNotifyTrackMenu }, host.pFrame->m_notifications);
    EXPECT_TRUE(host.pFrame->m_commands.empty());
    EXPECT_TRUE(pText->HasStyle(TBBS_PRESSED)) << "pressed while its menu is open";
    pBar->OnMenuClosed();
    EXPECT_FALSE(pText->HasStyle(TBBS_PRESSED));
    // With minimize and restore off only the close part answers.
    pCaption->SetPos(0, 0);
    pCaption->m_nFlags &= ~SECBtnCaption::kMinRestoreEnabled;
    EXPECT_EQ(SECBtnCaption::kNone, pCaption->HitPart(1, 1));
    EXPECT_EQ(SECBtnCaption::kClose, pCaption->HitPart(2 * pCaption->m_cxPart + 3, 1));
}

// Rows of equal buttons and separators as the layout wraps and balances them.
TEST(ToolBarLayoutTest, RowsWrapAtTheWidthPreferSeparatorsAndBalance)
{
    ToolBarHost host;
    SECCustomToolBar* pBar = host.UserBar({ ID_RED });
    // The borders of a floating bar: an empty one is one image cell inside them.
    pBar->RemoveAllButtons();
    CSize empty = pBar->CalcDynamicLayout(0, LM_COMMIT);
    CSize borders = empty - CSize(23, 22);
    const UINT R = ID_RED, S = 0;
    const struct Case
    {
        const char* name;
        std::vector<UINT> ids;
        int nWidth;
        std::vector<int> rows;
        int nHeight;  // of the button area
    } cases[] = {
        { "ten buttons balance 7 and 3 into 5 and 5", { R, R, R, R, R, R, R, R, R, R }, 170, { 5, 5 }, 44 },
        { "one row when all fit", { R, R, R }, 170, { 3 }, 22 },
        { "a row ends after its separator", { R, R, R, S, R, R, R, R, R }, 150, { 4, 5 }, 22 + 5 + 22 },
        { "a group after a separator goes down", { R, R, R, R, R, S, R, R, R, S, R }, 190, { 6, 5 }, 49 },
        { "the widest button sets the least width", { R, R }, 5, { 1, 1 }, 44 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pBar->SetButtons(c.ids.data(), (int)c.ids.size());
        CSize size = pBar->CalcDynamicLayout(c.nWidth + borders.cx, LM_COMMIT);
        EXPECT_EQ(c.rows, RowCounts(pBar));
        EXPECT_EQ(c.nHeight, size.cy - borders.cy);
        for (int i = 0; i < pBar->GetButtonCount(); ++i)
        {
            bool bRowEnd = i + 1 < pBar->GetButtonCount() && pBar->GetButton(i + 1)->m_y != pBar->GetButton(i)->m_y;
            EXPECT_EQ(bRowEnd, pBar->GetButton(i)->HasStyle(TBBS_WRAPPED)) << i;
        }
    }
    // Docked: never wrapped across the top, one button per row down a side.
    const UINT ten[] = { R, R, R, R, R, R, R, R, R, R };
    pBar->SetButtons(ten, 10);
    pBar->SetBarStyle(pBar->GetBarStyle() & ~CBRS_SIZE_DYNAMIC);
    pBar->CalcDynamicLayout(100, LM_HORZ | LM_HORZDOCK | LM_COMMIT);
    EXPECT_EQ(std::vector<int>{ 10 }, RowCounts(pBar));
    pBar->SetBarStyle(pBar->GetBarStyle() | CBRS_SIZE_DYNAMIC);
    pBar->SetButtons(ten, 10);
    pBar->CalcDynamicLayout(0, LM_VERTDOCK);
    EXPECT_EQ(std::vector<int>(10, 1), RowCounts(pBar));
}

// A press sends its command only when released on the button; drop-down
// buttons only notify; disabled ones do nothing.
TEST(ToolBarPressTest, OnlyAReleaseOnTheButtonSendsItsCommand)
{
    ToolBarHost host;
    SECCustomToolBar* pBar = host.UserBar({ ID_RED, ID_GREEN });
    const struct Case
    {
        const char* name;
        UINT nStyle;
        bool bDisabled;
        bool bReleaseInside;
        std::vector<UINT> commands;
        std::vector<int> notifications;
    } cases[] = {
        { "released inside", 0, false, true, { ID_RED }, {} },
        { "released outside", 0, false, false, {}, {} },
        { "disabled", 0, true, true, {}, {} },
        { "drop-down", TBBS_DROPDOWN, false, true, {}, { (int)TBN_DROPDOWN } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.pFrame->m_disabled.clear();
        if (c.bDisabled)
            host.pFrame->m_disabled.insert(ID_RED);
        pBar->GetButton(0)->SetStyle(c.nStyle);
        host.pFrame->m_commands.clear();
        host.pFrame->m_notifications.clear();
        CPoint down = Centre(pBar, 0);
        Click(pBar, down, c.bReleaseInside ? down : Centre(pBar, 1));
        EXPECT_EQ(c.commands, host.pFrame->m_commands);
        EXPECT_EQ(c.notifications, host.pFrame->m_notifications);
        EXPECT_FALSE(pBar->GetButton(0)->HasStyle(TBBS_PRESSED)) << "no button stays pressed";
        EXPECT_EQ(c.bDisabled, !!pBar->GetButton(0)->HasStyle(TBBS_DISABLED));
        EXPECT_EQ(NULL, ::GetCapture());
    }
}

// At idle each button takes its state from the owner's update handlers.
TEST(ToolBarPressTest, IdleUpdatesEnableAndCheckTheButtons)
{
    ToolBarHost host;
    SECCustomToolBar* pBar = host.UserBar({ ID_RED, 0, ID_GREEN });
    SECStdBtn* pGreen = pBar->GetButton(2);
    const struct
    {
        bool bDisabled;
        int nCheck;
        UINT nStyle;  // of the checked, indeterminate and disabled bits
    } cases[] = {
        { false, 1, TBBS_CHECKBOX | TBBS_CHECKED },
        { false, 2, TBBS_CHECKBOX | TBBS_INDETERMINATE },
        { true, 0, TBBS_CHECKBOX | TBBS_DISABLED },
        { false, 0, TBBS_CHECKBOX },
    };
    for (const auto& c : cases)
    {
        host.pFrame->m_disabled.clear();
        if (c.bDisabled)
            host.pFrame->m_disabled.insert(ID_GREEN);
        host.pFrame->m_checks[ID_GREEN] = c.nCheck;
        AfxIdleUpdateFrames();
        const UINT kBits = TBBS_CHECKBOX | TBBS_CHECKED | TBBS_INDETERMINATE | TBBS_DISABLED;
        EXPECT_EQ(c.nStyle, pGreen->GetStyle() & kBits) << c.nCheck << (c.bDisabled ? " disabled" : "");
        EXPECT_FALSE(pBar->GetButton(0)->HasStyle(TBBS_DISABLED));
    }
}

TEST(ToolBarPressTest, ACheckBoxTogglesOnEveryBarOfTheManager)
{
    ToolBarHost host;
    SECCustomToolBar* pFirst = host.UserBar({ ID_RED, ID_GREEN });
    SECCustomToolBar* pSecond = host.UserBar({ ID_GREEN });
    for (SECCustomToolBar* pBar : { pFirst, pSecond })
        pBar->GetButton(pBar->GetButtonCount() - 1)->SetStyle(TBBS_CHECKBOX);
    const struct
    {
        SECCustomToolBar* pBar;
        bool bInside;
        bool bChecked;
    } steps[] = {
        { pFirst, true, true }, { pSecond, false, true }, { pSecond, true, false }, { pFirst, true, true }
    };
    for (const auto& step : steps)
    {
        int nLast = step.pBar->GetButtonCount() - 1;
        CPoint down = Centre(step.pBar, nLast);
        Click(step.pBar, down, step.bInside ? down : CPoint(-20, -20));
        EXPECT_EQ(step.bChecked, !!pFirst->GetButton(1)->HasStyle(TBBS_CHECKED));
        EXPECT_EQ(step.bChecked, !!pSecond->GetButton(0)->HasStyle(TBBS_CHECKED));
    }
    EXPECT_EQ(3u, host.pFrame->m_commands.size()) << "one command per release inside";
}

TEST(ToolBarPressTest, TheHotButtonFollowsTheMouseAndLeavesWithIt)
{
    ToolBarHost host;
    host.manager->EnableCoolLook(TRUE);
    SECCustomToolBar* pBar = host.UserBar({ ID_RED, ID_GREEN, 0, ID_BLUE });
    // On top of every window of other tests: the hot button follows the
    // window under the cursor.
    ::SetWindowPos(host.pFrame->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    host.pFrame->SetForegroundWindow();
    ::SetActiveWindow(host.pFrame->m_hWnd);
    SettleWindows();
    auto hoverAt = [&](CPoint point) {
        CPoint screen = point;
        pBar->ClientToScreen(&screen);
        ::SetCursorPos(screen.x, screen.y);
        pBar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    };
    hoverAt(Centre(pBar, 1));
    EXPECT_EQ(1, pBar->GetHotIndex());
    EXPECT_TRUE(pBar->GetButton(1)->HasStyle(TBBS_HOT));
    hoverAt(Centre(pBar, 0));
    EXPECT_EQ(0, pBar->GetHotIndex());
    EXPECT_FALSE(pBar->GetButton(1)->HasStyle(TBBS_HOT));
    hoverAt(Centre(pBar, 2));
    EXPECT_EQ(-1, pBar->GetHotIndex()) << "a separator is never hot";
    hoverAt(Centre(pBar, 3));
    // The cursor leaves the bar: the system says so, and the highlight goes.
    CRect frame;
    host.pFrame->GetWindowRect(&frame);
    ::SetCursorPos(frame.right + 40, frame.bottom + 40);
    DWORD start = ::GetTickCount();
    while (pBar->GetHotIndex() != -1 && ::GetTickCount() - start < 2000)
    {
        MSG msg;
        if (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
            ::DispatchMessage(&msg);
        else
            ::MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    }
    EXPECT_EQ(-1, pBar->GetHotIndex());
    EXPECT_FALSE(pBar->GetButton(3)->HasStyle(TBBS_HOT));
}

// Buttons dragged in customize mode: between bars, onto the desktop, and a
// little along their own row.
TEST(ToolBarDragTest, ButtonsMoveCopyAndStartNewToolBars)
{
    ToolBarHost host;
    host.CreateDefaults();
    SECCustomToolBar* pFirst = host.manager->FindToolBarById(kFirstDefaultID);
    SECCustomToolBar* pSecond = host.manager->FindToolBarById(kSecondDefaultID);
    ASSERT_TRUE(pFirst != NULL && pSecond != NULL);
    host.manager->SetCustomizeMode(1);
    CRect frame;
    host.pFrame->GetWindowRect(&frame);
    const CPoint desktop(frame.right + 60, frame.top + 40);

    // Copied onto the second bar's first button: after it.
    pFirst->SelectButton(0);
    EXPECT_TRUE(pFirst->FinishDrag(0, ScreenRect(pSecond, 0, 4, 0), TRUE));
    EXPECT_EQ((std::vector<UINT>{ ID_MAGENTA, ID_RED, ID_RED }), ButtonIds(pSecond));
    EXPECT_EQ((std::vector<UINT>{ ID_RED, 0, ID_GREEN, ID_BLUE }), ButtonIds(pFirst));
    EXPECT_EQ(pSecond, host.manager->GetSelectedBar());
    EXPECT_EQ(1, pSecond->GetSelectedIndex());
    EXPECT_EQ(-1, pFirst->GetSelectedIndex()) << "one selection for all bars";

    // Moved: gone from the first bar, with the separator it leaves in front.
    pFirst->SelectButton(0);
    EXPECT_TRUE(pFirst->FinishDrag(0, ScreenRect(pSecond, 0, 4, 0), FALSE));
    EXPECT_EQ((std::vector<UINT>{ ID_GREEN, ID_BLUE }), ButtonIds(pFirst));
    EXPECT_EQ((std::vector<UINT>{ ID_MAGENTA, ID_RED, ID_RED, ID_RED }), ButtonIds(pSecond));

    // Nudged right along its own row: a separator before it; left: gone again.
    pFirst->SelectButton(1);
    pFirst->FinishDrag(1, ScreenRect(pFirst, 1, 3, 0), FALSE);
    EXPECT_EQ((std::vector<UINT>{ ID_GREEN, 0, ID_BLUE }), ButtonIds(pFirst));
    pFirst->FinishDrag(2, ScreenRect(pFirst, 2, -3, 0), FALSE);
    EXPECT_EQ((std::vector<UINT>{ ID_GREEN, ID_BLUE }), ButtonIds(pFirst));

    // Ctrl-dropped on the desktop: a new floating user toolbar holds a copy.
    pFirst->SelectButton(0);
    EXPECT_TRUE(pFirst->FinishDrag(0, CRect(desktop, CSize(23, 22)), TRUE));
    SECCustomToolBar* pNew = host.manager->FindToolBarById(kFirstUserToolBarID);
    ASSERT_TRUE(pNew != NULL);
    CString title;
    pNew->GetWindowText(title);
    EXPECT_EQ(CString(TEXT("ToolBar1")), title);
    EXPECT_TRUE(pNew->IsFloating());
    EXPECT_EQ(std::vector<UINT>{ ID_GREEN }, ButtonIds(pNew));
    EXPECT_EQ((std::vector<UINT>{ ID_GREEN, ID_BLUE }), ButtonIds(pFirst));

    // Dropped on the desktop without Ctrl: removed; the emptied user toolbar goes.
    pNew->SelectButton(0);
    EXPECT_FALSE(pNew->FinishDrag(0, CRect(desktop + CSize(0, 200), CSize(23, 22)), FALSE));
    EXPECT_TRUE(host.manager->FindToolBarById(kFirstUserToolBarID) == NULL);
    EXPECT_EQ(kFirstUserToolBarID, (UINT)host.manager->CreateNewToolBar()->GetDlgCtrlID()) << "its id is free again";
}

// Only user toolbars are destroyed when their last button goes: the menu
// bar's id, right after theirs, is not one of them.
TEST(ToolBarDragTest, OnlyUserToolBarsGoWithTheirLastButton)
{
    ToolBarHost host;
    const struct
    {
        UINT nID;
        bool bDestroyed;
    } cases[] = {
        { kFirstUserToolBarID, true },
        { kLastUserToolBarID, true },
        { kMenuBarID, false },
        { kFirstDefaultID, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nID);
        auto* pBar = new SECCustomToolBar;
        ASSERT_TRUE(pBar->CreateEx(0, host.pFrame, WS_CHILD | WS_VISIBLE | CBRS_TOP, c.nID));
        pBar->m_bAutoDelete = TRUE;
        const UINT id = ID_RED;
        pBar->SetButtons(&id, 1);
        HWND hBar = pBar->m_hWnd;
        EXPECT_FALSE(pBar->RemoveButton(0));
        EXPECT_EQ(c.bDestroyed, !::IsWindow(hBar));
        if (::IsWindow(hBar))
            pBar->DestroyWindow();
    }
}

// Removing buttons keeps no separator at an end or beside another.
TEST(ToolBarLayoutTest, RemovingAButtonCollapsesSeparators)
{
    ToolBarHost host;
    SECCustomToolBar* pBar = host.UserBar({ ID_RED });
    const UINT R = ID_RED, G = ID_GREEN, B = ID_BLUE, S = 0;
    const struct
    {
        std::vector<UINT> ids;
        int nRemove;
        std::vector<UINT> left;
    } cases[] = {
        { { R, S, G }, 0, { G } },
        { { R, S, G, S, B }, 2, { R, S, B } },
        { { R, S, G }, 2, { R } },
        { { R, G }, 5, { R, G } },
    };
    for (const auto& c : cases)
    {
        pBar->SetButtons(c.ids.data(), (int)c.ids.size());
        pBar->RemoveButton(c.nRemove, TRUE);
        EXPECT_EQ(c.left, ButtonIds(pBar));
    }
}

TEST(ToolBarPictureTest, DockedAndFloatingToolBars)
{
    ToolBarHost host;
    host.manager->EnableCoolLook(TRUE);
    host.CreateDefaults();
    SECCustomToolBar* pFloating = host.manager->CreateNewToolBar();
    const UINT ids[] = { ID_RED, ID_GREEN, 0, ID_BLUE, ID_MAGENTA };
    pFloating->SetButtons(ids, 5);
    CRect frame;
    host.pFrame->GetWindowRect(&frame);
    host.pFrame->FloatControlBar(pFloating, CPoint(frame.left + 120, frame.bottom - 120));
    SECCustomToolBar* pFirst = host.manager->FindToolBarById(kFirstDefaultID);
    pFirst->GetButton(2)->SetStyle(TBBS_CHECKBOX | TBBS_CHECKED);
    host.pFrame->m_disabled.insert(ID_BLUE);
    host.pFrame->RecalcLayout();
    AfxIdleUpdateFrames();
    SettleWindows();
    CRect bounds;
    Picture picture = Picture::OfWindows({ host.pFrame->m_hWnd, pFloating->GetParentFrame()->m_hWnd }, &bounds);
    ASSERT_FALSE(picture.Empty());
    EXPECT_FALSE(picture.SavePng("frames_toolbars").empty());
    // The docked bars lie side by side in one row at the top.
    CRect first, second, third;
    pFirst->GetWindowRect(&first);
    host.manager->FindToolBarById(kSecondDefaultID)->GetWindowRect(&second);
    host.manager->FindToolBarById(kThirdDefaultID)->GetWindowRect(&third);
    EXPECT_EQ(first.top, second.top);
    EXPECT_EQ(second.top, third.top);
    EXPECT_LT(first.left, second.left);
    EXPECT_LT(second.left, third.left);
}

// A bar that belongs to no dock bar spans its parent at every layout and
// wraps its buttons to the parent's width.
TEST(ToolBarLayoutTest, ABarWithoutADockContextWrapsToItsParentsWidth)
{
    ToolBarHost host;
    const UINT R = ID_RED;
    const UINT ten[] = { R, R, R, R, R, R, R, R, R, R };
    const struct
    {
        const char* name;
        int nClientWidth;
        int nRows;
    } cases[] = {
        { "wide: one row", 400, 1 },
        { "narrow: two rows", 150, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFrameWnd* pFrame = MakeFrame<CFrameWnd>();
        auto* pBar = new SECCustomToolBar;
        pBar->m_bAutoDelete = TRUE;
        ASSERT_TRUE(pBar->Create(pFrame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, AFX_IDW_TOOLBAR));
        pBar->SetBmpMgr(host.manager->GetBmpMgr());
        pBar->SetButtons(ten, 10);
        CRect rect(0, 0, c.nClientWidth, kClientHeight);
        pFrame->CalcWindowRect(&rect);
        pFrame->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
        pFrame->RecalcLayout();
        EXPECT_EQ(c.nRows, (int)RowCounts(pBar).size());
        CRect bar;
        pBar->GetWindowRect(&bar);
        EXPECT_LE(bar.Width(), c.nClientWidth);
        EXPECT_GE(bar.Height(), c.nRows * (pBar->GetImageSize().cy + 7));
        pFrame->DestroyWindow();
    }
}

// Hidden later, at the frame's next layout, except a floating bar while the
// toolbars are being customized: it goes at once.
TEST(ToolBarCustomizeTest, AFloatingBarHiddenWhileCustomizingGoesAtOnce)
{
    ToolBarHost host;
    const struct
    {
        const char* name;
        bool bCustomizing;
        bool bFloating;
        bool bGoneBeforeLayout;
    } cases[] = {
        { "floating while customizing", true, true, true },
        { "floating", false, true, false },
        { "docked while customizing", true, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SECCustomToolBar* pBar = host.UserBar({ ID_RED, ID_GREEN });
        if (c.bFloating)
            host.pFrame->FloatControlBar(pBar, CPoint(200, 200));
        SettleWindows();
        if (c.bCustomizing)
            host.manager->EnterCustomization();
        host.pFrame->ShowControlBar(pBar, FALSE, TRUE);
        SettleWindows();  // posted messages run; the idle layout does not
        EXPECT_EQ(c.bGoneBeforeLayout, !pBar->IsWindowVisible());
        AfxIdleUpdateFrames();
        EXPECT_FALSE(pBar->IsWindowVisible());
        if (c.bCustomizing)
            host.manager->LeaveCustomization();
        pBar->DestroyWindow();
    }
}

// In a rebar band, a bar of the own-row style keeps the band's least size
// at the size its layout gives.
TEST(ToolBarLayoutTest, ARebarBandTakesTheLeastSizeOfItsBar)
{
    ToolBarHost host;
    INITCOMMONCONTROLSEX icc = { sizeof icc, ICC_COOL_CLASSES };
    ASSERT_TRUE(::InitCommonControlsEx(&icc));
    HWND hReBar = ::CreateWindowEx(0, REBARCLASSNAME, NULL, WS_CHILD | WS_VISIBLE | CCS_NODIVIDER, 0, 0, 300, 40,
                                   host.pFrame->m_hWnd, NULL, AfxGetInstanceHandle(), NULL);
    ASSERT_TRUE(hReBar != NULL);
    const struct
    {
        const char* name;
        DWORD dwExStyle;
        bool bWidth, bHeight;
    } cases[] = {
        { "own row: width and height", CBRS_EX_OWNROW, true, true },
        { "flat look: width", CBRS_EX_FLATLOOK, true, false },
        { "plain: neither", 0, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* pBar = new SECCustomToolBar;
        pBar->m_bAutoDelete = TRUE;
        ASSERT_TRUE(pBar->CreateEx(c.dwExStyle, CWnd::FromHandle(hReBar), WS_CHILD | WS_VISIBLE | CBRS_TOP,
                                   AFX_IDW_TOOLBAR + 1));
        pBar->SetBmpMgr(host.manager->GetBmpMgr());
        REBARBANDINFO band = {};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE;
        band.hwndChild = pBar->m_hWnd;
        band.cxMinChild = 5;
        band.cyMinChild = 5;
        ASSERT_TRUE(::SendMessage(hReBar, RB_INSERTBAND, (WPARAM)-1, (LPARAM)&band));
        const UINT ids[] = { ID_RED, ID_GREEN, ID_BLUE };
        pBar->SetButtons(ids, 3);
        CSize size = pBar->CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | LM_COMMIT);
        band.fMask = RBBIM_CHILDSIZE;
        ASSERT_TRUE(::SendMessage(hReBar, RB_GETBANDINFO, 0, (LPARAM)&band));
        EXPECT_EQ(c.bWidth ? size.cx : 5, (int)band.cxMinChild);
        EXPECT_EQ(c.bHeight ? size.cy : 5, (int)band.cyMinChild);
        ::SendMessage(hReBar, RB_DELETEBAND, 0, 0);
        pBar->DestroyWindow();
    }
    ::DestroyWindow(hReBar);
}
