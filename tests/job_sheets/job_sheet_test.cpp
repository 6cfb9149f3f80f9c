// The process sheet against a real zqserver: stored templates load and
// store back unchanged, edits store what the page shows, refused input keeps
// the sheet open on its page with nothing stored, new templates are created
// and stored ones edited page by page; Test Access against the stand-in
// server, whose account tests refuse at will.
#include "sheet_fixture.h"

#include <console/utility.h>

#include <apply_states.h>

#include <functional>

using namespace sheets;

namespace
{
using JobSheet = Driven<CJobDialog>;

// A path without blanks passes the sheet's path check unquoted. It is the baseline program of
// every stored template, and the path expected to remain when a store is refused.
const char* const kProgram = "C:\\windows\\system32\\cmd.exe";

// Where Fields finds the agents' names.
CNeoDatabase* gAgentsDatabase = NULL;

// Every field the sheet edits, as one line, for whole comparisons.
std::string Fields(CPProcessExe* p)
{
    // Builds one line with every field the sheet edits. The environment block is copied with its
    // length, and each NUL separator becomes '|', so "A=1\0B=2\0\0" prints as "A=1|B=2||" instead
    // of stopping at the first NUL under %s. A null blob gives an empty block. Each allowed agent
    // is looked up by ID in gAgentsDatabase and printed as its name and a comma; one that is not
    // found prints "?,".
    CString line;
    const ENeoBlob& env = p->GetEnvironment();
    std::string block((const char*)env.getBlob(), env.getBlob() ? env.getLength() : 0);
    for (char& c : block)
        if (c == '\0')
            c = '|';
    PersistentIdArray& agents = p->GetAllowedAgents();
    CString agentList;
    for (int i = 0, n = agents.GetCount(); i < n; ++i) {
        CNeoRef<CPPersistBase> agent(agents.FindObjectAt(i, gAgentsDatabase, kClassAgent));
        agentList += agent.get() ? agent->GetName() + "," : CString("?,");
    }
    line.Format("name=%s desc=%s path=%s args=%s dir=%s kind=%ld prio=%ld desk=%ld user=%s pw=%s "
                "capture=%ld exit=%lu msg=%s env=%s mem=%ld ws=%ld cpu=%ld/%ld dur=%ld/%ld "
                "mode=%ld inst=%ld repl=%ld restart=%ld/%ld/%lu/%lu agents=%s",
                (const char*)p->GetName(), (const char*)p->GetDescription(),
                (const char*)p->GetProgramPath(), (const char*)p->GetArguments(),
                (const char*)p->GetWorkingDirectory(), p->GetProgramKind(), p->GetCpuPriority(),
                p->GetInteractive(), (const char*)p->GetAccount(), (const char*)p->GetPassword(),
                p->GetCaptureOptions(), p->GetExitCode(), (const char*)p->GetServerMessage(),
                block.c_str(), p->GetStartMemoryLimit(), p->GetWorkingSetLimit(),
                p->GetCpuTimeLimit(), p->GetCpuTimeUnit(), p->GetDurationLimit(),
                p->GetDurationUnit(), p->GetInstanceMode(), p->GetActiveInstanceLimit(),
                p->GetReplaceFlag(), p->GetRetryMaximum(), p->GetRetryOperator(),
                p->GetRetryValue(), p->GetRetryUpperValue(), (const char*)agentList);
    // The text is copied into the returned std::string before line goes out of scope.
    return (const char*)line;
}

// A template as a user leaves it after filling every page once.
void Typical(CPProcessExe* p)
{
    // Concurrent instances with a limit of 0 are what the sheet shows as Infinite. The minute
    // units match what the sheet stores for unchecked limits, so OK on an untouched sheet changes
    // none of these fields.
    p->SetDescription("copies the logs");
    p->SetProgramPath(kProgram);
    p->SetArguments("/c copy a b");
    p->SetWorkingDirectory("C:\\temp");
    p->SetProgramKind(1);
    p->SetCpuPriority(0);
    p->SetInteractive(0);
    p->SetCaptureOptions(kCaptureStdOut);
    p->SetExitCode(255);
    p->SetServerMessage("stopped");
    p->SetInstanceMode(kConcurrentInstances);
    p->SetActiveInstanceLimit(0);
    p->SetCpuTimeUnit(kMinutes);
    p->SetDurationUnit(kMinutes);
}

// The length counts every NUL, the literal's closing one included. For example, "A=1\0B=two\0" is
// 4 + 6 characters plus the implicit terminator, 11 bytes, so the block ends with two NULs.
void SetEnvironment(CPProcessExe* p, const char* block, unsigned long length)
{
    p->SetEnvironment(block, length);
}

class JobSheetAgainstFakeServer : public AgainstFakeServer
{
};

class JobSheetAgainstServer : public AgainstServer
{
protected:
    // Points gAgentsDatabase at m_agents so Fields can name agents, then loads the agents the
    // server already has. TearDown clears the pointer before the fixture and its database go away.
    void SetUp() override
    {
        AgainstServer::SetUp();
        gAgentsDatabase = m_agents.get();
        m_connection.GetObjectsByClass(m_agents.get(), 0, kClassAgent);
    }
    void TearDown() override
    {
        gAgentsDatabase = NULL;
        AgainstServer::TearDown();
    }
    // Agents stored on the server, and read into the agents database.
    void AddAgents(std::initializer_list<const char*> names)
    {
        // Stores each name on the server, then reads the whole agent class again so the new agents
        // join those already loaded.
        for (const char* name : names)
            StoreAgent(name);
        m_connection.GetObjectsByClass(m_agents.get(), 0, kClassAgent);
    }
    // A linear scan of the loaded agents by name, under the lock; it returns 0 when no agent has
    // that name.
    long AgentID(const char* name)
    {
        CNeoLock lock;
        CNeoIndexIterator agents(m_agents.get(), kClassAgent);
        for (CNeoPersist* found = agents.first(); found; found = agents.nextObject()) {
            CNeoRef<CPPersistBase> agent(static_cast<CPPersistBase*>(found));
            if (agent->GetName() == name)
                return agent->getID();
        }
        return 0;
    }
    // Reads into a new database on each call, so the result is the server's copy and not an object
    // the sheet still holds; "missing" when the read returns nothing.
    std::string StoredFields(long id)
    {
        ConsoleDatabase back;
        CNeoLock lock;
        CNeoRef<CPProcessExe> stored(Read<CPProcessExe>(back, kClassProcessExe, id));
        return stored.get() ? Fields(stored.get()) : "missing";
    }
    // The ID of the template with the name, 0 when the server has none.
    long TemplateNamed(const char* name)
    {
        // Only the first template that the name lookup brought in is used; the ID is 0 when the
        // server returned none.
        ConsoleDatabase found;
        m_connection.GetObjectByName(found.get(), kClassProcessExe, name);
        CNeoLock lock;
        CNeoIndexIterator all(found.get(), kClassProcessExe);
        CNeoRef<CNeoPersist> first(all.first());
        return first.get() ? first->getID() : 0;
    }

    ConsoleDatabase m_agents;
};
}  // namespace

// Stored templates open with their values on the pages, and OK stores them
// back unchanged.
TEST_F(JobSheetAgainstServer, StoredTemplatesLoadAndStoreBackUnchanged)
{
    AddAgents({"AGENT-A", "AGENT-B"});
    // Captured by value in the last case, which adds AGENT-B to the allowed list by ID alone.
    const long agentB = AgentID("AGENT-B");
    struct Shown {
        int page;
        UINT control;
        const char* text;
    };
    struct Case {
        const char* name;
        std::function<void(CPProcessExe*)> fill;
        std::vector<Shown> texts;
        std::vector<UINT> checkedConstraints;
    };
    // Each case stores Typical plus its own fill, then checks the listed texts on their pages and
    // the listed checks and radios on Constraints. In the first case, the memory, working set, CPU
    // and duration texts are what the page shows for limits that neither Typical nor the case
    // sets.
    const Case cases[] = {
        {"unlimited parallel shows Infinite", [](CPProcessExe*) {},
         {{kConstraints, IDC_INSTANCES, "Infinite"}, {kConstraints, IDC_MEMORY, "1024"},
          {kConstraints, IDC_WORKING_SET, "512"}, {kConstraints, IDC_CPU, "5"},
          {kConstraints, IDC_DURATION, "10"}},
         {IDC_PARALLEL, IDC_NO_RESTART}},
        {"every limit set",
         [](CPProcessExe* p) {
             p->SetStartMemoryLimit(2048);
             p->SetWorkingSetLimit(700);
             p->SetCpuTimeLimit(3);
             p->SetCpuTimeUnit(kHours);
             p->SetDurationLimit(30);
             p->SetDurationUnit(kSeconds);
             p->SetActiveInstanceLimit(4);
         },
         {{kConstraints, IDC_MEMORY, "2048"}, {kConstraints, IDC_WORKING_SET, "700"},
          {kConstraints, IDC_CPU, "3"}, {kConstraints, IDC_DURATION, "30"},
          {kConstraints, IDC_INSTANCES, "4"}},
         {IDC_MEMORY_CHECK, IDC_WORKING_SET_CHECK, IDC_CPU_CHECK, IDC_DURATION_CHECK, IDC_PARALLEL}},
        {"serial replacing the previous instance",
         [](CPProcessExe* p) {
             p->SetInstanceMode(kSingleInstance);
             p->SetReplaceFlag(1);
         },
         {}, {IDC_SERIAL, IDC_TERMINATE_PREVIOUS}},
        {"restart between two codes",
         [](CPProcessExe* p) {
             p->SetRetryMaximum(3);
             // Condition 4 with bounds 5 and 9; 4 is the index the other tests choose for the
             // between condition, which shows both bounds.
             p->SetRetryRule(4, 5, 9);
         },
         {{kConstraints, IDC_RESTART_COUNT, "3"}, {kConstraints, IDC_RESTART_LOWER, "5"},
          {kConstraints, IDC_RESTART_UPPER, "9"}},
         {IDC_RESTART}},
        {"environment, capture and account",
         [agentB](CPProcessExe* p) {
             SetEnvironment(p, "A=1\0B=two\0", 11);
             p->SetCaptureOptions(kCaptureStdOut | kCaptureStdErr);
             p->SetExitCode(7);
             p->SetAccount("DOMAIN\\batch");
             p->SetPassword("secret");
             // A CPU priority of -2 is expected to show as "Low" on the Rules page.
             p->SetCpuPriority(-2);
             p->SetProgramKind(3);
             p->SetInteractive(1);
             CPAgent agent;
             agent.setID(agentB);
             p->GetAllowedAgents().Append(&agent);
         },
         {{kRules, IDC_ACCOUNT_USER, "DOMAIN\\batch"}, {kEnvironment, IDC_EXIT_CODE, "7"},
          {kRules, IDC_PRIORITY, "Low"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long id = Store<CPProcessExe>(c.name, [&](CPProcessExe* p) {
            Typical(p);
            c.fill(p);
        });
        // The snapshot is taken from the server, so comparing after OK covers every field Fields
        // prints, environment and agents included.
        const std::string before = StoredFields(id);
        JobSheet sheet("Process Template Properties");
        sheet.sheet.SetMode(kStoredTemplate);
        sheet.sheet.SetObjectID(id);
        ASSERT_TRUE(sheet.Open());
        EXPECT_EQ(sheet.Get(kRules, IDC_STEP_NAME), c.name);
        for (const Shown& s : c.texts)
            EXPECT_EQ(sheet.Get(s.page, s.control), s.text) << "control " << s.control;
        // Inside this loop id is a control ID; it hides the template ID only for these two lines.
        for (UINT id : c.checkedConstraints)
            EXPECT_TRUE(sheet.Checked(kConstraints, id)) << "control " << id;
        EXPECT_TRUE(sheet.Ok());
        // An unchanged line proves that loading and storing round-trip every field the sheet
        // edits.
        EXPECT_EQ(StoredFields(id), before);
        EXPECT_TRUE(Messages::Shown().empty());
    }
}

// What a user changes on the pages is what the server then holds.
TEST_F(JobSheetAgainstServer, EditsStoreWhatThePagesShow)
{
    struct Case {
        const char* name;
        std::function<void(CPProcessExe*)> fill;
        std::function<void(JobSheet&)> edit;
        std::function<void(CPProcessExe*)> expect;
    };
    // Each case stores Typical plus its fill, applies the edit, presses OK, then checks the copy
    // read back from the server.
    const Case cases[] = {
        {"typing infinite stores no limit",
         [](CPProcessExe* p) { p->SetActiveInstanceLimit(6); },
         [](JobSheet& s) { s.Set(kConstraints, IDC_INSTANCES, "infinite"); },
         [](CPProcessExe* p) {
             EXPECT_EQ(p->GetInstanceMode(), kConcurrentInstances);
             EXPECT_EQ(p->GetActiveInstanceLimit(), 0);
         }},
        {"unchecked limits store 0 and minutes",
         [](CPProcessExe* p) {
             p->SetStartMemoryLimit(100);
             p->SetCpuTimeLimit(3);
             p->SetCpuTimeUnit(kHours);
             p->SetDurationLimit(4);
             p->SetDurationUnit(kSeconds);
         },
         [](JobSheet& s) {
             // Passing false clears the check; the stored limits must then read 0, with minutes as
             // the unit, whatever was stored before.
             s.Click(kConstraints, IDC_MEMORY_CHECK, false);
             s.Click(kConstraints, IDC_CPU_CHECK, false);
             s.Click(kConstraints, IDC_DURATION_CHECK, false);
         },
         [](CPProcessExe* p) {
             EXPECT_EQ(p->GetStartMemoryLimit(), 0);
             EXPECT_EQ(p->GetCpuTimeLimit(), 0);
             EXPECT_EQ(p->GetCpuTimeUnit(), kMinutes);
             EXPECT_EQ(p->GetDurationLimit(), 0);
             EXPECT_EQ(p->GetDurationUnit(), kMinutes);
         }},
        {"serial stores no instance limit",
         [](CPProcessExe* p) { p->SetActiveInstanceLimit(6); },
         [](JobSheet& s) {
             // Choosing serial must also drop the stored instance limit of 6 to 0.
             s.Radio(kConstraints, IDC_PARALLEL, IDC_SERIAL, IDC_SERIAL);
             s.Click(kConstraints, IDC_TERMINATE_PREVIOUS);
         },
         [](CPProcessExe* p) {
             EXPECT_EQ(p->GetInstanceMode(), kSingleInstance);
             EXPECT_EQ(p->GetActiveInstanceLimit(), 0);
             EXPECT_EQ(p->GetReplaceFlag(), 1);
         }},
        {"don't restart stores count 0",
         [](CPProcessExe* p) {
             p->SetRetryMaximum(2);
             // A stored restart rule, so choosing Don't Restart has something to clear.
             p->SetRetryRule(2, 1, 0);
         },
         [](JobSheet& s) { s.Radio(kConstraints, IDC_NO_RESTART, IDC_RESTART, IDC_NO_RESTART); },
         [](CPProcessExe* p) { EXPECT_EQ(p->GetRetryMaximum(), 0); }},
        {"restart less than keeps the upper text too", [](CPProcessExe*) {},
         [](JobSheet& s) {
             s.Radio(kConstraints, IDC_NO_RESTART, IDC_RESTART, IDC_RESTART);
             s.Set(kConstraints, IDC_RESTART_COUNT, "2");
             // Index 0 is the less-than condition, which reads only the lower bound; the upper
             // text is still expected to be stored, as 8.
             s.Choose(kConstraints, IDC_RESTART_CONDITION, 0);
             s.Set(kConstraints, IDC_RESTART_LOWER, "3");
             s.Set(kConstraints, IDC_RESTART_UPPER, "8");
         },
         [](CPProcessExe* p) {
             EXPECT_EQ(p->GetRetryMaximum(), 2);
             EXPECT_EQ(p->GetRetryOperator(), 0);
             EXPECT_EQ(p->GetRetryValue(), 3u);
             EXPECT_EQ(p->GetRetryUpperValue(), 8u);
         }},
        {"an empty exit code stores 0", [](CPProcessExe* p) { p->SetExitCode(9); },
         [](JobSheet& s) { s.Set(kEnvironment, IDC_EXIT_CODE, "  "); },
         [](CPProcessExe* p) { EXPECT_EQ(p->GetExitCode(), 0u); }},
        {"empty environment entries are left out",
         [](CPProcessExe* p) { SetEnvironment(p, "OLD=1\0", 7); },
         [](JobSheet& s) {
             // Each insert goes to index 0, so the rows end as A=1, an empty row, B=2 and OLD=1.
             // The empty row is dropped, and the block is 4 + 4 + 6 bytes plus the closing NUL, 15
             // in all.
             CListBox* list = (CListBox*)s.Page(kEnvironment)->GetDlgItem(IDC_ENVIRONMENT_LIST);
             list->InsertString(0, "B=2");
             list->InsertString(0, "");
             list->InsertString(0, "A=1");
         },
         [](CPProcessExe* p) {
             const ENeoBlob& env = p->GetEnvironment();
             EXPECT_EQ(std::string((const char*)env.getBlob(), env.getLength()),
                       std::string("A=1\0B=2\0OLD=1\0\0", 15));
         }},
        {"an emptied environment stores nothing",
         [](CPProcessExe* p) { SetEnvironment(p, "OLD=1\0", 7); },
         [](JobSheet& s) {
             CListBox* list = (CListBox*)s.Page(kEnvironment)->GetDlgItem(IDC_ENVIRONMENT_LIST);
             // Removing the only row must store a zero-length block, not a lone terminator.
             list->DeleteString(0);
         },
         [](CPProcessExe* p) { EXPECT_EQ(p->GetEnvironment().getLength(), 0u); }},
        {"capture flags from the checks",
         [](CPProcessExe* p) { p->SetCaptureOptions(kCaptureStdOut); },
         [](JobSheet& s) {
             // Stdout is cleared and stderr set, so the stored options must be exactly
             // kCaptureStdErr.
             s.Click(kEnvironment, IDC_CAPTURE_STDOUT, false);
             s.Click(kEnvironment, IDC_CAPTURE_STDERR, true);
         },
         [](CPProcessExe* p) { EXPECT_EQ(p->GetCaptureOptions(), kCaptureStdErr); }},
        {"no impersonation stores no account",
         [](CPProcessExe* p) {
             // An account is stored first, so clearing the impersonate check has both values to
             // remove.
             p->SetAccount("u");
             p->SetPassword("p");
         },
         [](JobSheet& s) { s.Click(kRules, IDC_IMPERSONATE, false); },
         [](CPProcessExe* p) {
             EXPECT_EQ(p->GetAccount(), "");
             EXPECT_EQ(p->GetPassword(), "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores its own template under its case name, so no two cases share an ID or a
        // name.
        const long id = Store<CPProcessExe>(c.name, [&](CPProcessExe* p) {
            Typical(p);
            c.fill(p);
        });
        JobSheet sheet("Process Template Properties");
        sheet.sheet.SetMode(kStoredTemplate);
        sheet.sheet.SetObjectID(id);
        ASSERT_TRUE(sheet.Open());
        c.edit(sheet);
        EXPECT_TRUE(sheet.Ok());
        ConsoleDatabase back;
        // The lock is held while reading and while the case's checks run on the stored object.
        CNeoLock lock;
        CNeoRef<CPProcessExe> stored(Read<CPProcessExe>(back, kClassProcessExe, id));
        ASSERT_TRUE(stored.get() != NULL);
        c.expect(stored.get());
    }
}

// Refused input shows its message on its page, keeps the sheet open and
// stores nothing; accepted input of the same fields stores.
TEST_F(JobSheetAgainstServer, RefusedInputKeepsTheSheetOnItsPage)
{
    // Each case starts a new template, types a unique name and kProgram, applies its edit, shows
    // Agents and presses OK. A refusal must show exactly its message, go back to the page of the
    // field at fault and store nothing. An accepted case must close silently and leave a template
    // on the server.
    const std::string blankInPath = "The 'Executable File' field cannot contain command line parameters.";
    // Each refused number is named as typed, with the range the field takes.
    const auto notDigits = [](const char* typed, const char* low) {
        // low is the range's lower bound: 0 for the exit code, instances and restart bounds, and 1
        // for limits where 0 would mean no limit.
        return std::string("\n\n") + typed + " is not a number in the range " + low +
               " to 2147483647: type digits alone.";
    };
    const std::string nothingTyped = "\n\nNothing is typed: type a number in the range ";
    struct Case {
        const char* name;
        std::function<void(JobSheet&)> edit;
        // page matters only for refused cases; accepted ones list kRules but it is never checked.
        std::string message;  // empty: accepted
        int page;
    };
    const Case cases[] = {
        {"blank name", [](JobSheet& s) { s.Set(kRules, IDC_STEP_NAME, "   "); },
         Text(IDS_PROCESS_NAME_BLANK), kRules},
        {"blank program", [](JobSheet& s) { s.Set(kRules, IDC_PROGRAM_PATH, " "); },
         Text(IDS_PROGRAM_PATH_BLANK), kRules},
        {"a path followed by a parameter",
         [](JobSheet& s) { s.Set(kRules, IDC_PROGRAM_PATH, "C:\\Program Files\\a.exe -q"); },
         blankInPath, kRules},
        {"a letter in the exit code", [](JobSheet& s) { s.Set(kEnvironment, IDC_EXIT_CODE, "12abc"); },
         Text(IDS_EXIT_CODE_INVALID) + notDigits("12abc", "0"), kEnvironment},
        {"a negative exit code", [](JobSheet& s) { s.Set(kEnvironment, IDC_EXIT_CODE, "-5"); },
         Text(IDS_EXIT_CODE_INVALID) + notDigits("-5", "0"), kEnvironment},
        {"an exit code with a plus", [](JobSheet& s) { s.Set(kEnvironment, IDC_EXIT_CODE, "+5"); },
         Text(IDS_EXIT_CODE_INVALID) + notDigits("+5", "0"), kEnvironment},
        {"a hexadecimal exit code", [](JobSheet& s) { s.Set(kEnvironment, IDC_EXIT_CODE, "0x10"); },
         Text(IDS_EXIT_CODE_INVALID) + notDigits("0x10", "0"), kEnvironment},
        {"an exit code beyond a stored number",
         [](JobSheet& s) { s.Set(kEnvironment, IDC_EXIT_CODE, "99999999999"); },
         Text(IDS_EXIT_CODE_INVALID) + "\n\n99999999999 is outside the range 0 to 2147483647.", kEnvironment},
        {"memory in words",
         [](JobSheet& s) {
             s.Click(kConstraints, IDC_MEMORY_CHECK);
             s.Set(kConstraints, IDC_MEMORY, "lots");
         },
         Text(IDS_MEMORY_INVALID) + notDigits("lots", "1"), kConstraints},
        {"a ticked memory limit of 0, which is no limit",
         [](JobSheet& s) {
             // A ticked limit of 0 is refused, because 0 is what the sheet stores for no limit.
             s.Click(kConstraints, IDC_MEMORY_CHECK);
             s.Set(kConstraints, IDC_MEMORY, "0");
         },
         Text(IDS_MEMORY_INVALID) +
             "\n\n0 reads as no limit: type a number in the range 1 to 2147483647, or clear the check.",
         kConstraints},
        {"instances neither number nor Infinite",
         [](JobSheet& s) { s.Set(kConstraints, IDC_INSTANCES, "many"); },
         Text(IDS_INSTANCES_INVALID) + notDigits("many", "0"), kConstraints},
        {"empty CPU time",
         [](JobSheet& s) {
             s.Click(kConstraints, IDC_CPU_CHECK);
             s.Set(kConstraints, IDC_CPU, "");
         },
         Text(IDS_CPU_INVALID) + nothingTyped + "1 to 2147483647.", kConstraints},
        {"restart count missing",
         [](JobSheet& s) {
             s.Radio(kConstraints, IDC_NO_RESTART, IDC_RESTART, IDC_RESTART);
             s.Set(kConstraints, IDC_RESTART_COUNT, "");
         },
         Text(IDS_RESTART_COUNT_INVALID) + nothingTyped + "1 to 2147483647.", kConstraints},
        {"restart count of 0",
         [](JobSheet& s) {
             s.Radio(kConstraints, IDC_NO_RESTART, IDC_RESTART, IDC_RESTART);
             s.Set(kConstraints, IDC_RESTART_COUNT, "0");
         },
         Text(IDS_RESTART_COUNT_INVALID) + "\n\n0 reads as no restart: type a number in the range 1 to "
                                           "2147483647, or choose Don't Restart.",
         kConstraints},
        {"upper bound of between missing",
         [](JobSheet& s) {
             s.Radio(kConstraints, IDC_NO_RESTART, IDC_RESTART, IDC_RESTART);
             s.Set(kConstraints, IDC_RESTART_COUNT, "1");
             // Index 4, between, reads the upper bound too, so "x" there is refused.
             s.Choose(kConstraints, IDC_RESTART_CONDITION, 4);
             s.Set(kConstraints, IDC_RESTART_LOWER, "1");
             s.Set(kConstraints, IDC_RESTART_UPPER, "x");
         },
         Text(IDS_RESTART_BOUND_INVALID) + notDigits("x", "0"), kConstraints},
        // Numbers a stored field cannot hold are named as typed, not
        // stored wrapped.
        {"memory used beyond a stored number",
         [](JobSheet& s) {
             s.Click(kConstraints, IDC_WORKING_SET_CHECK);
             s.Set(kConstraints, IDC_WORKING_SET, "99999999999");
         },
         Text(IDS_WORKING_SET_INVALID) + "\n\n99999999999 is outside the range 1 to 2147483647.", kConstraints},
        {"CPU time one past the largest",
         [](JobSheet& s) {
             s.Click(kConstraints, IDC_CPU_CHECK);
             // One past 2147483647 must be refused by name, not stored wrapped.
             s.Set(kConstraints, IDC_CPU, "2147483648");
         },
         Text(IDS_CPU_INVALID) + "\n\n2147483648 is outside the range 1 to 2147483647.", kConstraints},
        {"restart between 5 and 2, which never matches",
         [](JobSheet& s) {
             s.Radio(kConstraints, IDC_NO_RESTART, IDC_RESTART, IDC_RESTART);
             s.Set(kConstraints, IDC_RESTART_COUNT, "1");
             s.Choose(kConstraints, IDC_RESTART_CONDITION, 4);
             s.Set(kConstraints, IDC_RESTART_LOWER, "5");
             // A between rule whose upper code is below its lower one could never match, so it is
             // refused with its own message.
             s.Set(kConstraints, IDC_RESTART_UPPER, "2");
         },
         "The restart exit codes run downwards: 2 is below 5. Type the lower one first.", kConstraints},
        {"the largest number",
         [](JobSheet& s) {
             s.Click(kConstraints, IDC_WORKING_SET_CHECK);
             // The largest value a stored field holds is accepted.
             s.Set(kConstraints, IDC_WORKING_SET, "2147483647");
         },
         "", kRules},
        {"unchecked limits are not read",
         [](JobSheet& s) {
             s.Click(kConstraints, IDC_MEMORY_CHECK, false);
             // "lots" sits in a cleared field, so OK must not read it.
             s.Set(kConstraints, IDC_MEMORY, "lots");
         },
         "", kRules},
        {"an upper bound is not read below between",
         [](JobSheet& s) {
             s.Radio(kConstraints, IDC_NO_RESTART, IDC_RESTART, IDC_RESTART);
             s.Set(kConstraints, IDC_RESTART_COUNT, "1");
             // Index 3 comes before between and reads no upper bound, so the "x" is ignored and
             // the template is accepted.
             s.Choose(kConstraints, IDC_RESTART_CONDITION, 3);
             s.Set(kConstraints, IDC_RESTART_LOWER, "1");
             s.Set(kConstraints, IDC_RESTART_UPPER, "x");
         },
         "", kRules},
    };
    // Counts the cases with an empty message; three are listed, so the final check catches a case
    // that was skipped.
    int accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages::Shown().clear();
        JobSheet sheet("Process Template");
        sheet.sheet.SetMode(kNewTemplate);
        ASSERT_TRUE(sheet.Open());
        CString name;
        // The case's index, taken from its address in the array, makes each name unique, so
        // TemplateNamed finds only this case's store.
        name.Format("template %d", (int)(&c - cases));
        sheet.Set(kRules, IDC_STEP_NAME, name);
        sheet.Set(kRules, IDC_PROGRAM_PATH, kProgram);
        c.edit(sheet);
        // Agents is shown before OK so a refusal must move the sheet back to the field's page; the
        // page check would prove nothing if that page were already up.
        sheet.Show(kAgents);
        const bool closed = sheet.Ok();
        if (c.message.empty()) {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(Messages::Shown().empty());
            EXPECT_NE(TemplateNamed(name), 0);
            ++accepted;
            continue;
        }
        EXPECT_FALSE(closed);
        EXPECT_EQ(Messages::Shown(), std::vector<std::string>{c.message});
        EXPECT_EQ(sheet.sheet.GetActiveIndex(), c.page);
        EXPECT_EQ(TemplateNamed(name), 0);
    }
    EXPECT_EQ(accepted, 3);
}

// The program path is taken as the step wizard takes it: with blanks in
// double quotes or ending in a program's extension, nothing after it; the
// command line is one line, whatever Enter or a paste put into the box.
// What is stored opens again in the sheet, whose OK takes it as it is.
TEST_F(JobSheetAgainstServer, ProgramPathsAndCommandLinesAreTakenAsTheStepWizardTakesThem)
{
    // Each case opens a stored Typical template, types a path and a command line, and presses OK,
    // or Enter in the command line. Accepted paths are checked on the server and then opened
    // again: the second sheet must show the stored path and take it back unchanged. Refused cases
    // keep the sheet and leave kProgram on the server.
    const std::string blankInPath = "The 'Executable File' field cannot contain command line parameters.";
    const char* const kSpaced = "C:\\Program Files\\x\\y.exe";
    struct Case {
        const char* name;
        const char* path;
        const char* arguments;
        bool enter;  // Enter pressed in the command line box
        std::string message;  // empty: accepted
        const char* storedPath;
        const char* storedArguments;
    };
    const Case cases[] = {
        {"a blank in the path", kSpaced, "-v", false, "", kSpaced, "-v"},
        {"a quoted path with blanks", "\"C:\\Program Files\\x\\y.exe\"", "", false, "", kSpaced, ""},
        {"a quoted path without an extension", "\"C:\\My Tools\\run\"", "", false, "",
         "\"C:\\My Tools\\run\"", ""},
        {"a quoted path with another extension", "\"C:\\My Tools\\run.pl\" ", "-v", false, "",
         "\"C:\\My Tools\\run.pl\"", "-v"},
        {"a path with blanks and a parameter", "C:\\Program Files\\x\\y.exe -v", "", false,
         blankInPath, NULL, NULL},
        {"a quoted path and a parameter", "\"C:\\My Tools\\run\" -v", "", false, blankInPath, NULL, NULL},
        {"Enter in the command line", kProgram, "/c dir", true, "", kProgram, "/c dir"},
        {"lines pasted into the command line", kProgram, "/c\r\ndir\r\n", false, "", kProgram, "/c  dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages::Shown().clear();
        // Typical is passed directly as the fill, so every case starts from kProgram and that is
        // what a refusal leaves.
        const long id = Store<CPProcessExe>(c.name, Typical);
        JobSheet sheet("Process Template Properties");
        sheet.sheet.SetMode(kStoredTemplate);
        sheet.sheet.SetObjectID(id);
        ASSERT_TRUE(sheet.Open());
        sheet.Set(kRules, IDC_PROGRAM_PATH, c.path);
        sheet.Set(kRules, IDC_ARGUMENTS, c.arguments);
        if (c.enter) {
            CWnd* box = sheet.Page(kRules)->GetDlgItem(IDC_ARGUMENTS);
            box->SetFocus();
            // The first call selects all the text and the second, with -1 as the start, removes
            // the selection and leaves the caret at the end, so Enter does not replace the text.
            box->SendMessage(EM_SETSEL, 0, -1);
            box->SendMessage(EM_SETSEL, -1, -1);
            box->PostMessage(WM_KEYDOWN, VK_RETURN, 0x001C0001);
            box->PostMessage(WM_CHAR, '\r', 0x001C0001);
            box->PostMessage(WM_KEYUP, VK_RETURN, 0xC01C0001);
            // The key messages were posted, so they are handled only when the queue is pumped.
            Pump();
        }
        // Enter may already have closed the sheet; the short circuit then skips Ok, which would
        // act on a closed sheet.
        const bool closed = sheet.Closed() || sheet.Ok();
        ConsoleDatabase back;
        CNeoLock lock;
        CNeoRef<CPProcessExe> stored(Read<CPProcessExe>(back, kClassProcessExe, id));
        ASSERT_TRUE(stored.get() != NULL);
        if (!c.message.empty()) {
            EXPECT_FALSE(closed);
            EXPECT_EQ(Messages::Shown(), std::vector<std::string>{c.message});
            // A refused store leaves the program path Typical gave.
            EXPECT_EQ(stored->GetProgramPath(), kProgram) << "nothing is stored";
            continue;
        }
        EXPECT_TRUE(closed);
        EXPECT_TRUE(Messages::Shown().empty());
        EXPECT_EQ(stored->GetProgramPath(), c.storedPath);
        EXPECT_EQ(stored->GetArguments(), c.storedArguments);

        // A second sheet on what was stored: a quoted path it stored must pass the same check when
        // OK takes it again.
        JobSheet again("Process Template Properties");
        again.sheet.SetMode(kStoredTemplate);
        again.sheet.SetObjectID(id);
        ASSERT_TRUE(again.Open());
        EXPECT_EQ(again.Get(kRules, IDC_PROGRAM_PATH), c.storedPath);
        EXPECT_TRUE(again.Ok()) << "the sheet takes the path it stored";
        // gtest evaluates the streamed text only on failure, so front() is called only when the
        // list is not empty.
        EXPECT_TRUE(Messages::Shown().empty()) << Messages::Shown().front();
        ConsoleDatabase reread;
        CNeoRef<CPProcessExe> twice(Read<CPProcessExe>(reread, kClassProcessExe, id));
        ASSERT_TRUE(twice.get() != NULL);
        EXPECT_EQ(twice->GetProgramPath(), c.storedPath);
    }
}

// A new template is stored with the agents chosen; opened again it is edited
// page by page; a name another template has is refused on "Rules" and the
// server keeps the old one, the template's own name needs no check.
TEST_F(JobSheetAgainstServer, TemplatesAreCreatedThenEditedPageByPage)
{
    AddAgents({"AGENT-A", "AGENT-B", "AGENT-C"});
    // A template named Taken, so renaming the new one to it later must be refused.
    Store<CPProcessExe>("Taken", Typical);
    {
        JobSheet sheet("Process Template");
        sheet.sheet.SetMode(kNewTemplate);
        ASSERT_TRUE(sheet.Open());
        // Apply starts disabled on a new template.
        EXPECT_FALSE(sheet.sheet.GetDlgItem(kApplyButton)->IsWindowEnabled()) << "nothing typed yet";
        sheet.Set(kRules, IDC_STEP_NAME, "Nightly");
        sheet.Set(kRules, IDC_PROGRAM_PATH, kProgram);
        sheet.Show(kAgents);
        CListBox* available = (CListBox*)sheet.Page(kAgents)->GetDlgItem(IDC_AGENTS_AVAILABLE);
        // The list holds the three stored agents and the server's own.
        ASSERT_EQ(available->GetCount(), 3 + 1);  // the server's own agent too
        EXPECT_FALSE(sheet.Enabled(kAgents, IDC_AGENTS_REMOVE));
        available->SetSel(available->FindStringExact(-1, "AGENT-C"));
        available->SetSel(available->FindStringExact(-1, "AGENT-A"));
        // OnAdd is called directly, moving the selected agents to the chosen list.
        sheet.sheet.GetAgentPage()->OnAdd();
        EXPECT_TRUE(sheet.Enabled(kAgents, IDC_AGENTS_REMOVE));
        EXPECT_TRUE(sheet.Ok());
    }
    const long id = TemplateNamed("Nightly");
    ASSERT_NE(id, 0);
    const std::string created = StoredFields(id);
    EXPECT_NE(created.find("name=Nightly "), std::string::npos) << created;
    // A new template stores an instance limit of 0, the exit code 255 and the terminated message,
    // as checked here.
    EXPECT_NE(created.find("inst=0 "), std::string::npos) << created;
    EXPECT_NE(created.find("exit=255 msg=" + Text(IDS_PROCESS_TERMINATED) + " "), std::string::npos)
        << created;
    // The stored list reads A then C, although C was selected first.
    EXPECT_NE(created.find("agents=AGENT-A,AGENT-C,"), std::string::npos) << created;

    JobSheet sheet("Process Template Properties");
    sheet.sheet.SetMode(kStoredTemplate);
    sheet.sheet.SetObjectID(id);
    ASSERT_TRUE(sheet.Open());
    CListBox* selected = (CListBox*)sheet.Page(kAgents)->GetDlgItem(IDC_AGENTS_SELECTED);
    EXPECT_EQ(selected->GetCount(), 2);
    // Edits on three pages besides the taken name; the refusal must store none of them, so the
    // server's line stays equal to created.
    sheet.Set(kRules, IDC_STEP_NAME, "Taken");
    sheet.Show(kEnvironment);
    sheet.Set(kEnvironment, IDC_EXIT_CODE, "3");
    sheet.Show(kConstraints);
    sheet.Radio(kConstraints, IDC_PARALLEL, IDC_SERIAL, IDC_SERIAL);
    sheet.Show(kAgents);
    selected->SetSel(selected->FindStringExact(-1, "AGENT-A"));
    sheet.sheet.GetAgentPage()->OnRemove();
    EXPECT_FALSE(sheet.Ok());
    EXPECT_EQ(Messages::Shown(), std::vector<std::string>{Text(IDS_PROCESS_NAME_TAKEN)});
    EXPECT_EQ(sheet.sheet.GetActiveIndex(), kRules);
    EXPECT_EQ(StoredFields(id), created);

    sheet.Set(kRules, IDC_STEP_NAME, "Nightly");
    EXPECT_TRUE(sheet.Ok());
    const std::string edited = StoredFields(id);
    EXPECT_NE(edited.find("exit=3 "), std::string::npos) << edited;
    // Choosing serial shows as mode=1 in the line Fields prints.
    EXPECT_NE(edited.find("mode=1 "), std::string::npos) << edited;
    // Only AGENT-C remains after AGENT-A was removed.
    EXPECT_NE(edited.find("agents=AGENT-C,"), std::string::npos) << edited;
}

// Apply follows the changes: grey as a stored template opens and while its
// pages are only looked at or a row chosen, offered once an environment
// variable is deleted, an agent added or a field typed in, grey again once
// applied, which stores the change.
TEST_F(JobSheetAgainstServer, ApplyIsOfferedOnceSomethingChanged)
{
    AddAgents({"AGENT-A"});
    const long id = Store<CPProcessExe>("Nightly", [](CPProcessExe* p) {
        Typical(p);
        SetEnvironment(p, "A=1\0B=2\0", 9);
    });
    JobSheet sheet("Process Template Properties");
    sheet.sheet.SetMode(kStoredTemplate);
    sheet.sheet.SetObjectID(id);
    ASSERT_TRUE(sheet.Open());
    CWnd* environment = sheet.Page(kEnvironment)->GetDlgItem(IDC_ENVIRONMENT_LIST);
    CWnd* agents = sheet.Page(kAgents);
    // The key-down and key-up are sent straight to the list; Pump then handles anything they
    // posted. 0xC0000000 sets the previous-state and transition bits a real key-up carries.
    auto press = [](CWnd* list, UINT key) {
        list->SendMessage(WM_KEYDOWN, key, 0);
        list->SendMessage(WM_KEYUP, key, 0xC0000000);
        Pump();
    };
    auto apply = [&] {
        sheet.sheet.PressButton(PSBTN_APPLYNOW);
        Pump();
    };
    // The expected list below pairs each step's label with whether Apply was grey or enabled after
    // it. Only deleting a variable, adding an agent and typing count as changes; each apply greys
    // the button again.
    const std::vector<SheetStep> steps = {
        {"opened", [] {}},
        {"Environment shown", [&] { sheet.Show(kEnvironment); }},
        {"a variable chosen", [&] { press(environment, VK_DOWN); }},
        {"the variable deleted", [&] { press(environment, VK_DELETE); }},
        {"applied", apply},
        {"Constraints shown", [&] { sheet.Show(kConstraints); }},
        {"Agents shown", [&] { sheet.Show(kAgents); }},
        {"an agent added",
         [&] {
             CListBox* available = (CListBox*)agents->GetDlgItem(IDC_AGENTS_AVAILABLE);
             available->SetSel(available->FindStringExact(-1, "AGENT-A"));
             agents->GetDlgItem(IDC_AGENTS_ADD)->SendMessage(BM_CLICK);
             Pump();
             // The picture records the sheet just after the add, before it is applied.
             Picture::AsShown(sheet.sheet.m_hWnd).SavePng("job_sheet_apply_after_an_agent_added");
         }},
        {"applied", apply},
        {"Rules shown", [&] { sheet.Show(kRules); }},
        {"a description typed",
         [&] {
             sheet.Set(kRules, IDC_STEP_DESCRIPTION, "copies the logs twice");
             Pump();
         }},
    };
    EXPECT_EQ(ApplyAfterEach(sheet.sheet.m_hWnd, steps), (std::vector<std::string>{
                        "opened: grey", "Environment shown: grey", "a variable chosen: grey",
                        "the variable deleted: Apply", "applied: grey", "Constraints shown: grey",
                        "Agents shown: grey", "an agent added: Apply", "applied: grey",
                        "Rules shown: grey", "a description typed: Apply"}));
    const std::string stored = StoredFields(id);
    // A=1 was deleted and applied, so the server holds "B=2\0\0", which Fields prints as B=2||.
    EXPECT_NE(stored.find("env=B=2|| "), std::string::npos) << stored;
    EXPECT_NE(stored.find("agents=AGENT-A,"), std::string::npos) << stored;
}

// A template the server no longer has gives a message and no sheet; a store
// the server cannot take keeps the sheet open and says so; a new template
// the server gives no ID says why, and no sheet opens that could store it
// under an ID of the console's own.
TEST_F(JobSheetAgainstServer, MissingTemplateAndFailedStoreAreReported)
{
    {
        // An ID the server has no template for; Open's result is not checked, since no sheet opens
        // and only the message matters.
        JobSheet sheet("Process Template Properties");
        sheet.sheet.SetMode(kStoredTemplate);
        sheet.sheet.SetObjectID(987654);
        sheet.Open();
        EXPECT_EQ(Messages::Shown(), std::vector<std::string>{Text(IDS_PROCESS_NOT_FOUND)});
    }
    Messages::Shown().clear();
    const long id = Store<CPProcessExe>("Kept", Typical);
    JobSheet sheet("Process Template Properties");
    sheet.sheet.SetMode(kStoredTemplate);
    sheet.sheet.SetObjectID(id);
    ASSERT_TRUE(sheet.Open());
    // The server is stopped after the sheet has opened, so OK fails on the store itself.
    m_server.Kill();
    EXPECT_FALSE(sheet.Ok());
    ASSERT_EQ(Messages::Shown().size(), 1u);
    EXPECT_NE(Messages::Shown()[0].find("could not be stored"), std::string::npos);
    EXPECT_NE(Messages::Shown()[0].find("cannot be reached"), std::string::npos)
        << "said in words: " << Messages::Shown()[0];

    Messages::Shown().clear();
    // With the server down, a new template gets no ID, so the sheet reports that instead of
    // opening.
    JobSheet fresh("Process Template");
    fresh.sheet.SetMode(kNewTemplate);
    fresh.Open();
    ASSERT_EQ(Messages::Shown().size(), 1u);
    EXPECT_EQ(Messages::Shown()[0].find("The server did not give an ID for the new Process Template."), 0u)
        << Messages::Shown()[0];
    EXPECT_NE(Messages::Shown()[0].find("cannot be reached"), std::string::npos) << Messages::Shown()[0];
}

// Test Access tests the file the agent would start, a quoted path without
// its quotes, as an account the agent can run it as: where the server's
// logon proves nothing (under Wine any account logs on), an account that
// does not exist fails the test, as it fails the step.
TEST_F(JobSheetAgainstServer, TestAccessTestsAQuotedProgramAsAnAccountTheAgentCanUse)
{
    // The test runs under the current account, so that name is one the logon accepts.
    char current[256] = "";
    DWORD size = sizeof current;
    ASSERT_TRUE(GetUserNameA(current, &size));
    CString failed;
    // The failure text is formatted with the system's text for ERROR_NONE_MAPPED, the error for an
    // account name that maps to no account.
    failed.Format(Text(IDS_TEST_ACCESS_FAILED).c_str(), (const char*)SystemErrorText(ERROR_NONE_MAPPED));
    const struct {
        std::string user;
        std::string message;
    } cases[] = {
        {current, Text(IDS_TEST_ACCESS_OK)},
        {"nosuchuser", (const char*)failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        Messages::Shown().clear();
        JobSheet sheet("Process Step Properties");
        sheet.sheet.SetMode(kBatchStep);
        ASSERT_TRUE(sheet.Open());
        sheet.Set(kRules, IDC_PROGRAM_PATH, "\"C:\\windows\\system32\\cmd.exe\"");
        sheet.Click(kRules, IDC_IMPERSONATE);
        sheet.Set(kRules, IDC_ACCOUNT_USER, c.user.c_str());
        sheet.Set(kRules, IDC_ACCOUNT_PASSWORD, "secret");
        CWnd* rules = sheet.Page(kRules);
        // Sending BN_CLICKED to the page runs the Test Access handler as a click would.
        rules->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST_ACCESS, BN_CLICKED),
                           (LPARAM)rules->GetDlgItem(IDC_TEST_ACCESS)->m_hWnd);
        EXPECT_EQ(Messages::Shown(), std::vector<std::string>{c.message});
    }
}

// A template another console deleted while its sheet was open: OK says so
// and asks first. No keeps the sheet and stores nothing; Yes stores it
// again, with the edit.
TEST_F(JobSheetAgainstServer, ATemplateDeletedOnTheServerIsStoredAgainOnlyOnYes)
{
    const long id = Store<CPProcessExe>("Gone", Typical);
    JobSheet sheet("Process Template Properties");
    sheet.sheet.SetMode(kStoredTemplate);
    sheet.sheet.SetObjectID(id);
    ASSERT_TRUE(sheet.Open());
    // The template is deleted behind the open sheet; a return of 0 means the delete succeeded.
    ASSERT_EQ(m_connection.DeleteObjects(1, &id), 0);
    sheet.Set(kEnvironment, IDC_EXIT_CODE, "4");
    // No comes first on the same sheet, so it must keep the sheet open for the second OK, which
    // answers Yes.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        Messages::Shown().clear();
        Messages::Answer() = answer;
        EXPECT_EQ(sheet.Ok(), answer == IDYES);
        ASSERT_EQ(Messages::Shown().size(), 1u);
        EXPECT_EQ(Messages::Shown()[0].find("The Process Template \"Gone\" is no longer on the server"), 0u)
            << Messages::Shown()[0];
        CNeoLock lock;
        ConsoleDatabase back;
        // Only after Yes is the template on the server again.
        EXPECT_EQ(Read<CPProcessExe>(back, kClassProcessExe, id) != NULL, answer == IDYES);
    }
    EXPECT_NE(StoredFields(id).find("exit=4 "), std::string::npos) << StoredFields(id);
}

// A template another console stored while its sheet was open (it
// described it): OK says so and asks first. No keeps the sheet and stores
// nothing; Yes stores the sheet's template over it, with the edit.
TEST_F(JobSheetAgainstServer, ATemplateChangedElsewhereIsStoredOverOnlyOnYes)
{
    const long id = Store<CPProcessExe>("Shared", Typical);
    JobSheet sheet("Process Template Properties");
    sheet.sheet.SetMode(kStoredTemplate);
    sheet.sheet.SetObjectID(id);
    ASSERT_TRUE(sheet.Open());
    // A second client rewrites the stored template, setting its description to "elsewhere" while
    // the sheet is open.
    ASSERT_EQ(0, RunSecondClient("describe 32 " + std::to_string(id) + " " + std::to_string(id) + " elsewhere"));
    sheet.Set(kEnvironment, IDC_EXIT_CODE, "4");
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        Messages::Shown().clear();
        Messages::Answer() = answer;
        EXPECT_EQ(sheet.Ok(), answer == IDYES);
        ASSERT_EQ(Messages::Shown().size(), 1u);
        EXPECT_EQ(Messages::Shown()[0].find("The Process Template \"Shared\" was changed on the server"), 0u)
            << Messages::Shown()[0];
        const std::string stored = StoredFields(id);
        // After No the server keeps the other client's description; after Yes it holds the sheet's
        // description, from Typical.
        EXPECT_NE(stored.find(answer == IDNO ? "desc=elsewhere " : "desc=copies the logs "), std::string::npos)
            << stored;
    }
    EXPECT_NE(StoredFields(id).find("exit=4 "), std::string::npos) << StoredFields(id);
}

// A stored template's password, which the server withholds, shows as a
// mask: Test Access with the mask untouched says that the stored password
// cannot be tested here; typing in the User ID empties the mask, and the
// account stored by OK has no password (the old account's is not its own).
TEST_F(JobSheetAgainstServer, AWithheldPasswordStaysWithItsAccount)
{
    const long id = Store<CPProcessExe>("Run as", [](CPProcessExe* p) {
        Typical(p);
        p->SetAccount("DOMAIN\\batch");
        p->SetPassword("secret");
    });
    JobSheet sheet("Process Template Properties");
    sheet.sheet.SetMode(kStoredTemplate);
    sheet.sheet.SetObjectID(id);
    ASSERT_TRUE(sheet.Open());
    // The password field shows a mask, not the stored password, which the server does not send
    // back.
    ASSERT_FALSE(sheet.Get(kRules, IDC_ACCOUNT_PASSWORD).empty()) << "the mask";
    CWnd* rules = sheet.Page(kRules);
    Messages::Shown().clear();
    rules->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST_ACCESS, BN_CLICKED),
                       (LPARAM)rules->GetDlgItem(IDC_TEST_ACCESS)->m_hWnd);
    ASSERT_EQ(Messages::Shown().size(), 1u);
    EXPECT_EQ(Messages::Shown()[0].find("The stored password cannot be tested here"), 0u)
        << Messages::Shown()[0];
    // The mask cannot be tested, so focus is expected on the password field for the user to type a
    // real one.
    EXPECT_EQ(::GetFocus(), rules->GetDlgItem(IDC_ACCOUNT_PASSWORD)->m_hWnd);

    HWND user = rules->GetDlgItem(IDC_ACCOUNT_USER)->m_hWnd;
    ::SendMessage(user, EM_SETSEL, ::GetWindowTextLength(user), ::GetWindowTextLength(user));
    ::PostMessage(user, WM_CHAR, '2', 0);
    Pump();
    EXPECT_EQ(sheet.Get(kRules, IDC_ACCOUNT_PASSWORD), "");
    EXPECT_TRUE(sheet.Ok());
    ConsoleDatabase back;
    CNeoLock lock;
    CNeoRef<CPProcessExe> stored(Read<CPProcessExe>(back, kClassProcessExe, id));
    ASSERT_TRUE(stored.get());
    EXPECT_STREQ(stored->GetAccount(), "DOMAIN\\batch2");
    // The new account gets no password, since the old account's is not carried over.
    EXPECT_FALSE(stored->HasPassword());
}

// Every page of a template with a restart rule, as pictures.
TEST_F(JobSheetAgainstServer, PagesAsPictures)
{
    AddAgents({"AGENT-A", "AGENT-B"});
    const long id = Store<CPProcessExe>("Nightly copy", [](CPProcessExe* p) {
        Typical(p);
        // 13 bytes for the TEMP entry, 10 for MODE, and the closing NUL make 24.
        SetEnvironment(p, "TEMP=C:\\temp\0MODE=fast\0", 24);
        p->SetAccount("OFFICE\\batch");
        p->SetPassword("x");
        p->SetStartMemoryLimit(2048);
        p->SetDurationLimit(2);
        p->SetDurationUnit(kHours);
        p->SetRetryMaximum(3);
        p->SetRetryRule(4, 1, 9);
    });
    JobSheet sheet("Process Template Properties");
    sheet.sheet.SetMode(kStoredTemplate);
    sheet.sheet.SetObjectID(id);
    ASSERT_TRUE(sheet.Open());
    CListBox* available = (CListBox*)sheet.Page(kAgents)->GetDlgItem(IDC_AGENTS_AVAILABLE);
    available->SetSel(available->FindStringExact(-1, "AGENT-B"));
    // The agent is added before the pictures are saved, so the Agents page shows both lists in
    // use.
    sheet.sheet.GetAgentPage()->OnAdd();
    sheet.SavePictures("job_sheet");
    // Enabled states follow the checks and the restart condition.
    EXPECT_TRUE(sheet.Enabled(kConstraints, IDC_RESTART_UPPER));
    EXPECT_FALSE(sheet.Enabled(kConstraints, IDC_CPU));
    EXPECT_FALSE(sheet.Enabled(kConstraints, IDC_TERMINATE_PREVIOUS));
    // Index 2 reads no upper bound, so its field must be disabled; choosing Don't Restart disables
    // the lower one too.
    sheet.Choose(kConstraints, IDC_RESTART_CONDITION, 2);
    EXPECT_FALSE(sheet.Enabled(kConstraints, IDC_RESTART_UPPER));
    sheet.Radio(kConstraints, IDC_NO_RESTART, IDC_RESTART, IDC_NO_RESTART);
    EXPECT_FALSE(sheet.Enabled(kConstraints, IDC_RESTART_LOWER));
}

// Test Access: each missing field is named and focused; the server's answer
// (the stand-in's, which refuses at will) is shown as success, with the
// information icon, or failure, a file the account cannot open as the
// program's.
TEST_F(JobSheetAgainstFakeServer, TestAccessNamesMissingFieldsAndTheServersAnswer)
{
    struct Case {
        const char* name;
        const char* path;
        const char* user;
        const char* password;
        const char* refuse;
        UINT focused;
        std::string message;  // a prefix of the message shown
        UINT icon;
    };
    const std::string failed = Text(IDS_TEST_ACCESS_FAILED);
    // Only the text before the first '%' of the format is compared, since the error text that
    // fills it differs from case to case.
    const std::string failedPrefix = failed.substr(0, failed.find('%'));
    const UINT kInformation = MB_ICONINFORMATION, kError = MB_ICONERROR;
    const Case cases[] = {
        {"no program", " ", "u", "p", "0", IDC_PROGRAM_PATH, Text(IDS_TEST_NO_PROGRAM), kInformation},
        {"no user", kProgram, " ", "p", "0", IDC_ACCOUNT_USER, Text(IDS_TEST_NO_USER), kInformation},
        {"no password", kProgram, "u", "", "0", IDC_ACCOUNT_PASSWORD, Text(IDS_TEST_NO_PASSWORD), kInformation},
        {"accepted", kProgram, "DOM\\u", "p", "0", 0, Text(IDS_TEST_ACCESS_OK), kInformation},
        {"refused logon", kProgram, "u", "p", "1326", 0, failedPrefix, kError},
        {"refused without a system text", kProgram, "u", "p", "-559038737", 0, failedPrefix, kError},
        {"a program the account cannot reach", "\"C:\\My Tools\\run.pl\"", "u", "p", "2", 0,
         "The account cannot reach the program \"C:\\My Tools\\run.pl\":\n\n", kError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages::Shown().clear();
        Messages::Icons().clear();
        Command(std::string("refuse ") + c.refuse);
        JobSheet sheet("Process Template");
        sheet.sheet.SetMode(kBatchStep);
        ASSERT_TRUE(sheet.Open());
        sheet.Set(kRules, IDC_PROGRAM_PATH, c.path);
        sheet.Click(kRules, IDC_IMPERSONATE);
        sheet.Set(kRules, IDC_ACCOUNT_USER, c.user);
        sheet.Set(kRules, IDC_ACCOUNT_PASSWORD, c.password);
        CWnd* rules = sheet.Page(kRules);
        rules->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST_ACCESS, BN_CLICKED),
                           (LPARAM)rules->GetDlgItem(IDC_TEST_ACCESS)->m_hWnd);
        ASSERT_EQ(Messages::Shown().size(), 1u);
        EXPECT_EQ(Messages::Shown()[0].substr(0, c.message.size()), c.message);
        EXPECT_EQ(Messages::Icons()[0], c.icon);
        // Focus is checked only for the missing-field cases, which name the field to fill.
        if (c.focused != 0) {
            EXPECT_EQ(::GetFocus(), rules->GetDlgItem(c.focused)->m_hWnd);
        }
    }
}

namespace
{
// Fills the modal sheet, once it is up, with a name and a program, then
// presses its button.
struct ModalInput {
    // Static locals carry the caption and the button into the timer callback, which gets no user
    // data.
    static std::string& Caption()
    {
        static std::string caption;
        return caption;
    }
    static int& Button()
    {
        static int button = PSBTN_OK;
        return button;
    }
    // The timer fires inside the modal sheet's message loop. Until the sheet's window exists, each
    // tick returns and waits for the next. Once it is found, the timer is killed first so the fill
    // runs once. The current page is Rules, since nothing switched pages. PSM_PRESSBUTTON is
    // posted, so the callback returns before the sheet acts.
    static void CALLBACK Fill(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND sheet = FindWindowA(NULL, Caption().c_str());
        if (sheet == NULL)
            return;
        KillTimer(NULL, timer);
        HWND rules = (HWND)SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        SetDlgItemTextA(rules, IDC_STEP_NAME, "Made modal");
        SetDlgItemTextA(rules, IDC_PROGRAM_PATH, kProgram);
        PostMessage(sheet, PSM_PRESSBUTTON, Button(), 0);
    }
    static void Queue(const char* caption, int button)
    {
        Caption() = caption;
        Button() = button;
        // A thread timer with no window, firing every 100 ms; its ticks arrive through whatever
        // loop the thread is in, here the sheet's modal loop.
        SetTimer(NULL, 0, 100, Fill);
    }
};
}  // namespace

// The two commands zqadmin runs: a new template stored by OK, a stored one
// left as it was by Cancel.
TEST_F(JobSheetAgainstServer, NewAndOpenCommandsRunTheSheetModally)
{
    // Queued before the call, because the command blocks until the sheet closes.
    ModalInput::Queue("Process Template", PSBTN_OK);
    EXPECT_TRUE(NewProcessTemplate(NULL));
    const long id = TemplateNamed("Made modal");
    ASSERT_NE(id, 0);
    const std::string stored = StoredFields(id);
    ModalInput::Queue("Process Template Properties", PSBTN_CANCEL);
    // Cancel makes the command return FALSE, and the template stays as stored.
    EXPECT_FALSE(OpenProcessTemplate(id, NULL));
    EXPECT_EQ(StoredFields(id), stored);
}
