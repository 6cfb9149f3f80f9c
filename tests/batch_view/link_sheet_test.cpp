// The link property sheet: its pages for links between steps and from a
// trigger, the conditions it lists, adds, asks about and erases, what OK
// stores and Cancel leaves, and a picture of each page.
#include "batch_view_fixture.h"
#include "require.h"

#include <batch/batch_link_dialog.h>
#include <batch/batch_view_resources.h>
#include <model/batch.h>
#include <picture.h>

#include <functional>

namespace
{
// The exact question text Add raises for a condition already in the list; tests compare it whole
// against TakeMessages, so any change to its wording fails the duplicate checks.
const char kDuplicate[] = "The specified Link Item already exists in the list.\n\nAdd it to the list again anyway?";

// A modeless sheet on the link with the diagram key, shown.
struct Sheet
{
    // Sets the link key and the document, then adds the pages and creates the window. bTrigger
    // goes to AddPages: a trigger link's sheet has one page, a step link's sheet has three. A
    // failed SetDocument is only recorded, while Create goes through REQUIRE_TRUE.
    Sheet(CBatchDoc* pDoc, CWnd* pParent, LONG nKey, BOOL bTrigger) : sheet(TEXT("Link Properties"), pParent)
    {
        sheet.SetLinkKey(nKey);
        EXPECT_TRUE(sheet.SetDocument(pDoc));
        sheet.AddPages(bTrigger);
        REQUIRE_TRUE(sheet.Create(pParent));
        Pump();
    }
    // Destroys the window only when one exists, so a sheet that never got a window is left alone.
    ~Sheet()
    {
        if (sheet.m_hWnd != NULL)
            sheet.DestroyWindow();
    }
    CBatchLinkRules& Rules() { return sheet.Rules(); }
    // Reads the rules page's condition list top to bottom. Tests compare the whole vector, so both
    // order and duplicates count.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> texts;
        CListBox* pList = static_cast<CListBox*>(Rules().GetDlgItem(IDC_LINK_CONDITIONS));
        for (int i = 0; i < pList->GetCount(); ++i)
        {
            CString text;
            pList->GetText(i, text);
            texts.push_back((LPCTSTR)text);
        }
        return texts;
    }
    // CListBox::GetCurSel gives LB_ERR (-1) when nothing is selected.
    int Selected() { return static_cast<CListBox*>(Rules().GetDlgItem(IDC_LINK_CONDITIONS))->GetCurSel(); }
    // SetCurSel sends no selection notification, so tests call the page's handlers themselves
    // after selecting.
    void Select(int nIndex) { static_cast<CListBox*>(Rules().GetDlgItem(IDC_LINK_CONDITIONS))->SetCurSel(nIndex); }
    // Operator and values into the controls, then Add.
    void Add(int nOperator, int nValue, int nUpper)
    {
        // A programmatic SetCurSel sends no CBN_SELCHANGE, so OnOperatorChange is called by hand.
        // It is what enables the upper field for "between" and disables it for "equal to".
        static_cast<CComboBox*>(Rules().GetDlgItem(IDC_LINK_OPERATOR))->SetCurSel(nOperator);
        Rules().OnOperatorChange();  // as the user's choice tells the page
        // Both values are written even when the upper field is disabled. For one-value operators
        // only nValue shows: Add(kLinkGreaterThan, 9, 0) lists "greater than 9".
        Rules().SetDlgItemInt(IDC_LINK_VALUE, nValue);
        Rules().SetDlgItemInt(IDC_LINK_UPPER, nUpper);
        Rules().OnAdd();
    }
    // Pumps after the press, so callers check the document or window only once the press is
    // handled.
    void Press(int nButton)
    {
        sheet.SendMessage(PSM_PRESSBUTTON, nButton);
        Pump();
    }
    // The sheet itself, kept alive with this object; the destructor destroys its window.
    CBatchLinkDialog sheet;
};

// The link's conditions in the document's database, as texts.
std::vector<std::string> StoredConditions(CBatchDoc* pDoc, CPBatchLink* pLink)
{
    // The lock object lives for the whole search and read.
    CNeoLock lock;
    CNeoFoundObjects found;
    // Collects the link's children of the link-item class, found by the link's ID. found[i] is
    // then taken as a CPBatchLinkItem for its text.
    FindChildren(pDoc->GetDatabase(), kClassBatchLinkItem, pLink->getID(), TRUE, &found);
    std::vector<std::string> texts;
    for (int i = 0; i < found.GetSize(); ++i)
        texts.push_back((LPCTSTR) static_cast<CPBatchLinkItem*>(found[i])->GetConditionText());
    return texts;
}
}  // namespace

class LinkSheetTest : public BatchViewTest
{
protected:
    // Builds a trigger and two steps, then links A's bottom to B's top and the trigger's right
    // port to A's left port. m_pStored is only the step link's stored object.
    void SetUp() override
    {
        BatchViewTest::SetUp();
        m_pTrigger = AddTrigger(100, -100);
        m_pA = AddStep(700, -100);
        m_pB = AddStep(700, -700);
        // Stops before CreateLink could be called with a port of a null node.
        ASSERT_TRUE(m_pTrigger && m_pA && m_pB);
        m_pStepLink = m_pView->CreateLink(m_pA->GetBottomPort(), m_pB->GetTopPort());
        m_pTriggerLink = m_pView->CreateLink(m_pTrigger->GetRightPort(), m_pA->GetLeftPort());
        ASSERT_TRUE(m_pStepLink && m_pTriggerLink);
        // The diagram link's user value is the key the document maps to its stored link; Sheet
        // takes the same key.
        m_pStored = static_cast<CPBatchLink*>(m_pDoc->FindByDiagramKey(m_pStepLink->GetUserValue()));
    }
    CBatchTriggerNode* m_pTrigger = NULL;
    CBatchProcNode* m_pA = NULL;
    CBatchProcNode* m_pB = NULL;
    CGoLink* m_pStepLink = NULL;
    CGoLink* m_pTriggerLink = NULL;
    CPBatchLink* m_pStored = NULL;
};

TEST_F(LinkSheetTest, OKStoresTheRulesConditionsMessageAndLimit)
{
    Sheet s(m_pDoc, m_pFrame, m_pStepLink->GetUserValue(), FALSE);
    EXPECT_EQ(3, s.sheet.GetPageCount());
    CString name;
    s.Rules().GetDlgItemText(IDC_LINK_NAME, name);
    EXPECT_EQ(CString("Link 1"), name);
    // A new link already holds this condition in the database too, as the check before OK shows.
    EXPECT_EQ((std::vector<std::string>{ "equal to 0" }), s.Listed()) << "a new link's first condition";
    EXPECT_TRUE(s.Rules().GetDlgItem(IDC_LINK_ERASE)->IsWindowEnabled());
    EXPECT_FALSE(s.Rules().GetDlgItem(IDC_LINK_UPPER)->IsWindowEnabled()) << "no second value for equal to";

    s.Add(kLinkBetween, 1, 5);
    EXPECT_TRUE(s.Rules().GetDlgItem(IDC_LINK_UPPER)->IsWindowEnabled());
    s.Add(kLinkGreaterThan, 9, 0);
    // The answer is set before the Add whose question it answers. No leaves the list at three
    // entries.
    AnswerMessageBoxes(IDNO);
    s.Add(kLinkBetween, 1, 5);
    EXPECT_EQ(std::vector<std::string>{ kDuplicate }, TakeMessages());
    EXPECT_EQ((std::vector<std::string>{ "equal to 0", "between 1 and 5", "greater than 9" }), s.Listed());
    AnswerMessageBoxes(IDYES);
    s.Add(kLinkBetween, 1, 5);
    EXPECT_EQ((std::vector<std::string>{ "equal to 0", "between 1 and 5", "greater than 9", "between 1 and 5" }),
              s.Listed())
        << "Yes adds it again";
    AnswerMessageBoxes(IDOK);

    // Erasing the last item selects the new last one; a double click takes
    // a condition back into the controls.
    s.Select(3);
    // The list held four entries and index 3 goes. The new last entry, index 2, is selected.
    s.Rules().OnErase();
    EXPECT_EQ(2, s.Selected());
    s.Select(0);
    // Erasing the first of three keeps index 0 selected, now "between 1 and 5".
    s.Rules().OnErase();
    EXPECT_EQ(0, s.Selected());
    s.Select(1);
    // The double-clicked entry leaves the list. Here "greater than 9" is removed and its operator
    // and value return to the controls.
    s.Rules().OnConditionDblClk();
    EXPECT_EQ((std::vector<std::string>{ "between 1 and 5" }), s.Listed());
    EXPECT_EQ(kLinkGreaterThan, static_cast<CComboBox*>(s.Rules().GetDlgItem(IDC_LINK_OPERATOR))->GetCurSel());
    EXPECT_EQ(9u, s.Rules().GetDlgItemInt(IDC_LINK_VALUE));
    // The list is now "between 1 and 5" then "not equal to 7", yet the database still holds only
    // "equal to 0".
    s.Add(kLinkNotEqualTo, 7, 0);
    EXPECT_EQ((std::vector<std::string>{ "equal to 0" }), StoredConditions(m_pDoc, m_pStored))
        << "nothing reaches the database before OK";

    s.Rules().SetDlgItemText(IDC_LINK_NAME, TEXT("Good exit"));
    s.Rules().SetDlgItemText(IDC_LINK_DESCRIPTION, TEXT("Taken when the copy worked"));
    Picture::OfWindow(s.sheet.m_hWnd).SavePng("batch_link_rules");
    // Page 1 is the environment page and page 2 the constraints page, as the accessors used below
    // show.
    s.sheet.SetActivePage(1);
    Pump();
    CString message;
    s.sheet.Environment().GetDlgItemText(IDC_LINK_MESSAGE, message);
    // The message field was empty, so the page proposes kLinkRecursionMessage; OK stores it
    // unchanged.
    EXPECT_EQ(CString(kLinkRecursionMessage), message) << "proposed for an empty message";
    s.sheet.Environment().SetDlgItemInt(IDC_LINK_EXIT_CODE, 12);
    Picture::OfWindow(s.sheet.m_hWnd).SavePng("batch_link_environment");
    s.sheet.SetActivePage(2);
    Pump();
    s.sheet.Constraints().SetDlgItemInt(IDC_LINK_RECURSION, 3);
    Picture::OfWindow(s.sheet.m_hWnd).SavePng("batch_link_constraints");
    // OK stores every page at once: name, description, the listed conditions in list order, exit
    // code, message and limit.
    s.Press(PSBTN_OK);

    EXPECT_EQ(CString("Good exit"), m_pStored->GetName());
    EXPECT_EQ(CString("Taken when the copy worked"), m_pStored->GetDescription());
    EXPECT_EQ((std::vector<std::string>{ "between 1 and 5", "not equal to 7" }), StoredConditions(m_pDoc, m_pStored));
    EXPECT_EQ(12, m_pStored->GetTerminationExitCode());
    EXPECT_EQ(CString(kLinkRecursionMessage), m_pStored->GetTerminationMessage());
    EXPECT_EQ(3, m_pStored->GetTraversalMaximum());
    EXPECT_EQ(CString("Good exit"), s.sheet.GetLinkName());

    // Stored, read back (a new diagram): the conditions are the server's now.
    const LONG nKey = m_pStepLink->GetUserValue();
    // Saves, then looks the link up again by the same diagram key and reads its conditions back
    // from the database.
    Save();
    CPBatchLink* pBack = static_cast<CPBatchLink*>(m_pDoc->FindByDiagramKey(nKey));
    ASSERT_NE(nullptr, pBack);
    EXPECT_EQ((std::vector<std::string>{ "between 1 and 5", "not equal to 7" }), StoredConditions(m_pDoc, pBack));
}

// A number a link's field cannot hold is refused and named as typed, where
// it was stored as another number: Add lists nothing, and OK keeps the
// sheet open and the link's recursion limit as it was.
TEST_F(LinkSheetTest, ANumberBeyondAFieldIsRefusedAsTyped)
{
    Sheet s(m_pDoc, m_pFrame, m_pStepLink->GetUserValue(), FALSE);
    AnswerMessageBoxes(IDOK);
    // -2147483648 to 2147483647 is the 32-bit signed range. 4294967297 is 2^32 + 1, whose low 32
    // bits give 1, a valid limit, so refusing it shows the typed text is range-checked before any
    // narrowing.
    const auto refused = [](const char* typed) {
        return std::vector<std::string>{ std::string("Please enter a number.\n\n") + typed +
                                         " is outside the range -2147483648 to 2147483647." };
    };
    // Clicks the real Add button with BM_CLICK instead of calling OnAdd, so the click goes through
    // the page's command routing.
    const auto typeAndAdd = [&s](const char* typed) {
        static_cast<CComboBox*>(s.Rules().GetDlgItem(IDC_LINK_OPERATOR))->SetCurSel(kLinkGreaterThan);
        s.Rules().OnOperatorChange();
        s.Rules().SetDlgItemText(IDC_LINK_VALUE, typed);
        s.Rules().GetDlgItem(IDC_LINK_ADD)->SendMessage(BM_CLICK);
        Pump();
    };
    typeAndAdd("99999999999");
    EXPECT_EQ(refused("99999999999"), TakeMessages());
    EXPECT_EQ((std::vector<std::string>{ "equal to 0" }), s.Listed());
    // The top of the range is accepted with no message.
    typeAndAdd("2147483647");
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ((std::vector<std::string>{ "equal to 0", "greater than 2147483647" }), s.Listed());

    // Taken before OK so the refused value can be shown to leave the limit untouched.
    const long limit = m_pStored->GetTraversalMaximum();
    s.sheet.SetActivePage(2);
    Pump();
    s.sheet.Constraints().SetDlgItemText(IDC_LINK_RECURSION, TEXT("4294967297"));
    s.Press(PSBTN_OK);
    EXPECT_EQ(refused("4294967297"), TakeMessages());
    EXPECT_TRUE(::IsWindow(s.sheet.m_hWnd)) << "the sheet stays open";
    EXPECT_EQ(limit, m_pStored->GetTraversalMaximum());
}

// Apply is offered once the person changed something on a page, not for
// what the pages showed as they opened; it stores what OK would, and the
// sheet stays open.
TEST_F(LinkSheetTest, AnEditOffersApplyWhichStoresAndKeepsTheSheet)
{
    // The id the test uses to find the sheet's Apply button.
    const UINT kApply = 0x3021;
    // The cases run in order on one sheet, so each Apply is the starting point for the next. After
    // the add, two conditions are stored; erasing index 0 leaves one.
    const struct
    {
        const char* edit;
        int page;
        std::function<void(Sheet&)> make;
        std::function<bool()> stored;
    } cases[] = {
        { "name", 0, [](Sheet& s) { s.Rules().SetDlgItemText(IDC_LINK_NAME, TEXT("Applied")); },
          [&] { return m_pStored->GetName() == CString("Applied"); } },
        { "a condition added", 0, [](Sheet& s) { s.Add(kLinkLessThan, 4, 0); },
          [&] { return StoredConditions(m_pDoc, m_pStored).size() == 2; } },
        { "a condition erased", 0,
          [](Sheet& s) {
              s.Select(0);
              s.Rules().OnErase();
          },
          [&] { return StoredConditions(m_pDoc, m_pStored).size() == 1; } },
        { "exit code", 1, [](Sheet& s) { s.sheet.Environment().SetDlgItemInt(IDC_LINK_EXIT_CODE, 7); },
          [&] { return m_pStored->GetTerminationExitCode() == 7; } },
        { "recursion limit", 2, [](Sheet& s) { s.sheet.Constraints().SetDlgItemInt(IDC_LINK_RECURSION, 9); },
          [&] { return m_pStored->GetTraversalMaximum() == 9; } },
    };
    Sheet s(m_pDoc, m_pFrame, m_pStepLink->GetUserValue(), FALSE);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.edit);
        s.sheet.SetActivePage(c.page);
        Pump();
        // Apply must be disabled at each case's start, even straight after the previous case's
        // Apply and a page switch.
        EXPECT_FALSE(s.sheet.GetDlgItem(kApply)->IsWindowEnabled()) << "nothing changed yet";
        c.make(s);
        Pump();
        EXPECT_TRUE(s.sheet.GetDlgItem(kApply)->IsWindowEnabled());
        // Editing alone stores nothing; only Apply does.
        EXPECT_FALSE(c.stored());
        s.Press(PSBTN_APPLYNOW);
        EXPECT_TRUE(c.stored());
        EXPECT_TRUE(s.sheet.m_hWnd != NULL && s.sheet.IsWindowVisible()) << "Apply keeps the sheet open";
    }
}

// Apply shows the name it applied at once as the link's label on the
// diagram, the sheet still open: on a link between steps and on one from a
// trigger.
TEST_F(LinkSheetTest, ApplyShowsTheAppliedNameAsTheLinksLabel)
{
    const struct
    {
        const char* link;
        CGoLink* pLink;
        BOOL bTrigger;
        const char* name;
        const char* picture;
    } cases[] = {
        { "between steps", m_pStepLink, FALSE, "Copied", "batch_link_applied_between_steps" },
        { "from a trigger", m_pTriggerLink, TRUE, "Started", "batch_link_applied_from_trigger" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.link);
        // DYNAMIC_DOWNCAST gives NULL for a link that is not a CGoLabeledLink, and the assert
        // stops before its label is read.
        CGoLabeledLink* pLabeled = DYNAMIC_DOWNCAST(CGoLabeledLink, c.pLink);
        ASSERT_TRUE(pLabeled != NULL && pLabeled->GetLabel() != NULL);
        // Each case opens its own sheet, destroyed when the iteration ends.
        Sheet s(m_pDoc, m_pFrame, c.pLink->GetUserValue(), c.bTrigger);
        s.Rules().SetDlgItemText(IDC_LINK_NAME, c.name);
        s.Press(PSBTN_APPLYNOW);
        EXPECT_EQ(CString(c.name), pLabeled->GetLabel()->GetText());
        EXPECT_TRUE(s.sheet.m_hWnd != NULL && s.sheet.IsWindowVisible()) << "Apply keeps the sheet open";
        // The sheet at the frame's right, off the links.
        CRect frame, sheet;
        m_pFrame->GetWindowRect(&frame);
        s.sheet.GetWindowRect(&sheet);
        // Puts the sheet's left edge half its width left of the frame's right edge, at the frame's
        // top. With frame.right 1000 and a sheet 400 wide, x is 800. SWP_NOSIZE makes the zero
        // sizes ignored.
        s.sheet.SetWindowPos(NULL, frame.right - sheet.Width() / 2, frame.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // RDW_UPDATENOW paints the frame and its children before the picture is taken.
        m_pFrame->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        RECT bounds;
        Picture::OfWindows({ m_pFrame->m_hWnd, s.sheet.m_hWnd }, &bounds).SavePng(c.picture);
    }
}

// The inner block ends the Sheet before the checks, so its window is gone when the link is read.
TEST_F(LinkSheetTest, CancelLeavesTheLinkAsItWas)
{
    {
        Sheet s(m_pDoc, m_pFrame, m_pStepLink->GetUserValue(), FALSE);
        s.Add(kLinkLessThan, 4, 0);
        s.Select(0);
        s.Rules().OnErase();
        s.Rules().SetDlgItemText(IDC_LINK_NAME, TEXT("Not kept"));
        s.Press(PSBTN_CANCEL);
    }
    // Add, erase and rename were all discarded: name and the single condition are as SetUp left
    // them.
    EXPECT_EQ(CString("Link 1"), m_pStored->GetName());
    EXPECT_EQ((std::vector<std::string>{ "equal to 0" }), StoredConditions(m_pDoc, m_pStored));
}

TEST_F(LinkSheetTest, ALinkFromATriggerHasTheRulesPageWithNameAndDescriptionOnly)
{
    Sheet s(m_pDoc, m_pFrame, m_pTriggerLink->GetUserValue(), TRUE);
    EXPECT_EQ(1, s.sheet.GetPageCount());
    // On a trigger link's sheet, every condition control is hidden; streaming nID names the
    // failing control.
    for (UINT nID : { IDC_LINK_FOLLOW_TEXT, IDC_LINK_OPERATOR, IDC_LINK_VALUE, IDC_LINK_UPPER, IDC_LINK_ADD,
                      IDC_LINK_ERASE, IDC_LINK_CONDITIONS, IDC_LINK_AND_TEXT })
        EXPECT_FALSE(s.Rules().GetDlgItem(nID)->IsWindowVisible()) << nID;
    EXPECT_TRUE(s.Rules().GetDlgItem(IDC_LINK_NAME)->IsWindowVisible());
    EXPECT_TRUE(s.Rules().GetDlgItem(IDC_LINK_DESCRIPTION)->IsWindowVisible());
    Picture::OfWindow(s.sheet.m_hWnd).SavePng("batch_link_trigger_rules");
    s.Rules().SetDlgItemText(IDC_LINK_NAME, TEXT("Nightly"));
    s.Press(PSBTN_OK);
    // Looks up its own stored link, since m_pStored belongs to the step link.
    CPBatchLink* pStored = static_cast<CPBatchLink*>(m_pDoc->FindByDiagramKey(m_pTriggerLink->GetUserValue()));
    EXPECT_EQ(CString("Nightly"), pStored->GetName());
}
