// The "Editor Colors" dialog: the colours and font style of each kind of
// token of a source editor, and the window background, chosen from list
// items through two colour combo boxes and a style combo box.
//
// GUARANTEES
// - CEditorColorDlg edits its own CTokenStyleTable (the screen set): a
//   choice changes that copy only. Apply runs Apply and keeps the dialog
//   open; OK runs Apply and ends the dialog with IDOK; Cancel ends it and
//   applies nothing more (what Apply applied stays).
// - Each colour box lists a first text item (index 0: "Default", or the
//   system colour it stands for) and one swatch per palette colour
//   (index k = palette [k - 1]). Choosing item 0 unsets a token's colour;
//   for the default text and the window background it sets the system
//   colour reference (0x80000000 + COLOR_WINDOWTEXT or COLOR_WINDOW).
// - Showing an item whose colour the palette lacks (another system colour,
//   another COLORREF) leaves the box's selection as it was.
// - CScriptColorDlg works on a copy of g_tokenStyles and the source views'
//   background brush; its Apply writes the table back entry by entry,
//   installs the background for every source view, repaints every open
//   source view (RefreshSourceViews) and saves the table to the profile
//   ("TokenInfo").
//
// The script window opens the dialog modally:
//     CScriptColorDlg dlg(this);
//     dlg.DoModal();
#pragma once

#include <editor/editor_color_resources.h>
#include <editor/token_style.h>

#include <framework/framework.h>

#include <vector>

// An owner-drawn combo box of colours: text items and swatches (items with
// the text "*"), each swatch with the colour recorded at its item index.
class CColorCombo : public CComboBox
{
public:
    // Adds one swatch per colour.
    void AddColours(const DWORD* pColours, int nCount);
    // Empties the list and the recorded colours.
    void ResetContent();
    // Selects item (i + nOffset) of the first colour i of pColours equal to
    // dwColour and returns TRUE; FALSE (selection unchanged) when none is.
    BOOL SelectColour(DWORD dwColour, const DWORD* pColours, int nCount, int nOffset);
    // The colour recorded for an item, 0 when it has none.
    DWORD GetItemColour(int nIndex) const;
    // Replaces the text of item 0, keeping the selection.
    void SetFirstText(LPCTSTR pszText);

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    std::vector<DWORD> m_colours;  // by item index
};

// A combo box of font style names; owner-drawn (where the template asks
// for it) with "Bold" in bold and "Italic" in italics.
class CStyleCombo : public CComboBox
{
public:
    ~CStyleCombo();
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    // The dialog's font made bold or italic, made when first needed.
    HFONT StyleFont(int nItem);

    HFONT m_hBold = NULL;
    HFONT m_hItalic = NULL;
};

class CEditorColorDlg : public CDialog
{
public:
    CEditorColorDlg(UINT nIDTemplate, CWnd* pParentWnd = NULL);

    // Fills the item list with the names (separated by "\n").
    void SetItemNames(LPCTSTR pszNames);
    // The table entry of each item; -1 for an item without one.
    void SetItemMap(const int* pEntries, int nCount);
    // The palette: both colour boxes get "Default" and one swatch per colour.
    void SetColours(const DWORD* pColours, int nCount);
    // Loads the controls for item nItem.
    void ShowItem(int nItem);
    // Writes the edited table back; the base does nothing.
    virtual void Apply() {}

    BOOL OnInitDialog() override;

    // The 16 colours both boxes offer.
    static const DWORD s_palette[16];

    BOOL m_bPrinter;            // always FALSE: the screen set is edited
    CTokenStyleTable m_table;   // the table being edited
    DWORD m_dwBackground;       // the window background being edited
    int m_nItem;                // the item shown

protected:
    void OnOK() override;
    afx_msg void OnItemChanged();
    afx_msg void OnForeChanged();
    afx_msg void OnBackChanged();
    afx_msg void OnStyleChanged();
    afx_msg void OnApply();

    // The table entry of item nItem (items 0 and 1 have their fixed ones).
    int EntryOf(int nItem) const;
    // The table entry of the item shown, or NULL.
    CTokenStyle* ShownEntry();
    // Stores the choice of the foreground or background box into it.
    void StoreColour(int nChoice, BOOL bFore);
    // Selects item 0 of a box when the colour is set and equals the system
    // reference it names, or the colour's swatch.
    void SelectSystemOrSwatch(CColorCombo& box, DWORD dwColour, DWORD dwSystem);
    // The colour chosen in a box: item 0 gives dwFirst, a swatch its colour.
    DWORD ChosenColour(int nChoice, DWORD dwFirst) const;

    CListBox m_items;
    CColorCombo m_fore, m_back;
    CStyleCombo m_style;
    CStatic m_foreLabel, m_backLabel, m_styleLabel;
    std::vector<int> m_itemMap;
    std::vector<DWORD> m_colours;
    CString m_strSystemWindow, m_strSystemText, m_strDefault;

    DECLARE_MESSAGE_MAP()
};

// The colour dialog of the script editor, over g_tokenStyles.
class CScriptColorDlg : public CEditorColorDlg
{
public:
    explicit CScriptColorDlg(CWnd* pParentWnd = NULL);

    BOOL OnInitDialog() override;
    void Apply() override;
};

// Makes every view of every open source document re-measure its font and
// repaint (UpdateAllViews with hint 0).
void RefreshSourceViews();

// Installs a background for all source views: a COLORREF becomes a solid
// brush owned here (the previous one deleted), a system colour reference
// the system colour brush value (index + 1).
void SetSourceBackground(DWORD dwColour);
// The colour of the source views' background brush value: a system colour
// reference for a system brush value, else the brush's colour.
DWORD GetSourceBackground();
