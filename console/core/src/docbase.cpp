#include <console/docbase.h>

IMPLEMENT_DYNCREATE(CDocumentBase, CDocument)

CDocumentBase::CDocumentBase() : m_bNew(TRUE)
{
}

CDocumentBase::~CDocumentBase()
{
}

BOOL CDocumentBase::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetModifiedFlag(TRUE);
    m_bNew = TRUE;
    return TRUE;
}

BOOL CDocumentBase::OnOpenDocument(LPCTSTR lpszPathName)
{
    (void)lpszPathName;
    m_bNew = FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}
