// The token style table in the profile ("TokenInfo"): round trips, partial
// and damaged profiles, the views' background kept with it; copying screen
// styles to the printer; the editor fonts.
#include <editor/editor_color_dlg.h>
#include <editor/source_language.h>
#include <editor/token_style.h>

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <functional>

namespace
{

// The profile of one test process, removed again at its end.
class TokenProfile : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the key name keeps test processes that run at the same time from
        // sharing one profile.
        m_strCompany.Format("Vantorel Editor Tests %lu", GetCurrentProcessId());
        AfxGetApp()->SetRegistryKey(m_strCompany);
    }
    void TearDown() override
    {
        // SHDeleteKey removes the key together with all its subkeys, so every value a test wrote
        // under this process's company name goes with it.
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\" + m_strCompany);
    }
    // This is the section CTokenStyleTable reads and writes, as the Defaults test checks, so a
    // test can build a partial or damaged profile value by value.
    void Write(const char* pszName, int nValue) { AfxGetApp()->WriteProfileInt("TokenInfo", pszName, nValue); }

    CString m_strCompany;
};

// Compares what the painter sees: the flags and every value that is set.
void ExpectEqualStyles(const CTokenStyle& a, const CTokenStyle& b, int nEntry)
{
    EXPECT_EQ(a.m_nSetFlags, b.m_nSetFlags) << "entry " << nEntry;
    // FALSE checks the screen set and TRUE the printer set, so both sets of each entry are
    // compared.
    for (BOOL bPrinting : {FALSE, TRUE})
    {
        // Both start at 0, so the comparison also holds when a getter reports the value unset and
        // does not write its output.
        DWORD dwA = 0, dwB = 0;
        EXPECT_EQ(a.GetForeColour(dwA, bPrinting), b.GetForeColour(dwB, bPrinting)) << "entry " << nEntry;
        EXPECT_EQ(dwA, dwB) << "entry " << nEntry;
        EXPECT_EQ(a.GetBackColour(dwA, bPrinting), b.GetBackColour(dwB, bPrinting)) << "entry " << nEntry;
        EXPECT_EQ(dwA, dwB) << "entry " << nEntry;
        int nA, nB;
        EXPECT_EQ(a.GetStyle(nA, bPrinting), b.GetStyle(nB, bPrinting)) << "entry " << nEntry;
        EXPECT_EQ(nA, nB) << "entry " << nEntry;
    }
}

TEST(TokenStyleTable, Defaults)
{
    CTokenStyleTable table;
    ASSERT_EQ(11, table.GetSize());
    EXPECT_EQ("TokenInfo", std::string(table.m_strSection));
    DWORD dwColour = 0;
    int nStyle = 0;
    EXPECT_TRUE(table[0].GetForeColour(dwColour, FALSE));
    // A system colour is stored as 0x80000000 plus the colour index, not as an RGB value.
    EXPECT_EQ(0x80000000u + COLOR_WINDOWTEXT, dwColour);
    EXPECT_TRUE(table[0].GetBackColour(dwColour, TRUE));
    EXPECT_EQ(0xFFFFFFu, dwColour);
    EXPECT_TRUE(table[TOKEN_RESERVED].GetStyle(nStyle, FALSE));
    EXPECT_EQ(TS_BOLD, nStyle);
    // An entry can set its screen style and leave its printer style unset.
    EXPECT_FALSE(table[TOKEN_RESERVED].GetStyle(nStyle, TRUE));
    EXPECT_TRUE(table[TOKEN_COMMENT].GetForeColour(dwColour, TRUE));
    EXPECT_EQ(0x008000u, dwColour);
    for (int nUnset : {1, 2, 5})
        EXPECT_EQ(0, table[nUnset].m_nSetFlags) << nUnset;
}

TEST_F(TokenProfile, SavedTablesLoadTheSame)
{
    CTokenStyleTable saved;
    // This is three more entries than the default 11, so the load has to grow its table to 14 for
    // the size check below.
    saved.m_entries.resize(14);
    CTokenStyleEntry& entry = saved[12];
    entry.SetColour(entry.m_crScreenFore, 0x123456, TRUE, TS_SCREEN_FORE);
    entry.SetColour(entry.m_crPrinterBack, SOURCE_SYSCOLOUR(COLOR_HIGHLIGHT), TRUE, TS_PRINTER_BACK);
    entry.SetStyle(TS_ITALIC, TRUE, TRUE);
    saved[0].SetStyle(TS_BOLD, FALSE, TRUE);
    // The FALSE saves entry 3's screen foreground as unset, so the round trip covers an unset
    // value as well as set ones.
    saved[3].SetColour(saved[3].m_crScreenFore, 0, FALSE, TS_SCREEN_FORE);
    saved.SaveToProfile();

    CTokenStyleTable loaded;
    loaded.LoadFromProfile();
    ASSERT_EQ(14, loaded.GetSize());
    for (int i = 0; i < 14; ++i)
        ExpectEqualStyles(saved[i], loaded[i], i);
}

TEST_F(TokenProfile, PartialAndDamagedProfiles)
{
    // Each case writes only its own values into an emptied profile, then loads a fresh table and
    // checks it.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, int>> values;
        std::function<void(const CTokenStyleTable&)> check;
    } cases[] = {
        {"an empty profile keeps the defaults", {}, [](const CTokenStyleTable& t) {
             CTokenStyleTable defaults;
             ASSERT_EQ(defaults.GetSize(), t.GetSize());
             for (int i = 0; i < t.GetSize(); ++i)
                 ExpectEqualStyles(defaults[i], t[i], i);
         }},
        {"ForeDef 0 leaves the colour unset", {{"ForeDef0", 0}, {"ForeClr0", 0x123}}, [](const CTokenStyleTable& t) {
             // The 7 shows what the getter leaves when the colour is unset; the check that matters
             // is on the field itself.
             DWORD dwColour = 7;
             EXPECT_FALSE(t[0].GetForeColour(dwColour, FALSE));
             // With ForeDef0 at 0, the stored 0x123 is not taken.
             EXPECT_EQ(0u, t[0].m_crScreenFore);
         }},
        {"any other Def value sets it", {{"ForeDef0", 5}, {"ForeClr0", 0x345}}, [](const CTokenStyleTable& t) {
             DWORD dwColour = 0;
             EXPECT_TRUE(t[0].GetForeColour(dwColour, FALSE));
             EXPECT_EQ(0x345u, dwColour);
         }},
        {"colours are cut to sound values",
         {{"ForeDef0", 1}, {"ForeClr0", 0x7F123456}, {"BackDef0", 1}, {"BackClr0", (int)0x80001234}},
         [](const CTokenStyleTable& t) {
             // A plain colour keeps its low 24 bits, so 0x7F123456 becomes 0x123456.
             EXPECT_EQ(0x123456u, t[0].m_crScreenFore);
             // A system colour keeps its high bit and only its low byte, so 0x80001234 becomes
             // 0x80000034.
             EXPECT_EQ(0x80000034u, t[0].m_crScreenBack);
         }},
        {"a style outside 1-3 is unset",
         {{"ForeDef0", 1}, {"ForeClr0", 0}, {"BackDef0", 1}, {"BackClr0", 0}, {"StyleDef0", 1}, {"Style0", 300},
          {"PrForeDef0", 1}, {"PrForeClr0", 0}, {"PrBackDef0", 1}, {"PrBackClr0", 0}, {"PrStyleDef0", 1}, {"PrStyle0", 0}},
         [](const CTokenStyleTable& t) {
             // All twelve values of entry 0 are written so that loading reaches the two styles,
             // 300 on screen and 0 on the printer. The 9 is there to show that an unset style is
             // read back as 0.
             int nStyle = 9;
             EXPECT_FALSE(t[0].GetStyle(nStyle, FALSE));
             EXPECT_FALSE(t[0].GetStyle(nStyle, TRUE));
             EXPECT_EQ(0, nStyle);
         }},
        {"loading stops at the first missing value",
         {{"ForeDef0", 1}, {"ForeClr0", 0x11}, {"ForeDef1", 1}, {"ForeClr1", 0x22}},
         [](const CTokenStyleTable& t) {
             EXPECT_EQ(0x11u, t[0].m_crScreenFore);
             // Loading stops after ForeClr0, so the background keeps its default and entry 1 is
             // never read, even though ForeDef1 and ForeClr1 are present.
             EXPECT_EQ(0x80000000u + COLOR_WINDOW, t[0].m_crScreenBack);  // BackDef0 missing
             EXPECT_EQ(0, t[1].m_nSetFlags);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, the values of the previous case would still be in the profile.
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\" + m_strCompany);
        for (const auto& value : c.values)
            Write(value.first, value.second);
        CTokenStyleTable table;
        table.LoadFromProfile();
        c.check(table);
    }
}

// A profile of entries 0-4 only loads those; a profile of more entries than
// token codes stops growing the table at 65.
TEST_F(TokenProfile, ProfilesOfFewAndOfTooManyEntries)
{
    CTokenStyleTable few;
    few.m_entries.resize(5);
    for (int i = 0; i < 5; ++i)
        few[i].SetColour(few[i].m_crScreenFore, 0x10 + i, TRUE, TS_SCREEN_FORE);
    few.SaveToProfile();
    CTokenStyleTable loaded;
    loaded.LoadFromProfile();
    CTokenStyleTable defaults;
    // A table saved with five entries loads as the default 11; entries 5 to 10 keep their
    // defaults.
    ASSERT_EQ(11, loaded.GetSize());
    for (int i = 0; i < 11; ++i)
        ExpectEqualStyles(i < 5 ? few[i] : defaults[i], loaded[i], i);

    CTokenStyleTable many;
    many.m_entries.resize(80);
    many.SaveToProfile();
    // The same table is reused: it grows from 11, but only up to 65, although 80 entries were
    // saved.
    loaded.LoadFromProfile();
    EXPECT_EQ(65, loaded.GetSize());
}

// The source views' window background is kept with the table: saved as it
// is installed and installed again by a fresh load, a palette colour and a
// system colour alike. A profile without it leaves the background as it is.
TEST_F(TokenProfile, TheViewsBackgroundIsSavedAndLoadedWithTheTable)
{
    // The background is held outside the table, so the test sets it back to this value at its end
    // for the tests that follow.
    const DWORD kSystemWindow = SOURCE_SYSCOLOUR(COLOR_WINDOW);
    for (DWORD dwColour : {(DWORD)0x00FFFF, SOURCE_SYSCOLOUR(COLOR_BTNFACE)})
    {
        SetSourceBackground(dwColour);
        // A fresh table saves whatever background is installed at that moment.
        CTokenStyleTable().SaveToProfile();
        // The background is reset before the load, so that only the load can bring the saved
        // colour back.
        SetSourceBackground(kSystemWindow);
        CTokenStyleTable().LoadFromProfile();
        EXPECT_EQ(dwColour, GetSourceBackground());
    }
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\" + m_strCompany);
    SetSourceBackground(0x123456);
    // With the profile deleted, the load finds no background and leaves 0x123456 in place.
    CTokenStyleTable().LoadFromProfile();
    EXPECT_EQ(0x123456u, GetSourceBackground());
    SetSourceBackground(kSystemWindow);
}

TEST(TokenStyleTable, CopyScreenToPrinter)
{
    CTokenStyleTable table;
    CTokenStyleEntry& entry = table[TOKEN_SYMBOL];
    // The printer foreground is set and the screen background is set, so the copy must overwrite
    // printer values and also carry over a screen value that was newly set.
    entry.SetColour(entry.m_crPrinterFore, 0x55, TRUE, TS_PRINTER_FORE);
    entry.SetColour(entry.m_crScreenBack, 0x66, TRUE, TS_SCREEN_BACK);
    table.CopyScreenToPrinter();
    for (int i = 0; i < table.GetSize(); ++i)
    {
        for (auto get : {&CTokenStyle::GetForeColour, &CTokenStyle::GetBackColour})
        {
            // Both outputs start at 1, so the values match even when a colour is unset.
            DWORD dwScreen = 1, dwPrinter = 1;
            EXPECT_EQ((table[i].*get)(dwScreen, FALSE), (table[i].*get)(dwPrinter, TRUE)) << i;
            EXPECT_EQ(dwScreen, dwPrinter) << i;
        }
        int nScreen, nPrinter;
        EXPECT_EQ(table[i].GetStyle(nScreen, FALSE), table[i].GetStyle(nPrinter, TRUE)) << i;
        EXPECT_EQ(nScreen, nPrinter) << i;
    }
}

TEST(EditorFonts, ScreenFontsByStyle)
{
    // At 10 points and 96 dots per inch, 10 × 96 / 72 gives 13.3, so the font is 13 pixels high,
    // which LOGFONT gives as −13 for a character height.
    ASSERT_TRUE(CreateScreenFonts(10, 96));
    const struct
    {
        int style;
        LONG weight;
        BYTE italic;
    } cases[] = {{TS_NORMAL, FW_NORMAL, FALSE}, {TS_BOLD, FW_BOLD, FALSE}, {TS_ITALIC, FW_NORMAL, TRUE}};
    for (const auto& c : cases)
    {
        CTokenStyleEntry entry;
        entry.SetStyle(c.style, FALSE, TRUE);
        CFont* pFont = NULL;
        ASSERT_TRUE(entry.GetFont(pFont, FALSE));
        // The entry returns the shared font of its style, not a font of its own.
        EXPECT_EQ(GetEditorFont(c.style, FALSE), pFont);
        LOGFONTA font;
        ASSERT_TRUE(GetObjectA((HFONT)*pFont, sizeof(font), &font));
        EXPECT_EQ(-13, font.lfHeight);
        EXPECT_EQ(c.weight, font.lfWeight);
        EXPECT_EQ(c.italic, font.lfItalic);
        EXPECT_STREQ("Courier New", font.lfFaceName);
        // The low two bits of lfPitchAndFamily hold the pitch.
        EXPECT_EQ(FIXED_PITCH, font.lfPitchAndFamily & 3);
        // The printer set has no font of its own.
        entry.SetStyle(c.style, TRUE, TRUE);
        ASSERT_TRUE(entry.GetFont(pFont, TRUE));
        EXPECT_EQ(NULL, pFont->GetSafeHandle());
    }
    CTokenStyleEntry unset;
    CFont* pFont = NULL;
    // A style that is cleared means the entry has no font.
    unset.SetStyle(0, FALSE, FALSE);
    EXPECT_FALSE(unset.GetFont(pFont, FALSE));
    CTokenStyle plain;
    ASSERT_TRUE(plain.GetFont(pFont, FALSE));
    // A plain CTokenStyle is given the stock fixed font.
    EXPECT_EQ(GetStockObject(ANSI_FIXED_FONT), pFont->GetSafeHandle());

    DeleteScreenFonts();
    // After deletion, the shared font objects are still there but no longer have handles.
    EXPECT_EQ(NULL, GetEditorFont(TS_BOLD, FALSE)->GetSafeHandle());
}

}  // namespace
