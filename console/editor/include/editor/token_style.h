// Token styles of the source editor: CTokenStyle, the colours and font
// style of one token code; CTokenStyleTable, the user's table of them kept
// in the application profile under "TokenInfo"; and the editor fonts.
//
// GUARANTEES
// - Colours are 32-bit values: a COLORREF (high bit clear) or 0x80000000 +
//   a system colour index, resolved when drawing. A value whose flag is
//   clear is unset: the painter takes the default style's.
// - SaveToProfile then LoadFromProfile gives the same table. Loading stops
//   at the first entry or set the profile does not hold, keeping the rest
//   as it was; damaged values read as sound ones: a style outside 1-3
//   leaves the style unset, a colour is cut to a COLORREF or a system
//   colour reference, and the table never grows past 65 entries (token
//   codes 0-64).
// - The profile keeps the source views' window background with the table
//   (value "Background"): SaveToProfile writes the one installed now
//   (GetSourceBackground), LoadFromProfile installs the one stored
//   (SetSourceBackground); a profile without it leaves it as it is.
// - The editor fonts are process-wide: three screen fonts made by
//   CreateScreenFonts and three printer fonts that stay empty, so that
//   printed text keeps the printer's font.
#pragma once

#include <framework/framework.h>

#include <vector>

// Set flags of a CTokenStyle.
enum
{
    TS_SCREEN_FORE = 0x01,
    TS_SCREEN_BACK = 0x02,
    TS_PRINTER_FORE = 0x04,
    TS_PRINTER_BACK = 0x08,
    TS_SCREEN_STYLE = 0x10,
    TS_PRINTER_STYLE = 0x20,
};

// Font styles.
enum
{
    TS_NORMAL = 1,
    TS_BOLD = 2,
    TS_ITALIC = 3,
};

// A colour taken from the system colours when drawing.
#define SOURCE_SYSCOLOUR(index) (0x80000000u | (DWORD)(index))

class CTokenStyle
{
public:
    CTokenStyle();
    CTokenStyle(const CTokenStyle& other) { *this = other; }
    virtual ~CTokenStyle() {}
    // The font to draw with: the stock ANSI_FIXED_FONT for screen and
    // printer alike. TRUE when the style has a font.
    virtual BOOL GetFont(CFont*& rpFont, BOOL bPrinting) const;

    CTokenStyle& operator=(const CTokenStyle& other);

    // Stores the value in the field and sets its flag, or 0 and clears the
    // flag when bOn is FALSE.
    void SetColour(DWORD& rField, DWORD dwValue, BOOL bOn, BYTE nFlag);
    // TRUE and the colour of the screen or printer set when it is set;
    // otherwise FALSE and the out value is left alone.
    BOOL GetForeColour(DWORD& rColour, BOOL bPrinting) const;
    BOOL GetBackColour(DWORD& rColour, BOOL bPrinting) const;
    void SetStyle(int nStyle, BOOL bPrinting, BOOL bOn);
    // TRUE and the style when set, otherwise FALSE and 0.
    BOOL GetStyle(int& rStyle, BOOL bPrinting) const;

    BYTE m_nSetFlags;
    signed char m_nScreenStyle;
    signed char m_nPrinterStyle;
    DWORD m_crScreenFore;
    DWORD m_crScreenBack;
    DWORD m_crPrinterFore;
    DWORD m_crPrinterBack;
};

// An entry of the user's table: its font is the editor font of its style.
class CTokenStyleEntry : public CTokenStyle
{
public:
    // TRUE and the editor font for the style (2 bold, 3 italic, others
    // normal) when the set's style is set; FALSE otherwise.
    BOOL GetFont(CFont*& rpFont, BOOL bPrinting) const override;
};

class CTokenStyleTable
{
public:
    // The defaults, section "TokenInfo".
    CTokenStyleTable();

    // At least 11 entries: entry 0 the window colours with normal styles,
    // and colours for numbers, strings, comments, preprocessor lines,
    // character constants and reserved words.
    void SetDefaults();
    // Reads and writes the application's profile (CWinApp::GetProfileInt,
    // WriteProfileInt) in the section, the views' background with it.
    void LoadFromProfile();
    void SaveToProfile();
    // The printer colours and styles become copies of the screen ones.
    void CopyScreenToPrinter();

    int GetSize() const { return (int)m_entries.size(); }
    CTokenStyleEntry& operator[](int nIndex) { return m_entries[nIndex]; }
    const CTokenStyleEntry& operator[](int nIndex) const { return m_entries[nIndex]; }

    std::vector<CTokenStyleEntry> m_entries;
    CString m_strSection;
};

// The user's table of the script views: built with its defaults, read from
// the profile at start-up and written back at exit by the application.
extern CTokenStyleTable g_tokenStyles;

// Makes the three screen fonts ("Courier New", fixed pitch) for the point
// size at the given pixels per inch, deleting the old ones first; FALSE at
// the first that cannot be made.
BOOL CreateScreenFonts(int nPointSize, int nPixelsPerInch);
void DeleteScreenFonts();
// The editor font of a style (TS_NORMAL, TS_BOLD, TS_ITALIC) for the screen
// or the printer; it holds no font until made.
CFont* GetEditorFont(int nStyle, BOOL bPrinting);
