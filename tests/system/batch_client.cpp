/*
 * Drives the batch server over its remote interface as a console would, for the system tests.
 * Connect opens a session and Disconnect closes it, and every other call passes that session's
 * context. A batch or template is built as objects in an in-memory Image, turned into image bytes
 * and sent in one StoreObjects call. Reads fetch an object with its children into a fresh Image
 * and look at it there. Each remote call runs inside Guarded, and a nonzero fault it reports is
 * returned in place of the server's status. Calls that touch an Image hold the library lock, and
 * the fetch and the store give it up around their remote call.
 */
#include "batch_client.h"

#include "wait_bound.h"

#include <server/transfer_records.h>

#include <model/object_stream.h>
#include <model/run_log.h>
#include <model/schedule.h>
#include <model/steps.h>
#include <model/triggers.h>

#include <seguard/seguard.h>

#include <stdio.h>

#include <algorithm>
#include <memory>

namespace {

// Guarded's result when the call raised nothing; any other value is a fault code and is passed on
// as the status.
const DWORD kNothingRaised = 0;
// The status a server call answers with when it succeeded.
const long kStatusDone = 0;

// A blob that the client stubs filled; frees its bytes.
struct Reply : RpcBlob {
    Reply() : RpcBlob{0, NULL} {}
    ~Reply() { MIDL_user_free(data); }
    // Not copyable: a copy would free the same bytes a second time.
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
};

// An in-memory database holding an image.
class Image {
public:
    Image()
    {
        m_database.setLocation(&m_location);
        ResetImage(&m_database);
    }
    ~Image() { m_database.close(FALSE); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    CNeoDatabase* operator->() { return &m_database; }
    CNeoDatabase* get() { return &m_database; }
    // Loads the blob's image bytes into this database. A CNeoException thrown by LoadImage is
    // deleted and reported as false, so a reply that cannot be loaded counts as a failed fetch.
    bool Load(const RpcBlob& blob)
    {
        try {
            LoadImage(&m_database, blob.data, blob.size);
            return true;
        } catch (CNeoException* e) {
            e->Delete();
            return false;
        }
    }

private:
    CNeoMemLocation m_location;
    CNeoDatabase m_database;
};

// The program a step runs when it names none; its arguments then get "/c " in front of the
// commands.
const char kCommandShell[] = "C:\\windows\\system32\\cmd.exe";
// Steps of a batch carry step type 2 (process) or 4 (script), as the
// console files them, which keeps them out of the template folders.
const long kBatchProcessStep = 2;
const long kBatchScriptStep = 4;

// Reads a stored object with its children into `image`; the caller holds the
// library lock, which the remote call gives up while it waits.
bool FetchInto(ServerInterfaceContext context, NeoClassID classID, NeoID id, Image& image)
{
    Reply reply;
    LONG status = -1;
    DWORD fault;
    {
        // Gives up the library lock that the caller holds for the time of the remote call; the
        // lock is taken back when release goes out of scope, before the reply is loaded.
        CNeoCriticalRelease release;
        fault = Guarded([&] { GetObjectByID(context, classID, id, &reply, &status); });
    }
    // True only when nothing was raised, the server answered done and the reply loaded; Load runs
    // last, so the reply of a failed call is never parsed.
    return fault == kNothingRaised && status == kStatusDone && image.Load(reply);
}

}  // namespace

// The console's model keys are registered once per process, when the first BatchClient is made;
// the static's initializer runs only that once.
BatchClient::BatchClient()
{
    // The images it reads and writes are a console's.
    static bool registered = (RegisterModelKeys(kConsoleProgram), true);
    (void)registered;
}

// Binds the interface first when bind is set, then tries OpenSession every 100 ms until one
// succeeds or timeoutMs has passed; this timeout is used as given, not scaled by WaitBound.
bool BatchClient::Connect(DWORD timeoutMs, bool bind)
{
    if (bind && BindServerInterface("") != RPC_S_OK)
        return false;
    // Recorded before any session opens, so that Disconnect unbinds even when every try failed.
    m_bound = bind;
    RpcBlob empty = {0, NULL};
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100)) {
        LONG status = -1;
        if (Guarded([&] { OpenSession(&m_context, &empty, &status); }) == kNothingRaised &&
            status == kStatusDone)
            return true;
        // Cleared after each failed try, so that Disconnect never closes a session that did not
        // open.
        m_context = NULL;
    }
    return false;
}

// With the server killed, the client context is destroyed locally instead of through CloseSession,
// which would need the server to answer.
void BatchClient::Disconnect(bool serverKilled)
{
    if (m_context && serverKilled)
        RpcSsDestroyClientContext(&m_context);
    else if (m_context)
        Guarded([&] { CloseSession(&m_context); });
    m_context = NULL;
    if (m_bound)
        UnbindServerInterface();
    m_bound = false;
}

// Returns the name and ID of each stored object of the class, in the order the server listed them;
// the list is empty when the call faulted or was refused.
std::vector<std::pair<std::string, NeoID>> BatchClient::ListNames(NeoClassID classID)
{
    std::vector<std::pair<std::string, NeoID>> named;
    Reply names;
    LONG status = -1;
    if (Guarded([&] { ListObjectNames(m_context, 0, classID, &names, &status); }) !=
            kNothingRaised ||
        status != kStatusDone)
        return named;
    CObList list;
    LoadTransferList(names.data, names.size, list);
    for (POSITION at = list.GetHeadPosition(); at;) {
        CSObjectNames* record = static_cast<CSObjectNames*>(list.GetNext(at));
        named.push_back({(const char*)record->GetName(), record->GetID()});
    }
    // The records are freed only after their names have been copied out into std::string.
    DeleteTransferList(list);
    return named;
}

// Finds the agent whose name matches this computer's, compared without regard to case; 0 when no
// agent bears that name.
NeoID BatchClient::LocalAgentID()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof name;
    GetComputerNameA(name, &length);
    for (const auto& named : ListNames(kClassAgent))
        if (lstrcmpiA(named.first.c_str(), name) == 0)
            return named.second;
    return 0;
}

// Asks the server for an unused object ID. *status gets the fault code when the call raised, and
// the server's answer otherwise; the ID is 0 on either failure.
NeoID BatchClient::NewID(long* status)
{
    LONG id = 0, answered = -1;
    DWORD fault = Guarded([&] { NewObjectID(m_context, &id, &answered); });
    if (status)
        *status = fault != kNothingRaised ? (long)fault : answered;
    return fault == kNothingRaised && answered == kStatusDone ? id : 0;
}

long BatchClient::Delete(NeoID id)
{
    LONG ids[1] = {id};
    LONG status = -1;
    DWORD fault = Guarded([&] { DeleteObjects(m_context, 1, ids, &status); });
    return fault != kNothingRaised ? (long)fault : status;
}

// Builds the batch's image and stores it in one call. On success the batch's name is kept in
// m_names, which RunLogs uses to find the batch's log holder. status must not be null.
NeoID BatchClient::StoreBatch(const BatchPlan& plan, NeoID agentID, long* status)
{
    PreparedBatch prepared;
    if (!PrepareBatch(plan, agentID, &prepared, status))
        return 0;
    if ((*status = StoreImageBytes(prepared.image)) != kStatusDone)
        return 0;
    m_names[prepared.batchID] = plan.name;
    return prepared.batchID;
}

bool BatchClient::PrepareBatch(const BatchPlan& plan, NeoID agentID, PreparedBatch* prepared,
                               long* status)
{
    // Every object gets its ID from the server, so that it is new there:
    // all of them first, so that a refused one leaves nothing to send.
    size_t wanted = 2 + !plan.watchedFolder.empty() + 2 * (bool)plan.period + plan.steps.size() +
                    plan.links.size();
    // The count is 2 for batch and trigger, 1 for a watch, 2 for schedule and period, one for each
    // step and link, and one for each condition whose conditionID is 0. It must match the file()
    // calls that take ids.at(next++), or at() throws. For example, 3 steps and 3 links, two of
    // them conditioned, with no folder or period, want 2+3+3+2 = 10.
    for (const StepLink& planned : plan.links)
        wanted += planned.op >= 0 && planned.conditionID == 0;
    std::vector<NeoID> ids;
    while (ids.size() < wanted) {
        NeoID id = NewID(status);
        // Stops at the first refused ID; the IDs handed out before it are left unused.
        if (id == 0)
            return false;
        ids.push_back(id);
    }
    // Held from here to the end of the method, across building the image and turning it into
    // bytes.
    CNeoLock lock;
    Image image;
    CFocusDatabases focus(image.get(), image.get());
    size_t next = 0;
    // Files an object under parent, with the next reserved ID unless id is given, and returns its
    // ID; the CNeoRef takes the newly created object over for the time of the filing.
    auto file = [&](CPPersistBase* object, NeoID parent, const std::string& name,
                    long diagramKey = -1, NeoID id = 0, long runInstance = 0) {
        CNeoRef<CPPersistBase> created(object);
        object->setID(id ? id : ids.at(next++));
        object->SetParentID(parent);
        object->SetName(name.c_str());
        object->SetDiagramKey(diagramKey);
        object->SetRunInstance(runInstance);
        image->addObject(object, TRUE, NULL);
        return object->getID();
    };
    CPBatch* batch = static_cast<CPBatch*>(CPBatch::Create());
    batch->SetStatusValue(kBatchIdle);
    batch->SetSavedStatus(kBatchIdle);
    // One below the key the next link would get, PlanLinkKey(plan, links.size()).
    batch->SetDiagramKeyCounter(PlanLinkKey(plan, plan.links.size()) - 1);
    batch->SetLinkCounter((NeoID)plan.links.size());
    if (!plan.diagram.empty()) {
        ENeoBlob diagram;
        diagram.setBlob(plan.diagram.data(), (unsigned long)plan.diagram.size());
        batch->SetDiagramData(diagram);
    }
    batch->SetAccount(plan.account.c_str());
    batch->SetPassword(plan.password.c_str());
    NeoID batchID = file(batch, 0, plan.name);
    CPTriggerSchedule* trigger = static_cast<CPTriggerSchedule*>(CPTriggerSchedule::Create());
    // An extra reference, held by `held`, keeps the trigger usable after file() has let go of its
    // own, because SetScheduleID changes it afterwards.
    trigger->refer();
    CNeoRef<CPTriggerSchedule> held(trigger);
    NeoID triggerID = file(trigger, batchID, "start", PlanTriggerKey());
    if (plan.period) {
        // The item's own schedule and its period, filed as run instances as
        // the console files a schedule copied into a trigger.
        NeoID scheduleID =
            file(static_cast<CPPersistBase*>(CPSchedule::Create()), triggerID, "schedule", -1, 0, 1);
        trigger->SetScheduleID(scheduleID);
        // Marked changed because its schedule ID was set after the trigger was added to the image.
        trigger->setDirty(kNeoChanged);
        CPScheduleItem* item = static_cast<CPScheduleItem*>(CPScheduleItem::Create());
        // The plan's period function sets up the item's evaluator before the item is filed.
        plan.period(item->GetEvaluator());
        file(item, scheduleID, "period", -1, 0, 1);
    }
    // Stays 0 when the plan watches no folder, so a link from -2 then gets source 0.
    NeoID watchID = 0;
    if (!plan.watchedFolder.empty()) {
        CPTriggerDirNotify* watch = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
        watch->SetDirectory(plan.watchedFolder.c_str());
        watch->SetChangeFilter(FILE_NOTIFY_CHANGE_FILE_NAME);
        watchID = file(watch, batchID, "watch");
    }
    // A single agent with only its ID set, appended to the allowed agents of every step.
    CPAgent allowed;
    allowed.setID(agentID);
    std::vector<NeoID> stepIDs;
    for (const PlannedStep& planned : plan.steps) {
        CPProcessBase* step;
        if (!planned.script.empty()) {
            CPProcessScript* script = static_cast<CPProcessScript*>(CPProcessScript::Create());
            script->SetScript(planned.script.c_str());
            script->SetStepType(kBatchScriptStep);
            step = script;
        } else {
            CPProcessExe* exe = static_cast<CPProcessExe*>(CPProcessExe::Create());
            // A script takes precedence over a program. With neither, the commands run through
            // cmd.exe: commands "echo x" and no program give cmd.exe with "/c echo x".
            bool shell = planned.program.empty();
            exe->SetProgramPath(shell ? kCommandShell : planned.program.c_str());
            exe->SetArguments(((shell ? "/c " : "") + planned.commands).c_str());
            exe->SetStepType(kBatchProcessStep);
            step = exe;
        }
        step->SetExitCode(planned.terminationCode);
        if (planned.durationSeconds != 0) {
            step->SetDurationLimit(planned.durationSeconds);
            step->SetDurationUnit(kSeconds);
        }
        // A retry maximum of 0 leaves retries unset; otherwise the rule given is kNotEqualTo 0.
        if (planned.retryMaximum != 0) {
            step->SetRetryMaximum(planned.retryMaximum);
            step->SetRetryRule(kNotEqualTo, 0, 0);
        }
        step->GetAllowedAgents().Append(&allowed);
        step->SetAccount(plan.account.c_str());
        step->SetPassword(plan.password.c_str());
        // The diagram key comes from the step's position, counted before it is pushed, so the
        // first step gets PlanStepKey(0).
        stepIDs.push_back(file(step, batchID, planned.name, PlanStepKey(stepIDs.size())));
    }
    for (const StepLink& planned : plan.links) {
        CPBatchLink* link = static_cast<CPBatchLink*>(CPBatchLink::Create());
        // A from of -2 is the watch, any other negative from is the start trigger, and 0 or more
        // is an index into plan.steps; at() throws on an index past the steps.
        link->SetSourceID(planned.from == -2 ? watchID
                          : planned.from < 0    ? triggerID
                                                : stepIDs.at(planned.from));
        link->SetTargetID(stepIDs.at(planned.to));
        // &planned - &plan.links[0] is this link's index in plan.links.
        NeoID linkID = file(link, batchID, planned.name, PlanLinkKey(plan, &planned - &plan.links[0]));
        // A negative op leaves the link without a condition. Otherwise a condition item hangs
        // under the link, with the plan's conditionID, or the next reserved ID when that is 0.
        if (planned.op >= 0) {
            CPBatchLinkItem* condition = static_cast<CPBatchLinkItem*>(CPBatchLinkItem::Create());
            condition->SetCondition(planned.op, planned.value, 0);
            file(condition, linkID, "", -1, planned.conditionID);
        }
    }
    unsigned long length = 0;
    // The bytes are copied into prepared->image while the Image still exists, before its
    // destructor closes the database.
    const BYTE* bytes = GetImageBytes(image.get(), &length);
    prepared->batchID = batchID;
    prepared->image.assign(reinterpret_cast<const char*>(bytes), length);
    *status = kStatusDone;
    return true;
}

// Takes over a just-created object, gives it a new ID and the name, lets fill set the rest and
// stores it alone. Returns 0, with *status set, when the ID or the store is refused.
NeoID BatchClient::StoreTemplate(CPPersistBase* object, const std::string& name, long* status,
                                 const std::function<void(CPPersistBase*)>& fill)
{
    CNeoRef<CPPersistBase> stored(object);
    NeoID id = NewID(status);
    if (id == 0)
        return 0;
    CNeoLock lock;
    Image image;
    CFocusDatabases focus(image.get(), image.get());
    object->setID(id);
    object->SetName(name.c_str());
    if (fill)
        fill(object);
    image->addObject(object, TRUE, NULL);
    return (*status = StoreImage(image.get())) == kStatusDone ? object->getID() : 0;
}

NeoID BatchClient::StoreScriptTemplate(const std::string& name, const std::string& text, long* status)
{
    return StoreTemplate(static_cast<CPPersistBase*>(CPProcessScript::Create()), name, status,
                         [&](CPPersistBase* script) {
                             static_cast<CPProcessScript*>(script)->SetScript(text.c_str());
                         });
}

NeoID BatchClient::StoreAgent(const std::string& name, long* status)
{
    return StoreTemplate(static_cast<CPPersistBase*>(CPAgent::Create()), name, status);
}

NeoID BatchClient::StoreScheduleTemplate(const std::string& name, long* status)
{
    return StoreTemplate(static_cast<CPPersistBase*>(CPSchedule::Create()), name, status);
}

// The stored batch with its children as raw image bytes; empty when the call faulted or was
// refused.
std::string BatchClient::ReadBatchImage(NeoID batchID)
{
    Reply reply;
    LONG status = -1;
    if (Guarded([&] { GetObjectByID(m_context, kClassBatch, batchID, &reply, &status); }) !=
            kNothingRaised ||
        status != kStatusDone)
        return std::string();
    return std::string(reinterpret_cast<const char*>(reply.data), reply.size);
}

// Holds the library lock for the store, which StoreBlob gives up around the remote call; the
// string's bytes are passed without a copy.
long BatchClient::StoreImageBytes(const std::string& image)
{
    CNeoLock lock;
    return StoreBlob({(unsigned long)image.size(), (BYTE*)image.data()});
}

// Fetches the object into an image, lets edit change it and stores the whole image back; -1 when
// the fetch failed, the store's status otherwise.
long BatchClient::StoreEdited(NeoClassID classID, NeoID id,
                              const std::function<void(CNeoDatabase*)>& edit)
{
    CNeoLock lock;
    Image image;
    if (!FetchInto(m_context, classID, id, image))
        return -1;
    CFocusDatabases focus(image.get(), image.get());
    edit(image.get());
    return StoreImage(image.get());
}

bool BatchClient::Inspect(NeoClassID classID, NeoID id,
                          const std::function<void(CNeoDatabase*)>& look)
{
    CNeoLock lock;
    Image image;
    if (!FetchInto(m_context, classID, id, image))
        return false;
    CFocusDatabases focus(image.get(), image.get());
    look(image.get());
    return true;
}

long BatchClient::StoreImage(CNeoDatabase* image)
{
    unsigned long length = 0;
    const BYTE* bytes = GetImageBytes(image, &length);
    return StoreBlob({length, const_cast<BYTE*>(bytes)});
}

// Returns Guarded's fault code when the call raised, and the server's status otherwise.
long BatchClient::StoreBlob(RpcBlob blob)
{
    LONG stored = -1;
    DWORD fault;
    {
        CNeoCriticalRelease release;
        fault = Guarded([&] { StoreObjects(m_context, &blob, 0, NULL, &stored); });
    }
    return fault != kNothingRaised ? (long)fault : stored;
}

long BatchClient::SetStatus(NeoID batchID, long batchStatus)
{
    LONG status = -1;
    DWORD fault = Guarded([&] { SetBatchStatus(m_context, batchID, batchStatus, &status); });
    return fault != kNothingRaised ? (long)fault : status;
}

// A default BatchState comes back when the fetch fails or the batch is not found in the image.
BatchState BatchClient::Read(NeoID batchID)
{
    BatchState state;
    CNeoLock lock;
    Image image;
    if (!FetchInto(m_context, kClassBatch, batchID, image))
        return state;
    CNeoRef<CPBatch> batch(
        static_cast<CPBatch*>(CPPersistBase::FindByID(image.get(), kClassBatch, batchID)));
    if (batch)
        state = {batch->GetStatus(), batch->GetPhase(), (long)batch->GetRunNumber()};
    return state;
}

bool BatchClient::WaitForRunEnd(NeoID batchID, long run, long status, DWORD timeoutMs)
{
    // The status alone is cheap to ask; the batch with all its steps is read
    // only once the status is back, for its run number with its status: a
    // run that began between the two asks has the status it began from
    // (queued) in the first and its own number in the second.
    timeoutMs = WaitBound(timeoutMs);
    // Polls every 100 ms. The end counts only when the cheap status, the status of the read batch
    // and a run number of at least run all agree; waiting for run 3, a batch read with number 2 is
    // an earlier run's end and is passed over.
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100)) {
        LONG batchStatus = -1, called = -1;
        if (Guarded([&] { GetBatchStatus(m_context, batchID, &batchStatus, &called); }) !=
                kNothingRaised ||
            called != kStatusDone || batchStatus != status)
            continue;
        const BatchState state = Read(batchID);
        if (state.status == status && state.runNumber >= run)
            return true;
    }
    return false;
}

std::vector<std::pair<long, NeoID>> BatchClient::RunLogs(NeoID batchID)
{
    std::vector<std::pair<long, NeoID>> runs;
    // The logs hang under the batch's log holder, which bears its name.
    NeoID holderID = 0;
    // m_names[batchID] adds an empty name for a batch that this client did not store; when several
    // holders share the name, the last one listed wins.
    for (const auto& named : ListNames(kClassBatchLogConnector))
        if (named.first == m_names[batchID])
            holderID = named.second;
    Reply logs;
    LONG status = -1;
    if (Guarded([&] { ListBatchLogs(m_context, 2, holderID, &logs, &status); }) !=
            kNothingRaised ||
        status != kStatusDone)
        return runs;
    CObList list;
    LoadTransferList(logs.data, logs.size, list);
    for (POSITION at = list.GetHeadPosition(); at;) {
        CSBatchLogDetails* record = static_cast<CSBatchLogDetails*>(list.GetNext(at));
        runs.push_back({(long)record->GetRunNumber(), record->GetID()});
    }
    DeleteTransferList(list);
    // Sorted by run number and then by log ID, so back() is the highest run.
    std::sort(runs.begin(), runs.end());
    return runs;
}

std::vector<long> BatchClient::RunNumbers(NeoID batchID)
{
    std::vector<long> numbers;
    for (const auto& run : RunLogs(batchID))
        numbers.push_back(run.first);
    return numbers;
}

std::vector<LoggedItem> BatchClient::LastRunLog(NeoID batchID)
{
    std::vector<LoggedItem> items;
    const std::vector<std::pair<long, NeoID>> runs = RunLogs(batchID);
    LoggedRun last;
    // Empty when there is no log or the newest one cannot be read; the items come in start-time
    // order, as ReadRunLog sorted them.
    if (runs.empty() || !ReadRunLog(runs.back().second, &last))
        return items;
    for (auto& entry : last.items)
        items.push_back(entry.second);
    return items;
}

std::vector<LoggedRun> BatchClient::AllRunLogs(NeoID batchID)
{
    std::vector<LoggedRun> logs;
    for (const auto& run : RunLogs(batchID)) {
        // A log that could not be read still appears, with run number -1 and zero times, so the
        // list keeps one entry per run.
        LoggedRun read = {-1, 0, 0, {}};
        ReadRunLog(run.second, &read);
        logs.push_back(read);
    }
    return logs;
}

bool BatchClient::ReadRunLog(NeoID logID, LoggedRun* run)
{
    CNeoLock lock;
    Image image;
    if (!FetchInto(m_context, kClassBatchLog, logID, image))
        return false;
    CFocusDatabases focus(image.get(), image.get());
    CNeoRef<CPBatchLog> log(
        static_cast<CPBatchLog*>(CPPersistBase::FindByID(image.get(), kClassBatchLog, logID)));
    if (!log)
        return false;
    *run = {log->GetRunNumber(), log->GetStartTime().m_dt, log->GetEndTime().m_dt, {}};
    // Process items are read before link items; objects the iterator yields whose class is not the
    // one asked for are skipped.
    for (NeoClassID classID : {kClassBatchLogItemProcess, kClassBatchLogItemLink}) {
        std::unique_ptr<CNeoIndexIterator> found(image->getIterator(classID, NULL));
        for (CNeoPersist* object = found->first(); object; object = found->nextObject()) {
            CNeoRef<CPBatchLogItemBase> item(static_cast<CPBatchLogItemBase*>(object));
            if (item->getClassID() != classID)
                continue;
            // The result flag is HasResult for a process item and a nonzero counter for a link
            // item; the item counts as finished when an end time was logged.
            LoggedItem logged = {classID,
                                 (const char*)item->GetName(),
                                 (unsigned long)item->GetExitCode(),
                                 (const char*)item->GetStandardOut(),
                                 (const char*)item->GetServerMessage(),
                                 item->GetEndTime().m_dt != 0,
                                 classID == kClassBatchLogItemProcess
                                     ? !!static_cast<CPBatchLogItemProcess*>(item.get())->HasResult()
                                     : item->GetCounter() != 0,
                                 (long)item->GetCounter(),
                                 item->GetEndTime().m_dt};
            run->items.push_back({item->GetStartTime().m_dt, logged});
        }
    }
    // A stable sort keeps process items ahead of link items that started at the same time.
    std::stable_sort(run->items.begin(), run->items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

// Check exits with checkExit: 0 follows the link to report, anything else the link to recover, so
// checkExit 3 runs check and then recover. The start link has op -1 and gets no condition.
BatchPlan ThreeStepPlan(const char* name, int checkExit)
{
    char check[64];
    sprintf(check, "echo checking the disk & exit %d", checkExit);
    return {name,
            {{"check", check},
             {"report", "echo all is well"},
             {"recover", "echo recovering after the check"}},
            {{"start -> check", -1, 0, -1, 0},
             {"check -> report when 0", 0, 1, kEqualTo, 0},
             {"check -> recover when not 0", 0, 2, kNotEqualTo, 0}}};
}

void PrintRunLog(const BatchPlan& plan, const std::vector<LoggedItem>& items)
{
    auto ran = [&](const std::string& step) {
        for (const LoggedItem& item : items)
            if (item.classID == kClassBatchLogItemProcess && item.name == step)
                return true;
        return false;
    };
    for (const LoggedItem& item : items) {
        if (item.classID != kClassBatchLogItemProcess)
            continue;
        std::string output = item.output;
        // Trailing line ends are cut off, so the output prints on one line inside its quotes.
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        printf("  step %-8s exit code %lu, output \"%s\"\n           server: %s\n",
               item.name.c_str(), item.exitCode, output.c_str(), item.message.c_str());
    }
    for (const LoggedItem& item : items) {
        if (item.classID != kClassBatchLogItemLink)
            continue;
        // A link counts as followed when its target step appears among the logged process items;
        // the exit code printed is the one the link item logged.
        for (const StepLink& link : plan.links)
            if (link.name == item.name && link.to >= 0)
                printf("  link \"%s\" on exit code %lu: %s\n", item.name.c_str(), item.exitCode,
                       ran(plan.steps[link.to].name) ? "followed" : "not followed");
    }
}

// Runs body and turns a CNeoException into a printed code and text and a result of 1; other
// exceptions pass through.
int RunPrintingDatabaseFailures(int (*body)())
{
    try {
        return body();
    } catch (CNeoException* e) {
        printf("database failure %d: %s\n", (int)e->getCode(), (const char*)e->getText());
        e->Delete();
        return 1;
    }
}
