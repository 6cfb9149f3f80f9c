// The link property sheet: Rules, Environment and Constraints of a link.
#include <batch/batch_doc.h>
#include <batch/batch_link_dialog.h>
#include <batch/batch_view_resources.h>

#include <console/server_connection.h>
#include <model/batch.h>

#include <commctrl.h>

#include <algorithm>

// Builds the property sheet that edits one batch link. The Rules page holds the name, the
// description and a list of numeric conditions. The Environment page (termination exit code and
// message) and the Constraints page (traversal maximum) are added only for links that don't leave
// a trigger. The sheet finds the link by m_nLinkKey and holds a reference to it, and SetDocument
// must run before AddPages hands that link to each page. Rules collects pending conditions in
// m_added and m_removed, and nothing reaches the database until OnOK writes the link fields and
// applies both lists under CNeoLock.
const TCHAR kLinkRecursionMessage[] =
    TEXT("The Link violated a recursion constraint and was terminated by the Vantorel server.");

namespace
{
// Every spin set up by PrepareSpin gets this as its upper bound.
const int kSpinMax = 32767;

// The combo index is what DDX_CBIndex stores in m_nOperator and what a condition keeps as its
// operator, so this order must match the operator constants that IsRange tests.
const LPCTSTR kOperatorTexts[] = { TEXT("less than"),    TEXT("greater than"), TEXT("equal to"),
                                   TEXT("not equal to"), TEXT("between"),      TEXT("not between") };

// The controls a link that leaves a trigger neither shows nor uses.
const UINT kConditionControls[] = { IDC_LINK_FOLLOW_TEXT, IDC_LINK_OPERATOR, IDC_LINK_VALUE,
                                    IDC_LINK_VALUE_SPIN,  IDC_LINK_UPPER,    IDC_LINK_UPPER_SPIN,
                                    IDC_LINK_ADD,         IDC_LINK_ERASE,    IDC_LINK_CONDITIONS,
                                    IDC_LINK_AND_TEXT };

// A spin of the pages: 0 to 32767, at 0.
void PrepareSpin(CWnd* pPage, UINT nID)
{
    // UDM_SETRANGE32 takes the lower bound in wParam and the upper bound in lParam.
    HWND hSpin = ::GetDlgItem(pPage->m_hWnd, nID);
    ::SendMessage(hSpin, UDM_SETRANGE32, 0, kSpinMax);
    ::SendMessage(hSpin, UDM_SETPOS32, 0, 0);
}

// True for the two operators that also use an upper value.
BOOL IsRange(int nOperator)
{
    return nOperator == kLinkBetween || nOperator == kLinkNotBetween;
}
}  // namespace

// ---------------------------------------------------------------------------
// Rules

BEGIN_MESSAGE_MAP(CBatchLinkRules, CBatchLinkPage)
    ON_EN_CHANGE(IDC_LINK_NAME, OnEdited)
    ON_EN_CHANGE(IDC_LINK_DESCRIPTION, OnEdited)
    ON_BN_CLICKED(IDC_LINK_ADD, OnAdd)
    ON_BN_CLICKED(IDC_LINK_ERASE, OnErase)
    ON_LBN_DBLCLK(IDC_LINK_CONDITIONS, OnConditionDblClk)
    ON_CBN_SELCHANGE(IDC_LINK_OPERATOR, OnOperatorChange)
END_MESSAGE_MAP()

CBatchLinkRules::CBatchLinkRules() : CBatchLinkPage(IDD_LINK_RULES)
{
}

// OnOK clears m_added, so this only releases conditions that were created by OnAdd and never
// handed to the database, such as when the sheet is cancelled.
CBatchLinkRules::~CBatchLinkRules()
{
    CNeoLock lock;
    for (CPBatchLinkItem* pCondition : m_added)
        pCondition->unrefer();
}

// Must be called before the page's window exists, because OnInitDialog and DoDataExchange read
// these fields.
void CBatchLinkRules::SetLink(CBatchDoc* pDoc, CPBatchLink* pLink, BOOL bTriggerLink)
{
    m_pDoc = pDoc;
    m_pLink = pLink;
    m_bTriggerLink = bTriggerLink;
}

// For a trigger link the condition controls are hidden and disabled, so only the name and
// description are exchanged.
void CBatchLinkRules::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_LINK_NAME, m_strName);
    DDX_Text(pDX, IDC_LINK_DESCRIPTION, m_strDescription);
    if (m_bTriggerLink)
        return;
    DDX_CBIndex(pDX, IDC_LINK_OPERATOR, m_nOperator);
    DDX_Text(pDX, IDC_LINK_VALUE, m_nValue);
    DDX_Text(pDX, IDC_LINK_UPPER, m_nUpperValue);
}

BOOL CBatchLinkRules::OnInitDialog()
{
    Show([this] { CPropertyPage::OnInitDialog(); });
    // The combo is filled before UpdateData(FALSE), so DDX_CBIndex can select the item at
    // m_nOperator.
    CComboBox* pOperators = static_cast<CComboBox*>(GetDlgItem(IDC_LINK_OPERATOR));
    for (LPCTSTR lpszText : kOperatorTexts)
        pOperators->AddString(lpszText);
    PrepareSpin(this, IDC_LINK_VALUE_SPIN);
    PrepareSpin(this, IDC_LINK_UPPER_SPIN);
    if (m_bTriggerLink)
        for (UINT nID : kConditionControls)
        {
            GetDlgItem(nID)->EnableWindow(FALSE);
            GetDlgItem(nID)->ShowWindow(SW_HIDE);
        }
    Show([this] { UpdateData(FALSE); });
    // Runs after UpdateData(FALSE), so it reads the operator selection that was just set.
    ApplyOperatorRule();
    if (m_pLink != NULL && !m_bTriggerLink)
    {
        CNeoLock lock;
        CNeoFoundObjects conditions;
        // Existing conditions are child objects of the link. Each one is listed with its pointer
        // kept as the list item's data.
        FindChildren(m_pDoc->GetDatabase(), kClassBatchLinkItem, m_pLink->getID(), TRUE, &conditions);
        for (int i = 0; i < conditions.GetSize(); ++i)
            AppendCondition(static_cast<CPBatchLinkItem*>(conditions[i]));
    }
    EnableErase();
    return TRUE;
}

// Reloads the name and description from the link each time the page is shown, which overwrites
// anything typed into those boxes.
BOOL CBatchLinkRules::OnSetActive()
{
    if (m_pLink != NULL)
    {
        m_strName = m_pLink->GetName();
        m_strDescription = m_pLink->GetDescription();
        Show([this] {
            SetDlgItemText(IDC_LINK_NAME, m_strName);
            SetDlgItemText(IDC_LINK_DESCRIPTION, m_strDescription);
        });
    }
    return CPropertyPage::OnSetActive();
}

// Reads the condition pointers back from the list item data, in list order.
std::vector<CPBatchLinkItem*> CBatchLinkRules::GetListedConditions()
{
    std::vector<CPBatchLinkItem*> listed;
    CListBox* pList = ConditionList();
    for (int i = 0; i < pList->GetCount(); ++i)
        listed.push_back(reinterpret_cast<CPBatchLinkItem*>(pList->SendMessage(LB_GETITEMDATA, i)));
    return listed;
}

// The list shows the condition's text and keeps only its pointer. Ownership stays with m_added or
// the database.
void CBatchLinkRules::AppendCondition(CPBatchLinkItem* pCondition)
{
    CListBox* pList = ConditionList();
    int nIndex = pList->AddString(pCondition->GetConditionText());
    pList->SendMessage(LB_SETITEMDATA, nIndex, reinterpret_cast<LPARAM>(pCondition));
}

void CBatchLinkRules::ApplyOperatorRule()
{
    int nOperator = static_cast<CComboBox*>(GetDlgItem(IDC_LINK_OPERATOR))->GetCurSel();
    // With no selection, GetCurSel returns CB_ERR, so the upper value and its label stay disabled.
    GetDlgItem(IDC_LINK_UPPER)->EnableWindow(!m_bTriggerLink && IsRange(nOperator));
    GetDlgItem(IDC_LINK_AND_TEXT)->EnableWindow(!m_bTriggerLink && IsRange(nOperator));
}

void CBatchLinkRules::EnableErase()
{
    GetDlgItem(IDC_LINK_ERASE)->EnableWindow(!m_bTriggerLink && ConditionList()->GetCount() > 0);
}

void CBatchLinkRules::OnOperatorChange()
{
    ApplyOperatorRule();
}

void CBatchLinkRules::OnAdd()
{
    // Stops if validation of the edit fields fails, so no condition is built from half-read
    // values.
    if (!UpdateData(TRUE) || m_pLink == NULL)
        return;
    // The upper value is compared for every operator. For example, "less than 5" with upper 0 and
    // with upper 7 are not treated as duplicates.
    for (CPBatchLinkItem* pListed : GetListedConditions())
        if (pListed->GetOperator() == m_nOperator && (long)pListed->GetValue() == m_nValue &&
            (long)pListed->GetUpperValue() == m_nUpperValue)
        {
            if (AfxMessageBox(TEXT("The specified Link Item already exists in the list.\n\n"
                                   "Add it to the list again anyway?"),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            break;
        }
    const NeoID id = NewObjectIDFor("Link Item");
    // An ID of 0 means none was obtained, so nothing is created.
    if (id == 0)
        return;
    CNeoLock lock;
    CPBatchLinkItem* pCondition = static_cast<CPBatchLinkItem*>(CPBatchLinkItem::Create());
    pCondition->setID(id);
    pCondition->SetParentID(m_pLink->getID());
    // The new condition stays out of the database until OnOK. Until then the reference from Create
    // is held through m_added.
    pCondition->SetNewObject(TRUE);
    pCondition->SetCondition(m_nOperator, (unsigned long)m_nValue, (unsigned long)m_nUpperValue);
    m_added.push_back(pCondition);
    AppendCondition(pCondition);
    EnableErase();
    SetModified();
}

// A condition added in this session is released at once. An existing one is queued in m_removed so
// OnOK can delete it. Afterwards the selection stays at the same index, or moves to the new last
// item. For example, erasing index 2 of 3 leaves 2 items and selects index 1.
void CBatchLinkRules::EraseAt(int nIndex)
{
    CListBox* pList = ConditionList();
    CPBatchLinkItem* pCondition = reinterpret_cast<CPBatchLinkItem*>(pList->SendMessage(LB_GETITEMDATA, nIndex));
    pList->DeleteString(nIndex);
    auto added = std::find(m_added.begin(), m_added.end(), pCondition);
    if (added != m_added.end())
    {
        CNeoLock lock;
        m_added.erase(added);
        pCondition->unrefer();
    }
    else
        m_removed.push_back(pCondition);
    int nCount = pList->GetCount();
    if (nCount > 0)
        pList->SetCurSel(nIndex < nCount ? nIndex : nCount - 1);
    EnableErase();
    SetModified();
}

void CBatchLinkRules::OnErase()
{
    int nIndex = ConditionList()->GetCurSel();
    if (nIndex != LB_ERR)
        EraseAt(nIndex);
}

// Editing works by loading the condition's values into the edit fields and erasing it. The user
// then changes the values and adds it again.
void CBatchLinkRules::OnConditionDblClk()
{
    CListBox* pList = ConditionList();
    int nIndex = pList->GetCurSel();
    if (nIndex == LB_ERR)
        return;
    CPBatchLinkItem* pCondition = reinterpret_cast<CPBatchLinkItem*>(pList->SendMessage(LB_GETITEMDATA, nIndex));
    m_nOperator = pCondition->GetOperator();
    m_nValue = (long)pCondition->GetValue();
    m_nUpperValue = (long)pCondition->GetUpperValue();
    EraseAt(nIndex);
    UpdateData(FALSE);
    ApplyOperatorRule();
}

// Removals run before additions. Each added condition's reference from Create is released once
// addObject has taken it, and both lists are cleared so the destructor doesn't release them again.
void CBatchLinkRules::OnOK()
{
    if (m_pLink == NULL)
        return;
    UpdateData(TRUE);
    CNeoLock lock;
    m_pLink->SetName(m_strName);
    m_pLink->SetDescription(m_strDescription);
    m_pLink->setDirty(kNeoChanged);
    // Apply shows the name at once, in the navigator and on the diagram.
    m_pDoc->OnPartRenamed(m_pLink);
    CNeoDatabase* pDatabase = m_pDoc->GetDatabase();
    for (CPBatchLinkItem* pCondition : m_removed)
        pCondition->RemoveWithChildren(pDatabase);
    m_removed.clear();
    for (CPBatchLinkItem* pCondition : m_added)
    {
        pDatabase->addObject(pCondition, TRUE, NULL);
        pCondition->unrefer();
    }
    m_added.clear();
    CPropertyPage::OnOK();
}

// ---------------------------------------------------------------------------
// Environment

BEGIN_MESSAGE_MAP(CBatchLinkEnvironment, CBatchLinkPage)
    ON_EN_CHANGE(IDC_LINK_EXIT_CODE, OnEdited)
    ON_EN_CHANGE(IDC_LINK_MESSAGE, OnEdited)
END_MESSAGE_MAP()

CBatchLinkEnvironment::CBatchLinkEnvironment() : CBatchLinkPage(IDD_LINK_ENVIRONMENT)
{
}

void CBatchLinkEnvironment::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_LINK_EXIT_CODE, m_nExitCode);
    DDX_Text(pDX, IDC_LINK_MESSAGE, m_strMessage);
}

// An empty stored message is replaced by the recursion message, so OK saves that text unless the
// user changes it.
BOOL CBatchLinkEnvironment::OnInitDialog()
{
    if (m_pLink != NULL)
    {
        m_nExitCode = m_pLink->GetTerminationExitCode();
        m_strMessage = m_pLink->GetTerminationMessage();
    }
    if (m_strMessage.IsEmpty())
        m_strMessage = kLinkRecursionMessage;
    Show([this] {
        CPropertyPage::OnInitDialog();
        PrepareSpin(this, IDC_LINK_EXIT_CODE_SPIN);
        UpdateData(FALSE);
    });
    return TRUE;
}

void CBatchLinkEnvironment::OnOK()
{
    // A page the user never opened has no window to read back from, so the link keeps its stored
    // values.
    if (m_pLink != NULL && m_hWnd != NULL)
    {
        UpdateData(TRUE);
        CNeoLock lock;
        m_pLink->SetTerminationExitCode(m_nExitCode);
        m_pLink->SetTerminationMessage(m_strMessage);
        m_pLink->setDirty(kNeoChanged);
    }
    CPropertyPage::OnOK();
}

// ---------------------------------------------------------------------------
// Constraints

BEGIN_MESSAGE_MAP(CBatchLinkConstraints, CBatchLinkPage)
    ON_EN_CHANGE(IDC_LINK_RECURSION, OnEdited)
END_MESSAGE_MAP()

CBatchLinkConstraints::CBatchLinkConstraints() : CBatchLinkPage(IDD_LINK_CONSTRAINTS)
{
}

void CBatchLinkConstraints::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_LINK_RECURSION, m_nRecursionLimit);
}

// The limit is loaded from the link before the window is created, so UpdateData(FALSE) inside Show
// fills the edit with it.
BOOL CBatchLinkConstraints::OnInitDialog()
{
    if (m_pLink != NULL)
        m_nRecursionLimit = m_pLink->GetTraversalMaximum();
    Show([this] {
        CPropertyPage::OnInitDialog();
        PrepareSpin(this, IDC_LINK_RECURSION_SPIN);
        UpdateData(FALSE);
    });
    return TRUE;
}

void CBatchLinkConstraints::OnOK()
{
    // Same rule as the Environment page: an unopened page leaves the stored traversal maximum
    // unchanged.
    if (m_pLink != NULL && m_hWnd != NULL)
    {
        UpdateData(TRUE);
        CNeoLock lock;
        m_pLink->SetTraversalMaximum(m_nRecursionLimit);
        m_pLink->setDirty(kNeoChanged);
    }
    CPropertyPage::OnOK();
}

// ---------------------------------------------------------------------------
// The sheet

CBatchLinkDialog::CBatchLinkDialog(LPCTSTR lpszCaption, CWnd* pParent, UINT nSelectPage)
    : CPropertySheet(lpszCaption, pParent, nSelectPage)
{
}

// Releases the reference taken in SetDocument.
CBatchLinkDialog::~CBatchLinkDialog()
{
    if (m_pLink != NULL)
    {
        CNeoLock lock;
        m_pLink->unrefer();
    }
}

// Returns FALSE when the key finds nothing or finds an object that isn't a link. In that case
// m_pLink is left as it was and no reference is taken.
BOOL CBatchLinkDialog::SetDocument(CBatchDoc* pDoc)
{
    m_pDoc = pDoc;
    CNeoLock lock;
    CPPersistBase* pObject = pDoc->FindByDiagramKey(m_nLinkKey);
    if (pObject == NULL || !IsOfClass(pObject, kClassBatchLink))
        return FALSE;
    m_pLink = static_cast<CPBatchLink*>(pObject);
    m_pLink->refer();
    return TRUE;
}

// A link that leaves a trigger gets only the Rules page, which hides its condition controls.
void CBatchLinkDialog::AddPages(BOOL bTriggerLink)
{
    m_bTriggerLink = bTriggerLink;
    m_rules.SetLink(m_pDoc, m_pLink, bTriggerLink);
    AddPage(&m_rules);
    if (bTriggerLink)
        return;
    m_environment.SetLink(m_pLink);
    m_constraints.SetLink(m_pLink);
    AddPage(&m_environment);
    AddPage(&m_constraints);
}
