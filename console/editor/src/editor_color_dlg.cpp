/*
 * Lets the user edit the editor's token colours and font styles, and installs the source views'
 * window background. A list picks an item. Two owner-drawn CColorCombo boxes show a text first
 * item followed by one swatch per palette colour, and a CStyleCombo draws each style name in its
 * own font. Each combo change is written at once into the dialog's copy m_table, or into
 * m_dwBackground for the background item. The views see nothing until Apply, from OK or the Apply
 * button, copies the table to g_tokenStyles, installs the background, redraws the source documents
 * and saves the profile.
 */
#include <editor/editor_color_dlg.h>

#include <editor/source_doc.h>
#include <editor/source_view.h>

#include <tchar.h>

namespace
{
// Fill of every item of a disabled colour combo, which then shows neither swatch nor text.
const COLORREF kDisabledFill = 0xC0C0C0;
const DWORD kSystemWindow = SOURCE_SYSCOLOUR(COLOR_WINDOW);
const DWORD kSystemText = SOURCE_SYSCOLOUR(COLOR_WINDOWTEXT);
// Brush values up to this are system colour indexes + 1, as in a window class.
const UINT_PTR kLastSystemBrushValue = COLOR_MENUBAR + 1;

// The item height of both combo classes: a line of the dialog's font.
void MeasureDialogLine(CWnd* pBox, LPMEASUREITEMSTRUCT lpMeasure)
{
    // Measured with the dialog's font selected into the combo's DC; the old font is put back
    // before the DC is released.
    CWnd* pDialog = pBox->GetParent();
    HDC hDC = ::GetDC(pBox->m_hWnd);
    HGDIOBJ hOld = NULL;
    if (pDialog != NULL && pDialog->GetFont() != NULL)
        hOld = ::SelectObject(hDC, pDialog->GetFont()->GetSafeHandle());
    TEXTMETRIC tm;
    ::GetTextMetrics(hDC, &tm);
    if (hOld != NULL)
        ::SelectObject(hDC, hOld);
    ::ReleaseDC(pBox->m_hWnd, hDC);
    lpMeasure->itemHeight = tm.tmHeight + tm.tmExternalLeading;
}

// Fills the item in the selection or window colours and selects the text
// colours; old gets the previous text and back colours.
void FillItemBack(const DRAWITEMSTRUCT* pDraw, COLORREF old[2])
{
    BOOL bSelected = (pDraw->itemState & ODS_SELECTED) != 0;
    COLORREF crBack = ::GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    old[0] = ::SetTextColor(pDraw->hDC, ::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    old[1] = ::SetBkColor(pDraw->hDC, crBack);
    ::ExtTextOut(pDraw->hDC, 0, 0, ETO_OPAQUE, &pDraw->rcItem, NULL, 0, NULL);
}

void RestoreColoursAndFocus(const DRAWITEMSTRUCT* pDraw, const COLORREF old[2])
{
    ::SetTextColor(pDraw->hDC, old[0]);
    ::SetBkColor(pDraw->hDC, old[1]);
    // A focus rectangle is drawn both for a focused item and for a pure focus change;
    // DrawFocusRect inverts, so a second call takes it away again.
    if ((pDraw->itemState & ODS_FOCUS) || pDraw->itemAction == ODA_FOCUS)
        ::DrawFocusRect(pDraw->hDC, &pDraw->rcItem);
}

// An item's text at the left of its rectangle, centred vertically.
void DrawItemText(const DRAWITEMSTRUCT* pDraw, const CString& text)
{
    RECT rc = pDraw->rcItem;
    rc.left += (pDraw->itemState & ODS_COMBOBOXEDIT) ? 1 : 2;
    ::SetBkMode(pDraw->hDC, TRANSPARENT);
    ::DrawText(pDraw->hDC, text, text.GetLength(), &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The parts of a text separated by "\n".
std::vector<CString> SplitLines(LPCTSTR pszText)
{
    // Example: "a\nb" gives "a" and "b"; a trailing "\n" adds an empty last part, and an empty
    // text gives one empty part.
    std::vector<CString> parts;
    for (LPCTSTR p = pszText;;)
    {
        LPCTSTR pEnd = _tcschr(p, '\n');
        parts.push_back(CString(p, pEnd != NULL ? (int)(pEnd - p) : lstrlen(p)));
        if (pEnd == NULL)
            return parts;
        p = pEnd + 1;
    }
}

CString ItemText(const CComboBox* pBox, int nIndex)
{
    CString text;
    if (nIndex >= 0)
        pBox->GetLBText(nIndex, text);
    return text;
}

// Field and flag of a set's foreground or background.
void SetFore(CTokenStyle& style, DWORD dwColour, BOOL bOn, BOOL bPrinter)
{
    // The printer or screen field and its flag are chosen together, so the flag always names the
    // field written.
    if (bPrinter)
        style.SetColour(style.m_crPrinterFore, dwColour, bOn, TS_PRINTER_FORE);
    else
        style.SetColour(style.m_crScreenFore, dwColour, bOn, TS_SCREEN_FORE);
}

void SetBack(CTokenStyle& style, DWORD dwColour, BOOL bOn, BOOL bPrinter)
{
    if (bPrinter)
        style.SetColour(style.m_crPrinterBack, dwColour, bOn, TS_PRINTER_BACK);
    else
        style.SetColour(style.m_crScreenBack, dwColour, bOn, TS_SCREEN_BACK);
}

// The solid brush of the source views' background made here, if any.
HBRUSH g_hOwnedBackground = NULL;
}  // namespace

// ---------------------------------------------------------------- CColorCombo

void CColorCombo::AddColours(const DWORD* pColours, int nCount)
{
    // Each colour becomes an item with text "*", and its value sits in m_colours at that item's
    // index, the vector growing with zeros to reach it; a failed AddString stops the filling.
    for (int i = 0; i < nCount; i++)
    {
        int nIndex = AddString(TEXT("*"));
        if (nIndex < 0)
            return;
        if ((int)m_colours.size() <= nIndex)
            m_colours.resize(nIndex + 1, 0);
        m_colours[nIndex] = pColours[i];
    }
}

void CColorCombo::ResetContent()
{
    CComboBox::ResetContent();
    m_colours.clear();
}

BOOL CColorCombo::SelectColour(DWORD dwColour, const DWORD* pColours, int nCount, int nOffset)
{
    // Palette entry i is combo item i + nOffset. A colour not in the palette leaves the selection
    // as it was and gives FALSE; a colour listed twice selects the first of its items.
    for (int i = 0; i < nCount; i++)
    {
        if (pColours[i] == dwColour)
        {
            SetCurSel(i + nOffset);
            return TRUE;
        }
    }
    return FALSE;
}

DWORD CColorCombo::GetItemColour(int nIndex) const
{
    return nIndex >= 0 && nIndex < (int)m_colours.size() ? m_colours[nIndex] : 0;
}

// Item 0 is replaced in place, so the colour items keep their indexes and m_colours stays valid;
// the selection is restored because deleting the item can clear it.
void CColorCombo::SetFirstText(LPCTSTR pszText)
{
    int nSel = GetCurSel();
    DeleteString(0);
    InsertString(0, pszText);
    if (nSel >= 0)
        SetCurSel(nSel);
}

void CColorCombo::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    MeasureDialogLine(this, lpMeasureItemStruct);
}

void CColorCombo::DrawItem(LPDRAWITEMSTRUCT lpDraw)
{
    if (lpDraw->itemAction != ODA_DRAWENTIRE && lpDraw->itemAction != ODA_SELECT && lpDraw->itemAction != ODA_FOCUS)
        return;
    // A disabled box is painted plain grey, with no swatch or text.
    if (!IsWindowEnabled())
    {
        HBRUSH hGrey = ::CreateSolidBrush(kDisabledFill);
        ::FillRect(lpDraw->hDC, &lpDraw->rcItem, hGrey);
        ::DeleteObject(hGrey);
        return;
    }
    COLORREF old[2];
    FillItemBack(lpDraw, old);
    int nIndex = (int)lpDraw->itemID;
    if (nIndex >= 0)
    {
        CString text = ItemText(this, nIndex);
        // Items reading "*" are swatches inset 2 pixels and filled with the stored value after
        // CSourceView::ResolveColour; any other item is drawn as text.
        if (text == TEXT("*"))
        {
            RECT rc = lpDraw->rcItem;
            ::InflateRect(&rc, -2, -2);
            HBRUSH hSwatch = ::CreateSolidBrush(CSourceView::ResolveColour(GetItemColour(nIndex)));
            ::FillRect(lpDraw->hDC, &rc, hSwatch);
            ::DeleteObject(hSwatch);
        }
        else
            DrawItemText(lpDraw, text);
    }
    RestoreColoursAndFocus(lpDraw, old);
}

// ---------------------------------------------------------------- CStyleCombo

CStyleCombo::~CStyleCombo()
{
    if (m_hBold != NULL)
        ::DeleteObject(m_hBold);
    if (m_hItalic != NULL)
        ::DeleteObject(m_hItalic);
}

HFONT CStyleCombo::StyleFont(int nItem)
{
    // Item number and style number are the same: item TS_BOLD uses m_hBold, any other item
    // m_hItalic. Each font is made once from the dialog's font and kept, and it stays NULL while
    // the dialog has no font.
    HFONT& hFont = nItem == TS_BOLD ? m_hBold : m_hItalic;
    CWnd* pDialog = GetParent();
    if (hFont == NULL && pDialog != NULL && pDialog->GetFont() != NULL)
    {
        LOGFONT lf;
        if (pDialog->GetFont()->GetLogFont(&lf))
        {
            if (nItem == TS_BOLD)
                lf.lfWeight = FW_BOLD;
            else
                lf.lfItalic = TRUE;
            hFont = ::CreateFontIndirect(&lf);
        }
    }
    return hFont;
}

void CStyleCombo::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    MeasureDialogLine(this, lpMeasureItemStruct);
}

void CStyleCombo::DrawItem(LPDRAWITEMSTRUCT lpDraw)
{
    COLORREF old[2];
    FillItemBack(lpDraw, old);
    int nIndex = (int)lpDraw->itemID;
    if (nIndex >= 0)
    {
        // Only the bold and italic items change font; the others draw in the DC's current font.
        HFONT hFont = nIndex == TS_BOLD || nIndex == TS_ITALIC ? StyleFont(nIndex) : NULL;
        HGDIOBJ hOld = hFont != NULL ? ::SelectObject(lpDraw->hDC, hFont) : NULL;
        DrawItemText(lpDraw, ItemText(this, nIndex));
        if (hOld != NULL)
            ::SelectObject(lpDraw->hDC, hOld);
    }
    RestoreColoursAndFocus(lpDraw, old);
}

// ---------------------------------------------------------------- CEditorColorDlg

const DWORD CEditorColorDlg::s_palette[16] = {
    0x800000, 0xFF0000, 0x808080, 0xFFFF00, 0x00FF00, 0x008000, 0x00FFFF, 0x0000FF,
    0xFF00FF, 0x000080, 0x800080, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x008080,
};

BEGIN_MESSAGE_MAP(CEditorColorDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_COLOR_ITEMS, OnItemChanged)
    ON_CBN_SELCHANGE(IDC_COLOR_FORE, OnForeChanged)
    ON_CBN_SELCHANGE(IDC_COLOR_BACK, OnBackChanged)
    ON_CBN_SELCHANGE(IDC_COLOR_STYLE, OnStyleChanged)
    ON_BN_CLICKED(IDC_COLOR_APPLY, OnApply)
END_MESSAGE_MAP()

CEditorColorDlg::CEditorColorDlg(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_bPrinter(FALSE), m_dwBackground(kSystemWindow), m_nItem(0)
{
}

BOOL CEditorColorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_items.SubclassDlgItem(IDC_COLOR_ITEMS, this);
    m_fore.SubclassDlgItem(IDC_COLOR_FORE, this);
    m_foreLabel.SubclassDlgItem(IDC_COLOR_FORE_LABEL, this);
    m_back.SubclassDlgItem(IDC_COLOR_BACK, this);
    m_backLabel.SubclassDlgItem(IDC_COLOR_BACK_LABEL, this);
    m_style.SubclassDlgItem(IDC_COLOR_STYLE, this);
    m_styleLabel.SubclassDlgItem(IDC_COLOR_STYLE_LABEL, this);

    CString styles;
    // The style names arrive as one string split at "\n"; item n stands for style value n, and
    // item 0 for no style set.
    styles.LoadString(IDS_COLOR_STYLES);
    for (const CString& name : SplitLines(styles))
        m_style.AddString(name);
    m_strSystemWindow.LoadString(IDS_COLOR_SYSTEM_WINDOW);
    m_strSystemText.LoadString(IDS_COLOR_SYSTEM_TEXT);
    // m_strDefault must be loaded before SetColours, which adds it as the first item of both
    // colour combos.
    m_strDefault.LoadString(IDS_COLOR_DEFAULT);
    SetColours(s_palette, 16);
    return TRUE;
}

void CEditorColorDlg::SetItemNames(LPCTSTR pszNames)
{
    m_items.ResetContent();
    for (const CString& name : SplitLines(pszNames))
        m_items.AddString(name);
}

void CEditorColorDlg::SetItemMap(const int* pEntries, int nCount)
{
    m_itemMap.assign(pEntries, pEntries + nCount);
}

void CEditorColorDlg::SetColours(const DWORD* pColours, int nCount)
{
    m_colours.assign(pColours, pColours + nCount);
    for (CColorCombo* pBox : { &m_fore, &m_back })
    {
        pBox->ResetContent();
        pBox->AddString(m_strDefault);
        pBox->AddColours(pColours, nCount);
    }
}

int CEditorColorDlg::EntryOf(int nItem) const
{
    // Item 1, the default text, is always entry 0; other items go through the map, and anything
    // unmapped gives -1.
    if (nItem == 1)
        return 0;
    return nItem >= 0 && nItem < (int)m_itemMap.size() ? m_itemMap[nItem] : -1;
}

void CEditorColorDlg::SelectSystemOrSwatch(CColorCombo& box, DWORD dwColour, DWORD dwSystem)
{
    // Item 0 stands for the system colour; any other value selects its swatch, and a value not in
    // the palette leaves the selection alone.
    if (dwColour == dwSystem)
        box.SetCurSel(0);
    else
        box.SelectColour(dwColour, m_colours.data(), (int)m_colours.size(), 1);
}

void CEditorColorDlg::ShowItem(int nItem)
{
    m_nItem = nItem;
    BOOL bBackground = nItem == 0;
    BOOL bDefaultText = nItem == 1;
    // Item 0, the window background, has only a back colour; item 1, the default text, has both
    // colours but no style; items 2 and up have all three.
    m_fore.EnableWindow(!bBackground);
    m_foreLabel.EnableWindow(!bBackground);
    m_back.EnableWindow(TRUE);
    m_backLabel.EnableWindow(TRUE);
    m_style.EnableWindow(nItem >= 2);
    m_styleLabel.EnableWindow(nItem >= 2);
    // The first items name the system colour where an unset value falls back to it, and read as
    // the default text elsewhere, meaning the default text's colour is used.
    m_fore.SetFirstText(nItem == 1 ? m_strSystemText : m_strDefault);
    m_back.SetFirstText(nItem <= 1 ? m_strSystemWindow : m_strDefault);

    if (bBackground)
    {
        SelectSystemOrSwatch(m_back, m_dwBackground, kSystemWindow);
        return;
    }
    const CTokenStyle* pEntry = ShownEntry();
    if (pEntry == NULL)
        return;
    const CTokenStyle& style = *pEntry;
    DWORD dwFore = 0, dwBack = 0;
    BOOL bFore = style.GetForeColour(dwFore, m_bPrinter);
    BOOL bBack = style.GetBackColour(dwBack, m_bPrinter);
    int nStyle = 0;
    style.GetStyle(nStyle, m_bPrinter);
    m_style.SetCurSel(nStyle);
    if (bDefaultText)
    {
        // An unset default colour is drawn in the system one.
        SelectSystemOrSwatch(m_fore, bFore ? dwFore : kSystemText, kSystemText);
        SelectSystemOrSwatch(m_back, bBack ? dwBack : kSystemWindow, kSystemWindow);
        return;
    }
    if (bFore)
        m_fore.SelectColour(dwFore, m_colours.data(), (int)m_colours.size(), 1);
    else
        m_fore.SetCurSel(0);
    if (bBack)
        m_back.SelectColour(dwBack, m_colours.data(), (int)m_colours.size(), 1);
    else
        m_back.SetCurSel(0);
}

DWORD CEditorColorDlg::ChosenColour(int nChoice, DWORD dwFirst) const
{
    // Item n from 1 up is palette entry n - 1; item 0 and out-of-range choices give dwFirst.
    // Example: choice 2 gives s_palette[1].
    return nChoice >= 1 && nChoice <= (int)m_colours.size() ? m_colours[nChoice - 1] : dwFirst;
}

void CEditorColorDlg::OnItemChanged()
{
    int nItem = m_items.GetCurSel();
    if (nItem >= 0)
        ShowItem(nItem);
}

CTokenStyle* CEditorColorDlg::ShownEntry()
{
    int nEntry = EntryOf(m_nItem);
    return nEntry >= 0 && nEntry < m_table.GetSize() ? &m_table[nEntry] : NULL;
}

void CEditorColorDlg::StoreColour(int nChoice, BOOL bFore)
{
    CTokenStyle* pEntry = ShownEntry();
    if (nChoice < 0 || pEntry == NULL)
        return;
    // The default text keeps a colour: its first item is the system one.
    BOOL bDefaultText = m_nItem == 1;
    // For a token item, choosing item 0 clears the flag and stores 0, so drawing falls back to the
    // default text; the default text instead stores the system colour with its flag set.
    DWORD dwFirst = bDefaultText ? (bFore ? kSystemText : kSystemWindow) : 0;
    (bFore ? SetFore : SetBack)(*pEntry, ChosenColour(nChoice, dwFirst), bDefaultText || nChoice > 0, m_bPrinter);
}

void CEditorColorDlg::OnForeChanged()
{
    if (m_nItem != 0)
        StoreColour(m_fore.GetCurSel(), TRUE);
}

void CEditorColorDlg::OnBackChanged()
{
    int nChoice = m_back.GetCurSel();
    // The window background goes to m_dwBackground, not to the table, and only Apply installs it.
    if (m_nItem != 0)
        StoreColour(nChoice, FALSE);
    else if (nChoice >= 0)
        m_dwBackground = ChosenColour(nChoice, kSystemWindow);
}

void CEditorColorDlg::OnStyleChanged()
{
    int nChoice = m_style.GetCurSel();
    CTokenStyle* pEntry = ShownEntry();
    if (m_nItem >= 2 && nChoice >= 0 && pEntry != NULL)
        pEntry->SetStyle(nChoice, m_bPrinter, nChoice > 0);
}

void CEditorColorDlg::OnOK()
{
    Apply();
    CDialog::OnOK();
}

void CEditorColorDlg::OnApply()
{
    Apply();
}

// ---------------------------------------------------------------- CScriptColorDlg

CScriptColorDlg::CScriptColorDlg(CWnd* pParentWnd) : CEditorColorDlg(IDD_EDITOR_COLORS, pParentWnd)
{
}

BOOL CScriptColorDlg::OnInitDialog()
{
    CEditorColorDlg::OnInitDialog();
    // The dialog edits a copy; g_tokenStyles changes only when Apply runs.
    m_table.m_entries = g_tokenStyles.m_entries;
    m_dwBackground = GetSourceBackground();
    SetItemNames(TEXT("Window background\nDefault text\nNumber\nFloating point number\nSymbol\nString\n"
                      "Comment\nCharacter\nReserved Word"));
    // The table entry for each list item in order: Number is entry 3 and Reserved Word entry 10;
    // the first two items are handled by EntryOf and ShowItem.
    static const int kItemMap[] = { -1, -1, 3, 4, 5, 6, 7, 9, 10 };
    SetItemMap(kItemMap, (int)(sizeof kItemMap / sizeof kItemMap[0]));
    m_items.SetCurSel(0);
    ShowItem(0);
    return TRUE;
}

void CScriptColorDlg::Apply()
{
    for (int i = 0; i < g_tokenStyles.GetSize() && i < m_table.GetSize(); i++)
        g_tokenStyles[i] = m_table[i];
    // The background is installed before SaveToProfile, which writes the one installed now; the
    // printer copies are made after the redraw and before the save.
    SetSourceBackground(m_dwBackground);
    RefreshSourceViews();
    g_tokenStyles.CopyScreenToPrinter();
    g_tokenStyles.SaveToProfile();
}

// ---------------------------------------------------------------- source views

void RefreshSourceViews()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return;
    POSITION posTemplate = pApp->GetFirstDocTemplatePosition();
    while (posTemplate != NULL)
    {
        CDocTemplate* pTemplate = pApp->GetNextDocTemplate(posTemplate);
        POSITION posDoc = pTemplate->GetFirstDocPosition();
        while (posDoc != NULL)
        {
            CDocument* pDoc = pTemplate->GetNextDoc(posDoc);
            if (pDoc != NULL && pDoc->IsKindOf(RUNTIME_CLASS(CSourceDocMfc)))
                pDoc->UpdateAllViews(NULL, 0, NULL);
        }
    }
}

void SetSourceBackground(DWORD dwColour)
{
    HBRUSH hOld = g_hOwnedBackground;
    // A system colour reference is stored as index + 1 in the brush value, as a window class does,
    // and owns no brush. Example: SOURCE_SYSCOLOUR(COLOR_WINDOW) stores COLOR_WINDOW + 1.
    if (dwColour & 0x80000000u)
    {
        CSourceView::s_hBackgroundBrush = (HBRUSH)(UINT_PTR)((dwColour & 0xFF) + 1);
        g_hOwnedBackground = NULL;
    }
    else
    {
        g_hOwnedBackground = ::CreateSolidBrush(dwColour);
        CSourceView::s_hBackgroundBrush = g_hOwnedBackground;
    }
    // The old owned brush is deleted only after the new value is installed, so s_hBackgroundBrush
    // never names a deleted brush.
    if (hOld != NULL)
        ::DeleteObject(hOld);
}

DWORD GetSourceBackground()
{
    HBRUSH hValue = CSourceView::s_hBackgroundBrush;
    // Values up to COLOR_MENUBAR + 1 are system colours: 0 reads as COLOR_WINDOW and n as index n
    // - 1; anything larger is a real brush, whose colour BrushColour reads.
    if ((UINT_PTR)hValue <= kLastSystemBrushValue)
        return SOURCE_SYSCOLOUR((UINT_PTR)hValue == 0 ? COLOR_WINDOW : (DWORD)((UINT_PTR)hValue - 1));
    return CSourceView::BrushColour(hValue);
}
