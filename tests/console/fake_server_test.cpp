// ServerConnection against a stand-in server from the same interface
// definition: a reconnect that fails, and damaged images and lists.
#include <console/console_database.h>
#include <console/server_connection.h>

#include <model/object_stream.h>
#include <model/schedule.h>
#include <server/transfer_records.h>

#include <processes.h>

#include "fake_server_client.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

namespace
{
const long kAnswered = 0;

std::string Hex(const BYTE* bytes, unsigned long length)
{
    std::string hex;
    char pair[3];
    for (unsigned long i = 0; i < length; ++i) {
        snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
    }
    return hex;
}

class ConsoleAgainstFakeServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }
    void SetUp() override
    {
        ASSERT_TRUE(m_fake.Start());
        ASSERT_EQ(m_connection.Connect(""), kAnswered);
    }
    void TearDown() override
    {
        m_connection.Disconnect();
        m_fake.Quit();
    }

    std::string Command(const std::string& line) { return m_fake.Command(line); }

    FakeServer m_fake;
    ServerConnection m_connection;
};

// A lost pipe whose reconnect fails: the wrapper gives the language-level
// code and its own procedure is never called; the connection keeps that the
// call did not reach the server, which is what the console says then. The
// pipe is lost as a server ends: its pipe gone (1727), or still open with
// the interface no longer served (1717, a call between the end of its
// listening and its exit).
class LostPipe : public ConsoleAgainstFakeServer, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LostPipe, FailedReconnectSkipsTheCall)
{
    ASSERT_EQ(m_connection.RenameObject(5, "a"), kAnswered);
    EXPECT_EQ(m_connection.GetLinkFailure(), 0);
    ASSERT_EQ(Command("calls"), "calls 1 1");
    ASSERT_EQ(Command(GetParam()), "ok");
    EXPECT_EQ(m_connection.RenameObject(5, "b"), kLanguageException);
    EXPECT_NE(m_connection.GetLinkFailure(), 0);
    EXPECT_FALSE(m_connection.IsConnected());
    EXPECT_EQ(Command("calls"), "calls 1 2");
    EXPECT_THROW(m_connection.Ping(), int);
}
INSTANTIATE_TEST_SUITE_P(AsTheServerEnds, LostPipe, ::testing::Values("lost", "lost 1717"));

// A session from before a restart, whose new session the server refuses as
// it stops: the call answers that refusal (the server was reached), keeps
// no binding without a session, and each later call connects first, until
// the server opens sessions again and the call runs.
TEST_F(ConsoleAgainstFakeServer, AReconnectRefusedByAStoppingServerIsTriedAgainAtEachCall)
{
    ASSERT_EQ(Command("restart"), "ok");
    ASSERT_EQ(Command("session 1255"), "ok");
    const struct {
        const char* what;
        long result;
        const char* calls;  // renames that ran, sessions asked for
    } calls[] = {
        {"the stale session's call", ERROR_SERVER_SHUTDOWN_IN_PROGRESS, "calls 0 2"},
        {"the next call", ERROR_SERVER_SHUTDOWN_IN_PROGRESS, "calls 0 3"},
        {"the call once sessions open", kAnswered, "calls 1 4"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        if (c.result == kAnswered) {
            ASSERT_EQ(Command("session 0"), "ok");
        }
        EXPECT_EQ(m_connection.RenameObject(5, "a"), c.result);
        EXPECT_EQ(m_connection.GetLinkFailure(), 0);
        EXPECT_EQ(m_connection.IsConnected(), c.result == kAnswered);
        EXPECT_EQ(Command("calls"), c.calls);
    }
}

// Damaged replies give a status and leave the target as a whole or empty,
// never a crash.
TEST_F(ConsoleAgainstFakeServer, DamagedImagesAndListsGiveAStatus)
{
    const int kRounds = 1000;
    {
        CNeoLock lock;
        ConsoleDatabase image;
        CNeoRef<CPSchedule> schedule(static_cast<CPSchedule*>(CPSchedule::Create()));
        schedule->setID(7);
        schedule->SetName("nightly");
        image->addObject(schedule.get(), TRUE, NULL);
        for (NeoID id = 8; id < 11; ++id) {
            CNeoRef<CPScheduleItem> item(static_cast<CPScheduleItem*>(CPScheduleItem::Create()));
            item->setID(id);
            item->SetParentID(7);
            item->SetRunInstance(1);
            image->addObject(item.get(), TRUE, NULL);
        }
        unsigned long length = 0;
        const BYTE* bytes = GetImageBytes(image.get(), &length);
        ASSERT_EQ(Command("image " + Hex(bytes, length)), "ok");
    }
    CObList names;
    for (long id = 1; id <= 3; ++id) {
        CSObjectNames* record = new CSObjectNames;
        record->Set(("agent" + std::to_string(id)).c_str(), id);
        names.AddTail(record);
    }
    unsigned long listLength = 0;
    BYTE* list = ArchiveTransferList(names, &listLength);
    DeleteTransferList(names);
    ASSERT_EQ(Command("list " + Hex(list, listLength)), "ok");
    free(list);

    // Whole replies first.
    ConsoleDatabase target;
    ASSERT_EQ(m_connection.GetObjectByID(target.get(), 23, 7), kAnswered);
    {
        CNeoRef<CPPersistBase> found(target.Find(23, 7));
        ASSERT_TRUE(found);
        EXPECT_STREQ(found->GetName(), "nightly");
    }
    CObList loaded;
    ASSERT_EQ(m_connection.ListObjectNames(loaded, 0, 40), 1);
    EXPECT_EQ(loaded.GetCount(), 3);
    DeleteTransferList(loaded);

    ASSERT_EQ(Command("mutate 34"), "ok");
    int imagesRefused = 0, listsRefused = 0;
    for (int round = 0; round < kRounds; ++round) {
        long result = m_connection.GetObjectByID(target.get(), 23, 7);
        ASSERT_TRUE(result == kAnswered || result == kLanguageException) << round << ": " << result;
        imagesRefused += result != kAnswered;
        result = m_connection.ListObjectNames(loaded, 0, 40);
        ASSERT_TRUE(result == 1 || result == kLanguageException) << round << ": " << result;
        if (result == 1)
            EXPECT_LE(loaded.GetCount(), 64);
        else
            EXPECT_TRUE(loaded.IsEmpty());
        listsRefused += result != 1;
        DeleteTransferList(loaded);
    }
    // The mutations do damage: most replies are refused.
    EXPECT_GT(imagesRefused, kRounds / 2);
    EXPECT_GT(listsRefused, kRounds / 2);
}
}  // namespace
