#include "diagram_fixture.h"

#include <mutation_seed.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
// A view that takes drops: its effect, what DropData accepts, and the
// calls of its drop operations in order.
class DropView : public CGoView
{
    DECLARE_DYNCREATE(DropView)
public:
    DROPEFFECT m_effect = DROPEFFECT_COPY;
    DROPEFFECT m_accepted = DROPEFFECT_COPY;
    std::vector<std::string> m_calls;
    CPoint m_ptDropped;

    DROPEFFECT GetDropEffect(DWORD) override { return m_effect; }
    BOOL DropData(BOOL bLink, COleDataObject*, CPoint* ptAdjusted, CPoint*, DROPEFFECT effect, LPARAM) override
    {
        static const char* const names[] = { "", "copy", "move", "", "link" };
        m_calls.push_back(std::string("drop ") + names[effect] + (bLink ? " as link" : ""));
        m_ptDropped = *ptAdjusted;
        return (effect & m_accepted) != 0;
    }
    void OnDragOverPoint(int, int) override { m_calls.push_back("over point"); }
    void OnDropFeedbackGone() override { m_calls.push_back("feedback gone"); }
    void UndoLiveDrag() override
    {
        m_calls.push_back("undo live drag");
        CGoView::UndoLiveDrag();
    }
    // What a drag source in this view sets up for its own move.
    void BeginOwnMove(CGoObject* pObject, CPoint anchor)
    {
        m_pSelection->SelectObject(pObject);
        m_pTracked = pObject;
        m_ptAnchor = anchor;
        m_ptGrabOffset = anchor - pObject->GetLocation();
        SetOwnDrag(TRUE);
    }
    void SetAnchor(CPoint anchor) { m_ptAnchor = anchor; }
};
IMPLEMENT_DYNCREATE(DropView, CGoView)

HGLOBAL Descriptor(CSize size, CSize offset, DWORD cbBlock = sizeof(OBJECTDESCRIPTOR), ULONG cbSize = 52)
{
    HGLOBAL hGlobal = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::max<DWORD>(cbBlock, 1));
    BYTE* p = (BYTE*)::GlobalLock(hGlobal);
    std::memset(p, 0, cbBlock);
    OBJECTDESCRIPTOR descriptor = {};
    descriptor.cbSize = cbSize;
    descriptor.dwDrawAspect = DVASPECT_CONTENT;
    descriptor.sizel = { size.cx, size.cy };
    descriptor.pointl = { offset.cx, offset.cy };
    std::memcpy(p, &descriptor, std::min<DWORD>(cbBlock, sizeof(descriptor)));
    ::GlobalUnlock(hGlobal);
    return hGlobal;
}

// The view registered as a drop target, and the data of a source.
struct DropHost
{
    DropHost() : host(RUNTIME_CLASS(DropView))
    {
        EXPECT_TRUE(AfxOleInit());
        EXPECT_TRUE(target.Register(host.m_pView));
        pDrop = target.GetDropTarget();
        // 2540 HIMETRIC each way: an inch of pixels; grabbed 0.5 inch in.
        source.CacheGlobalData((CLIPFORMAT)CGoView::s_cfObjectDescriptor, Descriptor(CSize(2540, 2540), CSize(1270, 1270)));
        pData = source.GetDataObject();
    }
    ~DropHost()
    {
        pData->Release();
        pDrop->Release();
    }
    DropView* View() { return host.View<DropView>(); }
    POINTL Screen(CPoint client)
    {
        host.m_pView->ClientToScreen(&client);
        return { client.x, client.y };
    }
    DWORD Enter(CPoint client, DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)
    {
        DWORD effect = allowed;
        pDrop->DragEnter(pData, MK_LBUTTON, Screen(client), &effect);
        return effect;
    }
    DWORD Over(CPoint client, DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)
    {
        DWORD effect = allowed;
        pDrop->DragOver(MK_LBUTTON, Screen(client), &effect);
        return effect;
    }
    DWORD Drop(CPoint client, DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)
    {
        DWORD effect = allowed;
        pDrop->Drop(pData, 0, Screen(client), &effect);
        return effect;
    }

    ViewHost host;
    COleDropTarget target;
    COleDataSource source;
    LPDATAOBJECT pData;
    LPDROPTARGET pDrop;
};

int ScreenPixelsPerInch()
{
    HDC hScreen = ::GetDC(NULL);
    int n = ::GetDeviceCaps(hScreen, LOGPIXELSX);
    ::ReleaseDC(NULL, hScreen);
    return n;
}

TEST(DiagramDropTarget, EachDragReachesTheViewsOperationsInOrder)
{
    struct Case
    {
        const char* what;
        DROPEFFECT effect;    // the view's effect for the keys
        DROPEFFECT accepted;  // what DropData takes
        bool leave;           // leaves instead of dropping
        DWORD result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { "copy taken", DROPEFFECT_COPY, DROPEFFECT_COPY, false, DROPEFFECT_COPY,
          { "over point", "over point", "feedback gone", "drop copy" } },
        { "copy before link", DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_COPY, false,
          DROPEFFECT_COPY | DROPEFFECT_LINK, { "over point", "over point", "feedback gone", "drop copy" } },
        { "link when copy is refused", DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_LINK, false,
          DROPEFFECT_COPY | DROPEFFECT_LINK,
          { "over point", "over point", "feedback gone", "drop copy", "drop link as link" } },
        { "nothing taken", DROPEFFECT_COPY, DROPEFFECT_NONE, false, DROPEFFECT_NONE,
          { "over point", "over point", "feedback gone", "drop copy" } },
        { "leaving", DROPEFFECT_COPY, DROPEFFECT_COPY, true, DROPEFFECT_NONE,
          { "over point", "over point", "feedback gone" } },
        { "a plain view's effect", DROPEFFECT_NONE, DROPEFFECT_COPY, false, DROPEFFECT_NONE, {} },
    };
    DropHost drop;
    DropView* pView = drop.View();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        pView->m_effect = c.effect;
        pView->m_accepted = c.accepted;
        pView->m_calls.clear();
        drop.Enter(CPoint(100, 80));
        drop.Over(CPoint(100, 80));  // the same place: nothing new
        drop.Over(CPoint(120, 90));
        DWORD result = DROPEFFECT_NONE;
        if (c.leave)
            drop.pDrop->DragLeave();
        else
            result = drop.Drop(CPoint(120, 90));
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.calls, pView->m_calls);
    }
    // The dragged shape's top-left lands where the pointer minus the grab
    // offset is.
    int nHalfInch = ScreenPixelsPerInch() / 2;
    EXPECT_EQ(pView->DPtoLP(CPoint(120 - nHalfInch, 90 - nHalfInch)), pView->m_ptDropped);
}

TEST(DiagramDropTarget, TheFeedbackFollowsThePointerWithinTheDeviceLimit)
{
    DropHost drop;
    DropView* pView = drop.View();
    int nInch = ScreenPixelsPerInch();
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, drop.Enter(CPoint(100, 80)));
    EXPECT_EQ(CSize(nInch, nInch), pView->GetDraggedSize());
    EXPECT_EQ(CPoint(100 - nInch / 2, 80 - nInch / 2), pView->GetFeedbackTopLeft());
    EXPECT_EQ((DWORD)DROPEFFECT_NONE, drop.Over(CPoint(32100, 80)));
    EXPECT_EQ((DWORD)DROPEFFECT_NONE, drop.Over(CPoint(80, 32000)));
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, drop.Over(CPoint(31999, 80)));
    drop.pDrop->DragLeave();

    // Data without a descriptor: a zero-size rectangle at the pointer.
    COleDataSource bare;
    bare.CacheGlobalData(CF_TEXT, Descriptor(CSize(1, 1), CSize(1, 1)));
    LPDATAOBJECT pBare = bare.GetDataObject();
    DWORD effect = DROPEFFECT_COPY;
    drop.pDrop->DragEnter(pBare, MK_LBUTTON, drop.Screen(CPoint(60, 50)), &effect);
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
    EXPECT_EQ(CSize(0, 0), pView->GetDraggedSize());
    EXPECT_EQ(CPoint(60, 50), pView->GetFeedbackTopLeft());
    drop.pDrop->DragLeave();
    pBare->Release();
}

TEST(DiagramDropTarget, AnOwnMoveIsLiveAndPutBackOnLeaving)
{
    DropHost drop;
    DropView* pView = drop.View();
    CGoRectangle* pBox = new CGoRectangle(CRect(100, -100, 400, -300));
    drop.host.doc.AddObjectTail(pBox);
    pView->m_effect = DROPEFFECT_MOVE;
    pView->BeginOwnMove(pBox, CPoint(150, -150));

    CPoint start = pView->LPtoDP(CPoint(150, -150));
    drop.Enter(start);
    drop.Over(start + CPoint(32, 32));  // 100 units right and down
    EXPECT_EQ(CPoint(200, -200), pBox->GetLocation());
    drop.pDrop->DragLeave();
    EXPECT_EQ(CPoint(100, -100), pBox->GetLocation());
    EXPECT_EQ(std::vector<std::string>{ "undo live drag" }, pView->m_calls);

    // Dropped, the move stays and ends.
    pView->BeginOwnMove(pBox, CPoint(150, -150));
    drop.Enter(start);
    EXPECT_EQ((DWORD)DROPEFFECT_MOVE, drop.Drop(start + CPoint(64, 32)));
    EXPECT_EQ(CPoint(300, -200), pBox->GetLocation());
    EXPECT_FALSE(pView->IsOwnDrag());
}

TEST(DiagramDropTarget, TheDescriptorIsBuiltAndReadBack)
{
    DropHost drop;
    DropView* pView = drop.View();
    CGoRectangle* pA = new CGoRectangle(CRect(100, -100, 400, -300));
    CGoRectangle* pB = new CGoRectangle(CRect(300, -200, 700, -500));
    drop.host.doc.AddObjectTail(pA);
    drop.host.doc.AddObjectTail(pB);
    pView->GetSelection()->SelectObject(pA);
    pView->GetSelection()->AddObject(pB);
    pView->SetAnchor(CPoint(150, -150));

    CClientDC dc(pView);
    pView->OnPrepareDC(&dc);
    CPoint topLeft;
    HGLOBAL hGlobal = pView->MakeObjectDescriptor(&dc, &topLeft);
    ASSERT_TRUE(hGlobal != NULL);
    EXPECT_EQ(CPoint(100, -100), topLeft);
    ASSERT_EQ((SIZE_T)52, ::GlobalSize(hGlobal));
    OBJECTDESCRIPTOR descriptor;
    std::memcpy(&descriptor, ::GlobalLock(hGlobal), 52);
    ::GlobalUnlock(hGlobal);
    EXPECT_EQ(52u, descriptor.cbSize);
    EXPECT_TRUE(IsEqualCLSID(CLSID_NULL, descriptor.clsid));
    EXPECT_EQ((DWORD)DVASPECT_CONTENT, descriptor.dwDrawAspect);
    EXPECT_EQ(0u, descriptor.dwStatus + descriptor.dwFullUserTypeName + descriptor.dwSrcOfCopy);
    // 600 x 400 units are 192 x 128 pixels; the anchor 16 pixels in.
    int nInch = dc.GetDeviceCaps(LOGPIXELSX);
    EXPECT_EQ(::MulDiv(192, 2540, nInch), descriptor.sizel.cx);
    EXPECT_EQ(::MulDiv(128, 2540, nInch), descriptor.sizel.cy);
    EXPECT_EQ(::MulDiv(16, 2540, nInch), descriptor.pointl.x);
    EXPECT_EQ(::MulDiv(16, 2540, nInch), descriptor.pointl.y);

    COleDataSource source;
    source.CacheGlobalData((CLIPFORMAT)CGoView::s_cfObjectDescriptor, hGlobal);
    COleDataObject data;
    data.Attach(source.GetDataObject());
    CSize size, offset;
    EXPECT_TRUE(pView->GetObjectDescriptorInfo(&data, &size, &offset));
    EXPECT_EQ(CSize(descriptor.sizel.cx, descriptor.sizel.cy), size);
    EXPECT_EQ(CSize(descriptor.pointl.x, descriptor.pointl.y), offset);

    HGLOBAL hEmpty = pView->MakeObjectDescriptor(NULL, NULL);
    std::memcpy(&descriptor, ::GlobalLock(hEmpty), 52);
    ::GlobalUnlock(hEmpty);
    ::GlobalFree(hEmpty);
    EXPECT_EQ(0, descriptor.sizel.cx + descriptor.sizel.cy + descriptor.pointl.x + descriptor.pointl.y);
}

TEST(DiagramDropTarget, ShortOrOverlongDescriptorsCountAsAbsent)
{
    const int kRuns = 200;
    unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    DropHost drop;
    DropView* pView = drop.View();
    int nUsed = 0, nRefused = 0;
    for (int run = 0; run < kRuns; run++)
    {
        DWORD cbBlock = random() % 3 ? 40 + random() % 40 : random() % 120;
        ULONG cbSize;
        switch (random() % 4)
        {
        case 0: cbSize = 52; break;
        case 1: cbSize = cbBlock; break;
        case 2: cbSize = cbBlock + 1 + random() % 4096; break;
        default: cbSize = (ULONG)random(); break;
        }
        COleDataSource source;
        source.CacheGlobalData((CLIPFORMAT)CGoView::s_cfObjectDescriptor, Descriptor(CSize(300, 200), CSize(5, 6), cbBlock, cbSize));
        COleDataObject data;
        data.Attach(source.GetDataObject());
        CSize size, offset;
        BOOL bUsed = pView->GetObjectDescriptorInfo(&data, &size, &offset);
        SCOPED_TRACE(testing::Message() << "block " << cbBlock << ", cbSize " << cbSize << ", seed " << seed);
        if (bUsed)
        {
            nUsed++;
            EXPECT_GE(cbBlock, 52u);
            EXPECT_GE(cbSize, 52u);
            EXPECT_EQ(CSize(300, 200), size);
        }
        else
        {
            nRefused++;
            EXPECT_EQ(CSize(0, 0), size);
            EXPECT_EQ(CSize(0, 0), offset);
            // Only a descriptor claiming room the block may have rounded up to.
            EXPECT_TRUE(cbBlock < 52 || cbSize < 52 || cbSize > cbBlock) << "a whole descriptor refused";
        }
    }
    std::printf("%d descriptors (seed %u): %d used, %d refused\n", kRuns, seed, nUsed, nRefused);
    EXPECT_GT(nUsed, 0);
    EXPECT_GT(nRefused, 0);
}
}  // namespace
