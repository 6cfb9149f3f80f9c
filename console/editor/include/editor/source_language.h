// CSourceLanguage: splits one line at a time into tokens for colouring,
// carrying the lexical state (inside a block comment, a string or a
// preprocessor line) from line to line in the low byte of the buffer's line
// flags. CKeywordTable: reserved words grouped by length, read from a
// keyword file.
//
// GUARANTEES
// - Begin (buffer, line), then Next until it returns TOKEN_END, then End:
//   the tokens cover the line's bytes in order without gaps, each at least
//   one byte long; End stores the line's end state and says whether it
//   changed (the buffer then rescans the following lines).
// - Without option SL_CONTINUE only block comments carry over to the next
//   line; an unterminated string ends with its line.
// - The line's flag bits above the low byte (the line mark) are kept.
// - A language never reads past the line's length.
#pragma once

#include <framework/framework.h>

#include <string>
#include <vector>

class CSourceBuffer;

// Token codes returned by Next (and the indexes of the token style tables).
enum SourceToken
{
    TOKEN_END = 0,          // no more tokens
    TOKEN_WHITE = 1,        // white space
    TOKEN_OTHER = 2,        // one character that starts no other token
    TOKEN_INTEGER = 3,
    TOKEN_FLOAT = 4,
    TOKEN_SYMBOL = 5,       // a letter or "_", then letters, digits and "_"
    TOKEN_STRING = 6,
    TOKEN_COMMENT = 7,
    TOKEN_PREPROCESSOR = 8,
    TOKEN_CHARACTER = 9,    // a character constant
    TOKEN_RESERVED = 10,    // a symbol that IsReservedWord accepts
};

// Language options.
enum
{
    SL_CONTINUE = 1,        // a backslash at a line's end continues a string or preprocessor line
    SL_PREPROCESSOR = 2,    // "#" outside strings and comments starts a preprocessor line
    SL_NUMBER_SUFFIX = 4,   // exponents and the suffixes L, U, F and x on numbers
    SL_CHAR_CONSTANT = 8,   // single-quoted character constants
    SL_ESCAPES = 16,        // backslash escapes inside strings
};

// Lexical state bits.
enum
{
    SL_IN_COMMENT = 1,
    SL_IN_STRING = 2,
    SL_IN_PREPROCESSOR = 4,
};

class CSourceLanguage
{
public:
    // Empty texts and a 0 delimiter mean none: the default language has no
    // delimiters and no options.
    CSourceLanguage(const char* pszBlockStart = "", const char* pszBlockEnd = "",
                    const char* pszLineComment = "", char chString = 0, DWORD dwOptions = 0);
    virtual ~CSourceLanguage() {}

    // Starts on the buffer's line, in the end state of the line before it.
    virtual void Begin(CSourceBuffer* pBuffer, int nLine);
    // The next token's code, start column and length; TOKEN_END at the
    // line's end.
    virtual int Next(int& nStart, int& nLength);
    // Stores the line's end state; TRUE when it changed.
    virtual BOOL End();
    virtual BOOL IsReservedWord(const char* pszText, int nLength)
    { (void)pszText; (void)nLength; return FALSE; }

protected:
    std::string m_strBlockStart;
    std::string m_strBlockEnd;
    std::string m_strLineComment;
    char m_chString;
    CSourceBuffer* m_pBuffer;  // between Begin and End
    DWORD m_dwOptions;
    int m_nLine;
    WORD m_wState;
    const char* m_pLineStart;
    const char* m_pPos;
    const char* m_pLineEnd;
    int m_nTokenLength;

private:
    BOOL Matches(const char* p, const std::string& delimiter) const;
    const char* ScanNumber(const char* p, int& nToken) const;
};

// Reserved words grouped by length.
class CKeywordTable
{
public:
    CKeywordTable() : m_chComment(';') {}

    // Adds the first word of every line of the file; blank lines and lines
    // starting with the comment character add nothing. FALSE when the file
    // cannot be read.
    BOOL LoadKeywords(const char* pszPath);
    void AddKeyword(const char* pszWord);
    // TRUE when the first nLength characters of the text are a word of the
    // table.
    BOOL IsKeyword(const char* pszText, int nLength, BOOL bCaseSensitive) const;

private:
    std::vector<std::vector<std::string>> m_words;  // by length
    char m_chComment;
};
