#include "diagram_fixture.h"

#include <mutation_seed.h>
#include <temp_path.h>

#include <random>

namespace
{
TEST(DiagramDocument, ANewDocumentHasASheetAndTheLimitsOfWindowsNT)
{
    CGoDocument doc;
    EXPECT_TRUE(doc.GetExtent() == CSize(2100, 2800));
    EXPECT_TRUE(doc.GetLineStep() == CSize(300, 300));
    EXPECT_TRUE(doc.GetContentSize() == CSize(1050, 1400));
    EXPECT_EQ(100, doc.GetScaleBase());
    // Wine reports Windows NT.
    EXPECT_EQ(2, doc.GetMinZoom());
    EXPECT_EQ(5000, doc.GetMaxZoom());
    EXPECT_EQ(0x7FFFFFFF, doc.GetCoordinateLimit());
    EXPECT_EQ(::GetSysColor(COLOR_WINDOW), doc.GetBackgroundColor());
    EXPECT_FALSE(doc.IsLoading());

    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.IsNew());
    EXPECT_TRUE(doc.OnOpenDocument(TEXT("ignored")));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.IsNew());

    doc.AddObjectTail(new CGoObject(CRect(0, 0, 3000, -200)));
    EXPECT_TRUE(doc.GetContentSize() == CSize(3000, 1400));
    doc.AddObjectTail(new CGoObject(CRect(10, -1500, 20, -1600)));
    EXPECT_TRUE(doc.GetContentSize() == CSize(3000, 1600));
}

TEST(DiagramDocument, ViewsHearOfEveryChangeInOrder)
{
    RecordedDocument recorded;
    CGoDocument& doc = recorded.doc;
    CGoObject* pA = new CGoObject(CRect(0, 0, 10, -10));
    CGoObject* pB = new CGoObject(CRect(0, 0, 10, -10));
    CGoObject* pC = new CGoObject(CRect(0, 0, 10, -10));
    recorded.view.Name(pA, "a");
    recorded.view.Name(pB, "b");
    recorded.view.Name(pC, "c");
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> hints;
        std::vector<CGoObject*> order;
    };
    const Step steps[] = {
        { "add a", [&] { doc.AddObjectTail(pA); }, { "1:a" }, { pA } },
        { "add b quietly", [&] { doc.AddObjectTail(pB, FALSE); }, {}, { pA, pB } },
        { "add c below", [&] { doc.AddObjectHead(pC); }, { "1:c" }, { pC, pA, pB } },
        { "a to the front", [&] { doc.BringToFront(pA); }, { "1:a" }, { pC, pB, pA } },
        { "a to the back", [&] { doc.SendToBack(pA); }, { "1:a" }, { pA, pC, pB } },
        { "remove b", [&] { doc.RemoveObject(pB); }, { "5:b" }, { pA, pC } },
        { "remove b again", [&] { doc.RemoveObject(pB); }, {}, { pA, pC } },
        { "b is free", [&] { doc.BringToFront(pB); pB->Invalidate(); }, {}, { pA, pC } },
        { "b before c", [&] { doc.InsertObjectBefore(doc.GetFirstObjectPos(), pB); }, { "1:b" }, { pB, pA, pC } },
        { "delete a", [&] { delete pA; }, { "5:a" }, { pB, pC } },
        { "grow", [&] { doc.GrowExtent(2150, 10); }, { "8" }, { pB, pC } },
        { "grow within", [&] { doc.GrowExtent(100, 2800); }, {}, { pB, pC } },
        { "system colours", [&] { doc.OnSysColorChange(); }, { "2" }, { pB, pC } },
        { "clear all", [&] { doc.ClearAll(); }, { "5", "2" }, {} },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(step.hints, recorded.view.Take());
        std::vector<CGoObject*> order;
        for (POSITION pos = doc.GetFirstObjectPos(); pos != NULL;)
            order.push_back(doc.GetNextObject(pos));
        EXPECT_EQ(step.order, order);
    }
    EXPECT_TRUE(doc.GetExtent() == CSize(2250, 2800));
    EXPECT_TRUE(doc.IsModified());
}

class UpdateProbe : public CCmdUI
{
public:
    void Enable(BOOL bOn) override { m_enabled = bOn; }
    int m_enabled = -1;
};

TEST(DiagramDocument, ClearAllIsACommandEnabledOnlyWithObjects)
{
    CGoDocument doc;
    UpdateProbe probe;
    probe.m_nID = ID_EDIT_CLEAR_ALL;
    probe.DoUpdate(&doc, FALSE);
    EXPECT_EQ(FALSE, probe.m_enabled);
    doc.AddObjectTail(new CGoObject(CRect(0, 0, 10, -10)));
    doc.AddObjectTail(new CGoObject(CRect(0, 0, 10, -10)));
    probe.DoUpdate(&doc, FALSE);
    EXPECT_EQ(TRUE, probe.m_enabled);
    doc.SetModifiedFlag(FALSE);
    EXPECT_TRUE(doc.OnCmdMsg(ID_EDIT_CLEAR_ALL, CN_COMMAND, NULL, NULL));
    EXPECT_EQ(0, doc.GetObjectCount());
    EXPECT_TRUE(doc.IsModified());
}

TEST(DiagramDocument, PickingFindsTheTopmostVisibleSelectableObject)
{
    CGoDocument doc;
    CGoObject* pBottom = new CGoObject(CRect(0, 0, 300, -300));
    CGoObject* pMiddle = new CGoObject(CRect(100, -100, 300, -300));
    CGoObject* pTop = new CGoObject(CRect(200, -200, 300, -300));
    doc.AddObjectTail(pBottom);
    doc.AddObjectTail(pMiddle);
    doc.AddObjectTail(pTop);
    pTop->SetSelectable(FALSE);
    Canvas canvas(8, 8);
    struct Case
    {
        CPoint point;
        BOOL selectableOnly;
        CGoObject* picked;
    };
    const Case cases[] = {
        { CPoint(250, -250), FALSE, pTop },
        { CPoint(250, -250), TRUE, pMiddle },
        { CPoint(150, -150), TRUE, pMiddle },
        { CPoint(50, -50), TRUE, pBottom },
        { CPoint(300, -300), FALSE, pTop },  // edges belong to the object
        { CPoint(350, -50), FALSE, NULL },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " " << c.selectableOnly);
        EXPECT_EQ(c.picked, doc.PickObject(canvas.DC(), c.point.x, c.point.y, c.selectableOnly));
    }
    pMiddle->SetVisible(FALSE);
    EXPECT_EQ(pBottom, doc.PickObject(canvas.DC(), 250, -250, TRUE));
}

TEST(DiagramDocument, EmptyingTellsTheViewsOnceBeforeAnObjectGoes)
{
    // Nodes (areas with children) joined by a labelled and a plain link:
    // deleting them takes links and labels along.
    RecordedDocument recorded;
    AddLinkedNodes(recorded.doc);
    const int nObjects = recorded.doc.GetObjectCount();
    recorded.view.Take();
    recorded.doc.DeleteContents();
    EXPECT_EQ(std::vector<int>{ nObjects }, recorded.view.m_objectCounts);
    EXPECT_EQ(std::vector<std::string>{ "5" }, recorded.view.Take());
    EXPECT_EQ(0, recorded.doc.GetObjectCount());

    // Once empty, objects leave one by one again.
    CGoObject* pObject = new CGoObject(CRect(0, 0, 10, -10));
    recorded.view.Name(pObject, "x");
    recorded.doc.AddObjectTail(pObject);
    recorded.view.Take();
    delete pObject;
    EXPECT_EQ(std::vector<std::string>{ "5:x" }, recorded.view.Take());
    recorded.doc.DeleteContents();
    EXPECT_TRUE(recorded.view.Take().empty());
}

TEST(DiagramDocument, TheArchiveHoldsTheExtentThenTheObjectList)
{
    RecordedDocument recorded;
    recorded.doc.GrowExtent(3000, 10);
    Bytes expected;
    AppendLong(expected, 3100);
    AppendLong(expected, 2800);
    AppendWord(expected, 0);
    Bytes stored = StoreDocument(recorded.doc);
    EXPECT_EQ(expected, stored);

    CGoObject* pObject = new CGoObject(CRect(1, -2, 3, -4));
    recorded.doc.AddObjectTail(pObject);
    Bytes one = StoreDocument(recorded.doc);
    Bytes record = StoreObject(pObject);
    ASSERT_EQ(10 + record.size(), one.size());
    EXPECT_EQ(1, one[8]);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), one.begin() + 10));
    recorded.view.Take();

    // Loading sends one hint 2, once the objects are in place.
    RecordedDocument loaded;
    LoadDocument(loaded.doc, one);
    EXPECT_EQ(std::vector<std::string>{ "2" }, loaded.view.m_hints);
    EXPECT_EQ(std::vector<int>{ 1 }, loaded.view.m_objectCounts);
    EXPECT_TRUE(loaded.doc.GetExtent() == CSize(3100, 2800));
    EXPECT_FALSE(loaded.doc.IsLoading());
}

TEST(DiagramDocument, EveryShapeSurvivesSaveLoadSaveByteForByte)
{
    std::string file = WriteTempFile("round.bmp", MakeBmp(16, 8, 24, [](int x, int) { return (COLORREF)(x * 0x100F); }));
    CGoDocument doc;
    AddEveryShape(doc, file);
    // Two nodes with texts and ports, a labelled link (its label at the
    // head of the list) and a plain one.
    AddLinkedNodes(doc, 100, -600);
    Bytes first = StoreDocument(doc);
    Bytes head;
    AppendLong(head, 2100);
    AppendLong(head, 2800);
    AppendWord(head, 22);
    Append(head, ClassRecord("CGoLinkText", 2));
    EXPECT_TRUE(std::equal(head.begin(), head.end(), first.begin()));
    CGoDocument loaded;
    LoadDocument(loaded, first);
    ASSERT_EQ(doc.GetObjectCount(), loaded.GetObjectCount());
    POSITION posA = doc.GetFirstObjectPos(), posB = loaded.GetFirstObjectPos();
    while (posA != NULL)
    {
        CGoObject* pA = doc.GetNextObject(posA);
        CGoObject* pB = loaded.GetNextObject(posB);
        SCOPED_TRACE(pA->GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(pA->GetRuntimeClass(), pB->GetRuntimeClass());
        EXPECT_TRUE(pA->GetBoundingRect() == pB->GetBoundingRect());
        EXPECT_EQ(&loaded, pB->GetDocument());
    }
    Bytes second = StoreDocument(loaded);
    EXPECT_EQ(first.size(), second.size());
    size_t differs = std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin();
    EXPECT_EQ(first.size(), differs) << "first difference at byte " << differs;
}

// The first object of the document's list that is a T, or NULL.
template <class T>
T* FirstObjectOf(CGoDocument& doc)
{
    for (POSITION pos = doc.GetFirstObjectPos(); pos != NULL;)
        if (T* pObject = dynamic_cast<T*>(doc.GetNextObject(pos)))
            return pObject;
    return NULL;
}

void ExpectEmptyAfterFailure(CGoDocument& doc, const Bytes& bytes, int cause)
{
    try
    {
        LoadDocument(doc, bytes);
        ADD_FAILURE() << "loaded";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(cause, e->m_cause);
        e->Delete();
    }
    EXPECT_EQ(0, doc.GetObjectCount());
    EXPECT_FALSE(doc.IsLoading());
}

TEST(DiagramDocument, ABrokenArchiveLeavesTheDocumentEmpty)
{
    CGoDocument source;
    source.AddObjectTail(new CGoRectangle(CRect(0, 0, 10, -10)));
    source.AddObjectTail(new CGoEllipse(CRect(0, 0, 10, -10)));
    Bytes whole = StoreDocument(source);

    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    Bytes cut(whole.begin(), whole.end() - 3);
    Bytes wrongSchema = whole;
    wrongSchema[12] = 9;  // the first class record's schema
    Bytes withParent = whole;
    // The first object names itself as its parent (back-reference 2: its
    // class is 1).
    size_t parentAt = 10 + ClassRecord("CGoRectangle", 2).size() + 16 + 2;
    withParent[parentAt] = 2;
    Bytes twice = whole;
    twice[8] = 3;  // three objects: the third refers back to the first
    twice.insert(twice.end(), { 2, 0 });
    const Case cases[] = {
        { "cut short", cut, CArchiveException::endOfFile },
        { "wrong schema", wrongSchema, CArchiveException::badSchema },
        { "top-level object with a parent", withParent, CArchiveException::badIndex },
        { "one object twice", twice, CArchiveException::badIndex },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGoDocument doc;
        doc.AddObjectTail(new CGoObject(CRect(0, 0, 5, -5)));  // loading appends; a failure empties
        ExpectEmptyAfterFailure(doc, c.bytes, c.cause);
    }
}

// Kinds whose records name parts beside their children, or a file: an
// item, an item list holding an item, a callout, a button and a metafile.
void AddPartedKinds(CGoDocument& doc)
{
    auto label = [](LPCTSTR lpszText) {
        return new CGoText(0, 0, 0, 30, lpszText, NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft, FALSE, FALSE);
    };
    doc.AddObjectTail(new CGoItem(new CGoRectangle(100, -1500, 100, 100), label(TEXT("Item"))));
    CGoItemList* pList = new CGoItemList(new CGoRectangle(300, -1500, 100, 100), label(TEXT("List")));
    doc.AddObjectTail(pList);
    pList->AddItemTail(new CGoItem(new CGoEllipse(CRect(0, 0, 60, -60)), label(TEXT("Listed"))));
    CGoAnchor* pAnchor = new CGoAnchor(CPoint(700, -1500));
    doc.AddObjectTail(pAnchor);
    doc.AddObjectTail(new CGoCallout(new CGoCalloutText(500, -1400, TEXT("Note")), pAnchor));
    CGoButton* pButton = new CGoButton;
    pButton->SetBoundingRect(CRect(900, -1500, 1100, -1560));
    pButton->SetText(TEXT("Run now"));
    doc.AddObjectTail(pButton);
    CGoMetaFile* pPicture = new CGoMetaFile(CRect(1200, -1500, 1400, -1600));
    pPicture->SetFileName(WriteTempFile("mutated-source.wmf", MakePlaceableMetafile(MakeWindowsMetafile())).c_str());
    doc.AddObjectTail(pPicture);
}

// An item whose label is also an object of the document: the archive names
// one object twice, and loading refuses it rather than delete it twice.
TEST(DiagramDocument, AnArchiveThatGivesAPartTwoOwnersIsRefused)
{
    CGoDocument source;
    CGoText* pShared = new CGoText(0, 0, 0, 30, TEXT("Shared"), NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft, FALSE, FALSE);
    source.AddObjectTail(pShared);
    CGoItem* pItem = new CGoItem(new CGoRectangle(100, -100, 100, 100), pShared);
    source.AddObjectTail(pItem);
    const Bytes bytes = StoreDocument(source);
    source.RemoveObject(pShared);  // the item alone owns it here
    CGoDocument doc;
    bool bRefused = false;
    try
    {
        LoadDocument(doc, bytes);
    }
    catch (CArchiveException* e)
    {
        e->Delete();
        bRefused = true;
    }
    EXPECT_TRUE(bRefused);
    EXPECT_EQ(0, doc.GetObjectCount());
}

// A callout deletes its anchor and an anchor the callouts it tells, each
// then leaving the list or the area that holds it. An archive where one
// could be deleted without the other hearing of it is refused; deleting the
// callout of one that loads takes both out whole.
TEST(DiagramDocument, ACalloutLoadsWithItsAnchorOnlyWhereEachCanDeleteTheOther)
{
    enum Place { kInList, kInArea, kCalloutsAlone, kUntold, kItemIcon, kCalloutAsIcon };
    struct Case
    {
        const char* name;
        Place place;
        bool bLoads;
    };
    const Case cases[] = {
        { "anchor in the list", kInList, true },
        { "anchor a child of an area", kInArea, true },
        { "anchor in no list, the callout's alone", kCalloutsAlone, true },
        { "anchor that does not tell the callout", kUntold, false },
        { "anchor that is an item's icon", kItemIcon, false },
        { "callout that is an item's icon", kCalloutAsIcon, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGoDocument source;
        CGoAnchor* pAnchor = new CGoAnchor(CPoint(700, -100));
        CGoCallout* pCallout = new CGoCallout(new CGoCalloutText(500, -400, TEXT("Note")), pAnchor);
        // Items go first: deleting one deletes its part before the other
        // half of the pair can reach it.
        if (c.place == kItemIcon)
            source.AddObjectTail(new CGoItem(pAnchor, NULL));
        if (c.place == kCalloutAsIcon)
            source.AddObjectTail(new CGoItem(pCallout, NULL));
        if (c.place == kInArea)
        {
            CGoArea* pArea = new CGoArea;
            source.AddObjectTail(pArea);
            pArea->AddChildTail(pAnchor);
        }
        if (c.place == kInList || c.place == kUntold || c.place == kCalloutAsIcon)
            source.AddObjectTail(pAnchor);
        if (c.place != kCalloutAsIcon)
            source.AddObjectTail(pCallout);
        if (c.place == kUntold)
            pAnchor->RemoveAttached(pCallout);
        const Bytes bytes = StoreDocument(source);
        pAnchor->AddAttached(pCallout);

        CGoDocument doc;
        if (!c.bLoads)
        {
            ExpectEmptyAfterFailure(doc, bytes, CArchiveException::badIndex);
            continue;
        }
        LoadDocument(doc, bytes);
        CGoCallout* pLoaded = FirstObjectOf<CGoCallout>(doc);
        ASSERT_TRUE(pLoaded != NULL && pLoaded->GetAnchor() != NULL);
        EXPECT_EQ(1, pLoaded->GetAnchor()->GetAttachedCount());
        delete pLoaded;
        EXPECT_EQ(c.place == kInArea ? 1 : 0, doc.GetObjectCount());
    }
}

// A port destroys the links it tells and a link deletes its label, each
// then leaving the area it names as its parent. An archive where the one so
// reached is owned nowhere, naming an area that is deleted first, is
// refused; with both in the list it loads.
TEST(DiagramDocument, APortsLinksAndALinksLabelLoadOnlyWhereTheDocumentOwnsThem)
{
    enum Stray { kNone, kLink, kLabel };
    struct Case
    {
        const char* name;
        Stray stray;
    };
    const Case cases[] = {
        { "link and label in the list", kNone },
        { "link owned nowhere", kLink },
        { "label owned nowhere", kLabel },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGoDocument source;
        CGoArea* pFirst = new CGoArea;
        source.AddObjectTail(pFirst);
        LinkedNodes nodes = AddLinkedNodes(source);
        CGoObject* pStray = c.stray == kLink    ? static_cast<CGoObject*>(nodes.pLink)
                            : c.stray == kLabel ? nodes.pLink->GetLabel()
                                                : NULL;
        if (pStray != NULL)
        {
            // It names the first area as its parent, and the area does not
            // hold it: only its partner (the label, or the link) stores it.
            source.RemoveObject(pStray);
            pFirst->AddChildTail(pStray);
            pFirst->RemoveChild(pStray);
        }
        const Bytes bytes = StoreDocument(source);
        if (pStray != NULL)
            pFirst->AddChildTail(pStray);

        CGoDocument doc;
        if (pStray != NULL)
        {
            ExpectEmptyAfterFailure(doc, bytes, CArchiveException::badIndex);
            continue;
        }
        LoadDocument(doc, bytes);
        CGoLabeledLink* pLoaded = FirstObjectOf<CGoLabeledLink>(doc);
        ASSERT_TRUE(pLoaded != NULL && pLoaded->GetLabel() != NULL);
        ASSERT_TRUE(pLoaded->GetFromPort() != NULL);
        EXPECT_EQ(pLoaded, pLoaded->GetFromPort()->GetLink(0));
    }
}

TEST(DiagramDocument, MutatedArchivesLoadOrThrowAndNeverHalfLoad)
{
    const int kRuns = 2000;
    std::string file = WriteTempFile("mutated-source.bmp", MakeBmp(8, 8, 8, [](int x, int y) { return (COLORREF)(x * y); }));
    CGoDocument source;
    AddEveryShape(source, file);
    AddLinkedNodes(source, 100, -600);
    AddPartedKinds(source);
    const Bytes original = StoreDocument(source);
    unsigned seed = MutationSeed();
    std::printf("seed %u\n", seed);  // named before a fault can end the run
    std::mt19937 random(seed);
    MessageCapture messages;
    int nLoaded = 0, nRefused = 0;
    for (int run = 0; run < kRuns; run++)
    {
        Bytes bytes = original;
        int nChanges = 1 + (int)(random() % 3);
        for (int i = 0; i < nChanges; i++)
        {
            size_t at = random() % bytes.size();
            switch (random() % 5)
            {
            case 0: bytes[at] = (BYTE)random(); break;
            case 1: bytes[at] ^= (BYTE)(1 << (random() % 8)); break;
            case 2:
            {
                static const DWORD kEdges[] = { 0, 1, 0xFFFF, 0x7FFF, 0x8001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF };
                DWORD value = kEdges[random() % 8];
                for (size_t k = 0; k < 4 && at + k < bytes.size(); k++)
                    bytes[at + k] = (BYTE)(value >> (8 * k));
                break;
            }
            case 3: bytes.resize(at); break;
            default: bytes.insert(bytes.begin() + at, (BYTE)random()); break;
            }
            if (bytes.empty())
                bytes.push_back(0);
        }
        CGoDocument doc;
        try
        {
            LoadDocument(doc, bytes);
            nLoaded++;
            // A loaded document is whole: it stores again and empties.
            StoreDocument(doc);
            doc.GetContentSize();
            doc.ClearAll();
        }
        catch (CArchiveException* e)
        {
            e->Delete();
            nRefused++;
            EXPECT_EQ(0, doc.GetObjectCount());
            EXPECT_FALSE(doc.IsLoading());
        }
    }
    std::printf("%d mutated archives (seed %u): %d loaded, %d refused\n", kRuns, seed, nLoaded, nRefused);
    EXPECT_EQ(kRuns, nLoaded + nRefused);
    EXPECT_GT(nRefused, 0);
}
}  // namespace
