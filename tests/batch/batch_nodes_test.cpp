// The batch diagram's nodes: layout with measured text, archives that come
// back byte for byte (icons included, also a chosen icon without its file),
// mutated archives, the diagram key, what the clicks ask of the batch
// document, the popup menus and a picture of a small batch.
#include <batch/batch_nodes.h>
#include <batch/batch_resources.h>
#include <diagram_fixture.h>
#include <mutation_seed.h>
#include <temp_path.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const int kX = 300, kY = -200;

// A batch document stand-in: parts by diagram key, and the calls it got.
class HostDocument : public CGoDocument, public IBatchNodeHost
{
public:
    // Keeps MFC from deleting this stack-held document on its own when a view on it closes; every
    // document in these tests sets the same flag.
    HostDocument() { m_bAutoDelete = FALSE; }
    // Only the single key set by the test has a part; any other key gets class 0, which the "part
    // gone" case uses to mean the batch has no such part.
    int GetPartClass(LONG nKey) override { return nKey == m_nKey ? m_nClass : 0; }
    // A null node is logged as "select?", so a wrong argument shows up as a distinct entry in the
    // logged call sequence.
    void SelectNode(CBatchDiagramNode* pNode) override { m_calls.push_back(pNode != NULL ? "select" : "select?"); }
    BOOL RunPartProperties(LONG nKey, int nClass, LPCTSTR lpszTitle, CString& strName) override
    {
        // Logs key, class and title as one string, such as "sheet 42 32 Process Step Properties",
        // the form the click test expects.
        m_calls.push_back(std::string("sheet ") + std::to_string(nKey) + " " + std::to_string(nClass) + " " +
                          (LPCTSTR)CString(lpszTitle));
        // Hands back the new name even when the sheet returns FALSE, so the cancel case proves the
        // node ignores the name unless the sheet says OK.
        strName = m_strNewName;
        return m_bOk;
    }
    void OpenScriptStep(LONG nKey) override { m_calls.push_back("script " + std::to_string(nKey)); }
    void OpenSchedule(LONG nKey) override { m_calls.push_back("schedule " + std::to_string(nKey)); }

    // The one part the batch knows: its key and class, whether its sheet ends with OK, the name
    // the sheet hands back, and every call received, in order.
    LONG m_nKey = 0;
    int m_nClass = 0;
    BOOL m_bOk = TRUE;
    CString m_strNewName = TEXT("Renamed after the sheet");
    std::vector<std::string> m_calls;
};

// Builds a node at a point with a name and icon kind; the user value carries the diagram key, and
// the start mark's visibility marks a start step (hidden by default).
template <class Node>
Node* AddBatchNode(CGoDocument& doc, int x, int y, LPCTSTR lpszName, int nKind, LONG nKey, BOOL bStart = FALSE)
{
    Node* pNode = new Node;
    pNode->Create(x, y, 0, 0, TEXT(""), lpszName, nKind);
    pNode->SetUserValue(nKey);
    pNode->GetStartMark()->SetVisible(bStart);
    doc.AddObjectTail(pNode);
    return pNode;
}

// Compares two spot locations exactly, so the layout checks allow no slack of even one unit.
bool SpotsMeet(CGoObject* pA, int nSpotA, CGoObject* pB, int nSpotB)
{
    return pA->GetSpotLocation(nSpotA) == pB->GetSpotLocation(nSpotB);
}

// The width of the label's text in logical units at 100 %, measured here.
int MeasuredWidth(CGoText* pText)
{
    // Measures with a screen DC prepared the way the library prepares one at 100 % zoom, using a
    // font made from the label's own LOGFONT.
    CWindowDC dc(NULL);
    GoGlobals().PrepareDC(&dc, FALSE, 100);
    LOGFONT logFont;
    pText->MakeLogFont(&logFont);
    CFont font;
    font.CreateFontIndirect(&logFont);
    CFont* pOld = dc.SelectObject(&font);
    // The extent is made positive with abs, since under a logical mapping mode it can come out
    // negative.
    int cx = std::abs(dc.GetTextExtent(pText->GetText()).cx);
    // Puts the old font back before the CFont is destroyed at the end of the function.
    dc.SelectObject(pOld);
    return cx;
}

TEST(BatchNodes, TheLayoutStacksPortIconNamePortAndMarkAtTheCreationPoint)
{
    // A one-letter name, a medium one and a long one, so the name is both narrower and wider than
    // the icon row.
    static const LPCTSTR kNames[] = { TEXT("A"), TEXT("Nightly backup"),
                                      TEXT("Copy the day's order files to the archive server") };
    for (LPCTSTR lpszName : kNames)
    {
        SCOPED_TRACE((LPCTSTR)CString(lpszName));
        CGoDocument doc;
        doc.m_bAutoDelete = FALSE;
        CBatchProcNode* pNode = AddBatchNode<CBatchProcNode>(doc, kX, kY, lpszName, kBatchIconProcessStep, 1);
        EXPECT_EQ(CPoint(kX, kY), pNode->GetLocation());
        EXPECT_EQ(CPoint(kX, kY), pNode->GetCreationPoint());
        EXPECT_TRUE(pNode->IsSelectable());
        EXPECT_FALSE(pNode->IsResizable());
        CBatchNodeIcon* pIcon = pNode->GetIcon();
        EXPECT_EQ(CSize(kBatchIconSize, kBatchIconSize), pIcon->GetSize());
        EXPECT_TRUE(SpotsMeet(pNode->GetTopPort(), kGoSpotBottomCenter, pIcon, kGoSpotTopCenter));
        EXPECT_TRUE(SpotsMeet(pNode->GetLabel(), kGoSpotTopCenter, pIcon, kGoSpotBottomCenter));
        EXPECT_TRUE(SpotsMeet(pNode->GetBottomPort(), kGoSpotTopCenter, pNode->GetLabel(), kGoSpotBottomCenter))
            << "the bottom port lies under the name";
        EXPECT_TRUE(SpotsMeet(pNode->GetLeftPort(), kGoSpotRightMiddle, pIcon, kGoSpotLeftMiddle));
        EXPECT_TRUE(SpotsMeet(pNode->GetRightPort(), kGoSpotLeftMiddle, pIcon, kGoSpotRightMiddle));
        EXPECT_TRUE(SpotsMeet(pNode->GetStartMark(), kGoSpotTopCenter, pNode->GetBottomPort(), kGoSpotBottomCenter));
        // A tolerance of one unit allows for rounding between the label's stored size and a fresh
        // measurement.
        EXPECT_NEAR(MeasuredWidth(pNode->GetLabel()), pNode->GetLabel()->GetSize().cx, 1);
        // The node is the union of its parts: the wider of the icon with
        // its ports and the name.
        int nIconRow = pNode->GetRightPort()->GetBoundingRect().right - pNode->GetLeftPort()->GetBoundingRect().left;
        int nWidest = std::max(nIconRow, std::max((int)pNode->GetLabel()->GetSize().cx,
                                                  (int)pNode->GetStartMark()->GetSize().cx));
        EXPECT_EQ(nWidest, pNode->GetSize().cx);
        // The start mark is hidden here, yet it still sets the node's bottom edge.
        EXPECT_EQ(pNode->GetStartMark()->GetBoundingRect().bottom, pNode->GetBoundingRect().bottom);

        // A new name lays the parts out again around the same icon.
        CPoint iconAt = pIcon->GetLocation();
        // Renaming must leave the icon where it is and move only the label and bottom port.
        pNode->SetLabelText(TEXT("Another name, of another length"));
        EXPECT_EQ(iconAt, pIcon->GetLocation());
        EXPECT_NEAR(MeasuredWidth(pNode->GetLabel()), pNode->GetLabel()->GetSize().cx, 1);
        EXPECT_TRUE(SpotsMeet(pNode->GetLabel(), kGoSpotTopCenter, pIcon, kGoSpotBottomCenter));
        EXPECT_TRUE(SpotsMeet(pNode->GetBottomPort(), kGoSpotTopCenter, pNode->GetLabel(), kGoSpotBottomCenter));
    }
}

// One node to build: bTrigger picks the trigger or the step class, nKind the icon, and bStart the
// start mark's visibility.
struct NodeCase
{
    const char* pszName;
    bool bTrigger;
    int nKind;
    BOOL bStart;
};
// One case per icon kind; only the process step is a start step.
const NodeCase kNodeCases[] = {
    { "script step", false, kBatchIconScriptStep, FALSE },
    { "process start step", false, kBatchIconProcessStep, TRUE },
    { "schedule trigger", true, kBatchIconScheduleTrigger, FALSE },
    { "directory trigger", true, kBatchIconDirectoryTrigger, FALSE },
};

CBatchDiagramNode* AddCase(CGoDocument& doc, const NodeCase& c, LONG nKey)
{
    if (c.bTrigger)
        return AddBatchNode<CBatchTriggerNode>(doc, kX, kY, CString(c.pszName), c.nKind, nKey, c.bStart);
    return AddBatchNode<CBatchProcNode>(doc, kX, kY, CString(c.pszName), c.nKind, nKey, c.bStart);
}

// Copies the whole pixel buffer, row bytes times height, so any padding at the end of each row is
// compared too.
Bytes Pixels(const SECDib& dib)
{
    return Bytes(dib.GetPixels(), dib.GetPixels() + dib.GetRowBytes() * dib.GetHeight());
}

TEST(BatchNodes, EachKindComesBackByteForByteWithItsKeyPartsAndIcon)
{
    // Pre-incremented, so the cases get keys 101 to 104.
    LONG nKey = 100;
    for (const NodeCase& c : kNodeCases)
    {
        SCOPED_TRACE(c.pszName);
        CGoDocument doc;
        doc.m_bAutoDelete = FALSE;
        CBatchDiagramNode* pNode = AddCase(doc, c, ++nKey);
        Bytes first = StoreDocument(doc);
        // Checked only after storing, because storing is what prepares an icon that was never
        // drawn.
        ASSERT_TRUE(pNode->GetIcon()->IsPrepared()) << "an icon never drawn is prepared to be stored";

        CGoDocument loaded;
        loaded.m_bAutoDelete = FALSE;
        LoadDocument(loaded, first);
        // Storing what was loaded must give the very bytes that were loaded.
        EXPECT_EQ(first, StoreDocument(loaded));
        ASSERT_EQ(1, loaded.GetObjectCount());
        POSITION pos = loaded.GetFirstObjectPos();
        CGoObject* pObject = loaded.GetNextTopObject(pos);
        EXPECT_EQ(pNode->GetRuntimeClass(), pObject->GetRuntimeClass());
        CBatchDiagramNode* pBack = static_cast<CBatchDiagramNode*>(pObject);
        EXPECT_EQ(nKey, pBack->GetUserValue()) << "the user value is the diagram key";
        EXPECT_EQ(pNode->GetBoundingRect(), pBack->GetBoundingRect());
        EXPECT_EQ(CString(c.pszName), pBack->GetLabel()->GetText());
        EXPECT_EQ(CString(kStartStepText), pBack->GetStartMark()->GetText());
        EXPECT_EQ(!!c.bStart, !!pBack->GetStartMark()->IsVisible());
        // All seven parts must come back as children of the loaded node, not as loose objects.
        CGoObject* parts[] = { pBack->GetLabel(), pBack->GetLeftPort(), pBack->GetTopPort(), pBack->GetRightPort(),
                               pBack->GetBottomPort(), pBack->GetIcon(), pBack->GetStartMark() };
        for (CGoObject* pPart : parts)
            EXPECT_EQ(pBack, pPart->GetParent());
        EXPECT_EQ(kGoPortBottom, pBack->GetBottomPort()->GetFromSpot());
        EXPECT_TRUE(pBack->GetIcon()->IsPrepared());
        EXPECT_EQ(Pixels(pNode->GetIcon()->GetColorImage()), Pixels(pBack->GetIcon()->GetColorImage()));
        EXPECT_EQ(Pixels(pNode->GetIcon()->GetMaskImage()), Pixels(pBack->GetIcon()->GetMaskImage()));
    }
}

TEST(BatchNodes, AChosenIconComesBackWithoutItsFile)
{
    // Works on a copy, because the copy is deleted before loading; the loaded pixels must then
    // come from the archive alone.
    std::string path = TempPath("chosen.ico");
    ASSERT_TRUE(::CopyFileA(CONSOLE_ICONS_DIR "/directory_trigger.ico", path.c_str(), FALSE));
    CGoDocument doc;
    doc.m_bAutoDelete = FALSE;
    CBatchProcNode* pNode = AddBatchNode<CBatchProcNode>(doc, kX, kY, TEXT("Step"), kBatchIconProcessStep, 5);
    CGoDocument plain;
    plain.m_bAutoDelete = FALSE;
    CBatchProcNode* pPlain = AddBatchNode<CBatchProcNode>(plain, kX, kY, TEXT("Step"), kBatchIconProcessStep, 5);
    // Stored only so its default icon gets prepared and its pixels can be compared.
    StoreDocument(plain);

    doc.SetModifiedFlag(FALSE);
    // A missing file is refused and leaves the document unmodified.
    EXPECT_FALSE(pNode->GetIcon()->SetIconFile(CString(TempPath("missing.ico").c_str())));
    EXPECT_FALSE(doc.IsModified()) << "no icon taken";
    ASSERT_TRUE(pNode->GetIcon()->SetIconFile(CString(path.c_str())));
    EXPECT_TRUE(doc.IsModified()) << "so that a close asks to save the new icon";
    Bytes chosen = Pixels(pNode->GetIcon()->GetColorImage());
    // The chosen icon must differ from the default one, or the round trip below would prove
    // nothing.
    EXPECT_NE(Pixels(pPlain->GetIcon()->GetColorImage()), chosen);
    Bytes stored = StoreDocument(doc);
    ::DeleteFileA(path.c_str());

    CGoDocument loaded;
    loaded.m_bAutoDelete = FALSE;
    LoadDocument(loaded, stored);
    POSITION pos = loaded.GetFirstObjectPos();
    CBatchProcNode* pBack = static_cast<CBatchProcNode*>(loaded.GetNextTopObject(pos));
    EXPECT_EQ(chosen, Pixels(pBack->GetIcon()->GetColorImage()));
    EXPECT_EQ(stored, StoreDocument(loaded));
}

// A small batch: three steps (the first a start step), a directory trigger,
// and two labelled links; returns the nodes in that order.
std::vector<CBatchDiagramNode*> AddSmallBatch(CGoDocument& doc)
{
    std::vector<CBatchDiagramNode*> nodes = {
        AddBatchNode<CBatchProcNode>(doc, 500, -100, TEXT("Copy orders"), kBatchIconProcessStep, 1, TRUE),
        AddBatchNode<CBatchProcNode>(doc, 1000, -100, TEXT("Report"), kBatchIconScriptStep, 2),
        AddBatchNode<CBatchProcNode>(doc, 500, -600, TEXT("Clean up"), kBatchIconProcessStep, 3),
        AddBatchNode<CBatchTriggerNode>(doc, 80, -100, TEXT("Orders arrive"), kBatchIconDirectoryTrigger, 4),
    };
    // The first step links from its right port to the report and from its bottom port to the
    // clean-up step, with labels "= 0" and "<> 0".
    doc.AddObjectTail(new CGoLabeledLink(nodes[0]->GetRightPort(), nodes[1]->GetLeftPort(), TEXT("= 0")));
    doc.AddObjectTail(new CGoLabeledLink(nodes[0]->GetBottomPort(), nodes[2]->GetTopPort(), TEXT("<> 0")));
    return nodes;
}

TEST(BatchNodes, MutatedArchivesLoadOrFailButNeverCrash)
{
    CGoDocument doc;
    doc.m_bAutoDelete = FALSE;
    AddSmallBatch(doc);
    const Bytes original = StoreDocument(doc);
    {
        // Unmutated, the batch with its links comes back byte for byte.
        CGoDocument loaded;
        loaded.m_bAutoDelete = FALSE;
        LoadDocument(loaded, original);
        EXPECT_EQ(8, loaded.GetObjectCount()) << "four nodes, two links and their labels";
        EXPECT_EQ(original, StoreDocument(loaded));
    }
    // The seed goes into each failure message and the summary, so a failing run can be repeated.
    const unsigned seed = MutationSeed();
    srand(seed);
    const int kRuns = 400;
    int nLoaded = 0, nRefused = 0;
    for (int i = 0; i < kRuns; i++)
    {
        Bytes bytes = original;
        // The run index goes to the mutator as well, so each of the 400 runs mutates the same
        // original differently.
        MutateBytes(bytes, i);
        CGoDocument loaded;
        loaded.m_bAutoDelete = FALSE;
        try
        {
            LoadDocument(loaded, bytes);
        }
        catch (CException* e)
        {
            e->Delete();
            nRefused++;
            // A refused archive must leave nothing half loaded in the document.
            EXPECT_EQ(0, loaded.GetObjectCount()) << "seed " << seed << " run " << i;
            continue;
        }
        nLoaded++;
        // What loaded can be laid out, drawn and stored.
        Canvas canvas(200, 200);
        for (POSITION pos = loaded.GetFirstObjectPos(); pos != NULL;)
        {
            CGoObject* pObject = loaded.GetNextTopObject(pos);
            if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pObject))
                pNode->SetLabelText(TEXT("x"));
            pObject->Draw(canvas.DC());
        }
        // Storing may fail with an exception; the test only demands that nothing crashes.
        try
        {
            StoreDocument(loaded);
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
    printf("mutated node archives (seed %u): %d loaded, %d refused\n", seed, nLoaded, nRefused);
    // Every run must end one of the two ways, loaded or refused.
    EXPECT_EQ(kRuns, nLoaded + nRefused);
}

TEST(BatchNodes, PartReferencesMustNameTheNodesOwnChildren)
{
    // A stray top-level text first (class 1, object 2), then the node, whose
    // record ends with its eight part references as WORD tags.
    CGoDocument doc;
    doc.m_bAutoDelete = FALSE;
    doc.AddObjectTail(
        new CGoText(0, 0, 0, 50, TEXT("stray"), NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft, FALSE, FALSE));
    AddBatchNode<CBatchProcNode>(doc, kX, kY, TEXT("Step"), kBatchIconProcessStep, 1);
    const Bytes good = StoreDocument(doc);
    const WORD kStrayText = 2;
    WORD wMarkTag;
    // The archive ends with the start mark's reference, so the last WORD is the tag that names the
    // node's own mark.
    memcpy(&wMarkTag, &good[good.size() - 2], sizeof wMarkTag);
    // Byte offsets from the end: eight WORD references take 16 bytes, ordered label (16), left
    // port (14), top (12), right (10), bottom (8), icon (6), bitmap (4) and start mark (2).
    enum Slot { kLabel = 16, kLeftPort = 14, kIcon = 6, kBitmap = 4 };
    struct Case
    {
        const char* pszName;
        int nFromEnd;
        WORD wTag;
        bool bLoads;
    } cases[] = {
        { "label names the start mark", kLabel, wMarkTag, true },
        { "label names a text of the document", kLabel, kStrayText, false },
        { "label is null", kLabel, 0, false },
        { "left port names a text", kLeftPort, wMarkTag, false },
        { "icon is null", kIcon, 0, false },
        { "bitmap names a text", kBitmap, kStrayText, false },
    };
    for (const Case& c : cases)
    {
        Bytes bytes = good;
        // Overwrites one reference in place; the rest of the archive stays as stored.
        memcpy(&bytes[bytes.size() - c.nFromEnd], &c.wTag, sizeof c.wTag);
        CGoDocument loaded;
        loaded.m_bAutoDelete = FALSE;
        bool bLoaded = true;
        try
        {
            LoadDocument(loaded, bytes);
        }
        catch (CException* e)
        {
            e->Delete();
            bLoaded = false;
        }
        EXPECT_EQ(c.bLoads, bLoaded) << c.pszName;
        // A good load keeps both top-level objects, the stray text and the node; a refused one
        // keeps neither.
        EXPECT_EQ(c.bLoads ? 2 : 0, loaded.GetObjectCount()) << c.pszName;
    }
}

struct ClickCase
{
    const char* pszName;
    bool bTrigger;
    // The part class the host reports; with 0, no calls are expected and the name stays.
    int nClass;  // 0: the batch has no part with the key
    std::vector<std::string> dblClick;
    std::vector<std::string> detail;
};

TEST(BatchNodes, ClicksAskTheBatchDocumentForTheRightSheetAndWindow)
{
    const LONG kKey = 42;
    // The number in each sheet entry is the part class, so these strings also pin kBatchClass
    // values such as 32 and 31.
    const ClickCase cases[] = {
        { "process step", false, kBatchClassProcessStep, { "select", "sheet 42 32 Process Step Properties" }, {} },
        { "script step", false, kBatchClassScriptStep, { "select", "sheet 42 31 Server Script Step Properties" },
          { "script 42" } },
        { "directory trigger", true, kBatchClassDirectoryTrigger,
          { "select", "sheet 42 35 Directory Change Trigger Properties" }, {} },
        { "schedule trigger", true, kBatchClassScheduleTrigger, { "select", "sheet 42 36 Schedule Trigger Properties" },
          { "schedule 42" } },
        { "part gone", false, 0, {}, {} },
    };
    for (const ClickCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        HostDocument doc;
        doc.m_nKey = kKey;
        doc.m_nClass = c.nClass;
        // Every case uses the same icon kind; the sheet asked for follows the class the host
        // reports, not the icon.
        NodeCase nodeCase = { c.pszName, c.bTrigger, kBatchIconProcessStep, FALSE };
        CBatchDiagramNode* pNode = AddCase(doc, nodeCase, kKey);
        // The node finds its host through the document it was added to.
        EXPECT_EQ(&doc, dynamic_cast<HostDocument*>(pNode->GetHost()));
        // The double click counts as handled even when the part is gone.
        EXPECT_TRUE(pNode->OnLButtonDblClk(0, CPoint(), CPoint(kX, kY), NULL, NULL));
        EXPECT_EQ(c.dblClick, doc.m_calls);
        // With no part nothing is asked, so the original name remains.
        CString expectedName = c.dblClick.empty() ? CString(c.pszName) : doc.m_strNewName;
        EXPECT_EQ(expectedName, pNode->GetLabel()->GetText()) << "OK names the node after the part";
        EXPECT_TRUE(SpotsMeet(pNode->GetBottomPort(), kGoSpotTopCenter, pNode->GetLabel(), kGoSpotBottomCenter));
        doc.m_calls.clear();
        // Only script steps and schedule triggers open a detail window.
        pNode->OpenDetail();
        EXPECT_EQ(c.detail, doc.m_calls);

        // Cancel keeps the name.
        doc.m_calls.clear();
        // With the sheet cancelled, the offered name must not be taken.
        doc.m_bOk = FALSE;
        doc.m_strNewName = TEXT("not taken");
        pNode->ShowProperties();
        EXPECT_EQ(expectedName, pNode->GetLabel()->GetText());
    }
}

TEST(BatchNodes, AReadOnlyNodeIgnoresTheRightButton)
{
    ViewHost host(RUNTIME_CLASS(CGoGridView));
    CBatchProcNode* pNode =
        AddBatchNode<CBatchProcNode>(host.doc, kX, kY, TEXT("Step"), kBatchIconProcessStep, 1);
    pNode->SetReadOnly(TRUE);
    // The click is reported as handled, but a read-only node must not become selected.
    EXPECT_TRUE(pNode->OnRButtonUp(0, host.Device(kX, kY), CPoint(kX, kY), NULL, host.View()));
    EXPECT_EQ(0, host.View()->GetSelection()->GetCount());
}

TEST(BatchNodes, PopupMenusListTheNodeCommandsWithTheOptionalItemGreyedUnlessAsked)
{
    struct Case
    {
        UINT nMenu;
        UINT nOptional;
    } cases[] = { { IDR_STEP_NODE_MENU, ID_EDIT_SERVER_SCRIPT }, { IDR_TRIGGER_NODE_MENU, ID_EDIT_SCHEDULE } };
    for (const Case& c : cases)
    {
        for (BOOL bEnable : { FALSE, TRUE })
        {
            SCOPED_TRACE(testing::Message() << c.nMenu << (bEnable ? " enabled" : " greyed"));
            CMenu menu;
            // Loads the menu with the optional command enabled or greyed.
            ASSERT_TRUE(LoadNodeMenu(menu, c.nMenu, c.nOptional, bEnable));
            CMenu* pPopup = menu.GetSubMenu(0);
            std::vector<UINT> ids;
            for (int i = 0; i < (int)pPopup->GetMenuItemCount(); i++)
                ids.push_back(pPopup->GetMenuItemID(i));
            // The popup must list delete, change icon, the optional command and properties, in
            // that order.
            EXPECT_EQ((std::vector<UINT>{ ID_NODE_DELETE, ID_NODE_CHANGE_ICON, c.nOptional, ID_NODE_PROPERTIES }), ids);
            UINT nState = pPopup->GetMenuState(c.nOptional, MF_BYCOMMAND);
            EXPECT_EQ(!bEnable, (nState & MF_GRAYED) != 0);
            // Properties is never greyed, whichever way the optional item is set.
            EXPECT_EQ(0u, pPopup->GetMenuState(ID_NODE_PROPERTIES, MF_BYCOMMAND) & MF_GRAYED);
        }
    }
}

TEST(BatchNodes, PictureOfASmallBatch)
{
    ViewHost host(RUNTIME_CLASS(CGoGridView), CSize(520, 340));
    std::vector<CBatchDiagramNode*> nodes = AddSmallBatch(host.doc);
    Canvas canvas(520, 340);
    host.Render(canvas);
    // Saving yields a nonempty path to the picture, kept for a person to inspect.
    EXPECT_NE("", canvas.Save("batch_nodes"));
    // The icon is drawn upright: the process icon's blue title bar lies in
    // its top part, its white window below; the start mark's grey
    // background lies under the first node.
    CRect icon = nodes[0]->GetIcon()->GetBoundingRect();
    // Centred across the icon, 7/32 of its height below the top; y shrinks downward here, hence
    // the subtraction.
    CPoint titleBar = canvas.ToDevice(icon.left + icon.Width() / 2, icon.top - icon.Height() * 7 / 32);
    COLORREF bar = canvas.PixelAt(titleBar.x, titleBar.y);
    // A title-bar pixel has no red or green and at least half-strength blue.
    EXPECT_TRUE(GetBValue(bar) >= 128 && GetRValue(bar) == 0 && GetGValue(bar) == 0) << std::hex << bar;
    // Samples 25/32 across and 20/32 down the icon, inside the white window.
    CPoint window = canvas.ToDevice(icon.left + icon.Width() * 25 / 32, icon.top - icon.Height() * 20 / 32);
    EXPECT_EQ(RGB(255, 255, 255), canvas.PixelAt(window.x, window.y));
    CRect mark = nodes[0]->GetStartMark()->GetBoundingRect();
    // Two units in from the mark's left and bottom edges; since y grows upward, adding to bottom
    // moves inside the mark.
    CPoint markEdge = canvas.ToDevice(mark.left + 2, mark.bottom + 2);
    EXPECT_EQ(RGB(192, 192, 192), canvas.PixelAt(markEdge.x, markEdge.y));
}
}  // namespace
