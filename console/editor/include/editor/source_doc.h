// CSourceDocMfc: the document of the source editor. It joins the console's
// document base and the text buffer: the buffer's modified flag is the
// document's, its change notifications go to the document's views, and
// opening and saving a document loads and saves the buffer.
//
// GUARANTEES
// - It holds no text: a derived class supplies the buffer's line storage.
// - OnOpenDocument loads the file; a file with too long lines opens with
//   them wrapped when the user agrees. A file that cannot be opened fails
//   the open silently; a read or close failure shows its message and fails.
//   A successful open leaves the document not modified with no undo
//   history and sets its path name.
// - OnSaveDocument saves the buffer; a failure leaves the modified flag as
//   it was (a write failure shows its message). The path name is left to
//   the framework's Save As.
// - Undo and Redo are enabled exactly when the history has something to
//   undo or redo.
#pragma once

#include <console/docbase.h>
#include <editor/source_buffer.h>

class CSourceDocMfc : public CDocumentBase, public CSourceBuffer
{
    DECLARE_DYNCREATE(CSourceDocMfc)
public:
    CSourceDocMfc();
    ~CSourceDocMfc() override;

    void DeleteContents() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;

    BOOL ConfirmLongLines() override;
    void UpdateViews(CView* pSender, LPARAM lHint, SourceUpdateHint* pHint) override;
    // The document's modified flag serves the buffer too.
    BOOL IsModified() override { return CDocumentBase::IsModified(); }
    void SetModified(BOOL bModified) override { SetModifiedFlag(bModified); }

protected:
    // Loads or saves with the wait cursor; a CSourceException's message is
    // shown and fails the step.
    BOOL RunFileStep(BOOL (CSourceBuffer::*pfnStep)(LPCSTR), LPCTSTR lpszPathName);

    afx_msg void OnEditUndo();
    afx_msg void OnEditRedo();
    afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditRedo(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
