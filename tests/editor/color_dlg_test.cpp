// The editor colour dialog: what the colour boxes list and select, the
// controls shown for each item, choices stored into the dialog's copy of
// the token table and written back (and saved) only on OK or Apply, the
// background of open source views repainted, behind the text too (Apply
// keeping the dialog open), and the pictures editor_colors.png and
// editor_background.png.
#include "view_fixture.h"

#include <editor/editor_color_dlg.h>
#include <frame_fixture.h>
#include <gui_test_app.h>
#include <user_input.h>

#include <shlwapi.h>

#include <functional>

namespace
{
const DWORD* const kPalette = CEditorColorDlg::s_palette;
const int kPaletteSize = 16;
const DWORD kSysWindow = SOURCE_SYSCOLOUR(COLOR_WINDOW);
const DWORD kSysText = SOURCE_SYSCOLOUR(COLOR_WINDOWTEXT);
const int kUnchanged = 5;  // a selection set before a step that must keep it

// Keeps the global table, the views' background and the profile of one
// test: each test starts from the defaults with its own registry key.
class ColourDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_strCompany.Format("Vantorel Colour Tests %lu", GetCurrentProcessId());
        AfxGetApp()->SetRegistryKey(m_strCompany);
        g_tokenStyles.SetDefaults();
        SetSourceBackground(kSysWindow);
    }
    void TearDown() override
    {
        g_tokenStyles.SetDefaults();
        SetSourceBackground(kSysWindow);
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\" + m_strCompany);
    }
    static int Profile(const char* pszName) { return (int)AfxGetApp()->GetProfileInt("TokenInfo", pszName, -1); }

    CString m_strCompany;
};

// The script dialog run modally: once it is shown, the script runs in it
// and ends it (pressing OK or Cancel).
class ScriptedColorDlg : public CScriptColorDlg
{
public:
    explicit ScriptedColorDlg(std::function<void(ScriptedColorDlg&)> script) : m_script(std::move(script)) {}

    BOOL OnInitDialog() override
    {
        CScriptColorDlg::OnInitDialog();
        PostMessage(WM_APP);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CScriptColorDlg::WindowProc(message, wParam, lParam);
        m_script(*this);
        return 0;
    }
    // Selects a list item of a control as the user does, with its notification.
    void Choose(int nID, int nIndex)
    {
        bool bList = nID == IDC_COLOR_ITEMS;
        SendDlgItemMessage(nID, bList ? LB_SETCURSEL : CB_SETCURSEL, nIndex, 0);
        SendMessage(WM_COMMAND, MAKEWPARAM(nID, bList ? LBN_SELCHANGE : CBN_SELCHANGE),
                    (LPARAM)::GetDlgItem(m_hWnd, nID));
    }
    void Press(int nID) { SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)::GetDlgItem(m_hWnd, nID)); }
    CString ItemName(int nItem)
    {
        CString name;
        m_items.GetText(nItem, name);
        return name;
    }
    // Moves the dialog to the bottom right corner of the screen, off the test's views.
    void MoveAside()
    {
        CRect rect;
        GetWindowRect(&rect);
        SetWindowPos(NULL, ::GetSystemMetrics(SM_CXSCREEN) - rect.Width(), ::GetSystemMetrics(SM_CYSCREEN) - rect.Height(),
                     0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }

private:
    std::function<void(ScriptedColorDlg&)> m_script;
};

// The screen set of a style as the painter sees it.
struct ScreenSet
{
    BOOL bFore, bBack, bStyle;
    DWORD dwFore, dwBack;
    int nStyle;
};

ScreenSet ScreenOf(const CTokenStyle& style)
{
    ScreenSet s = {};
    s.bFore = style.GetForeColour(s.dwFore, FALSE);
    s.bBack = style.GetBackColour(s.dwBack, FALSE);
    s.bStyle = style.GetStyle(s.nStyle, FALSE);
    return s;
}

void ExpectSameScreen(const ScreenSet& expected, const CTokenStyle& actual, const std::string& where)
{
    ScreenSet a = ScreenOf(actual);
    EXPECT_EQ(expected.bFore, a.bFore) << where;
    EXPECT_EQ(expected.bBack, a.bBack) << where;
    EXPECT_EQ(expected.bStyle, a.bStyle) << where;
    if (expected.bFore && a.bFore)
    {
        EXPECT_EQ(expected.dwFore, a.dwFore) << where;
    }
    if (expected.bBack && a.bBack)
    {
        EXPECT_EQ(expected.dwBack, a.dwBack) << where;
    }
    if (expected.bStyle && a.bStyle)
    {
        EXPECT_EQ(expected.nStyle, a.nStyle) << where;
    }
}

int CurSel(CWnd& dlg, int nID)
{
    return (int)dlg.SendDlgItemMessage(nID, nID == IDC_COLOR_ITEMS ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
}

CString FirstText(CWnd& dlg, int nID)
{
    char text[64] = "";
    dlg.SendDlgItemMessage(nID, CB_GETLBTEXT, 0, (LPARAM)text);
    return text;
}

BOOL Enabled(CWnd& dlg, int nID)
{
    return ::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, nID));
}

// ---------------------------------------------------------------- colour box

TEST(ColorCombo, ListsSwatchesAndSelectsTheFirstEqualColour)
{
    CFrameWnd* pFrame = MakeFrame();
    CColorCombo box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                           CRect(0, 0, 120, 200), pFrame, IDC_COLOR_FORE));
    box.AddString("Default");
    box.AddColours(kPalette, kPaletteSize);
    ASSERT_EQ(1 + kPaletteSize, box.GetCount());
    EXPECT_EQ(0u, box.GetItemColour(0));
    for (int k = 1; k <= kPaletteSize; k++)
    {
        CString text;
        box.GetLBText(k, text);
        EXPECT_EQ("*", std::string(text)) << k;
        EXPECT_EQ(kPalette[k - 1], box.GetItemColour(k)) << k;
    }

    struct Case
    {
        DWORD dwColour;
        BOOL bFound;
        int nSelected;
    } cases[] = {
        { 0x800000, TRUE, 1 },
        { 0x808080, TRUE, 3 },  // listed twice: the first is taken
        { 0x008080, TRUE, 16 },
        { 0x123456, FALSE, kUnchanged },
        { kSysWindow, FALSE, kUnchanged },  // system colours are not swatches
    };
    for (const Case& c : cases)
    {
        box.SetCurSel(kUnchanged);
        EXPECT_EQ(c.bFound, box.SelectColour(c.dwColour, kPalette, kPaletteSize, 1)) << std::hex << c.dwColour;
        EXPECT_EQ(c.nSelected, box.GetCurSel()) << std::hex << c.dwColour;
    }

    box.ResetContent();
    EXPECT_EQ(0, box.GetCount());
    EXPECT_EQ(0u, box.GetItemColour(1));
    pFrame->DestroyWindow();
}

// ---------------------------------------------------------------- showing items

TEST_F(ColourDialogTest, ShowItemLoadsTheControlsOfEachItem)
{
    CScriptColorDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_EDITOR_COLORS));
    EXPECT_EQ(0, CurSel(dlg, IDC_COLOR_ITEMS));

    const DWORD kUnset = 0xFFFFFFFF;
    struct Case
    {
        const char* pszWhat;
        int nItem;
        DWORD dwBackground;         // the window background
        DWORD dwFore, dwBack;       // the item's entry (kUnset: unset)
        int nStyle;                 // 0: unset
        int nFore, nBack, nStyleSel;  // selections shown (the background shows no style)
        BOOL bForeOn, bStyleOn;
        const char *pszFore0, *pszBack0;
    } cases[] = {
        { "system background", 0, kSysWindow, 0, 0, 0, kUnchanged, 0, -1, FALSE, FALSE, nullptr,
          "System Window Color" },
        { "palette background", 0, 0x00FFFF, 0, 0, 0, kUnchanged, 7, -1, FALSE, FALSE, nullptr, "System Window Color" },
        { "background off the palette", 0, 0x123456, 0, 0, 0, kUnchanged, kUnchanged, -1, FALSE, FALSE, nullptr,
          nullptr },
        { "default text", 1, kSysWindow, kSysText, 0x808080, TS_NORMAL, 0, 3, TS_NORMAL, TRUE, FALSE,
          "System Text Color", "System Window Color" },
        { "number", 2, kSysWindow, 0xFF0000, kUnset, TS_BOLD, 2, 0, TS_BOLD, TRUE, TRUE, "Default", "Default" },
        { "comment in a system colour", 6, kSysWindow, SOURCE_SYSCOLOUR(COLOR_HIGHLIGHT), 0x000000, 0, kUnchanged,
          15, 0, TRUE, TRUE, "Default", "Default" },
    };
    const int kEntries[] = { -1, 0, 3, 4, 5, 6, 7, 9, 10 };
    for (const Case& c : cases)
    {
        dlg.m_dwBackground = c.dwBackground;
        if (c.nItem > 0)
        {
            CTokenStyle& entry = dlg.m_table[kEntries[c.nItem]];
            entry.SetColour(entry.m_crScreenFore, c.dwFore, c.dwFore != kUnset, TS_SCREEN_FORE);
            entry.SetColour(entry.m_crScreenBack, c.dwBack, c.dwBack != kUnset, TS_SCREEN_BACK);
            entry.SetStyle(c.nStyle, FALSE, c.nStyle > 0);
        }
        for (int nID : { IDC_COLOR_FORE, IDC_COLOR_BACK })
            dlg.SendDlgItemMessage(nID, CB_SETCURSEL, kUnchanged, 0);
        dlg.ShowItem(c.nItem);
        EXPECT_EQ(c.nFore, CurSel(dlg, IDC_COLOR_FORE)) << c.pszWhat;
        EXPECT_EQ(c.nBack, CurSel(dlg, IDC_COLOR_BACK)) << c.pszWhat;
        EXPECT_EQ(c.nStyleSel, CurSel(dlg, IDC_COLOR_STYLE)) << c.pszWhat;
        EXPECT_EQ(c.bForeOn, Enabled(dlg, IDC_COLOR_FORE)) << c.pszWhat;
        EXPECT_EQ(c.bForeOn, Enabled(dlg, IDC_COLOR_FORE_LABEL)) << c.pszWhat;
        EXPECT_TRUE(Enabled(dlg, IDC_COLOR_BACK)) << c.pszWhat;
        EXPECT_EQ(c.bStyleOn, Enabled(dlg, IDC_COLOR_STYLE)) << c.pszWhat;
        EXPECT_EQ(c.bStyleOn, Enabled(dlg, IDC_COLOR_STYLE_LABEL)) << c.pszWhat;
        if (c.pszFore0 != nullptr)
        {
            EXPECT_EQ(c.pszFore0, std::string(FirstText(dlg, IDC_COLOR_FORE))) << c.pszWhat;
        }
        if (c.pszBack0 != nullptr)
        {
            EXPECT_EQ(c.pszBack0, std::string(FirstText(dlg, IDC_COLOR_BACK))) << c.pszWhat;
        }
    }
    dlg.DestroyWindow();
}

// ---------------------------------------------------------------- choices, OK and Cancel

// A choice made in the dialog (-1: none) and the entry it changes.
struct Choice
{
    int nItem;
    const char* pszName;
    int nEntry;
    int nFore, nBack, nStyle;  // list indexes chosen
    ScreenSet expected;        // the entry afterwards: the choices over the defaults
};

const Choice kChoices[] = {
    { 1, "Default text", 0, 0, 12, -1, { TRUE, TRUE, TRUE, kSysText, 0xFFFFFF, TS_NORMAL } },
    { 2, "Number", 3, 2, 0, TS_BOLD, { TRUE, FALSE, TRUE, 0xFF0000, 0, TS_BOLD } },
    { 3, "Floating point number", 4, 9, 4, TS_ITALIC, { TRUE, TRUE, TRUE, 0xFF00FF, 0xFFFF00, TS_ITALIC } },
    { 4, "Symbol", 5, 16, -1, TS_NORMAL, { TRUE, FALSE, TRUE, 0x008080, 0, TS_NORMAL } },
    { 5, "String", 6, 14, -1, 0, { TRUE, FALSE, FALSE, 0x808080, 0, 0 } },
    { 6, "Comment", 7, 0, -1, -1, { FALSE, FALSE, TRUE, 0, 0, TS_ITALIC } },  // "Default" unsets the colour
    { 7, "Character", 9, -1, 15, -1, { TRUE, TRUE, FALSE, 0x800080, 0x000000, 0 } },
    { 8, "Reserved Word", 10, 10, -1, 0, { TRUE, FALSE, FALSE, 0x000080, 0, 0 } },
};
const int kBackgroundChoice = 7;  // 0x00FFFF for the window background

// Makes every choice, checking the global table is untouched meanwhile.
void MakeChoices(ScriptedColorDlg& dlg, const CTokenStyleTable& before)
{
    EXPECT_EQ("Window background", std::string(dlg.ItemName(0)));
    dlg.Choose(IDC_COLOR_ITEMS, 0);
    dlg.Choose(IDC_COLOR_BACK, kBackgroundChoice);
    for (const Choice& c : kChoices)
    {
        EXPECT_EQ(c.pszName, std::string(dlg.ItemName(c.nItem)));
        dlg.Choose(IDC_COLOR_ITEMS, c.nItem);
        if (c.nFore >= 0)
            dlg.Choose(IDC_COLOR_FORE, c.nFore);
        if (c.nBack >= 0)
            dlg.Choose(IDC_COLOR_BACK, c.nBack);
        if (c.nStyle >= 0)
            dlg.Choose(IDC_COLOR_STYLE, c.nStyle);
        ExpectSameScreen(c.expected, dlg.m_table[c.nEntry], std::string("copy: ") + c.pszName);
    }
    for (int i = 0; i < before.GetSize(); i++)
        ExpectSameScreen(ScreenOf(before[i]), g_tokenStyles[i], "global entry " + std::to_string(i));
}

TEST_F(ColourDialogTest, ChoicesReachTheTableAndProfileOnlyOnOk)
{
    for (int nButton : { IDCANCEL, IDOK })
    {
        SCOPED_TRACE(nButton == IDOK ? "OK" : "Cancel");
        CTokenStyleTable before;
        before.m_entries = g_tokenStyles.m_entries;
        HBRUSH hBrushBefore = CSourceView::s_hBackgroundBrush;
        ScriptedColorDlg dlg([&](ScriptedColorDlg& d) {
            MakeChoices(d, before);
            d.Press(nButton);
        });
        EXPECT_EQ(nButton, dlg.DoModal());

        if (nButton == IDCANCEL)
        {
            for (int i = 0; i < before.GetSize(); i++)
                ExpectSameScreen(ScreenOf(before[i]), g_tokenStyles[i], "entry " + std::to_string(i));
            EXPECT_EQ(hBrushBefore, CSourceView::s_hBackgroundBrush);
            EXPECT_EQ(-1, Profile("ForeDef0"));
            EXPECT_EQ(-1, Profile("Background"));
            continue;
        }
        for (const Choice& c : kChoices)
        {
            ExpectSameScreen(c.expected, g_tokenStyles[c.nEntry], c.pszName);
            // The printer set follows the screen and the profile holds both.
            DWORD dwPrinter = 0;
            EXPECT_EQ(c.expected.bFore, g_tokenStyles[c.nEntry].GetForeColour(dwPrinter, TRUE)) << c.pszName;
            std::string entry = std::to_string(c.nEntry);
            EXPECT_EQ(c.expected.bFore, Profile(("ForeDef" + entry).c_str())) << c.pszName;
            EXPECT_EQ(c.expected.bFore, Profile(("PrForeDef" + entry).c_str())) << c.pszName;
            if (c.expected.bFore)
            {
                EXPECT_EQ((int)c.expected.dwFore, Profile(("ForeClr" + entry).c_str())) << c.pszName;
            }
        }
        EXPECT_EQ(0x00FFFFu, GetSourceBackground());
        EXPECT_EQ(0x00FFFF, Profile("Background"));
    }
}

// ---------------------------------------------------------------- open views

// The colour of a client pixel of a view as it is on the screen.
COLORREF ScreenPixel(CWnd* pView, CPoint at)
{
    HDC hDC = ::GetDC(pView->m_hWnd);
    COLORREF cr = ::GetPixel(hDC, at.x, at.y);
    ::ReleaseDC(pView->m_hWnd, hDC);
    return cr;
}

// OK, and Apply clicked as a person does, show the chosen background in
// every open source view; Apply keeps the dialog open, and a Cancel after it
// keeps what was applied.
TEST_F(ColourDialogTest, OkAndApplyRepaintTheBackgroundOfEveryOpenSourceView)
{
    EditorHost host("Sub Main()\nEnd Sub", CSize(240, 120), EditorHost::kSourceSplitter, RUNTIME_CLASS(TableView));
    CMultiDocTemplate* pTemplate = new CMultiDocTemplate(0, RUNTIME_CLASS(CSourceDocMfc), RUNTIME_CLASS(CFrameWnd),
                                                         RUNTIME_CLASS(TableView));
    TheTestApp().AddDocTemplate(pTemplate);
    pTemplate->AddDocument(&host.doc);
    SettleWindows();

    struct Case
    {
        const char* pszWhat;
        int nChoice;  // in the background box
        bool bApply;  // Apply, then Cancel; else OK
        HBRUSH hBrushValue;  // NULL: a brush of the colour
        DWORD dwColour;
    } cases[] = {
        { "yellow", kBackgroundChoice, false, NULL, 0x00FFFF },
        { "system window colour", 0, false, (HBRUSH)(COLOR_WINDOW + 1), (DWORD)::GetSysColor(COLOR_WINDOW) },
        { "yellow applied", kBackgroundChoice, true, NULL, 0x00FFFF },
    };
    // An empty line right of the text shows the window background, and so
    // does the text's own background: the blank between "Sub" and "Main".
    auto expectBackground = [&](const Case& c, const char* pszWhen) {
        for (int nPane : { 0, 1 })
        {
            CSourceViewMfc* pView = host.View(nPane);
            for (CPoint cell : { CPoint(12, 3), CPoint(3, 0) })
            {
                CPoint at = pView->PositionToPoint(cell.x, cell.y);
                at.Offset(2, 2);
                EXPECT_EQ(c.dwColour, ScreenPixel(pView, at))
                    << c.pszWhat << ", pane " << nPane << ", column " << cell.x << " line " << cell.y << pszWhen;
            }
        }
    };
    for (const Case& c : cases)
    {
        ScriptedColorDlg dlg([&](ScriptedColorDlg& d) {
            d.MoveAside();
            d.Choose(IDC_COLOR_ITEMS, 0);
            d.Choose(IDC_COLOR_BACK, c.nChoice);
            if (!c.bApply)
            {
                d.Press(IDOK);
                return;
            }
            SettleWindows();
            CRect button;
            d.GetDlgItem(IDC_COLOR_APPLY)->GetClientRect(&button);
            ClickInWindow(d.GetDlgItem(IDC_COLOR_APPLY)->m_hWnd, button.CenterPoint());
            SettleWindows();
            EXPECT_TRUE(::IsWindowVisible(d.m_hWnd)) << "the dialog stays";
            expectBackground(c, ", the dialog open");
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(c.bApply ? IDCANCEL : IDOK, dlg.DoModal()) << c.pszWhat;
        if (c.hBrushValue != NULL)
        {
            EXPECT_EQ(c.hBrushValue, CSourceView::s_hBackgroundBrush) << c.pszWhat;
        }
        SettleWindows();
        expectBackground(c, "");
        if (c.nChoice == kBackgroundChoice && !c.bApply)
        {
            EXPECT_FALSE(Picture::OfWindow(host.View(0)->m_hWnd).SavePng("editor_background").empty());
        }
    }
    pTemplate->RemoveDocument(&host.doc);
    TheTestApp().RemoveDocTemplates();
}

// ---------------------------------------------------------------- picture

TEST_F(ColourDialogTest, PictureOfTheDialogWithItsColourBoxOpen)
{
    ScriptedColorDlg dlg([&](ScriptedColorDlg& d) {
        // The window background has no foreground: its box is greyed.
        SettleWindows();
        CRect fore;
        d.GetDlgItem(IDC_COLOR_FORE)->GetClientRect(&fore);
        Picture greyed = Picture::OfWindow(d.GetDlgItem(IDC_COLOR_FORE)->m_hWnd);
        EXPECT_EQ(0xC0C0C0u, greyed.At(fore.Width() / 3, fore.Height() / 2));
        d.Choose(IDC_COLOR_ITEMS, 2);  // Number: a grey swatch chosen
        CComboBox* pFore = static_cast<CComboBox*>(d.GetDlgItem(IDC_COLOR_FORE));
        pFore->ShowDropDown(TRUE);
        SettleWindows();
        COMBOBOXINFO info = { sizeof info };
        EXPECT_TRUE(::GetComboBoxInfo(pFore->m_hWnd, &info));
        if (info.hwndList != NULL)
        {
            RECT bounds;
            Picture picture = Picture::OfWindows({ d.m_hWnd, info.hwndList }, &bounds);
            picture.SavePng("editor_colors");
            // Each swatch of the open list is filled with its colour.
            for (int k = 1; k <= kPaletteSize; k++)
            {
                RECT item;
                ::SendMessage(info.hwndList, LB_GETITEMRECT, k, (LPARAM)&item);
                POINT centre = { (item.left + item.right) / 2, (item.top + item.bottom) / 2 };
                ::ClientToScreen(info.hwndList, &centre);
                EXPECT_EQ(CSourceView::ResolveColour(kPalette[k - 1]),
                          picture.At(centre.x - bounds.left, centre.y - bounds.top))
                    << "swatch " << k;
            }
        }
        pFore->ShowDropDown(FALSE);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}
}  // namespace
