/*
 * Keeps a document's text in memory as two parallel vectors, one of line strings and one of line
 * flags. SetText splits a string into lines, resets the flags and history, and rescans every line;
 * the overrides read, insert, delete and resize entries in both vectors. For an out-of-range line,
 * the readers give NULL or 0, and the flag and buffer writers leave everything as it was.
 */
#include "lines_doc.h"

#include <algorithm>
#include <sstream>

LinesDoc::LinesDoc()
{
    // The framework does not delete this document when its last view closes, so it can live on the
    // stack.
    m_bAutoDelete = FALSE;
    SetText("");
}

void LinesDoc::SetText(const std::string& text)
{
    m_lines.clear();
    std::istringstream in(text);
    std::string line;
    // getline gives no piece after a final "\n", so the next step adds that empty last line. For
    // example, "a\n" gives {"a", ""} and "" gives {""}.
    while (std::getline(in, line))
        m_lines.push_back(line);
    if (text.empty() || text.back() == '\n')
        m_lines.push_back("");
    m_flags.assign(m_lines.size(), 0);
    // The new text replaces everything, so old undo entries no longer apply and every line is
    // rescanned.
    ClearHistory();
    RescanLines(0, GetLineCount());
}

std::string LinesDoc::Text()
{
    std::string text;
    for (size_t i = 0; i < m_lines.size(); i++)
        text += (i ? "\n" : "") + m_lines[i];
    return text;
}

const char* LinesDoc::GetLineText(int nLine)
{
    return nLine >= 0 && nLine < (int)m_lines.size() ? m_lines[nLine].c_str() : NULL;
}

int LinesDoc::GetLineLength(int nLine)
{
    return nLine >= 0 && nLine < (int)m_lines.size() ? (int)m_lines[nLine].size() : 0;
}

void LinesDoc::DeleteLines(int nFirst, int nCount)
{
    // The count is clipped before the checks. With 4 lines, DeleteLines(3, 10) gives nCount 1; a
    // start past the end makes nCount zero or less, and nothing is removed.
    nCount = std::min(nCount, (int)m_lines.size() - nFirst);
    if (nFirst < 0 || nCount <= 0)
        return;
    m_lines.erase(m_lines.begin() + nFirst, m_lines.begin() + nFirst + nCount);
    m_flags.erase(m_flags.begin() + nFirst, m_flags.begin() + nFirst + nCount);
}

void LinesDoc::InsertLine(int nLine)
{
    if (nLine >= (int)m_lines.size())
    {
        m_lines.resize(nLine + 1);
        m_flags.resize(nLine + 1);
        return;
    }
    m_lines.insert(m_lines.begin() + nLine, std::string());
    m_flags.insert(m_flags.begin() + nLine, 0);
}

char* LinesDoc::GetLineBuffer(int nLine, int nLength)
{
    if (nLine < 0 || nLine >= (int)m_lines.size())
        return NULL;
    if ((int)m_lines[nLine].size() < nLength)
        m_lines[nLine].resize(nLength);
    return &m_lines[nLine][0];
}

int LinesDoc::ReleaseLineBuffer(int nLine, int nLength)
{
    if (nLine >= 0 && nLine < (int)m_lines.size())
        m_lines[nLine].resize(nLength);
    return nLength;
}

WORD LinesDoc::GetLineFlags(int nLine)
{
    return nLine >= 0 && nLine < (int)m_flags.size() ? m_flags[nLine] : 0;
}

void LinesDoc::SetLineFlags(int nLine, WORD wFlags)
{
    if (nLine >= 0 && nLine < (int)m_flags.size())
        m_flags[nLine] = wFlags;
}
