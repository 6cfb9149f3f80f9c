// What the script window's tests share: a script document with a step of
// its own (or an owner's), the batch document that owns embedded steps,
// views that record the hints they receive, and message boxes answered by
// the test.
#pragma once

#include <scripts/script_doc.h>

#include <model/steps.h>

#include <string>
#include <vector>

// A script document over a step held by the test.
class ScriptDocProbe : public CScriptDoc
{
public:
    void Use(CPProcessScript* script)
    {
        script->refer();
        if (m_pScript)
            m_pScript->unrefer();
        m_pScript = script;
    }
    void SetEmbeddedFlag(BOOL bEmbedded) { m_bEmbedded = bEmbedded; }
    // The Properties command with the sheet answered `sheetAnswer`.
    void RunProperties(INT_PTR sheetAnswer)
    {
        m_nSheetAnswer = sheetAnswer;
        OnProperties();
    }
    CPProcessScript* Snapshot() const { return m_pSnapshot; }
    long Line() const { return m_nLine; }

protected:
    INT_PTR RunPropertiesSheet(CPropertySheet&) override { return m_nSheetAnswer; }
    INT_PTR m_nSheetAnswer = IDCANCEL;
};

// A batch document as the script window sees it: the database of its
// steps, and the windows it forgets.
class OwnerDoc : public CDocumentBase, public EmbeddingOwner
{
public:
    OwnerDoc() { OnNewDocument(); }
    void ForgetScriptDocument(CDocumentBase* window) override { forgotten.push_back(window); }
    void ForgetScheduleDocument(CDocumentBase*) override {}
    void AddPendingDelete(CPPersistBase*) override {}
    std::vector<CDocumentBase*> forgotten;
};

// A view without a window that records the hints of its document.
class HintView : public CView
{
public:
    void OnDraw(CDC*) override {}
    void OnUpdate(CView*, LPARAM lHint, CObject*) override { hints.push_back((int)lHint); }
    std::vector<int> hints;
};

// The stored bytes of a text: lines joined by LF, two NULs at the end.
inline std::string StoredBytes(const std::string& text)
{
    return text + std::string(2, '\0');
}

inline void SetStoredText(CPProcessScript* script, const std::string& bytes)
{
    script->SetScriptText(bytes.data(), (unsigned long)bytes.size());
}

// The lines the script engine prints running a text; the compile's or the
// run's failure as a line of its own ("failed: 0x...").
std::vector<std::string> EngineOutputOf(const std::string& text);

// Message boxes answered with `answer` while it lives; their texts kept.
class AnsweredBoxes
{
public:
    explicit AnsweredBoxes(int answer = IDOK);
    ~AnsweredBoxes();
    std::vector<std::string> texts;

private:
    AFX_MESSAGEBOX_HANDLER m_pfnOld;
};
