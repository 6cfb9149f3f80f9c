// A source document that keeps its lines in memory: the line storage of the
// editor's tests and benchmark. It records the flags of every update hint,
// answers the long-line question with m_bAcceptLongLines and counts the
// questions.
#pragma once

#include <editor/source_doc.h>

#include <string>
#include <utility>
#include <vector>

// Each method that adds or removes lines changes m_lines and m_flags together, so the two stay the
// same length; tests that fill m_lines directly also fill m_flags to the same size.
class CLineDoc : public CSourceDocMfc
{
public:
    CLineDoc() { Reset(); }

    int GetLineCount() override { return (int)m_lines.size(); }
    const char* GetLineText(int nLine) override { return Exists(nLine) ? m_lines[nLine].c_str() : NULL; }
    int GetLineLength(int nLine) override { return Exists(nLine) ? (int)m_lines[nLine].size() : 0; }
    void DeleteLines(int nFirst, int nCount) override
    {
        // A negative start, a count of zero or less, or a start past the last line does nothing. A
        // count that runs past the end is cut at the last line: with 3 lines, DeleteLines(2, 5)
        // gives nEnd = 3 and removes one line.
        if (nFirst < 0 || nCount <= 0 || nFirst >= GetLineCount())
            return;
        int nEnd = nFirst + nCount < GetLineCount() ? nFirst + nCount : GetLineCount();
        m_lines.erase(m_lines.begin() + nFirst, m_lines.begin() + nEnd);
        m_flags.erase(m_flags.begin() + nFirst, m_flags.begin() + nEnd);
    }
    void InsertLine(int nLine) override
    {
        if (nLine >= GetLineCount())
        {
            m_lines.resize(nLine + 1);
            m_flags.resize(nLine + 1);
        }
        else
        {
            m_lines.insert(m_lines.begin() + nLine, std::string());
            m_flags.insert(m_flags.begin() + nLine, 0);
        }
    }
    // The line only grows to nLength here. The caller writes through the returned pointer, then
    // ReleaseLineBuffer sets the final length.
    char* GetLineBuffer(int nLine, int nLength) override
    {
        if (!Exists(nLine))
            return NULL;
        if ((int)m_lines[nLine].size() < nLength)
            m_lines[nLine].resize(nLength);
        return &m_lines[nLine][0];
    }
    int ReleaseLineBuffer(int nLine, int nLength) override
    {
        if (Exists(nLine))
            m_lines[nLine].resize(nLength);
        // nLength comes back unchanged even when the line does not exist.
        return nLength;
    }
    WORD GetLineFlags(int nLine) override { return Exists(nLine) ? m_flags[nLine] : 0; }
    void SetLineFlags(int nLine, WORD wFlags) override
    {
        if (Exists(nLine))
            m_flags[nLine] = wFlags;
    }
    // A language set by a test replaces the one the base document would give.
    CSourceLanguage* GetLanguage() override { return m_pLanguage ? m_pLanguage : CSourceDocMfc::GetLanguage(); }
    BOOL ConfirmLongLines() override
    {
        // Counted on every call, so a test can check how many times one load asked about long
        // lines.
        ++m_nLongLineQuestions;
        return m_bAcceptLongLines;
    }
    void UpdateViews(CView* pSender, LPARAM lHint, SourceUpdateHint* pHint) override
    {
        // Each hint's flags and line range are recorded in call order before the base class passes
        // the hint on. The hint is read without a null check, so it must be given.
        m_hintFlags.push_back(pHint->flags);
        m_hintLines.push_back({pHint->firstLine, pHint->lastLine});
        CSourceDocMfc::UpdateViews(pSender, lHint, pHint);
    }

    // The text with "\n" between lines.
    std::string Text() const
    {
        std::string text;
        for (size_t i = 0; i < m_lines.size(); ++i)
            text += (i ? "\n" : "") + m_lines[i];
        return text;
    }

    std::vector<std::string> m_lines;
    std::vector<WORD> m_flags;
    CSourceLanguage* m_pLanguage = NULL;
    BOOL m_bAcceptLongLines = TRUE;
    int m_nLongLineQuestions = 0;
    std::vector<DWORD> m_hintFlags;
    std::vector<std::pair<int, int>> m_hintLines;  // first and last line to redraw

private:
    BOOL Exists(int nLine) const { return nLine >= 0 && nLine < (int)m_lines.size(); }
};
