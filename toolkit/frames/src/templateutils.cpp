/*
 * Maps between document templates and frames, working on a fresh list of the application's
 * templates on each call. GetTemplateIndex and FindTemplate number the templates that share a
 * registry file-type ID in the application's order, so an index from one finds the same template
 * in the other. FindTemplateForFrame narrows the list by view and frame class, then by frame
 * resource ID, then by document class. It stops as soon as one template or none is left.
 */
#include <frames/mdiframe.h>
#include <frames/templateutils.h>

#include <mbstring.h>

namespace
{
// Removes the templates for which keep is false.
template <class Keep>
void KeepOnly(CPtrList& list, Keep keep)
{
    // The position is saved before GetNext advances it, so RemoveAt deletes the node just tested
    // and the loop goes on from the next one.
    for (POSITION pos = list.GetHeadPosition(); pos != NULL;)
    {
        POSITION current = pos;
        if (!keep((CDocTemplate*)list.GetNext(pos)))
            list.RemoveAt(current);
    }
}

bool HasFileTypeId(CDocTemplate* pTemplate, LPCTSTR lpszFileTypeId)
{
    CString id;
    pTemplate->GetDocString(id, CDocTemplate::regFileTypeId);
    // _mbscmp makes the comparison exact and case-sensitive.
    return _mbscmp((const unsigned char*)(LPCTSTR)id, (const unsigned char*)lpszFileTypeId) == 0;
}
}  // namespace

// Counts only templates with the same file-type ID: with three such templates, the second one
// gives 1. The result is -1 when there is no application or when pTemplate is not among them.
int SECDocTemplateUtils::GetTemplateIndex(CDocTemplate* pTemplate, LPCTSTR lpszFileTypeId)
{
    CPtrList list;
    if (!CollectTemplates(list))
        return -1;
    int nIndex = 0;
    for (POSITION pos = list.GetHeadPosition(); pos != NULL;)
    {
        CDocTemplate* pCandidate = (CDocTemplate*)list.GetNext(pos);
        if (!HasFileTypeId(pCandidate, lpszFileTypeId))
            continue;
        if (pCandidate == pTemplate)
            return nIndex;
        ++nIndex;
    }
    return -1;
}

// nIndex counts down only on matching templates, so 0 gives the first match. A negative index
// never reaches zero and yields NULL, as does an index past the last match.
CDocTemplate* SECDocTemplateUtils::FindTemplate(LPCTSTR lpszFileTypeId, int nIndex)
{
    CPtrList list;
    CollectTemplates(list);
    for (POSITION pos = list.GetHeadPosition(); pos != NULL;)
    {
        CDocTemplate* pCandidate = (CDocTemplate*)list.GetNext(pos);
        if (HasFileTypeId(pCandidate, lpszFileTypeId) && nIndex-- == 0)
            return pCandidate;
    }
    return NULL;
}

CDocTemplate* SECDocTemplateUtils::FindTemplateForFrame(CDocument* pDoc, CView* pView, CFrameWnd* pFrame)
{
    if (pDoc == NULL || pView == NULL || pFrame == NULL)
        return NULL;
    CPtrList list;
    CollectTemplates(list);
    CDocTemplate* pTemplate = NULL;
    // The list counts as decided when one template or none remains, so each later filter runs only
    // while several candidates are left.
    if (IsDecided(list, pTemplate))
        return pTemplate;
    FilterByViewAndFrame(list, pView, pFrame);
    if (IsDecided(list, pTemplate))
        return pTemplate;
    FilterByResource(list, pFrame);
    if (IsDecided(list, pTemplate))
        return pTemplate;
    FilterByDocument(list, pDoc);
    if (IsDecided(list, pTemplate))
        return pTemplate;
    // Still ambiguous after every filter: the document's own template wins if it is among those
    // left, otherwise the first one left.
    if (list.Find(pDoc->GetDocTemplate()) != NULL)
        return pDoc->GetDocTemplate();
    return (CDocTemplate*)list.GetHead();
}

UINT SECDocTemplateUtils::GetFrameResourceId(CFrameWnd* pFrame)
{
    // Only SECMDIChildWnd frames give a resource ID; any other frame gives 0, so FilterByResource
    // then keeps only templates whose resource ID is 0.
    SECMDIChildWnd* pChild = DYNAMIC_DOWNCAST(SECMDIChildWnd, pFrame);
    return pChild != NULL ? pChild->m_nIDResource : 0;
}

BOOL SECDocTemplateUtils::CollectTemplates(CPtrList& list)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return FALSE;
    for (POSITION pos = pApp->GetFirstDocTemplatePosition(); pos != NULL;)
        list.AddTail(pApp->GetNextDocTemplate(pos));
    return TRUE;
}

void SECDocTemplateUtils::FilterByViewAndFrame(CPtrList& list, CView* pView, CFrameWnd* pFrame)
{
    CRuntimeClass* pViewClass = pView->GetRuntimeClass();
    CRuntimeClass* pFrameClass = pFrame->GetRuntimeClass();
    int nSelector = GetFrameSelector(pView);
    KeepOnly(list, [&](CDocTemplate* pTemplate) {
        return pTemplate->m_pViewClass == pViewClass && GetFrameClass(pTemplate, nSelector) == pFrameClass;
    });
}

void SECDocTemplateUtils::FilterByResource(CPtrList& list, CFrameWnd* pFrame)
{
    UINT nID = GetFrameResourceId(pFrame);
    KeepOnly(list, [&](CDocTemplate* pTemplate) { return pTemplate->GetResourceID() == nID; });
}

void SECDocTemplateUtils::FilterByDocument(CPtrList& list, CDocument* pDoc)
{
    CRuntimeClass* pDocClass = pDoc->GetRuntimeClass();
    KeepOnly(list, [&](CDocTemplate* pTemplate) { return pTemplate->m_pDocClass == pDocClass; });
}

// An empty list counts as decided too, with pTemplate set to NULL.
BOOL SECDocTemplateUtils::IsDecided(const CPtrList& list, CDocTemplate*& pTemplate)
{
    if (list.GetCount() > 1)
        return FALSE;
    pTemplate = list.IsEmpty() ? NULL : (CDocTemplate*)list.GetHead();
    return TRUE;
}

int SECDocTemplateUtils::GetFrameSelector(CView* pView)
{
    (void)pView;
    // The selector is always 0 here, which makes GetFrameClass return the template's own frame
    // class.
    return 0;
}

CRuntimeClass* SECDocTemplateUtils::GetFrameClass(CDocTemplate* pTemplate, int nSelector)
{
    return nSelector == 0 ? pTemplate->m_pFrameClass : NULL;
}
