// The SMTP and POP3 clients against the hostile peers of hostile_peer.py:
// every exchange ends within its time-out and bounded memory, and a failure
// is never reported as success.
#include <mail/mail_socket.h>

#include <gtest/gtest.h>

#include <psapi.h>
#include <stdlib.h>

#include <string>

#include "dw_text.h"

namespace {

const char kLoopback[] = "127.0.0.1";
const int kTimeoutSeconds = 2;
// An endless POP3 listing or message must reach the client's 64 MB limit
// before its command's deadline, which a loaded machine does not do in 2 s:
// those cases give the clock room, so that the limit is what ends them.
const int kEndlessTimeoutSeconds = 40;
// Far below what the peers would send to a client that never stops reading
// (256 MB), and above a 64 MB message held while it grows.
const SIZE_T kMemoryBound = 320u * 1024 * 1024;
// Each command has one deadline of the time-out, whatever trickles in; a
// time-out per receive would let a peer that trickles one byte every 0.5 s
// hold the client until the peer stops by itself after 120 s. The bound sits
// well below that, and well above what a loaded machine takes to read an
// endless reply up to the client's limit (13 s seen beside a full suite).
const DWORD kTimeBoundMs = 60000;
const int kDropped = CMailSocket::kErrUnknown;
const int kTimedOut = WSAETIMEDOUT;
const int kTooLong = CMailSocket::kErrReplyTooLong;

unsigned short PortOf(const char* scenario)
{
    const char* value = getenv((std::string("HOSTILE_") + scenario).c_str());
    return value ? (unsigned short)atoi(value) : 0;
}

SIZE_T PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakPagefileUsage;
}

// One delivery against each SMTP scenario: the reply code that ends it (0
// for a socket-layer failure), the socket code, and the failure text.
TEST(HostilePeers, SmtpDeliveriesFailWithTheirCause)
{
    const size_t kBigMessage = 16u * 1024 * 1024;
    struct Case {
        const char* scenario;
        bool big;  // a message larger than the socket buffers
        bool delivered;
        int replyCode;
        int errorCode;
        const char* text;
    } cases[] = {
        {"SMTP_ENDLESS_REPLY", false, false, 0, kTooLong, "(ZQMail) reply too long"},
        {"SMTP_ENDLESS_LINE", false, false, 0, kTooLong, "(ZQMail) reply too long"},
        {"SMTP_DROPPED", false, false, kDropped, 0, "The connection was dropped by the server"},
        {"SMTP_EMPTY_REPLY", false, false, kDropped, 0, "SMTP server error"},
        {"SMTP_UNNUMBERED", false, false, kDropped, 0, "SMTP server error"},
        {"SMTP_TRICKLE", false, false, 0, kTimedOut, "Connection timed out"},
        {"SMTP_STOPS_READING", true, false, 0, kTimedOut, "Connection timed out"},
        {"SMTP_BARE_LF", false, true, 0, 0, ""},
        // The 250 after the data delivered the message, whatever QUIT gets.
        {"SMTP_DROPS_QUIT", false, true, 0, 0, ""},
        {"SMTP_REFUSES_QUIT", false, true, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        ASSERT_NE(PortOf(c.scenario), 0) << "run by hostile_peer.py";
        CAttachmentMailMessage message;
        message.SetFrom("ann@x.test");
        message.AddTo("bob@x.test");
        message.SetText(c.big ? DwString(kBigMessage, 'x') : DwString("Hello.\r\n"));
        CSmtpClient client;
        client.SetTimeout(kTimeoutSeconds);
        SmtpDeliveryFailure failure;
        DWORD start = GetTickCount();
        EXPECT_EQ(DeliverMessage(client, kLoopback, PortOf(c.scenario), message, failure),
                  c.delivered);
        EXPECT_LT(GetTickCount() - start, kTimeBoundMs);
        EXPECT_EQ(failure.replyCode, c.replyCode);
        EXPECT_EQ(failure.errorCode, c.errorCode);
        EXPECT_EQ(Text(failure.text), c.text);
        EXPECT_LT(PeakMemory(), kMemoryBound);
    }
}

TEST(HostilePeers, Pop3CommandsFailWithTheirCause)
{
    enum Step { kGreeting, kList, kRetr };
    struct Case {
        const char* scenario;
        Step step;  // the step that fails; those before it succeed
        int errorCode;
        int timeoutSeconds;
    } cases[] = {
        {"POP_ENDLESS_STATUS", kGreeting, kTooLong, kEndlessTimeoutSeconds},
        {"POP_ENDLESS_LIST", kList, kTooLong, kEndlessTimeoutSeconds},
        {"POP_ENDLESS_RETR", kRetr, kTooLong, kEndlessTimeoutSeconds},
        {"POP_TRICKLE", kList, kTimedOut, kTimeoutSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        ASSERT_NE(PortOf(c.scenario), 0) << "run by hostile_peer.py";
        CPop3Client client;
        client.SetTimeout(c.timeoutSeconds);
        DWORD start = GetTickCount();
        int status = client.Connect(kLoopback, PortOf(c.scenario));
        if (c.step > kGreeting) {
            ASSERT_EQ(status, '+');
            ASSERT_EQ(client.User("ann"), '+');
            ASSERT_EQ(client.Pass("secret"), '+');
            status = c.step == kList ? client.List() : client.Retr(1);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(client.ErrorCode(), c.errorCode);
        EXPECT_EQ(Text(client.Body()), "");
        EXPECT_FALSE(client.IsConnected()) << "the rest of the reply would pass for the next";
        EXPECT_LT(GetTickCount() - start, kTimeBoundMs);
        EXPECT_LT(PeakMemory(), kMemoryBound);
    }
}

TEST(HostilePeers, Pop3RepliesEndedByBareLineFeeds)
{
    CPop3Client client;
    client.SetTimeout(kTimeoutSeconds);
    ASSERT_EQ(client.Connect(kLoopback, PortOf("POP_BARE_LF")), '+');
    EXPECT_EQ(Text(client.StatusLine()), "+OK ready\n");
    ASSERT_EQ(client.User("ann"), '+');
    ASSERT_EQ(client.Pass("secret"), '+');
    ASSERT_EQ(client.Retr(1), '+');
    EXPECT_EQ(Text(client.Body()), "Subject: lf\n\n.dotted\nbody\n");
    EXPECT_EQ(client.Quit(), '+');
}

}  // namespace
