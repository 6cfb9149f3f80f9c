// A batch that runs once against zqserver and zqagent run as programs, for
// the run-log tests and benchmark: a directory trigger starts "ping"; "ping"
// leads to "pong" and "pong" back to "ping" (exit code 0), the way back
// limited so that each step runs a given number of times. Each step may also
// have links that are evaluated but never followed (each evaluation is a
// log item). Its diagram shows the trigger, the two steps and the three
// followed links, each with the part's diagram key as its user value.
#pragma once

#include <console/server_connection.h>

#include <piped_program.h>
#include <watched_folder.h>

#include "zqserver_copy.h"

#include <map>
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
const int kLoopRounds = 3;  // runs of each step in the tests
extern const char kPingOutput[];  // what "ping" writes, over several lines

// The ID of the first object of the class named so, or 0.
long IdOfName(NeoClassID classID, const std::string& name);
// The ID of the connector's newest log once the connector lists `runs`
// runs and that log's run has ended, or 0.
long EndedLog(long connectorID, int runs = 1);

// The server, the agent and the console's connection, for a whole program.
class LoopedRun
{
public:
    // Starts both programs, stores the batch and runs it once, each step
    // `rounds` times with `deadEnds` links of its own that are never
    // followed; FALSE (and a reason) when any of it fails.
    bool Start(std::string& failure, int rounds = kLoopRounds, int deadEnds = 0);
    // Runs the batch once more, its trigger fired by another file, and
    // waits until that run has ended: the new run's log ID, or 0 (and a
    // reason).
    long RunAgain(std::string& failure);
    void Stop();

    long ConnectorID() const { return m_connectorID; }
    long LogID() const { return m_logID; }
    // The instance numbers of a step's log items in the ended run (key
    // kKeyPing or kKeyPong), in the order the run-log window lists them. They
    // are the server's counts of the step's dispatches, which count one that
    // no agent took too: when a call to the agent fails under load, the
    // numbers start above 1.
    std::vector<long> Instances(long stepKey) const;
    // What zqserver and zqagent printed, to say why a test failed.
    std::string Printed();

private:
    ZqserverCopy m_server;
    PipedProgram m_agent{ProgramBesideMe("zqagent.exe"), "-debug"};
    ServerConnection m_connection;
    WatchedFolder m_folder{"runlog_orders"};
    long m_batchID = 0;
    long m_connectorID = 0;
    long m_logID = 0;
    int m_runs = 0;
    DWORD m_runWait = 0;
    std::map<long, std::vector<long>> m_instances;
};

