// CBatchLogDoc: the run-log window's document. It stands for one batch's
// run-log connector (type 47, the connector's ID) and shows the runs of that
// batch read-only: the list of runs, the diagram of the chosen run as it was
// when the run started, and the log items of each step, link and trigger.
// Nothing in the window writes to the server.
//
// GUARANTEES
// - OnOpenDocument fetches the connector's runs and sends hint 2000; the
//   run list then chooses its first run (hints 100 and 101). A server that
//   answers nothing gives an empty run list and an empty diagram, without a
//   message.
// - A further window of an open document (Window > New Window) starts as
//   the document stands: its run list holds the runs fetched at the open
//   with the current run selected, its diagram shows that run and its
//   properties pane the run log's own; nothing is read again and the other
//   windows keep what they show.
// - LoadRun reads the log with its items into the document's database and
//   shows its diagram: every object neither movable nor resizable, nodes
//   read-only, labelled links unselectable and without their menu. A log
//   that is not there leaves the diagram and the current log as they were.
//   A diagram that cannot be read leaves the diagram empty; the log and its
//   items are still shown.
// - The document is never modified: loading a diagram does not make the
//   window ask to save.
// - GetLogItem and GetLogItems answer from the current run only; what they
//   return belongs to the document and lives until the next LoadRun.
//
// LIMITS
// - GUI thread only.
#pragma once

#include <diagram/diagram.h>

#include <vector>

class CPBatchLog;
class CPBatchLogItemBase;
class CSBatchLogDetails;

// The hints of the run-log window (UpdateAllViews); the object is a
// CLogHint, or NULL for kHintFillRuns.
enum LogHint
{
    kHintLoadRun = 100,    // the log ID: the diagram view loads that run
    kHintShowItem = 101,   // (diagram key, instance): the properties pane
    kHintLinkItems = 105,  // a link's diagram key: the instances pane
    kHintStepItems = 106,  // a step's diagram key: the instances pane
    kHintFillRuns = 2000,  // the run list fills itself
};

// What a hint carries: a log ID or a diagram key, and an instance number.
// Diagram key 0 stands for the run log itself; instance -1 for the first
// item of a key.
class CLogHint : public CObject
{
public:
    explicit CLogHint(long nKey, long nInstance = -1) : m_nKey(nKey), m_nInstance(nInstance) {}
    long m_nKey;
    long m_nInstance;
};

// A run's or an item's time as the run-log window shows it: the user's
// locale's date and time.
CString FormatLogTime(const COleDateTime& time);

class CBatchLogDoc : public CGoDocument
{
    DECLARE_DYNCREATE(CBatchLogDoc)
public:
    CBatchLogDoc();
    ~CBatchLogDoc() override;

    long GetObjectClassID() override { return 47; }
    long GetObjectID() override { return GetID(); }

    // Ignores the path; FALSE when the diagram document cannot open.
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;

    // The first run of the connector, fetched anew from the server, or NULL;
    // NextRun then gives the others in the server's order.
    CSBatchLogDetails* FirstRun();
    CSBatchLogDetails* NextRun();
    // As FirstRun, from the runs fetched last, without asking the server:
    // what a further window of the document lists.
    CSBatchLogDetails* FirstFetchedRun();
    // Reads the run log and shows its diagram; the log, or NULL when the
    // server has no such log.
    CPBatchLog* LoadRun(long nLogID);
    // Shows the diagram stored in the log (see GUARANTEES).
    void ShowRunDiagram(CPBatchLog* pLog);
    CPBatchLog* GetCurrentLog() const { return m_pCurrentLog; }

    // Key 0: the current log. Otherwise the item of the key with that
    // instance number; instance -1, the first item of the key; an instance
    // no item has, the last item of the key. NULL when the key has none.
    CPBatchLogItemBase* GetLogItem(long nDiagramKey, long nInstance);
    // Appends the items of the key, in the database's order.
    void GetLogItems(std::vector<CPBatchLogItemBase*>& items, long nDiagramKey);
    // The item (or log) with the object ID in the current run, or NULL.
    CPBatchLogItemBase* FindLogItem(long nID);

private:
    void DeleteRuns();
    void SetCurrentLog(CPBatchLog* pLog);

    CObList m_runs;  // owned CSBatchLogDetails
    POSITION m_posNextRun;
    CPBatchLog* m_pCurrentLog;  // referenced while current
};
