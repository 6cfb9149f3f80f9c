// The console's own routines without a server: recent hosts and their file,
// the utility routines, the connect error texts, and the console's model
// members that need no server.
#include <console/connect_dialog.h>
#include <console/server_connection.h>
#include <console/utility.h>

#include <model/batch.h>
#include <model/object_stream.h>
#include <model/schedule.h>
#include <model/steps.h>
#include <model/triggers.h>

#include <oscalls/oscalls.h>
#include <temp_path.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Hosts;

// Copies the hosts, top first, into plain strings so that gtest can compare and print whole lists.
Hosts HostsOf(const RecentHosts& recent)
{
    Hosts hosts;
    for (const CString& host : recent.GetHosts())
        hosts.push_back((const char*)host);
    return hosts;
}

RecentHosts Listing(const Hosts& hosts)
{
    RecentHosts recent;
    for (auto at = hosts.rbegin(); at != hosts.rend(); ++at)
        recent.Add(at->c_str());
    return recent;
}

// Seven and eight distinct hosts: the cases below show that eight is the most a list keeps.
const Hosts kSeven = {"h1", "h2", "h3", "h4", "h5", "h6", "h7"};
const Hosts kEight = {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8"};

// Worked cases: adding "c" to a, b, c takes c out of third place and puts it on top, giving c, a,
// b. "BEE" replaces "Bee" in its new spelling. A ninth host drops h8, the bottom one, but
// re-adding h8 to a full list only moves it.
TEST(RecentHosts, AddingFollowsTheRecentHostRules)
{
    struct Case {
        const char* rule;
        Hosts before;
        const char* added;
        Hosts after;
    } cases[] = {
        {"a first host", {}, "alpha", {"alpha"}},
        {"trailing blanks are trimmed", {"a"}, "beta  ", {"beta", "a"}},
        {"blanks only add nothing", {"a"}, "   ", {"a"}},
        {"an empty name adds nothing", {"a"}, "", {"a"}},
        {"a listed host moves to the top", {"a", "b", "c"}, "c", {"c", "a", "b"}},
        {"letter case aside", {"a", "Bee"}, "BEE", {"BEE", "a"}},
        {"an eighth host is kept", kSeven, "new", {"new", "h1", "h2", "h3", "h4", "h5", "h6", "h7"}},
        {"a ninth drops the eighth", kEight, "new",
         {"new", "h1", "h2", "h3", "h4", "h5", "h6", "h7"}},
        {"a listed host of eight drops none", kEight, "h8",
         {"h8", "h1", "h2", "h3", "h4", "h5", "h6", "h7"}},
    };
    // Each case builds its own list, so no case sees another's hosts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        RecentHosts recent = Listing(c.before);
        ASSERT_EQ(HostsOf(recent), c.before);
        recent.Add(c.added);
        EXPECT_EQ(HostsOf(recent), c.after);
    }
}

// Reads the whole file; a file that cannot be opened gives no bytes, which never equals a
// non-empty golden.
std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::vector<BYTE> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    for (int c; (c = fgetc(file)) != EOF;)
        bytes.push_back((BYTE)c);
    fclose(file);
    return bytes;
}

// An ASSERT in a void helper returns only from the helper, and the calling test goes on.
void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_TRUE(file != NULL);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// The golden bytes show the format: a two-byte little-endian count, then each host top first with
// a one-byte length. For "two hosts" that is 02 00, then 4 "srv1", then 1 "b".
TEST(RecentHosts, FileBytesAreTheArchivedStringList)
{
    std::string path = TempPath("hosts.list");
    // 300 is above the one-byte limit, so the long form is used: the marker 0xFF, then 300 =
    // 0x012C stored low byte first as 0x2C 0x01.
    std::string longName(300, 'x');
    struct Case {
        const char* list;
        Hosts hosts;
        std::vector<BYTE> golden;
    } cases[] = {
        {"no hosts", {}, {0x00, 0x00}},
        {"two hosts", {"srv1", "b"}, {0x02, 0x00, 4, 's', 'r', 'v', '1', 1, 'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        RecentHosts recent = Listing(c.hosts);
        ASSERT_TRUE(recent.Save(path.c_str()));
        EXPECT_EQ(ReadBytes(path), c.golden);
        RecentHosts read;
        EXPECT_TRUE(read.Load(path.c_str()));
        EXPECT_EQ(HostsOf(read), c.hosts);
    }
    // A name of 255 characters or more has the 16-bit length form.
    RecentHosts recent = Listing({longName});
    ASSERT_TRUE(recent.Save(path.c_str()));
    std::vector<BYTE> bytes = ReadBytes(path);
    // The size is 2 count bytes, 3 length bytes (marker and 16-bit length) and 300 characters.
    ASSERT_EQ(bytes.size(), 2u + 3u + 300u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 5),
              (std::vector<BYTE>{0x01, 0x00, 0xFF, 0x2C, 0x01}));
    RecentHosts read;
    EXPECT_TRUE(read.Load(path.c_str()));
    EXPECT_EQ(HostsOf(read), Hosts{longName});
    // Every case wrote to the same temporary path, so a single delete cleans up.
    DeleteFileA(path.c_str());
}

// Damaged files: every count and length is checked against the bytes.
TEST(RecentHosts, DamagedFilesGiveNoHosts)
{
    std::string path = TempPath("hosts.list");
    struct Case {
        const char* damage;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"empty file", {}},
        {"half a count", {0x01}},
        {"count beyond the strings", {0x03, 0x00, 1, 'a'}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"length beyond the file", {0x01, 0x00, 9, 'a', 'b'}},
        {"16-bit length beyond the file", {0x01, 0x00, 0xFF, 0x00, 0x10, 'a'}},
        {"32-bit length beyond the file", {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        WriteBytes(path, c.bytes);
        RecentHosts read;
        // A failed Load must also leave the list empty, not holding the strings read before the
        // damage.
        EXPECT_FALSE(read.Load(path.c_str()));
        EXPECT_TRUE(read.GetHosts().empty());
    }
    DeleteFileA(path.c_str());
    // The file was just deleted, so this checks that a missing file also fails.
    RecentHosts missing;
    EXPECT_FALSE(missing.Load(path.c_str()));

    // Mutations of a good file load as some list or as none, never more
    // hosts than the file has bytes.
    RecentHosts good = Listing(kEight);
    ASSERT_TRUE(good.Save(path.c_str()));
    std::vector<BYTE> original = ReadBytes(path);
    // A fixed seed makes the same 1000 damaged files on every run, so a failure can be repeated.
    std::mt19937 random(34);
    for (int round = 0; round < 1000; ++round) {
        std::vector<BYTE> bytes = original;
        // Overwrites 1 to 4 random positions with random bytes; the same position can be hit
        // twice.
        for (int flips = 1 + random() % 4; flips > 0; --flips)
            bytes[random() % bytes.size()] = (BYTE)random();
        // Then cuts the file to a random length from 0 up to its full size, so empty and
        // half-count files also occur.
        bytes.resize(random() % (bytes.size() + 1));
        WriteBytes(path, bytes);
        RecentHosts read;
        // Whether Load succeeds is not checked here. Only the bound is checked: each host takes at
        // least one length byte, so more hosts than bytes would mean hosts made up beyond the
        // data.
        read.Load(path.c_str());
        EXPECT_LE(read.GetHosts().size(), bytes.size());
    }
    DeleteFileA(path.c_str());
}

// IsAllDigits gives 1 only for a non-empty text made of digits alone. Leading zeros pass, while a
// sign, a letter or the empty text gives 0.
TEST(ConsoleUtility, RoutinesOnTheirEdgeCases)
{
    struct DigitsCase {
        const char* text;
        int expected;
    } digits[] = {{"", 0}, {"007", 1}, {"-1", 0}, {"12a", 0}, {"5", 1}};
    for (const DigitsCase& c : digits)
        EXPECT_EQ(IsAllDigits(c.text), c.expected) << c.text;

    // A null dir marks the overlong case, which is checked by its length rather than its text.
    struct SplitCase {
        std::string path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    } splits[] = {
        {"C:\\jobs\\run.bat", "C:", "\\jobs\\", "run", ".bat"},
        {"run.exe", "", "", "run", ".exe"},
        {"\\\\srv\\share\\a.b\\tool", "", "\\\\srv\\share\\a.b\\", "tool", ""},
        {"D:x.tar.gz", "D:", "", "x.tar", ".gz"},
        {"C:\\" + std::string(400, 'd') + "\\f.txt", "C:", nullptr, "f", ".txt"},
    };
    // The UNC case has no drive and keeps the dot of "a.b" in the directory. "x.tar.gz" shows that
    // only the last dot starts the extension.
    for (const SplitCase& c : splits) {
        SCOPED_TRACE(c.path);
        CSplitPath split(c.path.c_str());
        EXPECT_STREQ(split.GetDrive(), c.drive);
        // A directory of more than 400 characters cannot come back whole, so only the cut length
        // is compared.
        if (c.dir)
            EXPECT_STREQ(split.GetDir(), c.dir);
        else
            EXPECT_EQ(strlen(split.GetDir()), 255u);  // cut to its field
        EXPECT_STREQ(split.GetName(), c.name);
        EXPECT_STREQ(split.GetExt(), c.ext);
    }

    // Codes 1722 and 1753 share one text, 1720 adds the endpoint and 1723 means busy. Any other
    // code, such as 5, gets the unknown-error text, and every text ends with its code.
    struct TextCase {
        long code;
        const char* text;
    } texts[] = {
        {1720, "Unable to connect to server or create endpoint. Error code: 1720"},
        {1722, "Unable to connect to server. Error code: 1722"},
        {1753, "Unable to connect to server. Error code: 1753"},
        {1723, "The server is busy, try again later. Error code: 1723"},
        {5, "An unknown error has occured. Error code: 5"},
    };
    for (const TextCase& c : texts)
        EXPECT_STREQ(ServerConnection::GetErrorText(c.code), c.text);

    // The program dialog keeps its own title and filter, whatever is passed.
    CFileSelectDialog programs(TRUE, "exe", NULL, OFN_HIDEREADONLY, "Text Files|*.txt||");
    // The caller's filter "Text Files|*.txt||" is replaced, as the expected filter shows.
    EXPECT_STREQ(programs.m_ofn.lpstrTitle, "Select Executable File");
    const char* filter = programs.m_ofn.lpstrFilter;
    ASSERT_TRUE(filter != NULL);
    EXPECT_STREQ(filter, "Executable Files (*.exe, *.bat)");
    EXPECT_STREQ(filter + strlen(filter) + 1, "*.exe;*.bat");

    // No text for the last error: no box, 0.
    SetLastError(0x2FFFFFFF);
    EXPECT_EQ(MessageBoxLastError(1, MB_OK), 0);
}

// A mapped network drive cannot be made here: a stand-in answers for one.
TEST(ConsoleUtility, UniversalNameOfAMappedDriveAndOfALocalPath)
{
    // Answers like the Windows universal-name query. Only Z: is mapped; any other path gets
    // ERROR_NOT_CONNECTED, and the C: case shows that GetUniversalName then returns the path
    // unchanged.
    class MappedDrive : public NetworkDriveCalls
    {
    public:
        DWORD GetUniversalName(const char* path, void* buffer, DWORD* size) override
        {
            if (strncmp(path, "Z:", 2) != 0)
                return ERROR_NOT_CONNECTED;
            std::string unc = std::string("\\\\server\\share") + (path + 2);
            // Room for the struct, the UNC text and its NUL. A smaller buffer gets the needed size
            // back with ERROR_MORE_DATA. In the 300-character case the text alone is 315 bytes,
            // more than 260.
            DWORD needed = (DWORD)(sizeof(UNIVERSAL_NAME_INFOA) + unc.size() + 1);
            if (*size < needed) {
                *size = needed;
                return ERROR_MORE_DATA;
            }
            UNIVERSAL_NAME_INFOA* info = static_cast<UNIVERSAL_NAME_INFOA*>(buffer);
            // The name text is written just after the struct, inside the caller's buffer, so the
            // pointer stays valid as long as that buffer does.
            info->lpUniversalName = reinterpret_cast<char*>(info + 1);
            strcpy(info->lpUniversalName, unc.c_str());
            return NO_ERROR;
        }
    } mapped;
    ScopedStandIn<NetworkDriveCalls> installed(mapped);
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"Z:\\jobs\\run.bat", "\\\\server\\share\\jobs\\run.bat"},
        {"C:\\jobs\\run.bat", "C:\\jobs\\run.bat"},
        // An answer larger than the 260-byte buffer: the path unchanged.
        {"Z:\\" + std::string(300, 'p'), "Z:\\" + std::string(300, 'p')},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetUniversalName(c.path.c_str()), c.expected.c_str());
}

// ---------------------------------------------------------------------------
// The model as the console builds it: its databases have no parent index.

class ConsoleModel : public ::testing::Test
{
protected:
    // Runs once for the suite, before any test adds model objects.
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }
    // Each test gets a fresh in-memory database, and TearDown closes it.
    void SetUp() override
    {
        m_database.setLocation(&m_location);
        ResetImage(&m_database);
    }
    void TearDown() override { m_database.close(FALSE); }

    // Like Scratch::Add, but the test picks the ID, because no server hands one out here.
    template <class T>
    T* Add(NeoID id, NeoID parent, const char* name)
    {
        T* object = static_cast<T*>(T::Create());
        object->setID(id);
        object->SetParentID(parent);
        object->SetName(name);
        m_database.addObject(object, TRUE, NULL);
        return object;
    }

    CNeoMemLocation m_location;
    CNeoDatabase m_database;
};

TEST_F(ConsoleModel, ChildrenAreFoundByParentWithoutTheParentIndex)
{
    CNeoLock lock;
    CNeoRef<CPBatch> batch(Add<CPBatch>(10, 0, "batch"));
    CNeoRef<CPBatch> other(Add<CPBatch>(11, 0, "other"));
    CNeoRef<CPProcessExe> first(Add<CPProcessExe>(20, 10, "first"));
    CNeoRef<CPProcessScript> second(Add<CPProcessScript>(21, 10, "second"));
    CNeoRef<CPProcessExe> elsewhere(Add<CPProcessExe>(22, 11, "elsewhere"));
    CNeoRef<CPBatchLink> link(Add<CPBatchLink>(23, 10, "link"));
    struct Case {
        NeoClassID classID;
        NeoID parent;
        std::vector<NeoID> found;
    } cases[] = {
        {kClassProcessBase, 10, {20, 21}},
        {kClassProcessExe, 10, {20}},
        {kClassBatchLink, 10, {23}},
        {kClassProcessBase, 11, {22}},
        {kClassProcessBase, 12, {}},
    };
    // kClassProcessBase under 10 finds both the exe and the script (20, 21) but not the link.
    // Parent 12 has no children and gives an empty list. The order of the IDs is part of what is
    // checked.
    for (const Case& c : cases) {
        CObArray found;
        FindChildren(&m_database, c.classID, c.parent, TRUE, &found);
        std::vector<NeoID> ids;
        for (INT_PTR i = 0; i < found.GetSize(); ++i) {
            ids.push_back(static_cast<CNeoPersist*>(found[i])->getID());
            // Each found object is released with unrefer once its ID is read.
            static_cast<CNeoPersist*>(found[i])->unrefer();
        }
        EXPECT_EQ(ids, c.found) << "class " << c.classID << " under " << c.parent;
    }
    // A step moved to another parent is found under that one only.
    first->SetParentID(11);
    CObArray moved;
    FindChildren(&m_database, kClassProcessExe, 11, TRUE, &moved);
    EXPECT_EQ(moved.GetSize(), 2);
    for (INT_PTR i = 0; i < moved.GetSize(); ++i)
        static_cast<CNeoPersist*>(moved[i])->unrefer();
}

TEST_F(ConsoleModel, StepsTakeTheBatchsDefaultAgents)
{
    CNeoLock lock;
    CNeoRef<CPBatch> batch(Add<CPBatch>(10, 0, "batch"));
    CNeoRef<CPAgent> one(Add<CPAgent>(40, 0, "ONE"));
    CNeoRef<CPAgent> two(Add<CPAgent>(41, 0, "TWO"));
    CNeoRef<CPAgent> three(Add<CPAgent>(42, 0, "THREE"));
    // Each ID list is loaded before Append and stored after it.
    batch->GetDefaultAgents().Load();
    batch->GetDefaultAgents().Append(one.get());
    batch->GetDefaultAgents().Append(two.get());
    batch->GetDefaultAgents().Store();
    CNeoRef<CPProcessExe> step(Add<CPProcessExe>(20, 10, "step"));
    step->GetAllowedAgents().Load();
    step->GetAllowedAgents().Append(three.get());
    step->GetAllowedAgents().Store();

    // The step had THREE. Afterwards it holds the batch's defaults ONE and TWO, in the batch's
    // order, and THREE is gone.
    batch->AssignBatchAgents(step.get());
    PersistentIdArray& allowed = step->GetAllowedAgents();
    ASSERT_EQ(allowed.GetCount(), 2);
    std::vector<std::string> names;
    for (int i = 0; i < allowed.GetCount(); ++i) {
        // Looks up the agent at place i by its class. A failed lookup lists as "(none)", so a lost
        // ID shows up in the comparison.
        CNeoRef<CPPersistBase> agent(allowed.FindObjectAt(i, &m_database, kClassAgent));
        names.push_back(agent ? (const char*)agent->GetName() : "(none)");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ONE", "TWO"}));
}

// Without a server the schedule trigger's members fail and change nothing.
TEST_F(ConsoleModel, ScheduleTriggerWithoutAServer)
{
    CNeoLock lock;
    // Guards the premise: no earlier test in this program may leave a connection set.
    ASSERT_EQ(gServerConnection, nullptr);
    CNeoRef<CPTriggerSchedule> trigger(Add<CPTriggerSchedule>(30, 10, "trigger"));
    EXPECT_EQ(trigger->GetScheduleID(), -1);
    EXPECT_FALSE(trigger->CreateNewSchedule("s", "d"));
    EXPECT_FALSE(trigger->CopyScheduleTemplate("s", "d", 5));
    EXPECT_EQ(trigger->GetScheduleID(), -1);
    EXPECT_STREQ(trigger->GetTypeDetails(), "");
    EXPECT_STREQ(trigger->GetTypeName(), "Schedule");
    // Even once attached to the database, a trigger without a schedule gives an empty reference.
    trigger->OnAttach(&m_database);
    CNeoRef<CPSchedule> none(trigger->GetSchedule(&m_database));
    EXPECT_FALSE(none);
}
}  // namespace
