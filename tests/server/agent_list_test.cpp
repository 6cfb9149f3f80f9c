// The agent list on a mailslot of this process's own: announcements,
// leaving records and the forgetting of agents not heard for an hour, with a
// clock the test moves; and the unregistered agents a console is offered.
#include <service/agent_announcement.h>
#include <server/agent_list.h>
#include <server/client_session.h>
#include <server/object_access.h>
#include <server/transfer_records.h>

#include <model/batch.h>

#include "model_test_util.h"
#include "sample_batch.h"

#include <gtest/gtest.h>

#include <ctype.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A kind the list does not know, so a record of it must change nothing.
const long kOtherKind = 7;
const char kLongName[] = "abcdefghijklmnopqrstuvwxy";  // 25 characters
const char kLongNameHeld[] = "abcdefghijklmnopqrs";    // its first 19
const DWORD kNotARecordBytes = 10;

// Minutes on the test's clock, from 09:00 of a fixed day.
int gMinute = 0;
// Minute offsets from a fixed start, so each entry's time can be read back as whole minutes from
// MinuteClock(0).
COleDateTime MinuteClock(int minute)
{
    return COleDateTime(2026, 3, 10, 9, 0, 0) + COleDateTimeSpan(0, 0, minute, 0);
}
// Installed as the list's clock in SetUp, so each time the list stamps is whatever gMinute holds
// when it calls the clock.
COleDateTime TestClock()
{
    return MinuteClock(gMinute);
}

std::string SlotName()
{
    // The process id in the name keeps test runs in separate processes off each other's mailslot.
    return "\\\\.\\mailslot\\vantorel-" + std::to_string(GetCurrentProcessId()) + "-agents";
}

// One message into the slot, as an agent writes it.
bool Write(const std::string& slot, const BYTE* bytes, DWORD length)
{
    // OPEN_EXISTING fails unless the slot already exists, so Write returns false when the list has
    // not been started.
    HANDLE file = CreateFileA(slot.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes, length, &written, NULL);
    CloseHandle(file);
    // A short write counts as a failure too.
    return ok && written == length;
}

bool Announce(const std::string& slot, long kind, const char* name)
{
    BYTE record[AgentAnnouncement::kRecordBytes];
    // Each announcement is one fixed-size record, sent as one message.
    AgentAnnouncement::Encode((AnnouncementKind)kind, name, record);
    return Write(slot, record, sizeof record);
}

// The entries as "name@minute" rows, in name order.
std::string Entries(AgentListManager& list)
{
    // The map sorts rows by name and keeps one per name; "abcdefghijklmnopqrs" sorts before
    // "alpha" because 'b' comes before 'l'.
    std::map<std::string, int> entries;
    list.SetLocked(TRUE);
    for (POSITION at = list.GetFirstPosition(); at;) {
        const AgentListManager::Entry* entry = list.GetNextEntry(at);
        // Days times 1440 gives minutes; rounding half away from zero absorbs floating error, so
        // 4.9999 reads as 5.
        double minutes = (entry->lastSeen - MinuteClock(0)).GetTotalDays() * 1440;
        entries[entry->name] = (int)(minutes + (minutes < 0 ? -0.5 : 0.5));
    }
    list.SetLocked(FALSE);
    std::string rows;
    for (const auto& entry : entries)
        rows += entry.first + "@" + std::to_string(entry.second) + "\n";
    return rows;
}

class AgentListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gMinute = 0;
        AgentListManager::SetClock(TestClock);
    }
    // NULL gives the list back its own clock, so later tests do not see the fake one.
    void TearDown() override { AgentListManager::SetClock(NULL); }

    const std::string m_slot = SlotName();
};

TEST_F(AgentListTest, AnnouncementsAndLeavingRecordsChangeTheListAtTheirPass)
{
    AgentListManager list;
    ASSERT_EQ(list.Start(m_slot.c_str()), 0);
    // One message per pass. A repeated announcement updates the time instead of adding a row, a
    // long name is cut to kMaxNameChars, and unknown kinds or stray bytes change nothing. A
    // leaving record for an unheard agent is ignored, while one for a listed agent removes it
    // until it announces again.
    struct Message {
        int minute;
        long kind;  // kOtherKind with a null name: bytes that are no record
        const char* name;
        const char* entries;
    } messages[] = {
        {0, kAnnounce, "alpha", "alpha@0\n"},
        {5, kAnnounce, "alpha", "alpha@5\n"},  // one entry, the later time
        {6, kAnnounce, kLongName, "abcdefghijklmnopqrs@6\nalpha@5\n"},
        {7, kOtherKind, "alpha", "abcdefghijklmnopqrs@6\nalpha@5\n"},
        {8, kOtherKind, NULL, "abcdefghijklmnopqrs@6\nalpha@5\n"},
        {9, kLeaving, "never-heard", "abcdefghijklmnopqrs@6\nalpha@5\n"},
        {10, kLeaving, "alpha", "abcdefghijklmnopqrs@6\n"},
        {11, kAnnounce, "alpha", "abcdefghijklmnopqrs@6\nalpha@11\n"},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(testing::Message() << "minute " << m.minute);
        gMinute = m.minute;
        if (m.name)
            ASSERT_TRUE(Announce(m_slot, m.kind, m.name));
        else
            ASSERT_TRUE(Write(m_slot, (const BYTE*)"0123456789", kNotARecordBytes));
        // Messages are taken in only when ReadAnnouncements runs, so the list is checked right
        // after each pass.
        list.ReadAnnouncements();
        EXPECT_EQ(Entries(list), m.entries);
    }
    EXPECT_EQ(std::string(kLongNameHeld).size(), (size_t)AgentListManager::kMaxNameChars);
    list.Stop();
}

// A started record lists its agent as an announcement does and counts the
// agent's start; a leaving record or the forgetting keeps the count.
TEST_F(AgentListTest, StartedRecordsAnnounceTheAgentAndCountItsStarts)
{
    AgentListManager list;
    ASSERT_EQ(list.Start(m_slot.c_str()), 0);
    // At minute 70, alpha, last heard at minute 4, is forgotten, yet its start count stays 2.
    struct Message {
        int minute;
        long kind;
        const char* name;
        const char* entries;
        unsigned long alphaStarts;
    } messages[] = {
        {0, kStarted, "alpha", "alpha@0\n", 1},
        {1, kAnnounce, "alpha", "alpha@1\n", 1},
        {2, kStarted, "beta", "alpha@1\nbeta@2\n", 1},
        {3, kLeaving, "alpha", "beta@2\n", 1},
        {4, kStarted, "alpha", "alpha@4\nbeta@2\n", 2},
        {70, kAnnounce, "beta", "beta@70\n", 2},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(testing::Message() << "minute " << m.minute);
        gMinute = m.minute;
        ASSERT_TRUE(Announce(m_slot, m.kind, m.name));
        list.ReadAnnouncements();
        EXPECT_EQ(Entries(list), m.entries);
        EXPECT_EQ(list.StartsHeard("alpha"), m.alphaStarts);
    }
    EXPECT_EQ(list.StartsHeard("ALPHA"), 2u);  // computer names ignore case
    EXPECT_EQ(list.StartsHeard("beta"), 1u);
    // A name never heard counts zero starts.
    EXPECT_EQ(list.StartsHeard("gamma"), 0u);
    list.Stop();
}

// An agent object may name its computer by any name that reaches it: its
// starts are those its computer announces under its own name.
TEST_F(AgentListTest, AnAgentNamedByAnyNameOfItsComputerHearsItsStarts)
{
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof computer;
    ASSERT_TRUE(GetComputerNameA(computer, &length));
    char dnsName[256] = "";
    length = sizeof dnsName;
    ASSERT_TRUE(GetComputerNameExA(ComputerNameDnsFullyQualified, dnsName, &length));
    std::string lower = computer;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    AgentListManager list;
    ASSERT_EQ(list.Start(m_slot.c_str()), 0);
    ASSERT_TRUE(Announce(m_slot, kStarted, computer));
    list.ReadAnnouncements();
    // Only the plain computer name is announced, yet case, leading backslashes, the DNS name, a
    // different domain after the computer's own first label, and the loopback name and addresses
    // all match it; another first label does not.
    struct Spelling {
        std::string agent;
        unsigned long starts;
    } spellings[] = {
        {computer, 1},
        {lower, 1},
        {"\\\\" + lower, 1},
        {dnsName, 1},
        {lower + ".example.test", 1},
        {"localhost", 1},
        {"127.0.0.1", 1},
        {"::1", 1},
        {"x" + lower, 0},
        {"beta.example.test", 0},
    };
    for (const Spelling& s : spellings)
        EXPECT_EQ(list.StartsHeard(s.agent.c_str()), s.starts) << s.agent;
    list.Stop();
}

TEST_F(AgentListTest, AgentsUnheardForMoreThanAnHourAreForgottenAtAPassWithoutMessages)
{
    AgentListManager list;
    ASSERT_EQ(list.Start(m_slot.c_str()), 0);
    ASSERT_TRUE(Announce(m_slot, kAnnounce, "alpha"));
    list.ReadAnnouncements();
    gMinute = 1;
    ASSERT_TRUE(Announce(m_slot, kAnnounce, "beta"));
    list.ReadAnnouncements();
    // An entry unheard for more than 60 minutes is dropped at a pass even when no message arrives:
    // alpha, heard at minute 0, is kept at minute 60 and gone at minute 61.
    struct Pass {
        int minute;
        const char* entries;
    } passes[] = {
        {60, "alpha@0\nbeta@1\n"},  // 60 minutes unheard: kept
        {61, "beta@1\n"},           // 61: forgotten
        {62, ""},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(testing::Message() << "minute " << p.minute);
        gMinute = p.minute;
        list.ReadAnnouncements();
        EXPECT_EQ(Entries(list), p.entries);
    }
    list.Stop();
}

TEST_F(AgentListTest, UnregisteredAgentsLeaveOutTheStoredOnes)
{
    InMemoryDatabase db;
    // alpha is stored as an agent object, so of the three agents announced only beta and gamma are
    // unregistered.
    FileUnder(db.get(), new CPAgent, 0, "alpha");
    // Uses the global list, the one that ListUnregisteredAgents reads.
    ASSERT_EQ(gAgentList.Start(m_slot.c_str()), 0);
    for (const char* name : {"alpha", "beta", "gamma"})
        ASSERT_TRUE(Announce(m_slot, kAnnounce, name));
    gAgentList.ReadAnnouncements();

    std::vector<std::string> names;
    {
        CNeoLock lock;
        ClientSession session(db.get());
        // Filled by the call with a buffer the caller frees through MIDL_user_free after decoding
        // it.
        RpcBlob reply = {0, NULL};
        ObjectAccess::ListUnregisteredAgents(&session, &reply);
        CObList list;
        LoadTransferList(reply.data, reply.size, list);
        for (POSITION at = list.GetHeadPosition(); at;)
            names.push_back((const char*)static_cast<CSObjectNames*>(list.GetNext(at))->GetName());
        // The decoded objects are released before the reply buffer itself is freed.
        DeleteTransferList(list);
        MIDL_user_free(reply.data);
    }
    gAgentList.Stop();
    // Sorted, so the check does not depend on the order of the reply.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"beta", "gamma"}));
}

}  // namespace
