// SECDocTemplateUtils: which document template an MDI child frame belongs
// to, and a template's name in saved state (its registry file-type id and
// its index among the templates sharing that id). Stateless; every step is
// virtual so that a program can change one. See the manual (frames.h).
#pragma once

#include <framework/framework.h>

class SECDocTemplateUtils
{
public:
    virtual ~SECDocTemplateUtils() {}

    // Position of pTemplate among the application's templates whose
    // file-type id is lpszFileTypeId, in the application's order; -1 when
    // it is not among them or there is no application.
    virtual int GetTemplateIndex(CDocTemplate* pTemplate, LPCTSTR lpszFileTypeId);
    // The nIndex-th template (from 0) with that file-type id, or NULL.
    virtual CDocTemplate* FindTemplate(LPCTSTR lpszFileTypeId, int nIndex);
    // The template of a child frame showing pView of pDoc: narrowed by the
    // view and frame classes, then by the resource id the frame was loaded
    // with, then by the document class; of several left, the document's own
    // template when it is one of them, else the first. NULL when an
    // argument is missing or no template is left.
    virtual CDocTemplate* FindTemplateForFrame(CDocument* pDoc, CView* pView, CFrameWnd* pFrame);
    // The resource id the frame was loaded with (an SECMDIChildWnd's), else 0.
    virtual UINT GetFrameResourceId(CFrameWnd* pFrame);
    // Appends the application's templates in order; FALSE without an application.
    virtual BOOL CollectTemplates(CPtrList& list);
    virtual void FilterByViewAndFrame(CPtrList& list, CView* pView, CFrameWnd* pFrame);
    virtual void FilterByResource(CPtrList& list, CFrameWnd* pFrame);
    virtual void FilterByDocument(CPtrList& list, CDocument* pDoc);
    // TRUE with the answer when at most one template is left (NULL for none).
    virtual BOOL IsDecided(const CPtrList& list, CDocTemplate*& pTemplate);
    virtual int GetFrameSelector(CView* pView);
    // The template's frame class for selector 0, else NULL.
    virtual CRuntimeClass* GetFrameClass(CDocTemplate* pTemplate, int nSelector);
};
