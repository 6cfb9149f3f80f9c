// Document template lookups: a child frame's template by its classes and
// the resource id it was loaded with, a template's index among those that
// share a file-type id, and the MDI frame's menus per template.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "frames_test_resources.h"
#include "gui_test_app.h"

namespace
{
const TCHAR kFileTypeId[] = TEXT("Vantorel.Document");

// BatchDoc is the document class of both the first and the second template, so only the resource
// id can tell those two apart; DECLARE_DYNCREATE is what lets RUNTIME_CLASS hand it to a template.
class BatchDoc : public CDocument
{
    DECLARE_DYNCREATE(BatchDoc)
};
IMPLEMENT_DYNCREATE(BatchDoc, CDocument)

class LogDoc : public CDocument
{
    DECLARE_DYNCREATE(LogDoc)
};
IMPLEMENT_DYNCREATE(LogDoc, CDocument)

class DiagramView : public CView
{
    DECLARE_DYNCREATE(DiagramView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(DiagramView, CView)

// The application's templates while a test runs: two with the same
// classes and different ids, a third for another document class.
struct Templates
{
    CMultiDocTemplate* pFirst;
    CMultiDocTemplate* pSecond;
    CMultiDocTemplate* pThird;
    // Templates are added first, second, third, and that order is the index order the second test
    // expects.
    Templates()
    {
        pFirst = new CMultiDocTemplate(IDR_DOC_FIRST, RUNTIME_CLASS(BatchDoc), RUNTIME_CLASS(SECMDIChildWnd),
                                       RUNTIME_CLASS(DiagramView));
        pSecond = new CMultiDocTemplate(IDR_DOC_SECOND, RUNTIME_CLASS(BatchDoc), RUNTIME_CLASS(SECMDIChildWnd),
                                        RUNTIME_CLASS(DiagramView));
        pThird = new CMultiDocTemplate(IDR_DOC_THIRD, RUNTIME_CLASS(LogDoc), RUNTIME_CLASS(SECMDIChildWnd),
                                       RUNTIME_CLASS(DiagramView));
        for (CDocTemplate* pTemplate : { (CDocTemplate*)pFirst, (CDocTemplate*)pSecond, (CDocTemplate*)pThird })
            AfxGetApp()->AddDocTemplate(pTemplate);
    }
    // Removing the templates from the test app lets each test start with none.
    ~Templates() { TheTestApp().RemoveDocTemplates(); }
};

TEST(SECDocTemplateUtilsTest, AChildFrameMapsToTheTemplateItWasLoadedFrom)
{
    SECDocTemplateUtils utils;
    BatchDoc batch;
    LogDoc log;
    DiagramView view;
    SECMDIChildWnd child;
    CMDIChildWnd plainChild;
    // No template has been added yet, so even matching classes find nothing.
    EXPECT_TRUE(utils.FindTemplateForFrame(&batch, &view, &child) == NULL) << "no templates";

    Templates templates;
    const struct
    {
        const char* name;
        CDocument* pDoc;
        CFrameWnd* pFrame;
        UINT nLoadedWith;
        CDocTemplate* pExpected;
    } cases[] = {
        { "same classes, the first id", &batch, &child, IDR_DOC_FIRST, templates.pFirst },
        { "same classes, the second id", &batch, &child, IDR_DOC_SECOND, templates.pSecond },
        { "the other document class", &log, &child, IDR_DOC_THIRD, templates.pThird },
        { "an id no template has", &batch, &child, 999, NULL },
        { "a frame class no template has", &batch, &plainChild, 0, NULL },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This sets the id on child even when the case passes plainChild, so the last case differs
        // from the first only by its frame class.
        child.m_nIDResource = c.nLoadedWith;
        EXPECT_EQ(c.pExpected, utils.FindTemplateForFrame(c.pDoc, &view, c.pFrame));
    }
    // A NULL document finds no template, even with the classes otherwise matching.
    EXPECT_TRUE(utils.FindTemplateForFrame(NULL, &view, &child) == NULL);
}

TEST(SECDocTemplateUtilsTest, TemplatesSharingAFileTypeIdAreCountedInTheApplicationsOrder)
{
    SECDocTemplateUtils utils;
    Templates templates;
    const CDocTemplate* kOrder[] = { templates.pFirst, templates.pSecond, templates.pThird };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // All three templates are expected under kFileTypeId, so GetTemplateIndex and FindTemplate
        // must map the same index both ways.
        EXPECT_EQ(i, utils.GetTemplateIndex((CDocTemplate*)kOrder[i], kFileTypeId));
        EXPECT_EQ(kOrder[i], utils.FindTemplate(kFileTypeId, i));
    }
    // Index 3 is one past the three templates.
    EXPECT_TRUE(utils.FindTemplate(kFileTypeId, 3) == NULL);
    // A file-type id that no template has gives -1 for the index and NULL for the lookup.
    EXPECT_EQ(-1, utils.GetTemplateIndex(templates.pFirst, TEXT("Vantorel.Other")));
    EXPECT_TRUE(utils.FindTemplate(TEXT("Vantorel.Other"), 0) == NULL);
}

TEST(SECDocTemplateUtilsTest, TheMdiFrameGivesEachTemplatesMenu)
{
    Templates templates;
    SECMDIFrameWnd* pFrame = MakeFrame<SECMDIFrameWnd>();
    HMENU hOwn = ::CreateMenu();
    ::AppendMenu(hOwn, MF_POPUP, (UINT_PTR)::CreatePopupMenu(), TEXT("&Own"));
    // Id 500 belongs to no template; the frame should still give this menu from its own map.
    pFrame->m_mapTemplateMenus.SetAt(500, hOwn);  // the frame destroys it
    const struct
    {
        const char* name;
        UINT nID;
        HMENU hExpected;
    } cases[] = {
        { "a template with a menu", IDR_DOC_SECOND, templates.pSecond->m_hMenuShared },
        { "a template without one", IDR_DOC_FIRST, NULL },
        { "a registered menu", 500, hOwn },
        { "an id nobody has", 999, NULL },
    };
    // If the second template had no shared menu, its case would compare NULL with NULL and prove
    // nothing.
    ASSERT_TRUE(templates.pSecond->m_hMenuShared != NULL);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.hExpected, pFrame->GetTemplateMenu(c.nID));
        // WM_SECGETMENU answers with the menu's first popup, not the menu itself: for hOwn that is
        // the "&Own" popup, and 0 for ids with no menu.
        HMENU hSub = c.hExpected != NULL ? ::GetSubMenu(c.hExpected, 0) : NULL;
        EXPECT_EQ((LRESULT)hSub, pFrame->SendMessage(WM_SECGETMENU, c.nID, 0)) << "WM_SECGETMENU";
    }
    pFrame->DestroyWindow();
}
}  // namespace
