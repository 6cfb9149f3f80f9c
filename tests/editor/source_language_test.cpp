// The tokenizer: tokens of single lines under each option, lexical states
// carried across lines and rescanned after changes, keyword files, and the
// script engine's keyword file read by a keyword language.
#include "line_doc.h"

#include <editor/source_language.h>
#include <temp_path.h>

#include <gtest/gtest.h>

#include <fstream>

namespace
{

struct Token
{
    int code;
    std::string text;
    // Codes and texts must both match, so expected lists compare token by token.
    bool operator==(const Token& other) const { return code == other.code && text == other.text; }
};

// Lets gtest print tokens in failure messages.
std::ostream& operator<<(std::ostream& out, const Token& token)
{
    return out << token.code << " \"" << token.text << "\"";
}

const int WHITE = TOKEN_WHITE, OTHER = TOKEN_OTHER, INTEGER = TOKEN_INTEGER, REAL = TOKEN_FLOAT, SYM = TOKEN_SYMBOL,
          STR = TOKEN_STRING, COMMENT = TOKEN_COMMENT, PRE = TOKEN_PREPROCESSOR, CHARACTER = TOKEN_CHARACTER,
          KEYWORD = TOKEN_RESERVED;

// Begin points the language at one line, Next returns codes with a start and length into that line
// until TOKEN_END, and End closes the scan; each token's text is cut from the line.
std::vector<Token> Tokenize(CLineDoc& doc, CSourceLanguage& language, int nLine)
{
    std::vector<Token> tokens;
    language.Begin(&doc, nLine);
    int nStart, nLength, nCode;
    while ((nCode = language.Next(nStart, nLength)) != TOKEN_END)
        tokens.push_back({nCode, doc.m_lines[nLine].substr(nStart, nLength)});
    language.End();
    return tokens;
}

// One zero flag per line, so scans start with no carried state; the caller owns the document.
CLineDoc* MakeDoc(const std::vector<std::string>& lines)
{
    CLineDoc* pDoc = new CLineDoc;
    pDoc->m_lines = lines;
    pDoc->m_flags.assign(lines.size(), 0);
    return pDoc;
}

// Every option these tests turn on at once.
const DWORD kAll = SL_CONTINUE | SL_PREPROCESSOR | SL_NUMBER_SUFFIX | SL_CHAR_CONSTANT | SL_ESCAPES;

TEST(SourceLanguage, TokensOfOneLine)
{
    // Each line is scanned with no options and with kAll. Without options "1.5e3" splits into
    // "1.5" and symbol "e3", a backslash does not escape, so the string ends at the escaped quote
    // and a new string runs to the line end, and "#" is plain punctuation. Bytes above 127 are not
    // symbol characters. With kAll, "1.5e+" stops before "e" for want of exponent digits, and an
    // unclosed "'a" becomes one OTHER token.
    const struct
    {
        DWORD options;
        const char* line;
        std::vector<Token> tokens;
    } cases[] = {
        {0, "x = 1.5e3", {{SYM, "x"}, {WHITE, " "}, {OTHER, "="}, {WHITE, " "}, {REAL, "1.5"}, {SYM, "e3"}}},
        {kAll, "x = 1.5e3", {{SYM, "x"}, {WHITE, " "}, {OTHER, "="}, {WHITE, " "}, {REAL, "1.5e3"}}},
        {kAll, "2.0E-7f 3.", {{REAL, "2.0E-7f"}, {WHITE, " "}, {REAL, "3."}}},
        {kAll, "1.5e+", {{REAL, "1.5"}, {SYM, "e"}, {OTHER, "+"}}},
        {0, "10L", {{INTEGER, "10"}, {SYM, "L"}}},
        {kAll, "10L 7u 0x12", {{INTEGER, "10L"}, {WHITE, " "}, {INTEGER, "7u"}, {WHITE, " "}, {INTEGER, "0x12"}}},
        {0, "\t _x1 9;", {{WHITE, "\t "}, {SYM, "_x1"}, {WHITE, " "}, {INTEGER, "9"}, {OTHER, ";"}}},
        {0, "\xe9t\xe9", {{OTHER, "\xe9"}, {SYM, "t"}, {OTHER, "\xe9"}}},
        {kAll, "'a' b", {{CHARACTER, "'a'"}, {WHITE, " "}, {SYM, "b"}}},
        {kAll, "'a", {{OTHER, "'a"}}},
        {0, "'a", {{OTHER, "'"}, {SYM, "a"}}},
        {kAll, "s(\"a\\\"b\") c", {{SYM, "s"}, {OTHER, "("}, {STR, "\"a\\\"b\""}, {OTHER, ")"}, {WHITE, " "}, {SYM, "c"}}},
        {0, "s(\"a\\\"b\") c", {{SYM, "s"}, {OTHER, "("}, {STR, "\"a\\\""}, {SYM, "b"}, {STR, "\") c"}}},
        {0, "a /* b */ c // d", {{SYM, "a"}, {WHITE, " "}, {COMMENT, "/* b */"}, {WHITE, " "}, {SYM, "c"},
                                 {WHITE, " "}, {COMMENT, "// d"}}},
        {kAll, "#include \"x.h\" // c", {{PRE, "#include \"x.h\" "}, {COMMENT, "// c"}}},
        {kAll, "#if 1 /* c */ x", {{PRE, "#if 1 "}, {COMMENT, "/* c */"}, {PRE, " x"}}},
        {0, "#if", {{OTHER, "#"}, {SYM, "if"}}},
        {0, "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        CSourceLanguage language("/*", "*/", "//", '"', c.options);
        std::unique_ptr<CLineDoc> pDoc(MakeDoc({c.line}));
        EXPECT_EQ(c.tokens, Tokenize(*pDoc, language, 0));
    }
}

TEST(SourceLanguage, StatesCarryAcrossLines)
{
    // The expected state is each line's end-of-line state under SOURCE_LINE_STATE. Trailing spaces
    // after a backslash still continue a directive, and SL_PREPROCESSOR without SL_CONTINUE
    // carries nothing.
    const struct
    {
        DWORD options;
        std::vector<std::string> lines;
        std::vector<WORD> states;
    } cases[] = {
        {kAll, {"a /* open", "still", "end */ b"}, {SL_IN_COMMENT, SL_IN_COMMENT, 0}},
        {kAll, {"\"str \\", "cont\" x", "y"}, {SL_IN_STRING, 0, 0}},
        {kAll, {"#define X \\  ", "  1", "plain"}, {SL_IN_PREPROCESSOR, 0, 0}},
        // Without continuation only block comments go on.
        {0, {"\"unterminated \\", "next", "/* c \\"}, {0, 0, SL_IN_COMMENT}},
        {SL_PREPROCESSOR, {"#define X \\", "  1"}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        CSourceLanguage language("/*", "*/", "//", '"', c.options);
        std::unique_ptr<CLineDoc> pDoc(MakeDoc(c.lines));
        // The mark sits outside the state bits; the rescan must keep it.
        pDoc->m_flags[1] = SOURCE_LINE_MARKED;
        pDoc->m_pLanguage = &language;
        pDoc->RescanLines(0, (int)c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(c.states[i], pDoc->m_flags[i] & SOURCE_LINE_STATE) << c.lines[0] << ", line " << i;
        // The mark of line 1 stays whatever its state.
        EXPECT_TRUE(pDoc->IsLineMarked(1));
    }
    // The string that continued above colours the next line as a string.
    CSourceLanguage language("/*", "*/", "//", '"', kAll);
    std::unique_ptr<CLineDoc> pDoc(MakeDoc({"\"str \\", "cont\" x"}));
    pDoc->m_pLanguage = &language;
    pDoc->RescanLines(0, 2);
    EXPECT_EQ((std::vector<Token>{{STR, "cont\""}, {WHITE, " "}, {SYM, "x"}}), Tokenize(*pDoc, language, 1));
}

// Opening a block comment rescans every line it reaches, in the buffer's
// hint too; closing it rescans them back.
TEST(SourceLanguage, BlockCommentRescan)
{
    CSourceLanguage language("/*", "*/", "//", '"', kAll);
    std::unique_ptr<CLineDoc> pDoc(MakeDoc({"a", "b", "c", "d", "e"}));
    pDoc->m_pLanguage = &language;
    // Only the state bits of each line's flags.
    auto states = [&] {
        std::vector<WORD> result;
        for (WORD flags : pDoc->m_flags)
            result.push_back(flags & SOURCE_LINE_STATE);
        return result;
    };
    ASSERT_TRUE(pDoc->Execute(new CInsertTextAction(0, 1, "/*")));
    EXPECT_EQ((std::vector<WORD>{0, 1, 1, 1, 1}), states());
    EXPECT_EQ((std::pair<int, int>(1, 4)), pDoc->m_hintLines.back());

    ASSERT_TRUE(pDoc->Execute(new CInsertCharAction(1, 2, '/', FALSE)));  // "c/" does not close
    ASSERT_TRUE(pDoc->Execute(new CInsertTextAction(0, 3, "*/")));
    EXPECT_EQ((std::vector<WORD>{0, 1, 1, 0, 0}), states());
    EXPECT_EQ((std::pair<int, int>(3, 4)), pDoc->m_hintLines.back());

    // An edit that keeps the states rescans only its own lines.
    ASSERT_TRUE(pDoc->Execute(new CInsertCharAction(0, 0, 'x', FALSE)));
    EXPECT_EQ((std::pair<int, int>(0, 0)), pDoc->m_hintLines.back());

    pDoc->Undo();
    pDoc->Undo();
    EXPECT_EQ((std::vector<WORD>{0, 1, 1, 1, 1}), states());
    pDoc->Undo();
    pDoc->Undo();
    EXPECT_EQ((std::vector<WORD>{0, 0, 0, 0, 0}), states());
}

TEST(KeywordTable, LoadsTheFirstWordOfEachLine)
{
    std::string path = TempPath("keywords.dat");
    // Only the first word of each line counts; lines whose first word starts with ';' are skipped,
    // as are blank lines; LF and CRLF both end lines, and the last line needs no newline.
    std::ofstream(path, std::ios::binary) << "  ;comment word\r\ntwo words\n\n\tIndented\r\n;x\nlast";
    CKeywordTable table;
    ASSERT_TRUE(table.LoadKeywords(path.c_str()));
    EXPECT_FALSE(table.LoadKeywords(TempPath("missing.dat").c_str()));
    // The length limits the compared text, so "twofold" with length 3 is "two"; case-insensitive
    // lookups match "Indented" as "INDENTED".
    const struct
    {
        const char* text;
        int length;
        BOOL caseSensitive;
        BOOL keyword;
    } cases[] = {
        {"two", 3, TRUE, TRUE},        {"words", 5, FALSE, FALSE}, {"comment", 7, FALSE, FALSE},
        {"word", 4, FALSE, FALSE},     {";x", 2, FALSE, FALSE},    {"INDENTED", 8, FALSE, TRUE},
        {"INDENTED", 8, TRUE, FALSE},  {"last", 4, TRUE, TRUE},    {"twofold", 3, TRUE, TRUE},
        {"a-very-long-text", 16, FALSE, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.keyword, table.IsKeyword(c.text, c.length, c.caseSensitive)) << c.text;
}

// The script language as far as colouring goes: reserved words from a
// keyword table, in any letter case.
class KeywordLanguage : public CSourceLanguage
{
public:
    // Empty block delimiters, "'" starting a line comment, '"' quoting strings.
    explicit KeywordLanguage(const CKeywordTable& table) : CSourceLanguage("", "", "'", '"'), m_table(table) {}
    BOOL IsReservedWord(const char* pszText, int nLength) override { return m_table.IsKeyword(pszText, nLength, FALSE); }

private:
    const CKeywordTable& m_table;
};

// Each RESERVED or CONTEXTUAL entry in keywords.inc becomes a string literal and comma, so the
// array lists words of both kinds.
#define RESERVED(word) #word,
#define CONTEXTUAL(word) #word,
const char* const kEngineWords[] = {
#include "keywords.inc"
};

// The executable's folder plus the name; with no separator, npos + 1 wraps to 0 and only the name
// is returned.
std::string Beside(const char* pszName)
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + pszName;
}

TEST(KeywordTable, EveryEngineWordIsReservedInTheScriptLanguage)
{
    CKeywordTable table;
    ASSERT_TRUE(table.LoadKeywords(Beside("serverscript.dat").c_str()));
    KeywordLanguage language(table);
    for (const char* pszWord : kEngineWords)
    {
        std::string upper(pszWord), lower(pszWord);
        for (char& ch : upper)
            ch = (char)toupper((unsigned char)ch);
        for (char& ch : lower)
            ch = (char)tolower((unsigned char)ch);
        // Each word as written, in upper and lower case, and inside a line comment, where it must
        // stay part of the comment.
        std::unique_ptr<CLineDoc> pDoc(MakeDoc({std::string(pszWord) + " " + upper + "(" + lower + ") ' " + pszWord}));
        EXPECT_EQ((std::vector<Token>{{KEYWORD, pszWord}, {WHITE, " "}, {KEYWORD, upper}, {OTHER, "("}, {KEYWORD, lower},
                                      {OTHER, ")"}, {WHITE, " "}, {COMMENT, std::string("' ") + pszWord}}),
                  Tokenize(*pDoc, language, 0));
    }
    // A symbol that is not in the table stays SYM, and a quoted word stays part of its string.
    std::unique_ptr<CLineDoc> pDoc(MakeDoc({"Dimension = \"If\""}));
    EXPECT_EQ((std::vector<Token>{{SYM, "Dimension"}, {WHITE, " "}, {OTHER, "="}, {WHITE, " "}, {STR, "\"If\""}}),
              Tokenize(*pDoc, language, 0));
}

}  // namespace
