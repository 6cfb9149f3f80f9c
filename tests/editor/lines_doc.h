// A source document whose lines live in memory, for the editor's tests and
// benchmarks.
#pragma once

#include <editor/source_doc.h>

#include <string>
#include <vector>

// A source document whose lines live in memory.
class LinesDoc : public CSourceDocMfc
{
public:
    LinesDoc();
    // Replaces the text: lines split at "\n"; history and flags cleared.
    void SetText(const std::string& text);
    // The lines joined by "\n".
    std::string Text();

    int GetLineCount() override { return (int)m_lines.size(); }
    const char* GetLineText(int nLine) override;
    int GetLineLength(int nLine) override;
    void DeleteLines(int nFirst, int nCount) override;
    void InsertLine(int nLine) override;
    char* GetLineBuffer(int nLine, int nLength) override;
    int ReleaseLineBuffer(int nLine, int nLength) override;
    WORD GetLineFlags(int nLine) override;
    void SetLineFlags(int nLine, WORD wFlags) override;
    // The language given to the views, or the buffer's default without one.
    CSourceLanguage* GetLanguage() override { return m_pLanguage != NULL ? m_pLanguage : CSourceBuffer::GetLanguage(); }

    CSourceLanguage* m_pLanguage = NULL;

private:
    std::vector<std::string> m_lines;
    std::vector<WORD> m_flags;
};
