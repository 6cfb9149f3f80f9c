// The pages a step's property sheets share. A process template and a server
// script edit the same fields of CPProcessBase with the same controls; the
// process pages add the program, the environment list, the memory-used and
// CPU-time limits. Loading, storing, checking and the enabled states of the
// shared controls live here once; each sheet decides when its pages load
// and store (job_dialog.h, script_dialog.h).
#pragma once

#include <framework/framework.h>

class CPProcessBase;

// Shows a message-table text as it is (no system text involved); the box's
// result.
int ShowSheetMessage(UINT textID, UINT type);

// The pages of a step's sheet (job or script), in order.
const int kRulesPage = 0, kEnvironmentPage = 1, kConstraintsPage = 2, kAgentsPage = 3;

// Rules: name, description and the account the step runs under.
class CStepRulesPage : public CPropertyPage
{
public:
    // The name as typed, trimmed.
    CString GetTypedName() const;
    void LoadRules(CPProcessBase* step);
    void StoreRules(CPProcessBase* step);

protected:
    explicit CStepRulesPage(UINT nIDTemplate);
    BOOL OnInitDialog() override;
    // Enables the user, password, their labels and Test Access with the
    // Impersonate User check.
    void EnableAccount();
    // The user typed, split at a backslash into domain and user.
    void GetAccount(CString& domain, CString& user, CString& password) const;
    // Trims the text of an edit and writes it back.
    CString TrimEdit(UINT id);
    // Shows a message for a field, moves the focus there; FALSE.
    BOOL Refuse(UINT id, UINT textID);

    // Test Access: the fields it needs are filled (else a message and FALSE);
    // `file` is the program whose access is tested, empty to test the logon.
    virtual BOOL PrepareAccessTest(CString& file);
    // A refused test shows the failure, then the focus may move.
    virtual void OnAccessRefused() {}

    afx_msg void OnImpersonate();
    // Every edit, click and selection change marks the page modified.
    afx_msg void SetPageModified(UINT nID = 0);
    afx_msg void OnTestAccess();
    DECLARE_MESSAGE_MAP()
};

// Environment: output capture, and the exit code and message a step that
// broke a constraint ends with.
class CStepEnvironmentPage : public CPropertyPage
{
public:
    void LoadEnvironment(CPProcessBase* step);
    void StoreEnvironment(CPProcessBase* step);

protected:
    explicit CStepEnvironmentPage(UINT nIDTemplate);
    BOOL OnInitDialog() override;
    // Every edit and click marks the page modified.
    afx_msg void SetPageModified(UINT nID = 0);
    DECLARE_MESSAGE_MAP()
};

// One limit of the Constraints page: a check, its number and spin, and its
// unit list or "kilobytes." label; with how it reads and writes the step.
struct StepLimit {
    UINT check, edit, spin, unitList, label;
    const char* defaultText;
    UINT invalidText;
    long (*get)(CPProcessBase*);
    void (*set)(CPProcessBase*, long);
    // NULL for a limit without a unit.
    long (*getUnit)(CPProcessBase*);
    void (*setUnit)(CPProcessBase*, long);
};

// Constraints: the limits, parallel or serial instances and the restart rule.
class CStepConstraintsPage : public CPropertyPage
{
public:
    void LoadConstraints(CPProcessBase* step);
    void StoreConstraints(CPProcessBase* step);
    // Every field in use must be a run of digits ("Infinite" for the maximum
    // instances) no larger than a stored value holds (2147483647), or, on a
    // page that takes any text, hold no leading number beyond a long (the
    // maximum instances excepted, digits or "Infinite" there too); the
    // maximum instances and the restart count are not below 0, and a ticked
    // limit is not below 1, nor text that reads as 0, which would store no
    // limit; a restart range must not run downwards. Else its message, which
    // names what was typed and the range, the focus there and FALSE.
    BOOL ValidateConstraints();
    // The enabled state of every control that follows a check or radio.
    void UpdateStates();

protected:
    // `limits`: the page's limits, the start-memory limit first.
    // `checkParallel`: a new page shows "Parallel" chosen.
    CStepConstraintsPage(UINT nIDTemplate, const StepLimit* limits, int limitCount,
                         BOOL checkParallel);
    BOOL OnInitDialog() override;
    // A field refused by ValidateConstraints: shown first, then the message.
    virtual void ShowRefusal() {}
    // A page that takes any text stores what atol makes of it.
    virtual BOOL TakesAnyText() const { return FALSE; }

    // Once the page is initialised, every change marks it modified and
    // refreshes the enabled states.
    afx_msg void SetPageModified(UINT nID = 0);
    // "0" in the maximum instances shows as "Infinite": set by a load or
    // the spin at once, typed once the field is left.
    void ShowZeroInstancesAsInfinite();
    afx_msg void OnInstancesChanged();
    afx_msg void OnInstancesLeft();
    DECLARE_MESSAGE_MAP()

private:
    // A number below `lowest` is refused as well as one beyond the page's
    // largest; where `lowest` is 1 the field is a limit, and text that
    // reads as 0 is refused as no limit. The maximum instances (`instances`)
    // are "Infinite" or digits alone on every page: text that reads as no
    // number would store no limit.
    BOOL ValidateField(UINT id, UINT textID, long lowest, BOOL instances = FALSE);
    // The message, the page shown and the focus on the field; FALSE.
    BOOL RefuseField(UINT id, const CString& message);
    void EnableControls(std::initializer_list<UINT> ids, BOOL enable);

    const StepLimit* m_limits;
    int m_limitCount;
    BOOL m_checkParallel;
    BOOL m_initialized;
};

// The limits both pages have: available memory first, execution duration.
extern const StepLimit kStartMemoryLimit;
extern const StepLimit kDurationLimit;
