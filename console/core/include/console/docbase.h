// CDocumentBase: the base of every console document. A console document
// stands for one object stored on the server; it never reads or writes a
// file of its own, so the new and open routines only set its state and the
// derived classes load from and store to the server around them.
//
// GUARANTEES
// - OnNewDocument empties the document and marks it modified and new;
//   it returns TRUE.
// - OnOpenDocument ignores its path, reads nothing, and clears the new and
//   modified marks; it returns TRUE. Derived classes load their object
//   first.
#pragma once

#include <framework/framework.h>

class CDocumentBase : public CDocument
{
    DECLARE_DYNCREATE(CDocumentBase)
public:
    CDocumentBase();
    ~CDocumentBase() override;

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;

    // TRUE until the document's object is stored or opened from the server.
    BOOL IsNew() const { return m_bNew; }

protected:
    BOOL m_bNew;
};
