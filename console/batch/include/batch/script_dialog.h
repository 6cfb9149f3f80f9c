// CScriptDialog: the property sheet of a server script (CPProcessScript), a
// template or a script step of a batch diagram. Each page loads itself from
// the script the first time it is shown and writes itself back in its own
// apply; the sheet stores nothing: the script's window or batch does.
// Its pages are "Rules" (CScriptProcess), "Environment"
// (CScriptEnvironment), "Constraints" (CScriptConstraints) and the process
// sheet's "Agents" (CJobAgent).
#pragma once

#include <batch/job_dialog.h>

class CPProcessScript;

// A script page: it loads from the script the first time it is shown and
// stores into it in its own apply, never before it has loaded.
template <class Page>
class CScriptPage : public Page
{
public:
    void SetObject(CPProcessScript* object) { m_pObject = object; }

protected:
    template <class... More>
    explicit CScriptPage(UINT nIDTemplate, More... more) : Page(nIDTemplate, more...) {}
    virtual void LoadFrom(CPProcessScript* script) = 0;
    // FALSE refuses the apply.
    virtual BOOL StoreInto(CPProcessScript* script) = 0;

    BOOL OnSetActive() override
    {
        if (m_bLoadPending && m_pObject != NULL) {
            LoadFrom(m_pObject);
            m_bLoadPending = FALSE;
            this->SetModified(FALSE);
        }
        return Page::OnSetActive();
    }
    BOOL OnApply() override
    {
        if (m_pObject != NULL && !m_bLoadPending && !StoreInto(m_pObject))
            return FALSE;
        return Page::OnApply();
    }

    CPProcessScript* m_pObject = NULL;
    BOOL m_bLoadPending = TRUE;
};

class CScriptProcess : public CScriptPage<CStepRulesPage>
{
public:
    CScriptProcess();
    // Name not blank and not another script's; an account the server cannot
    // log on is kept or cleared as the user answers.
    BOOL Validate();

protected:
    void LoadFrom(CPProcessScript* script) override;
    BOOL StoreInto(CPProcessScript* script) override;
    void OnAccessRefused() override;
};

class CScriptEnvironment : public CScriptPage<CStepEnvironmentPage>
{
public:
    CScriptEnvironment();

protected:
    void LoadFrom(CPProcessScript* script) override;
    // The exit code takes any text, read as atoi reads it; a leading number
    // beyond a long is refused rather than stored wrapped.
    BOOL StoreInto(CPProcessScript* script) override;
};

class CScriptConstraints : public CScriptPage<CStepConstraintsPage>
{
public:
    CScriptConstraints();

protected:
    void LoadFrom(CPProcessScript* script) override;
    // Stores only fields that pass ValidateConstraints.
    BOOL StoreInto(CPProcessScript* script) override;
    void ShowRefusal() override;
    // The script's number fields take any text, read as atol reads it;
    // the maximum instances excepted, which are digits or "Infinite".
    BOOL TakesAnyText() const override { return TRUE; }
};

class CScriptDialog : public CPropertySheet
{
public:
    CScriptDialog(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    ~CScriptDialog() override;

    // The script of the sheet and of its four pages.
    void SetObject(CPProcessScript* object);

    CScriptProcess* GetRulesPage() const { return m_pRules; }
    CScriptEnvironment* GetEnvironmentPage() const { return m_pEnvironment; }
    CScriptConstraints* GetConstraintsPage() const { return m_pConstraints; }
    CJobAgent* GetAgentPage() const { return m_pAgents; }

    BOOL OnInitDialog() override;

private:
    CPProcessScript* m_pObject;
    CScriptProcess* m_pRules;
    CScriptEnvironment* m_pEnvironment;
    CScriptConstraints* m_pConstraints;
    CJobAgent* m_pAgents;
};
