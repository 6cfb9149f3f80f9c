// What the run-log tests share: zqserver and zqagent run as programs with
// one batch run once, and the run-log window opened on its log as zqadmin
// opens a navigator item.
//
// The batch: a directory trigger starts "ping"; "ping" leads to "pong" and
// "pong" back to "ping" (exit code 0), the way back at most twice, so each
// step runs three times. Its diagram shows the trigger, the two steps and
// the three links, each with the part's diagram key as its user value.
#pragma once

#include <runlog/batch_log_doc.h>
#include <runlog/batch_log_frame.h>
#include <runlog/batch_log_views.h>
#include <runlog/log_panes.h>

#include <console/server_connection.h>

#include <piped_program.h>
#include <watched_folder.h>

#include "zqserver_copy.h"

#include <string>
#include <vector>

// Diagram keys of the batch's parts.
enum LoopKey
{
    kKeyTrigger = 1,
    kKeyPing = 2,
    kKeyPong = 3,
    kKeyStartLink = 4,
    kKeyPingToPong = 5,
    kKeyPongToPing = 6,
};
const int kLoopRounds = 3;  // runs of each step
extern const char kPingOutput[];  // what "ping" writes, over several lines

// The server, the agent and the console's connection, for a whole program.
class LoopedRun
{
public:
    // Starts both programs, stores the batch and runs it once; FALSE (and a
    // reason) when any of it fails.
    bool Start(std::string& failure);
    void Stop();

    long ConnectorID() const { return m_connectorID; }
    long LogID() const { return m_logID; }

private:
    ZqserverCopy m_server;
    PipedProgram m_agent{ProgramBesideMe("zqagent.exe"), "-debug"};
    ServerConnection m_connection;
    WatchedFolder m_folder{"runlog_orders"};
    long m_connectorID = 0;
    long m_logID = 0;
};

// The run-log window of a connector in an MDI frame of its own, opened as
// zqadmin opens it (template 259: CBatchLogDoc, CBatchLogFrame,
// CBatchLogView), and closed with its frame.
class RunLogWindow
{
public:
    explicit RunLogWindow(long nConnectorID);
    ~RunLogWindow();

    CBatchLogDoc* doc = NULL;
    CBatchLogFrame* frame = NULL;
    CBatchLogListView* runs = NULL;
    CBatchLogView* diagram = NULL;
    CLogBatchScriptProcessView* instances = NULL;
    CLogBatchView* properties = NULL;

    // The diagram object with the user value that is a node, a labelled
    // link or a link's label, as asked.
    CGoObject* Find(long nKey, CRuntimeClass* pClass) const;
    // A left click on the diagram at a logical point.
    void Click(CPoint logical);
    // The texts of a list's rows, "first | second".
    static std::vector<std::string> Rows(CListCtrl& list);

private:
    CMDIFrameWnd* m_pMain = NULL;
    CMultiDocTemplate* m_pTemplate = NULL;
};
