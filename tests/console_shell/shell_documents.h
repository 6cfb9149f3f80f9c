// A stand-in batch document for the shell's tests: a console document
// whose save gives it an ID (from the server when connected) or fails, as
// the test says, and a view that draws nothing.
#pragma once

#include <console/docbase.h>
#include <console/server_connection.h>
#include <model/persist_base.h>

class StandInBatchDoc : public CDocumentBase
{
    DECLARE_DYNCREATE(StandInBatchDoc)
public:
    static BOOL s_saveWorks;
    static int s_saves;

    long GetObjectClassID() override { return kClassBatch; }
    long GetObjectID() override { return m_storedID != 0 ? m_storedID : m_nID; }
    // A window opened from the document (as a batch's script window is),
    // open from the start while s_windows is set: it asks "Save changes to
    // <title> - script"; Cancel keeps it open, Yes marks the document
    // modified.
    static BOOL s_windows;
    BOOL CloseDependentWindows() override
    {
        if (!m_bWindowOpen)
            return TRUE;
        const int answer = AfxMessageBox("Save changes to " + GetTitle() + " - script", MB_YESNOCANCEL);
        if (answer == IDCANCEL)
            return FALSE;
        if (answer == IDYES)
            SetModifiedFlag(TRUE);
        m_bWindowOpen = FALSE;
        return TRUE;
    }
    // The exit asks the window first, as a batch does.
    BOOL AskExitQuestions() override
    {
        if (m_bWindowOpen) {
            const int answer = AfxMessageBox("Save changes to " + GetTitle() + " - script", MB_YESNOCANCEL);
            if (answer == IDCANCEL)
                return FALSE;
            if (answer == IDYES)
                SetModifiedFlag(TRUE);
        }
        return CDocumentBase::AskExitQuestions();
    }
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override
    {
        ++s_saves;
        if (!s_saveWorks)
            return FALSE;
        m_storedID = gServerConnection != NULL && gServerConnection->IsConnected()
                         ? gServerConnection->NewObjectID()
                         : 1000 + s_saves;
        return CDocumentBase::OnSaveDocument(lpszPathName);
    }

private:
    long m_storedID = 0;
    BOOL m_bWindowOpen = s_windows;
};

class StandInView : public CView
{
    DECLARE_DYNCREATE(StandInView)
public:
    void OnDraw(CDC*) override {}
};
