// A ServerInterface client that drives zqserver as a console would: it stores
// a batch of command steps, starts it, waits for the run to end and reads the
// run's log. The end-to-end tests and the demo program share it.
#ifndef TESTS_SYSTEM_BATCH_CLIENT_H
#define TESTS_SYSTEM_BATCH_CLIENT_H

#include <server/server_client.h>

#include <model/batch.h>
#include <model/schedule.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// One step: cmd.exe /c with `commands`, or `program` with `commands` as its
// arguments; or, with a `script`, a script step. A step ended by its
// duration limit ends with its termination code.
struct PlannedStep {
    std::string name;
    std::string commands;
    std::string program;
    std::string script;
    unsigned long terminationCode = 0;
    long durationSeconds = 0;  // 0: no limit
    long retryMaximum = 0;     // retries while its exit code is not 0
};

// A link from step `from` to step `to` (indexes into the steps; -1 is the
// batch's schedule trigger item, -2 its directory trigger item), followed
// when the exit code meets the condition (`op` -1: always).
struct StepLink {
    std::string name;
    int from;
    int to;
    long op;
    unsigned long value;
    // The condition's ID: 0 for one from the server, or an ID the server
    // holds for another object, which makes it give the condition a new one.
    NeoID conditionID = 0;
};

struct BatchPlan {
    std::string name;
    std::vector<PlannedStep> steps;
    std::vector<StepLink> links;
    // The batch's diagram archive, as the console draws it (empty: none).
    std::vector<unsigned char> diagram;
    // The run-as account of the batch and of each step (empty: none).
    std::string account;
    std::string password;
    // The folder of a directory trigger item beside the schedule trigger
    // item (empty: none).
    std::string watchedFolder;
    // Sets up the one period of the schedule trigger item's schedule (none:
    // the item has no schedule and starts runs only at Execute Now).
    std::function<void(ScheduleEvaluator&)> period;
};

// The diagram keys a stored plan's parts carry: the trigger item 1, then the
// steps, then the links, in plan order. The batch's key counter holds the
// last key and its link counter the number of links.
inline long PlanTriggerKey() { return 1; }
inline long PlanStepKey(size_t step) { return 2 + (long)step; }
inline long PlanLinkKey(const BatchPlan& plan, size_t link)
{
    return PlanStepKey(plan.steps.size()) + (long)link;
}

// What the run log says of one step or link, in the order they started.
struct LoggedItem {
    NeoClassID classID;  // kClassBatchLogItemProcess or kClassBatchLogItemLink
    std::string name;
    unsigned long exitCode;
    std::string output;
    std::string message;
    bool ended;
    // A result arrived for the step: without one, the run-log window shows
    // no exit code.
    bool result;
    // The step's hand-over that the item logs (0 while none took it).
    long dispatches;
    // Its end, as a date value (0 while it lasts).
    double end;
};

// One run's log: its run number, its start and end (0 while it lasts) and
// its items, in the order they started, each with its own start time.
struct LoggedRun {
    long number;
    double start;
    double end;
    std::vector<std::pair<double, LoggedItem>> items;
};

// A plan made into the image that StoreBatch sends.
struct PreparedBatch {
    NeoID batchID = 0;
    std::string image;
};

struct BatchState {
    long status = -1;
    long phase = -1;
    long runNumber = -1;
};

class BatchClient {
public:
    BatchClient();
    ~BatchClient() { Disconnect(); }
    BatchClient(const BatchClient&) = delete;
    BatchClient& operator=(const BatchClient&) = delete;

    // Binds to the server on this machine and opens a session, retrying while
    // the server starts to listen (at most `timeoutMs`). Without `bind` the
    // session goes through the binding the process holds already, so that
    // clients on several threads share it.
    bool Connect(DWORD timeoutMs, bool bind = true);
    // Closes the session. After the server was killed the session is only
    // let go on this side: a call on the dead pipe would break later calls
    // from this process to a new server on it.
    void Disconnect(bool serverKilled = false);

    // The ID of the agent stored under this computer's name, or 0.
    NeoID LocalAgentID();
    // Registers an agent under the name: its ID, or 0 (`status` says why).
    NeoID StoreAgent(const std::string& name, long* status);
    // Stores the plan as an Idle batch whose steps may run on `agentID`;
    // its ID, or 0 when the server refused it (`status` says why).
    NeoID StoreBatch(const BatchPlan& plan, NeoID agentID, long* status);
    // The first half of StoreBatch: an ID from the server for each object of
    // the plan, and the image. FALSE, with the refused NewObjectID's status,
    // when the server gave no ID: nothing of the plan is then to be sent.
    bool PrepareBatch(const BatchPlan& plan, NeoID agentID, PreparedBatch* prepared, long* status);
    // Stores a server script template with the text (lines joined by LF);
    // its ID, or 0 (`status` says why).
    NeoID StoreScriptTemplate(const std::string& name, const std::string& text, long* status);
    // Stores a schedule trigger template without schedule items: its ID,
    // or 0 (`status` says why).
    NeoID StoreScheduleTemplate(const std::string& name, long* status);
    long SetStatus(NeoID batchID, long batchStatus);
    BatchState Read(NeoID batchID);
    // The image that GetObjectByID answers for a batch, as it came; empty
    // when the call failed.
    std::string ReadBatchImage(NeoID batchID);
    // Stores an image as it came, as a console saves a batch it opened and
    // left untouched: the status.
    long StoreImageBytes(const std::string& image);
    // Reads the stored object with its children (each password withheld),
    // lets `edit` change that image, which is the database in focus, and
    // stores it: the status, or -1 when the read failed.
    long StoreEdited(NeoClassID classID, NeoID id, const std::function<void(CNeoDatabase*)>& edit);
    // Reads the stored object with its children and lets `look` read that
    // image, which is the database in focus; false when the read failed.
    bool Inspect(NeoClassID classID, NeoID id, const std::function<void(CNeoDatabase*)>& look);
    // A new object ID from the server, or 0 (`status`, when given, says why).
    NeoID NewID(long* status = NULL);
    // Deletes the object with its children: the status.
    long Delete(NeoID id);
    // Asks the batch's status every 100 ms until its run `run` has ended and
    // it is back to `status` (at most WaitBound(timeoutMs)).
    bool WaitForRunEnd(NeoID batchID, long run, long status, DWORD timeoutMs);
    // The items of the batch's latest run log.
    std::vector<LoggedItem> LastRunLog(NeoID batchID);
    // Every run log of the batch, lowest run number first; a log that could
    // not be read has run number -1.
    std::vector<LoggedRun> AllRunLogs(NeoID batchID);
    // The run numbers of the batch's run logs, lowest first.
    std::vector<long> RunNumbers(NeoID batchID);
    ServerInterfaceContext Context() const { return m_context; }
    // The names and IDs of a class's objects.
    std::vector<std::pair<std::string, NeoID>> ListNames(NeoClassID classID);

private:
    // The batch's run logs: each one's run number and ID, lowest number
    // first; none when the call failed.
    std::vector<std::pair<long, NeoID>> RunLogs(NeoID batchID);
    // Reads the log `logID`; false when the read failed.
    bool ReadRunLog(NeoID logID, LoggedRun* run);
    // Sends the image's objects to the server: its status.
    long StoreImage(CNeoDatabase* image);
    long StoreBlob(RpcBlob blob);
    // Stores a new object (taken over) under the name with a new ID; `fill`
    // sets the rest. Its ID, or 0 (`status` says why).
    NeoID StoreTemplate(CPPersistBase* object, const std::string& name, long* status,
                        const std::function<void(CPPersistBase*)>& fill = nullptr);

    ServerInterfaceContext m_context = NULL;
    bool m_bound = false;
    std::map<NeoID, std::string> m_names;  // of the batches stored
};

// The sample batch: "check" exits with `checkExit`, "report" follows an exit
// code of 0, "recover" any other.
BatchPlan ThreeStepPlan(const char* name, int checkExit);

// Prints a run log as the demo shows it: the steps that ran, then each link
// that was evaluated, with the exit code it was evaluated on and whether the
// run followed it (its target step ran).
void PrintRunLog(const BatchPlan& plan, const std::vector<LoggedItem>& items);

// A program's main around `body`: its result, or 1 after printing a database
// failure that `body` did not catch.
int RunPrintingDatabaseFailures(int (*body)());

#endif
