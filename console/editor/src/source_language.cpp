/*
 * Tokenizes one buffer line at a time, configured by block-comment delimiters, a line-comment
 * prefix, a string quote character and SL_ option bits. Begin picks up the state stored in the
 * previous line's flags. Next is called until it returns TOKEN_END, giving each token's kind,
 * start and length. End stores the reached state into the line's flags and reports whether it
 * changed, so lines have to be scanned in order from the top. The state carries open block
 * comments, strings and preprocessor lines from line to line. CKeywordTable groups words by length
 * and loads them from a text file, one word per line.
 */
#include <editor/source_buffer.h>
#include <editor/source_language.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

CSourceLanguage::CSourceLanguage(const char* pszBlockStart, const char* pszBlockEnd, const char* pszLineComment,
                                 char chString, DWORD dwOptions)
    : m_strBlockStart(pszBlockStart), m_strBlockEnd(pszBlockEnd), m_strLineComment(pszLineComment),
      m_chString(chString), m_pBuffer(NULL), m_dwOptions(dwOptions), m_nLine(0), m_wState(0),
      m_pLineStart(""), m_pPos(""), m_pLineEnd(""), m_nTokenLength(0)
{
}

void CSourceLanguage::Begin(CSourceBuffer* pBuffer, int nLine)
{
    m_pBuffer = pBuffer;
    m_nLine = nLine;
    const char* pText = pBuffer->GetLineText(nLine);
    m_pLineStart = pText ? pText : "";
    m_pLineEnd = m_pLineStart + (pText ? pBuffer->GetLineLength(nLine) : 0);
    m_pPos = m_pLineStart;
    m_wState = nLine > 0 ? (pBuffer->GetLineFlags(nLine - 1) & SOURCE_LINE_STATE) : 0;
    m_nTokenLength = 0;
}

BOOL CSourceLanguage::Matches(const char* p, const std::string& delimiter) const
{
    // An empty delimiter never matches, and the comparison never reads past the line end.
    return !delimiter.empty() && (size_t)(m_pLineEnd - p) >= delimiter.size() &&
           memcmp(p, delimiter.data(), delimiter.size()) == 0;
}

static BOOL IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

static BOOL IsSymbolStart(char ch)
{
    return isalpha((unsigned char)ch) || ch == '_';
}

// Example: "12.5e-3f" is a TOKEN_FLOAT of all eight characters with SL_NUMBER_SUFFIX and only
// "12.5" without it. A '.' alone makes a float, as in "3.". Only one integer suffix character is
// taken, so "42UL" ends after the U.
const char* CSourceLanguage::ScanNumber(const char* p, int& nToken) const
{
    BOOL bSuffixes = (m_dwOptions & SL_NUMBER_SUFFIX) != 0;
    nToken = TOKEN_INTEGER;
    while (p < m_pLineEnd && IsDigit(*p))
        ++p;
    if (p < m_pLineEnd && *p == '.')
    {
        nToken = TOKEN_FLOAT;
        for (++p; p < m_pLineEnd && IsDigit(*p); ++p)
        {
        }
    }
    if (!bSuffixes || p == m_pLineEnd)
        return p;
    if (nToken == TOKEN_FLOAT)
    {
        if (*p == 'e' || *p == 'E')
        {
            const char* q = p + 1;
            if (q < m_pLineEnd && (*q == '+' || *q == '-'))
                ++q;
            if (q < m_pLineEnd && IsDigit(*q))
            {
                for (p = q; p < m_pLineEnd && IsDigit(*p); ++p)
                {
                }
            }
        }
        if (p < m_pLineEnd && strchr("FLfl", *p))
            ++p;
    }
    else if (strchr("LUlu", *p))
        ++p;
    else if (*p == 'x')
    {
        for (++p; p < m_pLineEnd && IsDigit(*p); ++p)
        {
        }
    }
    return p;
}

int CSourceLanguage::Next(int& nStart, int& nLength)
{
    const char* p = m_pPos;
    if (p >= m_pLineEnd)
    {
        nStart = (int)(p - m_pLineStart);
        nLength = 0;
        return TOKEN_END;
    }
    int nToken;
    BOOL bInPreprocessor = (m_wState & SL_IN_PREPROCESSOR) != 0;
    BOOL bInString = (m_wState & SL_IN_STRING) != 0 && !bInPreprocessor;
    // A block comment opener counts everywhere except inside a string, including within a
    // preprocessor line, which stops its own token there.
    if (!(m_wState & SL_IN_COMMENT) && !bInString && Matches(p, m_strBlockStart))
    {
        m_wState |= SL_IN_COMMENT;
        p += m_strBlockStart.size();
    }
    if (m_wState & SL_IN_COMMENT)
    {
        nToken = TOKEN_COMMENT;
        while (p < m_pLineEnd)
        {
            if (Matches(p, m_strBlockEnd))
            {
                p += m_strBlockEnd.size();
                m_wState &= ~SL_IN_COMMENT;
                break;
            }
            ++p;
        }
    }
    else if (!bInPreprocessor && (bInString || (m_chString && *p == m_chString)))
    {
        nToken = TOKEN_STRING;
        if (!bInString)
        {
            ++p;
            m_wState |= SL_IN_STRING;
        }
        while (p < m_pLineEnd)
        {
            if ((m_dwOptions & SL_ESCAPES) && *p == '\\')
                p += p + 1 < m_pLineEnd ? 2 : 1;
            else if (*p++ == m_chString)
            {
                m_wState &= ~SL_IN_STRING;
                break;
            }
        }
    }
    else if (Matches(p, m_strLineComment))
    {
        nToken = TOKEN_COMMENT;
        p = m_pLineEnd;
    }
    else if ((m_dwOptions & SL_PREPROCESSOR) && (bInPreprocessor || *p == '#'))
    {
        nToken = TOKEN_PREPROCESSOR;
        if (!bInPreprocessor)
        {
            ++p;
            m_wState |= SL_IN_PREPROCESSOR;
        }
        // A preprocessor token stops before a comment so the comment gets its own token, while
        // SL_IN_PREPROCESSOR stays set; quotes toggle the string bit so comment markers inside
        // strings do not stop it.
        while (p < m_pLineEnd && !Matches(p, m_strBlockStart) && !Matches(p, m_strLineComment))
        {
            if (m_chString && *p == m_chString)
                m_wState ^= SL_IN_STRING;
            else if ((m_dwOptions & SL_ESCAPES) && (m_wState & SL_IN_STRING) && *p == '\\' && p + 1 < m_pLineEnd)
                ++p;
            ++p;
        }
    }
    else if (isspace((unsigned char)*p))
    {
        nToken = TOKEN_WHITE;
        while (p < m_pLineEnd && isspace((unsigned char)*p))
            ++p;
    }
    else if (IsSymbolStart(*p))
    {
        const char* pSymbol = p;
        while (p < m_pLineEnd && (IsSymbolStart(*p) || IsDigit(*p)))
            ++p;
        nToken = IsReservedWord(pSymbol, (int)(p - pSymbol)) ? TOKEN_RESERVED : TOKEN_SYMBOL;
    }
    else if (IsDigit(*p))
        p = ScanNumber(p, nToken);
    else if ((m_dwOptions & SL_CHAR_CONSTANT) && *p == '\'')
    {
        const char* pClose = (const char*)memchr(p + 1, '\'', m_pLineEnd - p - 1);
        nToken = pClose ? TOKEN_CHARACTER : TOKEN_OTHER;
        // An unclosed quote runs to the line end as TOKEN_OTHER.
        p = pClose ? pClose + 1 : m_pLineEnd;
    }
    else
    {
        nToken = TOKEN_OTHER;
        ++p;
    }
    // Start and length are counted in characters from the beginning of the line.
    nStart = (int)(m_pPos - m_pLineStart);
    nLength = m_nTokenLength = (int)(p - m_pPos);
    m_pPos = p;
    return nToken;
}

// With SL_CONTINUE, a line whose last character before trailing whitespace is a backslash carries
// open string and preprocessor state into the next line; otherwise both are cleared. An open block
// comment always carries over. Returns TRUE only when the line's stored state changed, which is
// what makes RescanLines continue.
BOOL CSourceLanguage::End()
{
    BOOL bContinued = FALSE;
    if (m_dwOptions & SL_CONTINUE)
    {
        const char* p = m_pLineEnd;
        while (p > m_pLineStart && isspace((unsigned char)p[-1]))
            --p;
        bContinued = p > m_pLineStart && p[-1] == '\\';
    }
    if (!bContinued)
        m_wState &= ~(SL_IN_STRING | SL_IN_PREPROCESSOR);
    BOOL bChanged = FALSE;
    if (m_pBuffer)
    {
        WORD wFlags = m_pBuffer->GetLineFlags(m_nLine);
        if ((wFlags & SOURCE_LINE_STATE) != m_wState)
        {
            m_pBuffer->SetLineFlags(m_nLine, (WORD)((wFlags & ~SOURCE_LINE_STATE) | m_wState));
            bChanged = TRUE;
        }
    }
    m_pBuffer = NULL;
    return bChanged;
}

// ---- CKeywordTable --------------------------------------------------------

BOOL CKeywordTable::LoadKeywords(const char* pszPath)
{
    // Each line contributes its first blank-delimited word; blank lines and lines whose first
    // non-blank character is m_chComment are skipped. EOF also ends a line, so a last line without
    // a break still counts.
    FILE* pFile = fopen(pszPath, "rb");
    if (!pFile)
        return FALSE;
    std::string line;
    int ch;
    do
    {
        ch = fgetc(pFile);
        if (ch != EOF && ch != '\n' && ch != '\r')
        {
            line += (char)ch;
            continue;
        }
        size_t nFirst = line.find_first_not_of(" \t");
        if (nFirst != std::string::npos && line[nFirst] != m_chComment)
            AddKeyword(line.substr(nFirst, line.find_first_of(" \t", nFirst) - nFirst).c_str());
        line.clear();
    } while (ch != EOF);
    fclose(pFile);
    return TRUE;
}

void CKeywordTable::AddKeyword(const char* pszWord)
{
    size_t nLength = strlen(pszWord);
    // m_words[n] holds the words of length n.
    if (m_words.size() < nLength + 1)
        m_words.resize(nLength + 1);
    m_words[nLength].push_back(pszWord);
}

BOOL CKeywordTable::IsKeyword(const char* pszText, int nLength, BOOL bCaseSensitive) const
{
    // Only words of exactly nLength are compared, over nLength characters, so pszText need not be
    // terminated.
    if (nLength < 0 || nLength >= (int)m_words.size())
        return FALSE;
    for (const std::string& word : m_words[nLength])
        if ((bCaseSensitive ? strncmp(word.c_str(), pszText, nLength) : _strnicmp(word.c_str(), pszText, nLength)) == 0)
            return TRUE;
    return FALSE;
}
