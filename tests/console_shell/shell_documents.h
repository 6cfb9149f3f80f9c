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
};

class StandInView : public CView
{
    DECLARE_DYNCREATE(StandInView)
public:
    void OnDraw(CDC*) override {}
};
