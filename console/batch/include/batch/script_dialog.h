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

class CScriptProcess : public CStepRulesPage
{
public:
    CScriptProcess();
    void SetObject(CPProcessScript* object) { m_pObject = object; }
    // Name not blank and not another script's; an account the server cannot
    // log on is kept or cleared as the user answers.
    BOOL Validate();

protected:
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void OnAccessRefused() override;

private:
    CPProcessScript* m_pObject;
    BOOL m_bLoadPending;
};

class CScriptEnvironment : public CStepEnvironmentPage
{
public:
    CScriptEnvironment();
    void SetObject(CPProcessScript* object) { m_pObject = object; }

protected:
    BOOL OnSetActive() override;
    BOOL OnApply() override;

private:
    CPProcessScript* m_pObject;
    BOOL m_bLoadPending;
};

class CScriptConstraints : public CStepConstraintsPage
{
public:
    CScriptConstraints();
    void SetObject(CPProcessScript* object) { m_pObject = object; }

protected:
    BOOL OnSetActive() override;
    BOOL OnApply() override;

private:
    CPProcessScript* m_pObject;
    BOOL m_bLoadPending;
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
