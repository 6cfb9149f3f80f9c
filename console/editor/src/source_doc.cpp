/*
 * Connects the source buffer, which this document class inherits, to the MFC document/view
 * framework. Opening and saving run the buffer's Load and Save under a wait cursor, and a thrown
 * CSourceException is shown in a message box. The Undo and Redo commands and their menu enabling
 * map onto the buffer history, and ConfirmLongLines asks the user before long lines are wrapped.
 */
#include <editor/source_doc.h>

IMPLEMENT_DYNCREATE(CSourceDocMfc, CDocumentBase)

BEGIN_MESSAGE_MAP(CSourceDocMfc, CDocumentBase)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
END_MESSAGE_MAP()

CSourceDocMfc::CSourceDocMfc()
{
}

CSourceDocMfc::~CSourceDocMfc()
{
}

void CSourceDocMfc::DeleteContents()
{
    // Clears the history and leaves one empty line.
    Reset();
}

// Calls the buffer member pfnStep on this document. Either way out ends the wait cursor, and an
// exception becomes a message box and FALSE.
BOOL CSourceDocMfc::RunFileStep(BOOL (CSourceBuffer::*pfnStep)(LPCSTR), LPCTSTR lpszPathName)
{
    BeginWaitCursor();
    BOOL bDone;
    try
    {
        bDone = (this->*pfnStep)(lpszPathName);
    }
    catch (const CSourceException& e)
    {
        EndWaitCursor();
        AfxMessageBox(e.m_szMessage, MB_OK);
        return FALSE;
    }
    EndWaitCursor();
    return bDone;
}

BOOL CSourceDocMfc::OnOpenDocument(LPCTSTR lpszPathName)
{
    // A load that only wrapped long lines still opens the document.
    if (!RunFileStep(&CSourceBuffer::Load, lpszPathName) && GetLastErrorCode() != SE_LINES_WRAPPED)
        return FALSE;
    SetPathName(lpszPathName, TRUE);
    return TRUE;
}

BOOL CSourceDocMfc::OnSaveDocument(LPCTSTR lpszPathName)
{
    return RunFileStep(&CSourceBuffer::Save, lpszPathName);
}

BOOL CSourceDocMfc::ConfirmLongLines()
{
    return AfxMessageBox("The file contains a line which exceeds the maximum allowable length. This line (and "
                         "all other long lines) will be wrapped onto following lines.",
                         MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

void CSourceDocMfc::UpdateViews(CView* pSender, LPARAM lHint, SourceUpdateHint* pHint)
{
    UpdateAllViews(pSender, lHint, pHint);
}

void CSourceDocMfc::OnEditUndo()
{
    Undo();
}

void CSourceDocMfc::OnEditRedo()
{
    Redo();
}

void CSourceDocMfc::OnUpdateEditUndo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanUndo());
}

void CSourceDocMfc::OnUpdateEditRedo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanRedo());
}
