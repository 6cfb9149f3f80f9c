// Bitmap menus through the window plug-in: popups converted as they open
// and restored when the plug-in goes, items owner-drawn by others left
// alone, mnemonics, and the items drawn with their images, embossing and
// right-aligned accelerators; a real popup driven by posted keys.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "frames_test_resources.h"
#include "menu_fixture.h"
#include "menu_font.h"
#include "picture.h"
#include "popup_menu.h"

namespace
{
const UINT ID_PLAIN = 110;    // a command without an image
const UINT ID_FOREIGN = 111;  // owner-drawn by other code
const UINT ID_GREY = 112;     // shares its mnemonic with Green
const ULONG_PTR kForeignData = 0x1234;
const COLORREF kImageRed = RGB(255, 0, 0);

// A frame that gives its messages to a bitmap menu plug-in first, with
// handlers for the test's commands (items without one are disabled).
class PlugInFrame : public CFrameWnd
{
public:
    SECBmpMenuPlugIn* m_pPlugIn = NULL;
    CString m_strGreenText;  // when set, the update handler renames Green
    BOOL m_bBlueEnabled = TRUE;
    std::function<void()> m_onMenuIdle;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && m_onMenuIdle)
            m_onMenuIdle();
        return SECWndPlugIn::HostWindowProc(this, m_pPlugIn, message, wParam, lParam,
                                            [&] { return CFrameWnd::WindowProc(message, wParam, lParam); });
    }

protected:
    void OnCommandID(UINT) {}
    void OnUpdateGreen(CCmdUI* pCmdUI)
    {
        if (!m_strGreenText.IsEmpty())
            pCmdUI->SetText(m_strGreenText);
    }
    void OnUpdateRed(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    void OnUpdateBlue(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bBlueEnabled); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PlugInFrame, CFrameWnd)
    ON_COMMAND_RANGE(ID_RED, ID_BLUE, OnCommandID)
    ON_COMMAND_RANGE(ID_PLAIN, ID_GREY, OnCommandID)
    ON_UPDATE_COMMAND_UI(ID_GREEN, OnUpdateGreen)
    ON_UPDATE_COMMAND_UI(ID_RED, OnUpdateRed)
    ON_UPDATE_COMMAND_UI(ID_BLUE, OnUpdateBlue)
END_MESSAGE_MAP()

// The frame with a plug-in using the test's toolbar images.
PlugInFrame* MakePlugInFrame(SECBmpMgr*& pManager)
{
    PlugInFrame* pFrame = MakeFrame<PlugInFrame>();
    pManager = new SECBmpMgr;
    EXPECT_TRUE(pManager->LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_A)));
    pFrame->m_pPlugIn = new SECBmpMenuPlugIn;
    pFrame->m_pPlugIn->SetBitmapManager(pManager);
    EXPECT_TRUE(pFrame->m_pPlugIn->Attach(pFrame));
    return pFrame;
}

void DeletePlugIn(PlugInFrame* pFrame)
{
    delete pFrame->m_pPlugIn;
    pFrame->m_pPlugIn = NULL;
}

// The test popup: items with images, a plain one, a separator, a system
// command and an item owner-drawn by other code.
HMENU MakePopup()
{
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenu(hMenu, MF_STRING, ID_RED, TEXT("&Red\tCtrl+R"));
    ::AppendMenu(hMenu, MF_STRING, ID_GREEN, TEXT("&Green"));
    ::AppendMenu(hMenu, MF_STRING, ID_GREY, TEXT("&Grey"));
    ::AppendMenu(hMenu, MF_SEPARATOR, 0, NULL);
    ::AppendMenu(hMenu, MF_STRING, ID_BLUE, TEXT("&Blue\tCtrl+B"));
    ::AppendMenu(hMenu, MF_STRING, ID_PLAIN, TEXT("Salt && &Pepper"));
    ::AppendMenu(hMenu, MF_OWNERDRAW, ID_FOREIGN, (LPCTSTR)kForeignData);
    ::AppendMenu(hMenu, MF_STRING, SC_CLOSE, TEXT("&Close"));
    return hMenu;
}
const int kGreenPos = 1, kGreyPos = 2, kBluePos = 4, kPlainPos = 5;

struct ItemState
{
    bool bOwnerDrawn;
    ULONG_PTR data;
    std::string text;  // the string item's text, or the info's for a converted one
};

ItemState StateOf(SECBmpMenuPlugIn* pPlugIn, HMENU hMenu, int nPos)
{
    char szText[64] = "";
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_DATA;
    ::GetMenuItemInfoA(hMenu, nPos, TRUE, &mii);
    ItemState state = { (mii.fType & MFT_OWNERDRAW) != 0, mii.dwItemData, "" };
    SECBmpMenuItemInfo* pInfo = pPlugIn != NULL ? pPlugIn->FindInfo(hMenu, mii.dwItemData) : NULL;
    if (pInfo != NULL)
        state.text = (LPCSTR)pInfo->m_strText;
    else if (!state.bOwnerDrawn)
    {
        ::GetMenuStringA(hMenu, nPos, szText, sizeof szText, MF_BYPOSITION);
        state.text = szText;
    }
    return state;
}

TEST(BmpMenuTest, PopupsAreConvertedAsTheyOpenAndRestoredWhenThePlugInGoes)
{
    SECBmpMgr* pManager = NULL;
    PlugInFrame* pFrame = MakePlugInFrame(pManager);
    HMENU hMenu = MakePopup();
    const struct
    {
        int nPos;
        bool bConverted;
        const char* text;
        TCHAR cMnemonic;
    } items[] = {
        { 0, true, "&Red\tCtrl+R", 'r' },    { 1, true, "&Green", 'g' }, { 2, true, "&Grey", 'g' },
        { 3, false, "", 0 },                 { 4, true, "&Blue\tCtrl+B", 'b' },
        { 5, true, "Salt && &Pepper", 'p' }, { 6, false, "", 0 },        { 7, false, "&Close", 0 },
    };
    auto expectConverted = [&](const char* when) {
        for (const auto& item : items)
        {
            ItemState state = StateOf(pFrame->m_pPlugIn, hMenu, item.nPos);
            SECBmpMenuItemInfo* pInfo = pFrame->m_pPlugIn->FindInfo(hMenu, state.data);
            EXPECT_EQ(item.bConverted, pInfo != NULL) << when << ", item " << item.nPos;
            if (pInfo == NULL)
                continue;
            EXPECT_TRUE(state.bOwnerDrawn) << when << ", item " << item.nPos;
            EXPECT_EQ(item.text, state.text) << when << ", item " << item.nPos;
            EXPECT_EQ(item.cMnemonic, pInfo->m_cMnemonic) << when << ", item " << item.nPos;
            EXPECT_EQ(::GetMenuItemID(hMenu, item.nPos), pInfo->m_nID) << when;
        }
        ItemState foreign = StateOf(pFrame->m_pPlugIn, hMenu, 6);
        EXPECT_TRUE(foreign.bOwnerDrawn && foreign.data == kForeignData) << when << ": the foreign item is untouched";
        EXPECT_TRUE(pFrame->m_pPlugIn->IsForeignID(ID_FOREIGN)) << when;
    };

    pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, FALSE));
    expectConverted("opened");
    const SECBmpMenuPlugIn::SECBmpMenuInfo* pMenuInfo = pFrame->m_pPlugIn->GetMenuInfo(hMenu);
    ASSERT_NE(nullptr, pMenuInfo);
    EXPECT_EQ(5u, pMenuInfo->items.size());
    pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, FALSE));
    EXPECT_EQ(5u, pMenuInfo->items.size()) << "opened again: nothing new";

    // The frame's update handler renames Green after the plug-in saw the
    // popup: converted again after the frame's processing; the old info
    // goes at the next idle update.
    pFrame->m_strGreenText = TEXT("&Green again");
    pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, FALSE));
    ItemState renamed = StateOf(pFrame->m_pPlugIn, hMenu, kGreenPos);
    EXPECT_TRUE(renamed.bOwnerDrawn);
    EXPECT_EQ("&Green again", renamed.text);
    EXPECT_EQ(6u, pMenuInfo->items.size());
    pFrame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(5u, pMenuInfo->items.size()) << "the stale info is purged";

    // A setting change measures every item again and keeps it converted.
    ItemState before = StateOf(pFrame->m_pPlugIn, hMenu, kBluePos);
    pFrame->SendMessage(WM_SETTINGCHANGE, 0, 0);
    ItemState after = StateOf(pFrame->m_pPlugIn, hMenu, kBluePos);
    EXPECT_TRUE(after.bOwnerDrawn);
    EXPECT_EQ(before.data, after.data);

    // System menus are left alone.
    HMENU hSystem = MakePopup();
    pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hSystem, MAKELPARAM(0, TRUE));
    EXPECT_FALSE(StateOf(pFrame->m_pPlugIn, hSystem, 0).bOwnerDrawn);
    ::DestroyMenu(hSystem);

    DeletePlugIn(pFrame);
    const char* kRestored[] = { "&Red\tCtrl+R", "&Green again", "&Grey", "", "&Blue\tCtrl+B", "Salt && &Pepper" };
    for (int i = 0; i < 6; ++i)
    {
        if (i == 3)
            continue;
        ItemState state = StateOf(NULL, hMenu, i);
        EXPECT_FALSE(state.bOwnerDrawn) << i;
        EXPECT_EQ(0u, state.data) << i;
        EXPECT_EQ(kRestored[i], state.text) << i;
    }
    ItemState foreign = StateOf(NULL, hMenu, 6);
    EXPECT_TRUE(foreign.bOwnerDrawn && foreign.data == kForeignData);
    ::DestroyMenu(hMenu);
    pManager->Release();
    pFrame->DestroyWindow();
}

void SetHighlighted(HMENU hMenu, int nPos)
{
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_STATE;
        ::GetMenuItemInfo(hMenu, i, TRUE, &mii);
        mii.fState = i == nPos ? (mii.fState | MFS_HILITE) : (mii.fState & ~MFS_HILITE);
        ::SetMenuItemInfo(hMenu, i, TRUE, &mii);
    }
}

TEST(BmpMenuTest, MnemonicsExecuteTheOnlyMatchAndSelectAmongSeveral)
{
    SECBmpMgr* pManager = NULL;
    PlugInFrame* pFrame = MakePlugInFrame(pManager);
    HMENU hMenu = MakePopup();
    pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, FALSE));
    const struct
    {
        const char* name;
        TCHAR cKey;
        int nHighlighted;
        LRESULT result;
    } cases[] = {
        { "the only b executes", 'b', -1, MAKELRESULT(kBluePos, MNC_EXECUTE) },
        { "upper case too", 'B', -1, MAKELRESULT(kBluePos, MNC_EXECUTE) },
        { "after && the mnemonic is p", 'p', -1, MAKELRESULT(kPlainPos, MNC_EXECUTE) },
        { "two g, none highlighted: the first", 'g', -1, MAKELRESULT(kGreenPos, MNC_SELECT) },
        { "two g, the first highlighted: the next", 'g', kGreenPos, MAKELRESULT(kGreyPos, MNC_SELECT) },
        { "two g, the last highlighted: round to the first", 'g', kGreyPos, MAKELRESULT(kGreenPos, MNC_SELECT) },
        { "a system command's mnemonic is the system's", 'c', -1, 0 },
        { "no such mnemonic: the system beeps", 'z', -1, 0 },
    };
    for (const auto& c : cases)
    {
        SetHighlighted(hMenu, c.nHighlighted);
        EXPECT_EQ(c.result, pFrame->SendMessage(WM_MENUCHAR, MAKEWPARAM(c.cKey, MF_POPUP), (LPARAM)hMenu)) << c.name;
    }

    // In a real popup, a typed mnemonic runs the command.
    SetHighlighted(hMenu, -1);
    CPoint at(60, 60);
    pFrame->ClientToScreen(&at);
    pFrame->PostMessage(WM_CHAR, 'b', 0);
    CMenu* pMenu = CMenu::FromHandle(hMenu);
    MenuTimeout timeout;
    EXPECT_EQ((BOOL)ID_BLUE, pMenu->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, pFrame));

    // Typed in the popup as the frame's menus open, a letter that two items
    // share only highlights the next of them; Enter runs it.
    const struct
    {
        const char* name;
        std::vector<WPARAM> letters;
        UINT command;
    } typed[] = {
        { "g, Enter: the first g", { 'g' }, ID_GREEN },
        { "g, g, Enter: the second g", { 'g', 'g' }, ID_GREY },
        { "G, g, g, Enter: round to the first", { 'G', 'g', 'g' }, ID_GREEN },
        { "b: the only b runs", { 'b' }, ID_BLUE },
    };
    for (const auto& t : typed)
    {
        SetHighlighted(hMenu, -1);
        for (WPARAM letter : t.letters)
            pFrame->PostMessage(WM_CHAR, letter, 0);
        pFrame->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
        MenuTimeout typedTimeout;
        EXPECT_EQ((BOOL)t.command, pMenu->TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, pFrame)) << t.name;
        MSG msg;
        while (::PeekMessage(&msg, pFrame->m_hWnd, WM_KEYDOWN, WM_CHAR, PM_REMOVE))
            ;
    }

    // Detached, the plug-in sees nothing: the frame answers alone.
    pFrame->m_pPlugIn->Detach();
    EXPECT_EQ(0, pFrame->SendMessage(WM_MENUCHAR, MAKEWPARAM('b', MF_POPUP), (LPARAM)hMenu));

    DeletePlugIn(pFrame);
    ::DestroyMenu(hMenu);
    pManager->Release();
    pFrame->DestroyWindow();
}

// Draws item nPos of the popup into a bitmap of its measured size, as the
// system would, through the frame (and so the plug-in).
Picture DrawItem(CWnd* pFrame, HMENU hMenu, int nPos, UINT nState, LRESULT* pDrawn = NULL)
{
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_DATA | MIIM_ID;
    ::GetMenuItemInfo(hMenu, nPos, TRUE, &mii);
    MEASUREITEMSTRUCT mis = { ODT_MENU, 0, mii.wID, 0, 0, mii.dwItemData };
    pFrame->SendMessage(WM_MEASUREITEM, 0, (LPARAM)&mis);
    HDC hScreen = ::GetDC(NULL);
    HDC hDC = ::CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, mis.itemWidth, mis.itemHeight);
    ::ReleaseDC(NULL, hScreen);
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    DRAWITEMSTRUCT dis = { ODT_MENU, 0, mii.wID, ODA_DRAWENTIRE, nState, (HWND)hMenu, hDC,
                           { 0, 0, (LONG)mis.itemWidth, (LONG)mis.itemHeight }, mii.dwItemData };
    LRESULT lDrawn = pFrame->SendMessage(WM_DRAWITEM, 0, (LPARAM)&dis);
    if (pDrawn != NULL)
        *pDrawn = lDrawn;
    Picture picture = Picture::OfDC(hDC, 0, 0, mis.itemWidth, mis.itemHeight);
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hDC);
    return picture;
}

// The rightmost column of the picture with a pixel other than the background.
int RightmostInk(const Picture& picture, COLORREF background, int xFrom)
{
    int nRight = -1;
    for (int x = xFrom; x < picture.Width(); ++x)
    {
        for (int y = 0; y < picture.Height(); ++y)
        {
            if (picture.At(x, y) != background)
                nRight = x;
        }
    }
    return nRight;
}

CSize MenuTextSize(LPCTSTR lpszText, BOOL bCalcRect)
{
    MenuFontDC menuFont;
    CDC& dc = menuFont.dc;
    CRect rect(0, 0, 0, 0);
    CSize size = dc.GetTextExtent(lpszText, lstrlen(lpszText));
    if (bCalcRect)
    {
        dc.DrawText(lpszText, lstrlen(lpszText), &rect, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
        size = rect.Size();
    }
    return size;
}

TEST(BmpMenuTest, ItemsShowTheirImagesAndStatesWithAcceleratorsAtTheRight)
{
    SECBmpMgr* pManager = NULL;
    PlugInFrame* pFrame = MakePlugInFrame(pManager);
    HMENU hMenu = MakePopup();
    pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, FALSE));

    const COLORREF kMenu = ::GetSysColor(COLOR_MENU), kHighlight = ::GetSysColor(COLOR_HIGHLIGHT),
                   kShadow = ::GetSysColor(COLOR_BTNSHADOW), kFace = ::GetSysColor(COLOR_BTNFACE),
                   kHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const CSize kImage(16, 15);
    const int nHeight = std::max<int>(MenuTextSize(TEXT("&Red\tCtrl+R"), TRUE).cy,
                                      std::max(::GetSystemMetrics(SM_CYMENU), (int)kImage.cy + 4));
    const CPoint kImageAt(3, (nHeight - (kImage.cy + 4)) / 2 + 2);  // 1 left shift, the edge, 1 inside
    const struct
    {
        const char* name;
        UINT nState;
        COLORREF inside;      // the middle of the red image
        COLORREF textArea;    // the text area's background
        bool bDither;         // the image's background dithered
    } cases[] = {
        { "plain", 0, kImageRed, kMenu, false },
        { "selected", ODS_SELECTED, kImageRed, kHighlight, false },
        { "disabled: the image embossed", ODS_DISABLED | ODS_GRAYED, kShadow, kMenu, false },
        { "checked: on a dither", ODS_CHECKED, kImageRed, kMenu, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Picture item = DrawItem(pFrame, hMenu, 0, c.nState);
        ASSERT_EQ(MenuTextSize(TEXT("&Red\tCtrl+R"), TRUE).cx + kImage.cx + 30, item.Width());
        ASSERT_EQ(nHeight, item.Height());
        EXPECT_EQ(c.inside, item.At(kImageAt.x + 8, kImageAt.y + 8));
        EXPECT_EQ(c.textArea, item.At(item.Width() - 2, 1));
        if (c.bDither)
        {
            COLORREF a = item.At(kImageAt.x, kImageAt.y), b = item.At(kImageAt.x + 1, kImageAt.y);
            EXPECT_TRUE((a == kFace && b == kHilite) || (a == kHilite && b == kFace)) << std::hex << a << " " << b;
        }
        // The accelerator ends at most 23 pixels from the right, and not
        // further in than one character.
        int nRight = RightmostInk(item, c.textArea, 2 * kImage.cx);
        EXPECT_LE(nRight, item.Width() - 24);
        EXPECT_GT(nRight, item.Width() - 24 - MenuTextSize(TEXT("R"), FALSE).cx);
    }

    // The default item's label is bold: more ink than the plain one.
    auto labelInk = [&](const Picture& item) {
        int nInk = 0;
        for (int x = kImage.cx + 6; x < kImage.cx + 6 + MenuTextSize(TEXT("Red"), FALSE).cx; ++x)
            for (int y = 0; y < item.Height(); ++y)
                nInk += item.At(x, y) != kMenu;
        return nInk;
    };
    EXPECT_GT(labelInk(DrawItem(pFrame, hMenu, 0, ODS_DEFAULT)), labelInk(DrawItem(pFrame, hMenu, 0, 0)));

    // Without an image the box takes the highlight when selected; items of
    // other code are not drawn.
    Picture plain = DrawItem(pFrame, hMenu, kPlainPos, ODS_SELECTED);
    EXPECT_EQ(kHighlight, plain.At(5, plain.Height() / 2));
    // Checked without an image: the toolkit's dot for a radio item, the
    // check mark otherwise, in the menu's text colour.
    const COLORREF kText = ::GetSysColor(COLOR_MENUTEXT);
    auto inkInBox = [&](const Picture& item) {
        int nInk = 0;
        for (int x = kImageAt.x; x < kImageAt.x + kImage.cx; ++x)
            for (int y = kImageAt.y; y < kImageAt.y + kImage.cy; ++y)
                nInk += item.At(x, y) == kText;
        return nInk;
    };
    EXPECT_GT(inkInBox(DrawItem(pFrame, hMenu, kPlainPos, ODS_CHECKED)), 0) << "the check mark";
    ::CheckMenuRadioItem(hMenu, kPlainPos, kPlainPos, kPlainPos, MF_BYPOSITION);
    Picture radio = DrawItem(pFrame, hMenu, kPlainPos, ODS_CHECKED);
    EXPECT_EQ(kText, radio.At(kImageAt.x + 7, kImageAt.y + 6)) << "the dot's middle";
    EXPECT_EQ(16, inkInBox(radio)) << "the dot: rows of 2, 4, 4, 4 and 2 pixels";
    LRESULT lDrawn = 0;
    DrawItem(pFrame, hMenu, 6, 0, &lDrawn);
    EXPECT_EQ(FALSE, lDrawn) << "the foreign item is left to its owner";

    DeletePlugIn(pFrame);
    ::DestroyMenu(hMenu);
    pManager->Release();
    pFrame->DestroyWindow();
}

// The columns [first, last] where two pictures differ in rows [top,
// bottom), within the narrower one's width; first is -1 when they do not.
std::pair<int, int> ColumnsWhereTheyDiffer(const Picture& a, const Picture& b, int top = 0, int bottom = INT_MAX)
{
    std::pair<int, int> columns(-1, -1);
    for (int x = 0; x < std::min(a.Width(), b.Width()); ++x)
    {
        for (int y = top; y < std::min(bottom, a.Height()); ++y)
        {
            if (a.At(x, y) != b.At(x, y))
            {
                if (columns.first < 0)
                    columns.first = x;
                columns.second = x;
            }
        }
    }
    return columns;
}

// The rows where two pictures of one size differ, as [top, bottom).
std::pair<int, int> RowsWhereTheyDiffer(const Picture& a, const Picture& b)
{
    std::pair<int, int> rows(-1, -1);
    for (int y = 0; y < a.Height(); ++y)
    {
        for (int x = 0; x < a.Width(); ++x)
        {
            if (a.At(x, y) != b.At(x, y))
            {
                if (rows.first < 0)
                    rows.first = y;
                rows.second = y + 1;
            }
        }
    }
    return rows;
}

// The underline of an item's mnemonic lies under that letter, however far
// into the label it is: the letter's ink is what the label up to it adds to
// the label before it, the underline what the '&' adds to the label, and
// the underline is as long as the DC measures the letter.
TEST(BmpMenuTest, TheMnemonicIsUnderlinedUnderItsLetter)
{
    SECBmpMgr* pManager = NULL;
    PlugInFrame* pFrame = MakePlugInFrame(pManager);
    const struct
    {
        const TCHAR* before;  // the label as shown: up to the letter, the letter, the rest
        const TCHAR* letter;
        const TCHAR* after;
    } cases[] = {
        { TEXT(""), TEXT("F"), TEXT("ile") },
        { TEXT("E"), TEXT("x"), TEXT("it") },
        { TEXT("Add Batch "), TEXT("S"), TEXT("tep") },
        { TEXT("Save and "), TEXT("E"), TEXT("xecute Now") },
        { TEXT("Salt & Pepper and "), TEXT("V"), TEXT("inegar") },
    };
    // Each label is drawn as an item of one popup: with the letter marked,
    // unmarked, and cut after and before the letter.
    HMENU hMenu = ::CreatePopupMenu();
    auto text = [](CString shown) {
        shown.Replace(TEXT("&"), TEXT("&&"));
        return shown;
    };
    for (const auto& c : cases)
    {
        ::AppendMenu(hMenu, MF_STRING, ID_PLAIN, text(c.before) + TEXT("&") + c.letter + text(c.after));
        ::AppendMenu(hMenu, MF_STRING, ID_PLAIN, text(CString(c.before) + c.letter + c.after));
        ::AppendMenu(hMenu, MF_STRING, ID_PLAIN, text(CString(c.before) + c.letter));
        ::AppendMenu(hMenu, MF_STRING, ID_PLAIN, text(c.before));
    }
    pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, FALSE));
    for (int i = 0; i < (int)_countof(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE((LPCTSTR)(CString(c.before) + c.letter + c.after));
        Picture marked = DrawItem(pFrame, hMenu, 4 * i, 0), unmarked = DrawItem(pFrame, hMenu, 4 * i + 1, 0);
        Picture upTo = DrawItem(pFrame, hMenu, 4 * i + 2, 0), before = DrawItem(pFrame, hMenu, 4 * i + 3, 0);
        if (i == 3)
        {
            EXPECT_NE("", marked.SavePng("frames_menu_mnemonic"));
        }
        ASSERT_EQ(marked.Width(), unmarked.Width());
        std::pair<int, int> underline = ColumnsWhereTheyDiffer(marked, unmarked);
        std::pair<int, int> rows = RowsWhereTheyDiffer(marked, unmarked);
        ASSERT_GE(underline.first, 0) << "an underline is drawn";
        EXPECT_EQ(1, rows.second - rows.first) << "one line of pixels";
        // The letter's ink above the underline's row.
        std::pair<int, int> letter = ColumnsWhereTheyDiffer(upTo, before, 0, rows.first);
        ASSERT_GE(letter.first, 0);
        EXPECT_LE(underline.first, letter.first + 1) << "the underline starts at the letter, which spans "
                                                     << letter.first << " to " << letter.second;
        EXPECT_GE(underline.second, letter.second - 1) << "and ends at its end, from " << underline.first;
        const int nLetterWidth = MenuTextSize(c.letter, FALSE).cx;
        EXPECT_NEAR(nLetterWidth, underline.second - underline.first + 1, 1) << "as long as the letter measures";
    }
    DeletePlugIn(pFrame);
    ::DestroyMenu(hMenu);
    pManager->Release();
    pFrame->DestroyWindow();
}

TEST(BmpMenuTest, PictureOfAFrameWithItsStatusBarAndAnOpenBitmapMenu)
{
    SECBmpMgr* pManager = NULL;
    PlugInFrame* pFrame = MakePlugInFrame(pManager);
    pFrame->m_bBlueEnabled = FALSE;
    CRect rect(0, 0, ::GetSystemMetrics(SM_CXSCREEN) / 4 + 260, kClientHeight);
    pFrame->CalcWindowRect(&rect);
    pFrame->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
    SECStatusBar bar;
    ASSERT_TRUE(bar.Create(pFrame));
    const UINT kIndicators[] = { ID_SEPARATOR, ID_PANE_LINE, ID_PANE_ZOOM };
    ASSERT_TRUE(bar.SetIndicators(kIndicators, 3));
    pFrame->RecalcLayout();
    HMENU hMenu = MakePopup();
    ::SetMenuDefaultItem(hMenu, ID_GREEN, FALSE);

    // Keys posted before the call: down to the second item (Green); the
    // picture is taken once the menu waits for more.
    Picture picture;
    CRect bounds, popup;
    pFrame->m_onMenuIdle = [&] {
        HWND hPopup = ShownPopupMenu();
        if (hPopup != NULL && picture.Empty())
        {
            // The selected item's prompt, as a program's string table would give it.
            pFrame->SetMessageText(TEXT("Opens the green batch"));
            bar.UpdateWindow();
            ::GetWindowRect(hPopup, &popup);
            picture = Picture::OfWindows({ pFrame->m_hWnd, hPopup }, &bounds);
            ::EndMenu();
        }
    };
    CPoint at(40, 30);
    pFrame->ClientToScreen(&at);
    SettleWindows();
    pFrame->PostMessage(WM_KEYDOWN, VK_DOWN, 0);
    pFrame->PostMessage(WM_KEYDOWN, VK_DOWN, 0);
    {
        MenuTimeout timeout;
        CMenu::FromHandle(hMenu)->TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, pFrame);
    }
    ASSERT_FALSE(picture.Empty()) << "the menu was shown";
    EXPECT_FALSE(picture.SavePng("frames_statusbar_menu").empty());

    // The red image of the first item, inside the popup in the picture.
    bool bRedSeen = false;
    for (int y = popup.top - bounds.top; y < popup.top - bounds.top + 30 && !bRedSeen; ++y)
        for (int x = popup.left - bounds.left; x < popup.left - bounds.left + 30 && !bRedSeen; ++x)
            bRedSeen = picture.At(x, y) == kImageRed;
    EXPECT_TRUE(bRedSeen) << "the first item shows its image";

    pFrame->m_onMenuIdle = nullptr;
    DeletePlugIn(pFrame);
    ::DestroyMenu(hMenu);
    pManager->Release();
    pFrame->DestroyWindow();
}
}  // namespace
