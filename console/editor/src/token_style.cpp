/*
 * Keeps the editor's display settings per token code: each CTokenStyle (a CTokenStyleEntry in the
 * table) holds screen and printer foreground and background colours and a font style, and each of
 * the six has a bit in m_nSetFlags saying whether it is set. CTokenStyleTable builds defaults in
 * its constructor. LoadFromProfile and SaveToProfile move the entries to and from one profile
 * section, six values per entry and set. The getters report FALSE for an unset value. The screen
 * fonts are built apart by CreateScreenFonts and picked by style through GetEditorFont.
 */
#include <editor/source_language.h>
#include <editor/token_style.h>

#include <editor/editor_color_dlg.h>

#include <stdio.h>

// The one table, filled with defaults during static construction, so styles exist before any
// profile is read.
CTokenStyleTable g_tokenStyles;

// ---- CTokenStyle ----------------------------------------------------------

CTokenStyle::CTokenStyle()
    : m_nSetFlags(0), m_nScreenStyle(TS_NORMAL), m_nPrinterStyle(TS_NORMAL), m_crScreenFore(0), m_crScreenBack(0),
      m_crPrinterFore(0), m_crPrinterBack(0)
{
}

// Copies all seven fields, the set flags included, so a copy keeps which values are unset.
CTokenStyle& CTokenStyle::operator=(const CTokenStyle& other)
{
    m_nSetFlags = other.m_nSetFlags;
    m_nScreenStyle = other.m_nScreenStyle;
    m_nPrinterStyle = other.m_nPrinterStyle;
    m_crScreenFore = other.m_crScreenFore;
    m_crScreenBack = other.m_crScreenBack;
    m_crPrinterFore = other.m_crPrinterFore;
    m_crPrinterBack = other.m_crPrinterBack;
    return *this;
}

// Always the stock fixed ANSI font, whatever bPrinting is; CTokenStyleEntry::GetFont picks by the
// entry's style instead.
BOOL CTokenStyle::GetFont(CFont*& rpFont, BOOL bPrinting) const
{
    (void)bPrinting;
    rpFont = CFont::FromHandle((HFONT)::GetStockObject(ANSI_FIXED_FONT));
    return TRUE;
}

// Turning a value off also zeroes its field, so an unset value is held as 0 and is saved as 0.
void CTokenStyle::SetColour(DWORD& rField, DWORD dwValue, BOOL bOn, BYTE nFlag)
{
    rField = bOn ? dwValue : 0;
    if (bOn)
        m_nSetFlags |= nFlag;
    else
        m_nSetFlags &= ~nFlag;
}

// The value when its flag is set.
static BOOL GetIfSet(BYTE nFlags, BYTE nFlag, DWORD dwValue, DWORD& rValue)
{
    // rValue is left untouched when the flag is clear, which is why callers zero their variable
    // before each call.
    if (!(nFlags & nFlag))
        return FALSE;
    rValue = dwValue;
    return TRUE;
}

BOOL CTokenStyle::GetForeColour(DWORD& rColour, BOOL bPrinting) const
{
    return bPrinting ? GetIfSet(m_nSetFlags, TS_PRINTER_FORE, m_crPrinterFore, rColour)
                     : GetIfSet(m_nSetFlags, TS_SCREEN_FORE, m_crScreenFore, rColour);
}

BOOL CTokenStyle::GetBackColour(DWORD& rColour, BOOL bPrinting) const
{
    return bPrinting ? GetIfSet(m_nSetFlags, TS_PRINTER_BACK, m_crPrinterBack, rColour)
                     : GetIfSet(m_nSetFlags, TS_SCREEN_BACK, m_crScreenBack, rColour);
}

void CTokenStyle::SetStyle(int nStyle, BOOL bPrinting, BOOL bOn)
{
    DWORD dwStyle = 0;
    // Reuses SetColour on a local to get the flag handling; the result is narrowed to signed char,
    // and when bOn is FALSE it is stored as 0.
    SetColour(dwStyle, (DWORD)nStyle, bOn, bPrinting ? TS_PRINTER_STYLE : TS_SCREEN_STYLE);
    (bPrinting ? m_nPrinterStyle : m_nScreenStyle) = (signed char)dwStyle;
}

BOOL CTokenStyle::GetStyle(int& rStyle, BOOL bPrinting) const
{
    // Starting at 0 makes rStyle 0 for an unset style, and SaveToProfile writes that 0.
    DWORD dwStyle = 0;
    BOOL bSet = GetIfSet(m_nSetFlags, bPrinting ? TS_PRINTER_STYLE : TS_SCREEN_STYLE,
                         (DWORD)(int)(bPrinting ? m_nPrinterStyle : m_nScreenStyle), dwStyle);
    rStyle = (int)dwStyle;
    return bSet;
}

// ---- Editor fonts ---------------------------------------------------------

static CFont s_screenFonts[3];   // normal, bold, italic
static CFont s_printerFonts[3];  // never made: printing keeps the printer's font

CFont* GetEditorFont(int nStyle, BOOL bPrinting)
{
    // TS_BOLD maps to index 1 and TS_ITALIC to 2; any other style, an unset 0 included, maps to
    // the normal font at 0.
    int nIndex = nStyle == TS_BOLD ? 1 : nStyle == TS_ITALIC ? 2 : 0;
    return bPrinting ? &s_printerFonts[nIndex] : &s_screenFonts[nIndex];
}

void DeleteScreenFonts()
{
    // Only fonts that hold a handle are deleted, so a call before any creation, or after a failed
    // one, passes over those.
    for (CFont& font : s_screenFonts)
        if (font.GetSafeHandle())
            font.DeleteObject();
}

BOOL CreateScreenFonts(int nPointSize, int nPixelsPerInch)
{
    // Deleting first lets the fonts be rebuilt, for example after the point size changes.
    DeleteScreenFonts();
    // A negative height asks GDI for a character height: 10 points at 96 pixels per inch gives
    // -(960 / 72) = -13, the division truncating 13.3.
    int nHeight = -(nPointSize * nPixelsPerInch / 72);
    // Index 1 gets FW_BOLD and index 2 the italic flag, matching GetEditorFont; a failure returns
    // at once, leaving the earlier fonts made and the later ones without a handle.
    for (int i = 0; i < 3; ++i)
        if (!s_screenFonts[i].CreateFont(nHeight, 0, 0, 0, i == 1 ? FW_BOLD : FW_NORMAL, i == 2, FALSE, FALSE,
                                         ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         FIXED_PITCH, "Courier New"))
            return FALSE;
    return TRUE;
}

BOOL CTokenStyleEntry::GetFont(CFont*& rpFont, BOOL bPrinting) const
{
    int nStyle;
    // FALSE when the entry's style for that set is unset; for printing, the font comes from
    // s_printerFonts.
    if (!GetStyle(nStyle, bPrinting))
        return FALSE;
    rpFont = GetEditorFont(nStyle, bPrinting);
    return TRUE;
}

// ---- CTokenStyleTable -----------------------------------------------------

// Entries a profile may hold: one per token code the painters look up.
static const int MAX_ENTRIES = 65;

// LoadFromProfile and SaveToProfile both read and write under this section.
CTokenStyleTable::CTokenStyleTable() : m_strSection("TokenInfo")
{
    SetDefaults();
}

void CTokenStyleTable::SetDefaults()
{
    // One entry per token code up to TOKEN_RESERVED, all replaced, so this also discards entries
    // that a profile load grew.
    m_entries.assign(TOKEN_RESERVED + 1, CTokenStyleEntry());
    for (CTokenStyleEntry& entry : m_entries)
    {
        // Clears both style flags of every entry; only entry 0 and the comment and reserved
        // entries get a style below.
        entry.SetStyle(0, FALSE, FALSE);
        entry.SetStyle(0, TRUE, FALSE);
    }
    // Entry 0 is the only one with every colour and both styles set: system colours through
    // SOURCE_SYSCOLOUR on screen, black on white on paper.
    CTokenStyleEntry& plain = m_entries[0];
    plain.SetColour(plain.m_crScreenFore, SOURCE_SYSCOLOUR(COLOR_WINDOWTEXT), TRUE, TS_SCREEN_FORE);
    plain.SetColour(plain.m_crScreenBack, SOURCE_SYSCOLOUR(COLOR_WINDOW), TRUE, TS_SCREEN_BACK);
    plain.SetColour(plain.m_crPrinterFore, 0x000000, TRUE, TS_PRINTER_FORE);
    plain.SetColour(plain.m_crPrinterBack, 0xFFFFFF, TRUE, TS_PRINTER_BACK);
    plain.SetStyle(TS_NORMAL, FALSE, TRUE);
    plain.SetStyle(TS_NORMAL, TRUE, TRUE);
    static const struct
    {
        int nToken;
        COLORREF crFore;
        int nScreenStyle;  // 0: unset
    } coloured[] = {
        {TOKEN_INTEGER, 0x808080, 0},      {TOKEN_FLOAT, 0x008080, 0},  {TOKEN_STRING, 0x000080, 0},
        {TOKEN_COMMENT, 0x008000, TS_ITALIC}, {TOKEN_PREPROCESSOR, 0x808080, 0}, {TOKEN_CHARACTER, 0x800080, 0},
        {TOKEN_RESERVED, 0xFF0000, TS_BOLD},
    };
    // Each listed token gets the same foreground on screen and printer; its backgrounds and
    // printer style stay unset.
    for (const auto& c : coloured)
    {
        CTokenStyleEntry& entry = m_entries[c.nToken];
        entry.SetColour(entry.m_crScreenFore, c.crFore, TRUE, TS_SCREEN_FORE);
        entry.SetColour(entry.m_crPrinterFore, c.crFore, TRUE, TS_PRINTER_FORE);
        // Only comments (italic) and reserved words (bold) get a screen style.
        if (c.nScreenStyle)
            entry.SetStyle(c.nScreenStyle, FALSE, TRUE);
    }
}

// The profile value names of one entry and set: "ForeDef3", "PrForeDef3"...
static CString ValueName(const char* pszBase, int nEntry, BOOL bPrinting)
{
    char name[40];
    // For example, base "ForeDef" and entry 3 give "ForeDef3" for the screen and "PrForeDef3" for
    // printing.
    sprintf(name, "%s%s%d", bPrinting ? "Pr" : "", pszBase, nEntry);
    return name;
}

// A stored colour as a sound colour: a COLORREF or a system colour
// reference.
static DWORD SoundColour(DWORD dwValue)
{
    // Bit 31 marks a system-colour reference whose index is the low byte, so 0x80000005 becomes
    // SOURCE_SYSCOLOUR(5); otherwise the top byte is dropped, and 0x12345678 gives 0x345678.
    return dwValue & 0x80000000u ? SOURCE_SYSCOLOUR(dwValue & 0xFF) : dwValue & 0x00FFFFFF;
}

// The profile values of the two colours of a set.
static const struct ColourValues
{
    const char* pszDefined;
    const char* pszValue;
    // Member pointers to the screen and printer fields let one loop serve both the fore and the
    // back colours.
    DWORD CTokenStyle::*screen;
    DWORD CTokenStyle::*printer;
    BYTE nScreenFlag;
    BYTE nPrinterFlag;
} kColours[] = {
    {"ForeDef", "ForeClr", &CTokenStyle::m_crScreenFore, &CTokenStyle::m_crPrinterFore, TS_SCREEN_FORE, TS_PRINTER_FORE},
    {"BackDef", "BackClr", &CTokenStyle::m_crScreenBack, &CTokenStyle::m_crPrinterBack, TS_SCREEN_BACK, TS_PRINTER_BACK},
};

// The value that keeps the source views' window background beside the
// entries; a colour never reads as -1, which stands for none stored.
static const char kBackgroundValue[] = "Background";
static const int kNoBackground = -1;

void CTokenStyleTable::LoadFromProfile()
{
    CWinApp* pApp = AfxGetApp();
    // Read before the entries, so a load that stops early still applies it.
    const int nBackground = (int)pApp->GetProfileInt(m_strSection, kBackgroundValue, kNoBackground);
    if (nBackground != kNoBackground)
        SetSourceBackground(SoundColour((DWORD)nBackground));
    // For each entry the screen set comes first, then the printer set, in the order SaveToProfile
    // writes them.
    for (int i = 0; i < MAX_ENTRIES; ++i)
    {
        for (BOOL bPrinting = FALSE; bPrinting <= TRUE; ++bPrinting)
        {
            auto read = [&](const char* pszBase, int nDefault) {
                return (int)pApp->GetProfileInt(m_strSection, ValueName(pszBase, i, bPrinting), nDefault);
            };
            int nDefined;
            for (const ColourValues& colour : kColours)
            {
                // A missing definition value ends the whole load: the entries already read keep
                // their new values and the rest keep what they had.
                if ((nDefined = read(colour.pszDefined, -1)) == -1)
                    return;
                // The profile may hold more entries than the defaults; the table grows here,
                // before the style step below indexes the same entry.
                if (i >= GetSize())
                    m_entries.resize(i + 1);
                CTokenStyleEntry& entry = m_entries[i];
                // A zero definition clears the colour; a non-zero one reads the colour and passes
                // it through SoundColour.
                entry.SetColour(entry.*(bPrinting ? colour.printer : colour.screen),
                                nDefined ? SoundColour(read(colour.pszValue, 0)) : 0, nDefined != 0,
                                bPrinting ? colour.nPrinterFlag : colour.nScreenFlag);
            }
            nDefined = read("StyleDef", -1);
            if (nDefined == -1)
                return;
            int nStyle = nDefined ? read("Style", 0) : 0;
            // The style is set only when it lies from TS_NORMAL to TS_ITALIC; any other value
            // clears it and stores 0.
            m_entries[i].SetStyle(nStyle, bPrinting, nStyle >= TS_NORMAL && nStyle <= TS_ITALIC);
        }
    }
}

void CTokenStyleTable::SaveToProfile()
{
    CWinApp* pApp = AfxGetApp();
    pApp->WriteProfileInt(m_strSection, kBackgroundValue, (int)GetSourceBackground());
    // Every entry in the table is written, for both sets, so a later load reads back GetSize()
    // entries.
    for (int i = 0; i < GetSize(); ++i)
    {
        const CTokenStyleEntry& entry = m_entries[i];
        for (BOOL bPrinting = FALSE; bPrinting <= TRUE; ++bPrinting)
        {
            auto write = [&](const char* pszBase, int nValue) {
                pApp->WriteProfileInt(m_strSection, ValueName(pszBase, i, bPrinting), nValue);
            };
            // Reset before each getter because GetIfSet leaves an unset colour untouched; an unset
            // value is saved as 0 with its Def value 0, which a load turns back into unset.
            DWORD dwColour = 0;
            BOOL bSet = entry.GetForeColour(dwColour, bPrinting);
            write("ForeDef", bSet);
            write("ForeClr", (int)dwColour);
            dwColour = 0;
            bSet = entry.GetBackColour(dwColour, bPrinting);
            write("BackDef", bSet);
            write("BackClr", (int)dwColour);
            int nStyle;
            bSet = entry.GetStyle(nStyle, bPrinting);
            write("StyleDef", bSet);
            write("Style", nStyle);
        }
    }
}

void CTokenStyleTable::CopyScreenToPrinter()
{
    // Each printer value takes the screen value together with its set state, so an unset screen
    // colour or style clears the printer one too.
    for (CTokenStyleEntry& entry : m_entries)
    {
        DWORD dwColour = 0;
        BOOL bSet = entry.GetForeColour(dwColour, FALSE);
        entry.SetColour(entry.m_crPrinterFore, dwColour, bSet, TS_PRINTER_FORE);
        dwColour = 0;
        bSet = entry.GetBackColour(dwColour, FALSE);
        entry.SetColour(entry.m_crPrinterBack, dwColour, bSet, TS_PRINTER_BACK);
        int nStyle;
        bSet = entry.GetStyle(nStyle, FALSE);
        entry.SetStyle(nStyle, TRUE, bSet);
    }
}
