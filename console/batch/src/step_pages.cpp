/*
 * Holds the rules, environment and constraints pages that the step and script sheets build on,
 * together with the number checks they share. Each page loads its fields from a CPProcessBase,
 * validates what was typed, and stores it back; the store methods read the fields as they stand,
 * after validation has passed. The constraints page is driven by a table of StepLimit entries.
 * Each entry names a limit's check box, edit, spin, unit list, label, default text, message, and
 * the step's getter and setter, so one loop serves any set of limits. Validation turns any typed
 * value that would be stored wrapped, read as 0 or run backwards into a message, and puts the
 * focus on the field.
 */
#include <batch/step_pages.h>

#include <batch/sheet_resources.h>

#include <console/server_connection.h>
#include <console/utility.h>
#include <model/steps.h>

#include <commctrl.h>
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "sheet_common.h"

namespace
{
// The spins stop at 32767, but a number typed into their buddy edit may go up to kLargestNumber.
const int kSpinMaximum = 32767;
const char* const kInfinite = "Infinite";
// The largest number a page stores: its fields are signed 32-bit.
const long kLargestNumber = 2147483647;
// The lowest limit a ticked box takes: 0 is stored as no limit, and the
// agent refuses to start a step with one below 0.
const long kLowestLimit = 1;
// The list index is the unit stored: StoreConstraints writes the selection, and LoadConstraints
// selects by the stored value.
const char* const kUnits[] = {"Seconds", "Minutes", "Hours"};
// The index of the chosen condition is what SetRetryRule stores and GetRetryOperator gives back.
const char* const kRestartConditions[] = {"less than", "greater than", "equal to",
                                          "not equal to", "between", "not between"};
// Conditions from "between" on use the upper bound too.
const long kFirstRangeCondition = 4;

// The spin's range and position 0 (its buddy shows the position).
void InitSpin(CWnd* page, UINT id, int lower)
{
    // UDM_SETRANGE32 takes the lower bound in wParam and the upper bound in lParam.
    page->SendDlgItemMessage(id, UDM_SETRANGE32, lower, kSpinMaximum);
    page->SendDlgItemMessage(id, UDM_SETPOS32, 0, 0);
}

void FillList(CWnd* page, UINT id, const char* const* entries, int count, int selected)
{
    CComboBox* list = (CComboBox*)page->GetDlgItem(id);
    list->ResetContent();
    for (int i = 0; i < count; ++i)
        list->AddString(entries[i]);
    list->SetCurSel(selected);
}

CString Number(long value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

long TextAsLong(CWnd* page, UINT id)
{
    CString text;
    page->GetDlgItemText(id, text);
    // atol reads the leading number and ignores the rest. "12 MB" gives 12, while "Infinite" or an
    // empty field gives 0.
    return atol(text);
}

// The codes of a file the account could not open.
BOOL IsFileFailure(long status)
{
    // These are Win32 error codes that OnTestAccess blames on the program rather than on the
    // account.
    switch (status) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL IsChecked(CWnd* page, UINT id)
{
    return page->IsDlgButtonChecked(id) == BST_CHECKED;
}

void SetCheck(CWnd* page, UINT id, BOOL checked)
{
    page->CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// The leading number of a text as atol reads it: blanks skipped, then a
// sign and digits; empty when the text has none.
CString LeadingNumber(const CString& text)
{
    // For example, "  -12kb" skips two blanks, takes the sign and two digits, and returns "-12".
    // "+" alone or "x5" returns empty, since no digit follows.
    int start = 0;
    while (start < text.GetLength() && isspace((unsigned char)text[start]))
        ++start;
    int end = start;
    if (end < text.GetLength() && (text[end] == '+' || text[end] == '-'))
        ++end;
    const int digits = end;
    while (end < text.GetLength() && isdigit((unsigned char)text[end]))
        ++end;
    return end == digits ? CString() : text.Mid(start, end - start);
}

// A text that atol reads as 0: no leading number, or a sign and zeros.
BOOL ReadsAsZero(const CString& text)
{
    const CString number = LeadingNumber(text);
    // Checks that every character of the leading number is a sign or a zero: "", "-0" and "+000"
    // read as 0, while "10" does not.
    return strspn(number, "+-0") == (size_t)number.GetLength();
}

// A ticked limit or a chosen restart whose count reads as 0, which stores
// no limit or no restart: the sheet would reopen with the choice undone.
CString ReadsAsNoneText(const CString& typed, UINT id)
{
    // Only the restart count gets the restart wording; every other field is treated as a limit.
    const BOOL restart = id == IDC_RESTART_COUNT;
    CString text;
    text.Format("%s reads as %s: type a number in the range %ld to %ld, or %s.",
                typed.IsEmpty() ? "An empty field" : (const char*)typed,
                restart ? "no restart" : "no limit", kLowestLimit, kLargestNumber,
                restart ? "choose Don't Restart" : "clear the check");
    return text;
}
}  // namespace

CString DigitsRefusal(const CString& typed, long low)
{
    CString text;
    if (typed.IsEmpty()) {
        text.Format("Nothing is typed: type a number in the range %ld to %ld.", low,
                    kLargestNumber);
        return text;
    }
    if (!IsAllDigits(typed)) {
        text.Format("%s is not a number in the range %ld to %ld: type digits alone.",
                    (const char*)typed, low, kLargestNumber);
        return text;
    }
    // Stored wrapped, a larger number would be another value altogether.
    errno = 0;
    // strtoull sets ERANGE only beyond 64 bits, so the comparison catches the rest. For example,
    // "3000000000" parses but is refused, and "0" with low 1 falls below.
    const unsigned long long value = strtoull(typed, NULL, 10);
    if (errno == ERANGE || value > (unsigned long long)kLargestNumber || (long long)value < low)
        return OutOfRangeText(typed, low, kLargestNumber);
    return CString();
}

CString LeadingNumberOutside(const CString& text, long low, long high)
{
    const CString number = LeadingNumber(text);
    // With no leading number, atol stores 0. This check lets that pass and leaves it to the
    // caller's other checks to allow or refuse 0.
    if (number.IsEmpty())
        return CString();
    errno = 0;
    const long long value = strtoll(number, NULL, 10);
    // With the range LONG_MIN to LONG_MAX, "12abc" passes, while "99999999999" is refused and
    // named as typed.
    return errno == ERANGE || value < low || value > high ? OutOfRangeText(number, low, high)
                                                          : CString();
}

int ShowSheetMessage(UINT textID, UINT type)
{
    CString text;
    text.LoadString(textID);
    // Returns the button pressed, such as IDNO, so that callers like Validate can act on the
    // answer.
    return AfxMessageBox(text, type);
}

// ------------------------------------------------------------------- rules

BEGIN_MESSAGE_MAP(CStepRulesPage, CPropertyPage)
    ON_BN_CLICKED(IDC_IMPERSONATE, OnImpersonate)
    ON_BN_CLICKED(IDC_TEST_ACCESS, OnTestAccess)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_STEP_NAME, IDC_INTERACTIVE, SetPageModified)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_STEP_NAME, IDC_INTERACTIVE, SetPageModified)
    ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_STEP_NAME, IDC_INTERACTIVE, SetPageModified)
END_MESSAGE_MAP()

CStepRulesPage::CStepRulesPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate)
{
}

BOOL CStepRulesPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Starts the account controls enabled or disabled to match the impersonate box.
    EnableAccount();
    return TRUE;
}

CString CStepRulesPage::GetTypedName() const
{
    CString name;
    GetDlgItemText(IDC_STEP_NAME, name);
    name.TrimLeft();
    name.TrimRight();
    return name;
}

void CStepRulesPage::LoadRules(CPProcessBase* step)
{
    SetDlgItemText(IDC_STEP_NAME, step->GetName());
    SetDlgItemText(IDC_STEP_DESCRIPTION, step->GetDescription());
    CString user = step->GetAccount();
    // A stored account means impersonation is on. An empty account also clears the password field,
    // so no mask sits beside an empty user.
    SetCheck(this, IDC_IMPERSONATE, !user.IsEmpty());
    SetDlgItemText(IDC_ACCOUNT_USER, user);
    if (user.IsEmpty())
        SetDlgItemText(IDC_ACCOUNT_PASSWORD, "");
    else
        ShowPassword(this, IDC_ACCOUNT_PASSWORD, step);
    EnableAccount();
}

void CStepRulesPage::StoreRules(CPProcessBase* step)
{
    CString text;
    GetDlgItemText(IDC_STEP_NAME, text);
    step->SetName(text);
    GetDlgItemText(IDC_STEP_DESCRIPTION, text);
    step->SetDescription(text);
    CString user;
    // When the box is unticked, the account is stored empty and the password cleared. When it is
    // ticked, the password changes only when something was typed over the mask, so a withheld
    // password is kept.
    if (IsChecked(this, IDC_IMPERSONATE)) {
        GetDlgItemText(IDC_ACCOUNT_USER, user);
        StoreTypedPassword(this, IDC_ACCOUNT_PASSWORD, step);
    } else {
        step->SetPassword("");
    }
    step->SetAccount(user);
}

void CStepRulesPage::EnableAccount()
{
    const BOOL enable = IsChecked(this, IDC_IMPERSONATE);
    for (UINT id : {IDC_USER_LABEL, IDC_ACCOUNT_USER, IDC_PASSWORD_LABEL, IDC_ACCOUNT_PASSWORD,
                    IDC_TEST_ACCESS})
        GetDlgItem(id)->EnableWindow(enable);
}

void CStepRulesPage::GetAccount(CString& domain, CString& user, CString& password) const
{
    GetDlgItemText(IDC_ACCOUNT_USER, user);
    user.TrimLeft();
    user.TrimRight();
    password = FieldPassword(this, IDC_ACCOUNT_PASSWORD);
    domain.Empty();
    // The text splits at the first backslash: "corp\jo" gives domain "corp" and user "jo", while
    // "jo" alone gives an empty domain.
    int backslash = user.Find('\\');
    if (backslash >= 0) {
        domain = user.Left(backslash);
        user = user.Mid(backslash + 1);
    }
}

CString CStepRulesPage::TrimEdit(UINT id)
{
    CString text;
    GetDlgItemText(id, text);
    text.TrimLeft();
    text.TrimRight();
    // Writes the trimmed text back, so the field shows exactly the value that is checked.
    SetDlgItemText(id, text);
    return text;
}

BOOL CStepRulesPage::Refuse(UINT id, UINT textID)
{
    ShowSheetMessage(textID, MB_OK | MB_ICONINFORMATION);
    GetDlgItem(id)->SetFocus();
    return FALSE;
}

BOOL CStepRulesPage::PrepareAccessTest(CString& file)
{
    // An empty file makes OnTestAccess test the logon alone; a page that fills it in has the
    // server test the account's access to that file as well.
    file.Empty();
    return TRUE;
}

void CStepRulesPage::OnImpersonate()
{
    EnableAccount();
    if (IsChecked(this, IDC_IMPERSONATE))
        GetDlgItem(IDC_ACCOUNT_USER)->SetFocus();
    SetModified();
}

void CStepRulesPage::SetPageModified(UINT id)
{
    // Only an edit of the user field can make a withheld password belong to another account.
    if (id == IDC_ACCOUNT_USER)
        ForgetMaskOfOtherAccount(this, IDC_ACCOUNT_USER, IDC_ACCOUNT_PASSWORD);
    SetModified();
}

void CStepRulesPage::OnTestAccess()
{
    CString file;
    if (!PrepareAccessTest(file))
        return;
    CString user, password;
    GetDlgItemText(IDC_ACCOUNT_USER, user);
    user.TrimLeft();
    user.TrimRight();
    // The checks run in this order: empty user, then withheld mask, then empty password. Each
    // refusal puts the focus on its field.
    if (user.IsEmpty()) {
        Refuse(IDC_ACCOUNT_USER, IDS_TEST_NO_USER);
        return;
    }
    if (RefuseTestOfWithheldPassword(this, IDC_ACCOUNT_PASSWORD))
        return;
    password = FieldPassword(this, IDC_ACCOUNT_PASSWORD);
    if (password.IsEmpty()) {
        Refuse(IDC_ACCOUNT_PASSWORD, IDS_TEST_NO_PASSWORD);
        return;
    }
    CString domain;
    // Reads the fields again, this time splitting a domain off the user.
    GetAccount(domain, user, password);
    long status;
    {
        CWaitCursor wait;
        status = file.IsEmpty() ? gServerConnection->TestBatchLogon(domain, user, password)
                                : gServerConnection->TestFileAccess(domain, user, password, file);
    }
    if (status == 0) {
        ShowSheetMessage(IDS_TEST_ACCESS_OK, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The server tests the program after the logon: a failure of the file
    // is the program's, not the account's.
    if (!file.IsEmpty() && IsFileFailure(status)) {
        CString format, message;
        format.LoadString(IDS_TEST_PROGRAM_FAILED);
        message.Format(format, (const char*)file, (const char*)SystemErrorText(status));
        AfxMessageBox(message, MB_OK | MB_ICONERROR);
        OnAccessRefused();
        return;
    }
    // A code without a system text (an RPC fault of the call itself) still
    // tells the user that the test failed.
    SetLastError((DWORD)status);
    if (MessageBoxLastError(IDS_TEST_ACCESS_FAILED, MB_OK | MB_ICONERROR) == 0) {
        CString format, message;
        format.LoadString(IDS_TEST_ACCESS_FAILED);
        // The fallback shows the raw code as a decimal number in the same message.
        message.Format(format, (const char*)Number(status));
        AfxMessageBox(message, MB_OK | MB_ICONERROR);
    }
    OnAccessRefused();
}

// ------------------------------------------------------------- environment

BEGIN_MESSAGE_MAP(CStepEnvironmentPage, CPropertyPage)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_MESSAGE, IDC_EXIT_CODE, SetPageModified)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_MESSAGE, IDC_EXIT_CODE, SetPageModified)
END_MESSAGE_MAP()

CStepEnvironmentPage::CStepEnvironmentPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate)
{
}

BOOL CStepEnvironmentPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The exit code spin runs from 0 to 32767; typed codes outside that range are still accepted
    // by the edit.
    InitSpin(this, IDC_EXIT_CODE_SPIN, 0);
    return TRUE;
}

void CStepEnvironmentPage::LoadEnvironment(CPProcessBase* step)
{
    const long capture = step->GetCaptureOptions();
    SetCheck(this, IDC_CAPTURE_STDOUT, (capture & kCaptureStdOut) != 0);
    SetCheck(this, IDC_CAPTURE_STDERR, (capture & kCaptureStdErr) != 0);
    // The code is kept unsigned. Cast to long, a stored 4294967295 shows as -1, matching what atoi
    // read from "-1" in StoreEnvironment.
    SetDlgItemText(IDC_EXIT_CODE, Number((long)step->GetExitCode()));
    SetDlgItemText(IDC_MESSAGE, step->GetServerMessage());
}

void CStepEnvironmentPage::StoreEnvironment(CPProcessBase* step)
{
    long capture = 0;
    if (IsChecked(this, IDC_CAPTURE_STDOUT))
        capture |= kCaptureStdOut;
    if (IsChecked(this, IDC_CAPTURE_STDERR))
        capture |= kCaptureStdErr;
    step->SetCaptureOptions(capture);
    CString text;
    GetDlgItemText(IDC_EXIT_CODE, text);
    // atoi takes the leading number of whatever is typed; the script sheet checks its range before
    // this runs.
    step->SetExitCode((unsigned long)atoi(text));
    GetDlgItemText(IDC_MESSAGE, text);
    step->SetServerMessage(text);
}

void CStepEnvironmentPage::SetPageModified(UINT)
{
    SetModified();
}

// ------------------------------------------------------------- constraints

// Constant-initialized, so the pages' tables can copy them at any time.
constexpr StepLimit kStartMemoryLimit = {
    IDC_MEMORY_CHECK, IDC_MEMORY, IDC_MEMORY_SPIN, 0, IDC_MEMORY_LABEL, "1024", IDS_MEMORY_INVALID,
    [](CPProcessBase* s) { return s->GetStartMemoryLimit(); },
    [](CPProcessBase* s, long v) { s->SetStartMemoryLimit(v); }, NULL, NULL};

// Duration has a unit list but no separate label, while start memory has a label but no list. The
// 0 in those places is skipped by EnableControls and by the unit steps.
constexpr StepLimit kDurationLimit = {
    IDC_DURATION_CHECK, IDC_DURATION, IDC_DURATION_SPIN, IDC_DURATION_UNIT, 0, "10",
    IDS_DURATION_INVALID,
    [](CPProcessBase* s) { return s->GetDurationLimit(); },
    [](CPProcessBase* s, long v) { s->SetDurationLimit(v); },
    [](CPProcessBase* s) { return s->GetDurationUnit(); },
    [](CPProcessBase* s, long v) { s->SetDurationUnit(v); }};

// Each range handler covers only the controls whose IDs fall between IDC_DURATION_CHECK and
// IDC_RESTART_UPPER_SPIN. IDC_INSTANCES has its own change and focus handlers as well.
BEGIN_MESSAGE_MAP(CStepConstraintsPage, CPropertyPage)
    ON_EN_CHANGE(IDC_INSTANCES, OnInstancesChanged)
    ON_EN_KILLFOCUS(IDC_INSTANCES, OnInstancesLeft)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_DURATION_CHECK, IDC_RESTART_UPPER_SPIN, SetPageModified)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_DURATION_CHECK, IDC_RESTART_UPPER_SPIN, SetPageModified)
    ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_DURATION_CHECK, IDC_RESTART_UPPER_SPIN, SetPageModified)
END_MESSAGE_MAP()

CStepConstraintsPage::CStepConstraintsPage(UINT nIDTemplate, const StepLimit* limits,
                                           int limitCount, BOOL checkParallel)
    : CPropertyPage(nIDTemplate), m_limits(limits), m_limitCount(limitCount),
      m_checkParallel(checkParallel), m_initialized(FALSE)
{
}

BOOL CStepConstraintsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    for (int i = 0; i < m_limitCount; ++i) {
        const StepLimit& limit = m_limits[i];
        // Each limit's edit starts on its default text, "1024" for start memory or "10" for
        // duration.
        InitSpin(this, limit.spin, 0);
        SetDlgItemText(limit.edit, limit.defaultText);
        if (limit.unitList)
            FillList(this, limit.unitList, kUnits, 3, kMinutes);
    }
    InitSpin(this, IDC_INSTANCES_SPIN, 0);
    InitSpin(this, IDC_RESTART_COUNT_SPIN, 1);
    InitSpin(this, IDC_RESTART_LOWER_SPIN, 0);
    InitSpin(this, IDC_RESTART_UPPER_SPIN, 0);
    // A page built without checkParallel leaves both instance radios unset until LoadConstraints
    // sets them.
    if (m_checkParallel)
        CheckRadioButton(IDC_PARALLEL, IDC_SERIAL, IDC_PARALLEL);
    CheckRadioButton(IDC_NO_RESTART, IDC_RESTART, IDC_NO_RESTART);
    FillList(this, IDC_RESTART_CONDITION, kRestartConditions, 6, 0);
    // Set last, so the EN_CHANGE notifications raised while the fields above are filled do not
    // mark the page modified.
    m_initialized = TRUE;
    UpdateStates();
    return TRUE;
}

void CStepConstraintsPage::LoadConstraints(CPProcessBase* step)
{
    for (int i = 0; i < m_limitCount; ++i) {
        const StepLimit& limit = m_limits[i];
        const long value = limit.get(step);
        // A stored 0 means no limit: the box is cleared and the edit keeps its default text, ready
        // for when the box is ticked.
        SetCheck(this, limit.check, value != 0);
        SetDlgItemText(limit.edit, value != 0 ? Number(value) : CString(limit.defaultText));
        if (value != 0 && limit.unitList)
            ((CComboBox*)GetDlgItem(limit.unitList))->SetCurSel((int)limit.getUnit(step));
    }
    SetCheck(this, IDC_PARALLEL, step->GetInstanceMode() == kConcurrentInstances);
    SetCheck(this, IDC_SERIAL, step->GetInstanceMode() == kSingleInstance);
    if (step->GetInstanceMode() == kConcurrentInstances)
        SetDlgItemText(IDC_INSTANCES, Number(step->GetActiveInstanceLimit()));
    else if (step->GetInstanceMode() == kSingleInstance)
        SetCheck(this, IDC_TERMINATE_PREVIOUS, step->GetReplaceFlag() != 0);
    // A retry maximum of 0 means no restart; the other restart fields are then left as
    // OnInitDialog set them.
    const BOOL restart = step->GetRetryMaximum() != 0;
    CheckRadioButton(IDC_NO_RESTART, IDC_RESTART, restart ? IDC_RESTART : IDC_NO_RESTART);
    if (restart) {
        const long condition = step->GetRetryOperator();
        SetDlgItemText(IDC_RESTART_COUNT, Number(step->GetRetryMaximum()));
        ((CComboBox*)GetDlgItem(IDC_RESTART_CONDITION))->SetCurSel((int)condition);
        SetDlgItemText(IDC_RESTART_LOWER, Number((long)step->GetRetryValue()));
        // The upper bound is shown only for "between" and "not between", which are indexes 4 and
        // 5.
        if (condition >= kFirstRangeCondition)
            SetDlgItemText(IDC_RESTART_UPPER, Number((long)step->GetRetryUpperValue()));
    }
    UpdateStates();
}

void CStepConstraintsPage::StoreConstraints(CPProcessBase* step)
{
    for (int i = 0; i < m_limitCount; ++i) {
        const StepLimit& limit = m_limits[i];
        const BOOL checked = IsChecked(this, limit.check);
        // An unticked limit stores 0, and its unit goes back to kMinutes.
        limit.set(step, checked ? TextAsLong(this, limit.edit) : 0);
        if (limit.unitList)
            limit.setUnit(step, checked ? ((CComboBox*)GetDlgItem(limit.unitList))->GetCurSel()
                                        : kMinutes);
    }
    if (IsChecked(this, IDC_PARALLEL)) {
        step->SetInstanceMode(kConcurrentInstances);
        // "Infinite", like any text that is no number, gives 0: no limit.
        step->SetActiveInstanceLimit(TextAsLong(this, IDC_INSTANCES));
        step->SetReplaceFlag(0);
    } else if (IsChecked(this, IDC_SERIAL)) {
        step->SetInstanceMode(kSingleInstance);
        step->SetActiveInstanceLimit(0);
        step->SetReplaceFlag(IsChecked(this, IDC_TERMINATE_PREVIOUS));
    }
    if (IsChecked(this, IDC_RESTART)) {
        // Validation has already required at least 1 here, since a stored 0 would mean no restart.
        step->SetRetryMaximum(TextAsLong(this, IDC_RESTART_COUNT));
        const int condition = ((CComboBox*)GetDlgItem(IDC_RESTART_CONDITION))->GetCurSel();
        // Both bounds are kept whatever the condition, as typed.
        step->SetRetryRule(condition, (unsigned long)TextAsLong(this, IDC_RESTART_LOWER),
                           (unsigned long)TextAsLong(this, IDC_RESTART_UPPER));
    } else {
        step->SetRetryMaximum(0);
    }
}

BOOL CStepConstraintsPage::ValidateField(UINT id, UINT textID, long lowest, BOOL instances)
{
    CString text;
    GetDlgItemText(id, text);
    text.TrimLeft();
    text.TrimRight();
    SetDlgItemText(id, text);
    // "Infinite", in any case, is accepted for the instances field, and StoreConstraints stores it
    // as 0.
    if (instances && text.CompareNoCase(kInfinite) == 0)
        return TRUE;
    CString reason;
    // A limit or restart count stored as 0 is none: the choice would go.
    if (lowest >= kLowestLimit && ReadsAsZero(text) && (TakesAnyText() || IsAllDigits(text)))
        reason = ReadsAsNoneText(text, id);
    else if (TakesAnyText())
        reason = LeadingNumberOutside(text, lowest, LONG_MAX);
    // The instances field must be digits alone on every page. DigitsRefusal gets a floor of 0
    // whenever lowest is below 1, as it is for a restart bound given LONG_MIN.
    if (reason.IsEmpty() && (!TakesAnyText() || instances))
        reason = DigitsRefusal(text, lowest > 0 ? lowest : 0);
    if (reason.IsEmpty())
        return TRUE;
    CString message;
    message.LoadString(textID);
    // The loaded message comes first, then the reason after a blank line.
    return RefuseField(id, message + "\n\n" + reason);
}

BOOL CStepConstraintsPage::RefuseField(UINT id, const CString& message)
{
    AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
    ShowRefusal();
    GetDlgItem(id)->SetFocus();
    return FALSE;
}

BOOL CStepConstraintsPage::ValidateConstraints()
{
    for (int i = 0; i < m_limitCount; ++i) {
        const StepLimit& limit = m_limits[i];
        // Validation stops at the first refusal, so only one message is shown per apply.
        if (IsChecked(this, limit.check) &&
            !ValidateField(limit.edit, limit.invalidText, kLowestLimit))
            return FALSE;
        // The maximum instances are checked right after the start memory.
        if (i == 0 && IsChecked(this, IDC_PARALLEL) &&
            !ValidateField(IDC_INSTANCES, IDS_INSTANCES_INVALID, 0, TRUE))
            return FALSE;
    }
    if (!IsChecked(this, IDC_RESTART))
        return TRUE;
    const int condition = ((CComboBox*)GetDlgItem(IDC_RESTART_CONDITION))->GetCurSel();
    // A restart bound may be any long; only the restart count must reach 1.
    if (!ValidateField(IDC_RESTART_COUNT, IDS_RESTART_COUNT_INVALID, kLowestLimit) ||
        !ValidateField(IDC_RESTART_LOWER, IDS_RESTART_BOUND_INVALID, LONG_MIN))
        return FALSE;
    if (condition < kFirstRangeCondition)
        return TRUE;
    if (!ValidateField(IDC_RESTART_UPPER, IDS_RESTART_BOUND_INVALID, LONG_MIN))
        return FALSE;
    // "between 5 and 2" would never match, "not between 5 and 2" always.
    const long lower = TextAsLong(this, IDC_RESTART_LOWER);
    const long upper = TextAsLong(this, IDC_RESTART_UPPER);
    // Equal bounds pass, so "between 3 and 3" matches only exit code 3.
    if (lower <= upper)
        return TRUE;
    CString message;
    message.Format("The restart exit codes run downwards: %ld is below %ld. Type the lower one "
                   "first.",
                   upper, lower);
    return RefuseField(IDC_RESTART_UPPER, message);
}

void CStepConstraintsPage::EnableControls(std::initializer_list<UINT> ids, BOOL enable)
{
    // An id of 0 marks a control that the limit lacks, and it is skipped.
    for (UINT id : ids)
        if (id != 0)
            GetDlgItem(id)->EnableWindow(enable);
}

void CStepConstraintsPage::UpdateStates()
{
    for (int i = 0; i < m_limitCount; ++i) {
        const StepLimit& limit = m_limits[i];
        EnableControls({limit.edit, limit.spin, limit.unitList, limit.label},
                       IsChecked(this, limit.check));
    }
    EnableControls({IDC_INSTANCES_LABEL, IDC_INSTANCES, IDC_INSTANCES_SPIN},
                   IsChecked(this, IDC_PARALLEL));
    EnableControls({IDC_TERMINATE_PREVIOUS}, IsChecked(this, IDC_SERIAL));
    const BOOL restart = IsChecked(this, IDC_RESTART);
    EnableControls({IDC_RESTART_COUNT, IDC_RESTART_COUNT_SPIN, IDC_RESTART_COUNT_LABEL,
                    IDC_RESTART_IS_LABEL, IDC_RESTART_CONDITION, IDC_RESTART_LOWER,
                    IDC_RESTART_LOWER_SPIN},
                   restart);
    const int condition = ((CComboBox*)GetDlgItem(IDC_RESTART_CONDITION))->GetCurSel();
    EnableControls({IDC_RESTART_AND_LABEL, IDC_RESTART_UPPER, IDC_RESTART_UPPER_SPIN},
                   restart && condition >= kFirstRangeCondition);
}

void CStepConstraintsPage::SetPageModified(UINT)
{
    // Notifications sent while OnInitDialog fills the page are ignored until it sets
    // m_initialized.
    if (!m_initialized)
        return;
    SetModified();
    // Reruns on every change, so a tick, a radio or a new condition enables its fields at once.
    UpdateStates();
}

void CStepConstraintsPage::ShowZeroInstancesAsInfinite()
{
    CString text;
    GetDlgItemText(IDC_INSTANCES, text);
    // Only the exact text "0" is replaced; "00" or " 0" stays as typed.
    if (text == "0")
        SetDlgItemText(IDC_INSTANCES, kInfinite);
}

void CStepConstraintsPage::OnInstancesChanged()
{
    // A 0 being typed stays until the field is left: it may begin a number.
    if (::GetFocus() != GetDlgItem(IDC_INSTANCES)->GetSafeHwnd())
        ShowZeroInstancesAsInfinite();
    SetPageModified();
}

void CStepConstraintsPage::OnInstancesLeft()
{
    // Leaving the field turns a typed 0 into Infinite.
    ShowZeroInstancesAsInfinite();
}
