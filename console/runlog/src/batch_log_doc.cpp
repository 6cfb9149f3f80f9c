/*
 * Holds the run-log window's data for one connector: the runs fetched from the server, walked with
 * a stored position, and one current run log whose diagram is read into the document. The views
 * drive it through hints. Opening sends the fill hint, the run list walks the runs with FirstRun
 * and NextRun, and choosing a run ends in LoadRun. LoadRun fetches the log into the document's
 * database, rebuilds the diagram from the log's stored bytes and keeps a reference to the log.
 * Item look-ups query that database by diagram key under a CNeoLock.
 */
#include <runlog/batch_log_doc.h>

#include <batch/batch_nodes.h>
#include <console/server_connection.h>

#include <model/run_log.h>
#include <server/transfer_records.h>

namespace
{
// The diagram's bytes are read as the batch document writes them.
const UINT kDiagramGrowBytes = 1024;
const int kArchiveBuffer = 4096;
// ListBatchLogs: the logs of the connector given as parent.
const long kLogsOfConnector = 0;
// Times in the user's locale, as the platform formats dates.
const DWORD kTimeFormatFlags = 0x400;
const LCID kTimeFormatLocale = 0x400;
}  // namespace

CString FormatLogTime(const COleDateTime& time)
{
    return time.Format(kTimeFormatFlags, kTimeFormatLocale);
}

IMPLEMENT_DYNCREATE(CBatchLogDoc, CGoDocument)

CBatchLogDoc::CBatchLogDoc() : m_posNextRun(NULL), m_pCurrentLog(NULL)
{
}

// The current log's reference is released first, then the fetched run list is freed.
CBatchLogDoc::~CBatchLogDoc()
{
    SetCurrentLog(NULL);
    DeleteRuns();
}

// A failed base open returns before anything is fetched; the wait cursor stays up while the views
// handle the fill hint, during which the run list fetches the runs.
BOOL CBatchLogDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    if (!CGoDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    CWaitCursor wait;
    UpdateAllViews(NULL, kHintFillRuns, NULL);
    return TRUE;
}

void CBatchLogDoc::OnCloseDocument()
{
    // Only the run list is freed here; the current log's reference is released in the destructor.
    DeleteRuns();
    CGoDocument::OnCloseDocument();
}

void CBatchLogDoc::DeleteRuns()
{
    DeleteTransferList(m_runs);
    // Clearing the position keeps NextRun from walking the freed list.
    m_posNextRun = NULL;
}

CSBatchLogDetails* CBatchLogDoc::FirstRun()
{
    DeleteRuns();
    // Without a server connection the list stays empty and FirstRun returns NULL.
    if (gServerConnection != NULL)
        gServerConnection->ListBatchLogs(m_runs, kLogsOfConnector, GetID());
    m_posNextRun = m_runs.GetHeadPosition();
    return NextRun();
}

CSBatchLogDetails* CBatchLogDoc::FirstFetchedRun()
{
    m_posNextRun = m_runs.GetHeadPosition();
    return NextRun();
}

CSBatchLogDetails* CBatchLogDoc::NextRun()
{
    if (m_posNextRun == NULL)
        return NULL;
    // GetNext returns the run at the position and moves the position on; after the last run it
    // becomes NULL, which ends the walk.
    return static_cast<CSBatchLogDetails*>(m_runs.GetNext(m_posNextRun));
}

void CBatchLogDoc::SetCurrentLog(CPBatchLog* pLog)
{
    CNeoLock lock;
    // The new log is referenced before the old one is released, so setting the log that is already
    // current never drops its count to zero in between.
    if (pLog != NULL)
        pLog->refer();
    if (m_pCurrentLog != NULL)
        m_pCurrentLog->unrefer();
    m_pCurrentLog = pLog;
}

CPBatchLog* CBatchLogDoc::LoadRun(long nLogID)
{
    CNeoDatabase* database = GetDatabase();
    // Returning here leaves the diagram and the current log as they were, as do the failures
    // below.
    if (database == NULL || gServerConnection == NULL)
        return NULL;
    CNeoLock lock;
    // A read replaces the database's objects; the current log, referenced,
    // outlives it until another log takes its place.
    if (gServerConnection->GetObjectByID(database, kClassBatchLog, nLogID) != 0)
        return NULL;
    // The local reference keeps the log alive until SetCurrentLog has taken its own.
    CNeoRef<CPBatchLog> log(static_cast<CPBatchLog*>(CPPersistBase::FindByID(database, kClassBatchLog, nLogID)));
    if (!log)
        return NULL;
    ShowRunDiagram(log.get());
    // Clearing the dirty mark after the diagram is built keeps the log from reading as changed.
    log->setDirty(0);
    SetCurrentLog(log.get());
    return m_pCurrentLog;
}

void CBatchLogDoc::ShowRunDiagram(CPBatchLog* pLog)
{
    // The old diagram is cleared before the read, so a failed read leaves the diagram empty.
    DeleteContents();
    const ENeoBlob& blob = pLog->GetBatchBlob();
    CMemFile file(kDiagramGrowBytes);
    if (!blob.isEmpty())
        file.Write(blob.getBlob(), (UINT)blob.getLength());
    // The write leaves the position at the end, and the archive must read from the start.
    file.SeekToBegin();
    try
    {
        CArchive archive(&file, CArchive::load, kArchiveBuffer);
        // Setting m_pDocument lets the objects being serialized reach this document.
        archive.m_pDocument = this;
        Serialize(archive);
        archive.Close();
    }
    catch (CException* e)
    {
        // The document empties itself when its load fails.
        e->Delete();
    }
    // Every loaded object is fixed in place; nodes become read-only, and labelled links lose their
    // menu and their selection.
    for (POSITION pos = GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = GetNextObject(pos);
        pObject->SetMovable(FALSE);
        pObject->SetResizable(FALSE);
        if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pObject))
            pNode->SetReadOnly(TRUE);
        if (CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pObject))
        {
            pLink->SuppressMenu(TRUE);
            pLink->SetSelectable(FALSE);
        }
    }
    // The window shows a run; there is nothing to save.
    SetModifiedFlag(FALSE);
}

CPBatchLogItemBase* CBatchLogDoc::GetLogItem(long nDiagramKey, long nInstance)
{
    if (nDiagramKey == 0)
        return m_pCurrentLog;
    std::vector<CPBatchLogItemBase*> items;
    GetLogItems(items, nDiagramKey);
    if (items.empty())
        return NULL;
    // For example, with items whose counters are 1, 2 and 3 in that order, instance -1 gives the
    // first, 2 gives the second, and 7 gives the third, because the last item stands in for an
    // instance no item has.
    if (nInstance == -1)
        return items.front();
    for (CPBatchLogItemBase* pItem : items)
        if (pItem->GetCounter() == nInstance)
            return pItem;
    return items.back();
}

void CBatchLogDoc::GetLogItems(std::vector<CPBatchLogItemBase*>& items, long nDiagramKey)
{
    // Appends without clearing items; when there is no database, nothing is added.
    CNeoDatabase* database = GetDatabase();
    if (database == NULL)
        return;
    CNeoLock lock;
    CNeoLongSelect ofKey(kTagLoggedDiagramKey, nDiagramKey);
    CNeoFoundObjects found;
    database->findObject(kClassBatchLogItemBase, &ofKey, TRUE, NULL, &found);
    // The database keeps its objects while they are unreferenced: what is
    // found stays valid until the next read replaces them.
    for (int i = 0; i < found.GetSize(); ++i)
        items.push_back(found.at<CPBatchLogItemBase>(i));
}

CPBatchLogItemBase* CBatchLogDoc::FindLogItem(long nID)
{
    CNeoDatabase* database = GetDatabase();
    if (database == NULL)
        return NULL;
    CNeoLock lock;
    // The reference ends on return; the pointer stays usable as long as the database keeps the
    // object.
    CNeoRef<CPBatchLogItemBase> item(
        static_cast<CPBatchLogItemBase*>(CPPersistBase::FindByID(database, kClassBatchLogItemBase, nID)));
    return item.get();
}
