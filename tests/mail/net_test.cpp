// The socket layer's errors and time-out, and the SMTP and POP3 clients
// against scripted peers: replies split across receives, message data
// transparency, refused arguments, and lines longer than the read buffer.
#include "scripted_peer.h"

#include <mail/mail_socket.h>

#include <gtest/gtest.h>

#include <string>

#include "dw_text.h"

namespace {

const char kLoopback[] = "127.0.0.1";
// kErrBadParameter is expected to carry this category together with an empty category text, unlike
// the Winsock codes in the table below.
const int kNoCategory = 0;

// A socket whose name lookups answer from a table instead of the network.
class LookupStandIn : public CMailSocket {
protected:
    // Only mail.loopback.test resolves, to 127.0.0.1. Every other name fails with
    // WSAHOST_NOT_FOUND, which the unknown-host case expects as code 11001 in category 3.
    int LookupHost(const char* host, std::vector<unsigned long>& addresses) override
    {
        if (strcmp(host, "mail.loopback.test") == 0) {
            addresses.push_back(inet_addr(kLoopback));
            return 0;
        }
        return WSAHOST_NOT_FOUND;
    }
};

TEST(MailSocket, FailuresGiveCodesCategoriesAndTexts)
{
    // The port was bound and then closed at once, so nothing listens there and each connect below
    // is refused.
    unsigned short closed = ClosedPort();
    struct Case {
        const char* what;
        const char* host;
        bool connectFirst;
        int code;
        const char* codeText;
        int category;
        const char* categoryText;
    } cases[] = {
        {"refused", kLoopback, false, 10061, "Connection refused", 8,
         "The connection was refused by the server"},
        {"unknown host", "nowhere.invalid", false, 11001, "Host not found", 3,
         "The server was not found"},
        {"named host, refused", "mail.loopback.test", false, 10061, "Connection refused", 8,
         "The connection was refused by the server"},
        {"empty host", "", false, CMailSocket::kErrBadParameter,
         "(ZQMail) bad parameter passed to function", kNoCategory, ""},
    };
    // The named-host case goes through LookupHost first and must end with the same refused code as
    // the literal address.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LookupStandIn socket;
        // Connect reports failure as -1 and leaves the details in the error accessors. A failed
        // connect must leave the socket unconnected.
        EXPECT_EQ(socket.Connect(c.host, closed), -1);
        EXPECT_EQ(socket.ErrorCode(), c.code);
        EXPECT_STREQ(socket.ErrorText(), c.codeText);
        EXPECT_EQ(socket.ErrorCategory(), c.category);
        EXPECT_STREQ(socket.ErrorCategoryText(), c.categoryText);
        EXPECT_FALSE(socket.IsConnected());
    }
    // Send on a socket that never connected returns 0 bytes and flags kErrBadUsage, the same code
    // that a second Connect gives.
    LookupStandIn idle;
    EXPECT_EQ(idle.Send("x", 1), 0);
    EXPECT_EQ(idle.ErrorCode(), CMailSocket::kErrBadUsage);
    // CodeText is static. The test expects an empty text for 10067 but the fallback "Unknown
    // error" for 12345, so these two outcomes stay distinct.
    EXPECT_STREQ(CMailSocket::CodeText(10067), "");
    EXPECT_STREQ(CMailSocket::CodeText(12345), "Unknown error");
}

TEST(MailSocket, SecondConnectAndTimeOut)
{
    const int kOneSecond = 1;
    // The peer accepts and then stays silent for 3,000 ms, which is longer than the one-second
    // receive time-out set below.
    ScriptedPeer silent({PeerStep::Pause(3000)});
    CMailSocket socket;
    ASSERT_EQ(socket.Connect(kLoopback, silent.Port()), 0);
    // A second Connect on a connected socket is refused with kErrBadUsage. The open connection
    // stays usable for the receive below.
    EXPECT_EQ(socket.Connect(kLoopback, silent.Port()), -1);
    EXPECT_EQ(socket.ErrorCode(), CMailSocket::kErrBadUsage);
    ASSERT_EQ(socket.SetTimeout(kOneSecond), 0);
    char buffer[16];
    DWORD start = GetTickCount();
    // Receive returns 0 with code 10060 when the time-out expires. Finishing under 2,900 ms shows
    // that the time-out ended the wait, not the peer closing at 3,000 ms.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer), 0);
    EXPECT_EQ(socket.ErrorCode(), 10060);
    EXPECT_LT(GetTickCount() - start, 2900u) << "the receive ended at its time-out";
    EXPECT_EQ(socket.Close(), 0);

    struct Clamp {
        int seconds;
        DWORD ms;
    } clamps[] = {{0, 0}, {90, 90000}, {2147482, 2147482000u}, {3000000, 0x7FFFFFFF}};
    // ReceiveTimeoutMs multiplies by 1,000 and clamps at 0x7FFFFFFF. For example, 2,147,482 s
    // gives 2,147,482,000 ms, still below the limit, while 3,000,000 s would be 3,000,000,000 ms
    // and is clamped.
    for (const Clamp& c : clamps)
        EXPECT_EQ(CMailSocket::ReceiveTimeoutMs(c.seconds), c.ms) << c.seconds;
}

TEST(SmtpClient, MultiLineReplySplitAcrossReceives)
{
    // The peer reads the HELO line and then sends a two-line reply in three pieces with 100 ms
    // pauses. The client therefore sees the first line end and the final line's code split across
    // separate receives.
    ScriptedPeer peer({PeerStep::Send("220 ready\r\n"), PeerStep::ReadLine(),
                       PeerStep::Send("250-first"), PeerStep::Pause(100),
                       PeerStep::Send("\r\n250 se"), PeerStep::Pause(100),
                       PeerStep::Send("cond\r\n")});
    CSmtpClient client;
    ASSERT_EQ(client.Connect(kLoopback, peer.Port()), CSmtpClient::kReplyReady);
    EXPECT_EQ(client.Hello(), CSmtpClient::kReplyOk);
    // ReplyText keeps every line of a multi-line reply in order with its CR LF, while Hello
    // returns the code of the final "250 " line.
    EXPECT_EQ(Text(client.ReplyText()), "250-first\r\n250 second\r\n");
    EXPECT_EQ(peer.Received().compare(0, 5, "HELO "), 0);
}

TEST(SmtpClient, MessageDataIsTransparent)
{
    // kFullLine plus its CR LF is exactly kDataChunk bytes. In "dot after a chunk" the next line
    // starts right at a chunk boundary, and in "CR LF across a chunk" the extra z pushes the LF
    // into the next chunk.
    const std::string kFullLine(CSmtpClient::kDataChunk - 2, 'x');
    struct Case {
        const char* what;
        std::string data;
        std::string wire;
    } cases[] = {
        {"line-start dot", "a\r\n.b\r\n", "a\r\n..b\r\n.\r\n"},
        {"no final line end", "no end", "no end\r\n.\r\n"},
        {"empty", "", ".\r\n"},
        {"bare LF and CR", "bare\nlf\r.dot\r\n", "bare\r\nlf\r\n..dot\r\n.\r\n"},
        {"dot after a chunk", kFullLine + "\r\n.y", kFullLine + "\r\n..y\r\n.\r\n"},
        {"CR LF across a chunk", kFullLine + "z\r\n.", kFullLine + "z\r\n..\r\n.\r\n"},
        {"first byte a dot", ".\r\n", "..\r\n.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ReadData collects bytes until a lone ".\r\n" or a "\r\n.\r\n" tail, so Received holds
        // exactly what SendData wrote. Since it holds no DATA command, SendData writes only the
        // stuffed data and its end marker.
        ScriptedPeer peer({PeerStep::Send("220 ready\r\n"), PeerStep::ReadData(),
                           PeerStep::Send("250 queued\r\n")});
        CSmtpClient client;
        ASSERT_EQ(client.Connect(kLoopback, peer.Port()), CSmtpClient::kReplyReady);
        EXPECT_EQ(client.SendData(c.data.data(), c.data.length()), CSmtpClient::kReplyOk);
        EXPECT_EQ(peer.Received(), c.wire);
    }
}

TEST(SmtpClient, EnvelopeCarriesOnlyTheAddressAndRefusesLineBreaks)
{
    // Two ReadLine steps answer MAIL and the one accepted RCPT. A refused RcptTo that still wrote
    // a line would use up the second 250 and show up in Received.
    ScriptedPeer peer({PeerStep::Send("220 ready\r\n"), PeerStep::ReadLine(),
                       PeerStep::Send("250 ok\r\n"), PeerStep::ReadLine(),
                       PeerStep::Send("250 ok\r\n")});
    CSmtpClient client;
    ASSERT_EQ(client.Connect(kLoopback, peer.Port()), CSmtpClient::kReplyReady);
    // Only the address inside the angle brackets goes on the wire; the quoted display name is
    // dropped.
    EXPECT_EQ(client.MailFrom("\"Ann Smith\" <ann@example.test>"), CSmtpClient::kReplyOk);
    const char* kInjections[] = {"a@b.test>\r\nRCPT TO:<evil@x.test", "a@b.test\n", "a@b\r"};
    for (const char* text : kInjections) {
        // A CR or LF anywhere in the address is refused locally with 0 and kErrBadParameter, so no
        // second command can ride on the line.
        EXPECT_EQ(client.RcptTo(text), 0) << text;
        EXPECT_EQ(client.ErrorCode(), CMailSocket::kErrBadParameter);
    }
    // This 10-byte string has a NUL after the address. RcptTo refuses it as well and does not send
    // the part before the NUL.
    EXPECT_EQ(client.RcptTo(DwString("a@b.test\0x", 10)), 0);
    EXPECT_EQ(client.RcptTo("Bob <bob@example.test>"), CSmtpClient::kReplyOk);
    EXPECT_EQ(peer.Received(), "MAIL FROM:<ann@example.test>\r\nRCPT TO:<bob@example.test>\r\n");
}

// Lines longer than the 8,192-byte buffer come in pieces; only a real line
// start is unstuffed or ends the data.
TEST(Pop3Client, LongLinesKeepTheirDots)
{
    // The 8,191 bytes put the CR at byte 8,192 of the line, so its LF comes in the next piece. The
    // next two lines fill the buffer before their dot, so that dot is mid-line and must neither
    // end the data nor be unstuffed.
    const std::string kFillsBuffer(8192, 'a');
    const std::string kCrAtBufferEnd(8191, 'c');
    std::string lines = kCrAtBufferEnd + "\r\n" + kFillsBuffer + ".\r\n" + kFillsBuffer +
                        ".x\r\n..b\r\n";
    // Status line, body and terminator go out in one send, so only the client's own buffering
    // splits the long lines.
    ScriptedPeer peer({PeerStep::Send("+OK ready\r\n"), PeerStep::ReadLine(),
                       PeerStep::Send("+OK message\r\n" + lines + ".\r\n")});
    CPop3Client client;
    ASSERT_EQ(client.Connect(kLoopback, peer.Port()), '+');
    ASSERT_EQ(client.Retr(7), '+');
    // Only "..b", which starts a real line, loses a dot; the dots that follow a full buffer stay.
    EXPECT_EQ(Text(client.Body()), kCrAtBufferEnd + "\r\n" + kFillsBuffer + ".\r\n" +
                                       kFillsBuffer + ".x\r\n.b\r\n");
    EXPECT_EQ(peer.Received(), "RETR 7\r\n");
}

TEST(Pop3Client, ClosedListingAndRefusedArguments)
{
    // The peer announces a listing, sends one entry and closes without the terminating dot line.
    ScriptedPeer peer({PeerStep::Send("+OK ready\r\n"), PeerStep::ReadLine(),
                       PeerStep::Send("+OK 2 messages\r\n1 10\r\n")});
    CPop3Client client;
    ASSERT_EQ(client.Connect(kLoopback, peer.Port()), '+');
    // A CR LF in the user name is refused locally, so LIST is the only command the peer reads.
    EXPECT_EQ(client.User("ann\r\nDELE 1"), 0);
    EXPECT_EQ(client.ErrorCode(), CMailSocket::kErrBadParameter);
    // An unterminated listing fails with 0 and leaves Body empty instead of holding the one entry
    // received.
    EXPECT_EQ(client.List(), 0) << "the server closed in the middle of the listing";
    EXPECT_EQ(Text(client.Body()), "");
    EXPECT_EQ(peer.Received(), "LIST\r\n");
}

}  // namespace
