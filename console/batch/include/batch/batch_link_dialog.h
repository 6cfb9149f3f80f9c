// CBatchLinkDialog: the "Link Properties" sheet of a batch diagram's link.
// It edits the link's name, description and exit-code conditions (Rules),
// and for links between steps also the exit code and message that end the
// run when the link exceeds its recursion limit (Environment) and that
// limit (Constraints). A link that leaves a trigger gets the Rules page
// only, with just its name and description.
//
// GUARANTEES
// - Everything changes in the batch document's own database, and only on
//   OK or Apply (offered once the person changed something): the link's
//   fields, the conditions erased (removed with their
//   children) and the conditions added (new children of the link, with IDs
//   from the server). Cancel leaves the database as it was; conditions
//   made and then cancelled or erased are let go, never added. The name
//   applied shows at once as the link's label and navigator item.
// - The conditions list in database order and show the condition texts
//   ("between 1 and 5"); adding one that the list holds already asks first.
// - An empty termination message is offered as "The Link violated a
//   recursion constraint and was terminated by the Vantorel server." and
//   stored so on OK.
//
// USE
// - Construct, SetLinkKey (the link's diagram key), SetDocument, AddPages
//   (TRUE for a link that leaves a trigger), DoModal. After OK GetLinkName
//   is the name entered, which the diagram shows as the link's label.
#pragma once

#include <framework/framework.h>

#include <vector>

class CBatchDoc;
class CPBatchLink;
class CPBatchLinkItem;

// Operators of a link condition, in the order the combo box lists them.
enum LinkOperator
{
    kLinkLessThan = 0,
    kLinkGreaterThan = 1,
    kLinkEqualTo = 2,
    kLinkNotEqualTo = 3,
    kLinkBetween = 4,
    kLinkNotBetween = 5,
};
extern const TCHAR kLinkRecursionMessage[];

// A page of the sheet: an edit of the person's offers Apply; what the page
// writes into its controls itself does not.
class CBatchLinkPage : public CPropertyPage
{
protected:
    explicit CBatchLinkPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}
    // Runs `fill`, which writes the link's values into the controls.
    template <class Fill>
    void Show(Fill fill)
    {
        m_bShowing = TRUE;
        fill();
        m_bShowing = FALSE;
    }
    afx_msg void OnEdited()
    {
        if (!m_bShowing)
            SetModified();
    }

private:
    BOOL m_bShowing = FALSE;
};

class CBatchLinkRules : public CBatchLinkPage
{
public:
    CBatchLinkRules();
    // Lets go of the conditions made here and never added.
    ~CBatchLinkRules() override;

    void SetLink(CBatchDoc* pDoc, CPBatchLink* pLink, BOOL bTriggerLink);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnOK() override;

    CString m_strName;
    CString m_strDescription;
    int m_nOperator = kLinkEqualTo;
    long m_nValue = 0;
    long m_nUpperValue = 0;

    // The conditions listed now, in list order.
    std::vector<CPBatchLinkItem*> GetListedConditions();

    // The buttons and the list, as their handlers.
    afx_msg void OnAdd();
    afx_msg void OnErase();
    afx_msg void OnConditionDblClk();
    afx_msg void OnOperatorChange();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    CListBox* ConditionList() { return static_cast<CListBox*>(GetDlgItem(IDC_CONDITIONS)); }
    void AppendCondition(CPBatchLinkItem* pCondition);
    // The second value and "and" only for "between" and "not between".
    void ApplyOperatorRule();
    void EnableErase();
    // Takes the condition at the index out of the list (see Erase).
    void EraseAt(int nIndex);
    static const UINT IDC_CONDITIONS = 1145;

    CBatchDoc* m_pDoc = NULL;
    CPBatchLink* m_pLink = NULL;
    BOOL m_bTriggerLink = FALSE;
    // The listed conditions of the database are the database's; those made
    // here are referenced until the database takes them on OK.
    std::vector<CPBatchLinkItem*> m_removed;  // of the database, erased
    std::vector<CPBatchLinkItem*> m_added;    // made here, not in the database yet
};

class CBatchLinkEnvironment : public CBatchLinkPage
{
public:
    CBatchLinkEnvironment();
    void SetLink(CPBatchLink* pLink) { m_pLink = pLink; }
    BOOL OnInitDialog() override;
    void OnOK() override;

    long m_nExitCode = 0;
    CString m_strMessage;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    CPBatchLink* m_pLink = NULL;
};

class CBatchLinkConstraints : public CBatchLinkPage
{
public:
    CBatchLinkConstraints();
    void SetLink(CPBatchLink* pLink) { m_pLink = pLink; }
    BOOL OnInitDialog() override;
    void OnOK() override;

    long m_nRecursionLimit = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    CPBatchLink* m_pLink = NULL;
};

class CBatchLinkDialog : public CPropertySheet
{
public:
    CBatchLinkDialog(LPCTSTR lpszCaption, CWnd* pParent = NULL, UINT nSelectPage = 0);
    ~CBatchLinkDialog() override;

    void SetLinkKey(LONG nKey) { m_nLinkKey = nKey; }
    // Takes the document and finds the link by the key set before; FALSE
    // when the document holds no link of that key.
    BOOL SetDocument(CBatchDoc* pDoc);
    // Rules, and unless the link leaves a trigger, Environment and
    // Constraints.
    void AddPages(BOOL bTriggerLink);

    CString GetLinkName() const { return m_rules.m_strName; }
    CPBatchLink* GetLink() const { return m_pLink; }
    CBatchLinkRules& Rules() { return m_rules; }
    CBatchLinkEnvironment& Environment() { return m_environment; }
    CBatchLinkConstraints& Constraints() { return m_constraints; }

private:
    CBatchLinkRules m_rules;
    CBatchLinkEnvironment m_environment;
    CBatchLinkConstraints m_constraints;
    CBatchDoc* m_pDoc = NULL;
    LONG m_nLinkKey = -1;
    CPBatchLink* m_pLink = NULL;  // referenced while the sheet lives
    BOOL m_bTriggerLink = FALSE;
};
