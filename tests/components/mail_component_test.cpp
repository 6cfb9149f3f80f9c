// ZQEMail through IDispatch by name, against the peers that
// tests/mail/mail_peers.py starts: a message sent to the SMTP peer lands in
// a dovecot mailbox and is read back with the POP object.

// The scripted peer first: it brings the socket headers before windows.h.
#include "scripted_peer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>

#include "automation.h"
#include "components.h"
#include "temp_path.h"

#include "ZQEMail.h"

namespace {

// Both components reach their peers on the loopback address: SendMessage takes it as the SMTP
// server and Connect takes it as the POP host.
const wchar_t kLoopback[] = L"127.0.0.1";
const wchar_t kPassword[] = L"secret";
// Dovecot's mailboxes 3 and 4 are this program's; the SMTP peer delivers
// mail for "mailbox3@..." into mailbox 3.
const wchar_t kReader[] = L"mailbox3";
// The wide name is the POP login for the scratch mailbox. The narrow one at the next line builds
// the path in the mail store where tests drop message files directly.
const wchar_t kScratch[] = L"mailbox4";
const char kScratchMailbox[] = "mailbox4";
// Nothing listens on port 1 of the loopback address, so a send there fails at connect time with
// kConnectionRefused and the text "Connection refused".
const int kClosedPort = 1;

// Retvals of the components' methods. They are compared as plain ints, not HRESULTs.
const int kSuccess = 0;
const int kBadRecipientIndex = 1;
const int kNoMessages = 10;
const int kServerRefused = 11;
const int kNoMoreMessages = 12;
const int kNoMessageObject = 13;
const int kBadAttachmentIndex = 20;
const int kUnknownEncoding = 21;
const int kSenderRefused = 550;  // the peer's answer to MAIL FROM:<refused@...>
const int kConnectionRefused = 10061;
const int kDropped = 16384;  // the server closed without a whole reply
// The typed vtable call returns this HRESULT when given an object that is not a ZQMail.ZQMessage,
// and the same description shows in the thread's IErrorInfo.
const HRESULT kTypeMismatch = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 1001);
const size_t kAttachmentBytes = 70000;

// An unset variable gives an empty string rather than null, so Port() then yields 0, which SetUp
// treats as "not started by mail_peers.py".
std::string Env(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

int Port(const char* name) { return atoi(Env(name).c_str()); }

// Widens byte by byte with no code page conversion, so the text passed in is meant to be ASCII.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Reproducible content for the attachment. Each byte is bits 16 to 23 of the state after one
// multiply-and-add step, so the same seed always gives the same bytes to compare against the saved
// file.
std::string SeededBytes(size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    for (char& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 16);
    }
    return bytes;
}

// Late-bound calls with owned string arguments, retval as an int or text.
class Scripted {
public:
    // Creates the object by ProgID through Automation. get() is null when creation failed, which
    // the tests check with ASSERT_NE before use.
    explicit Scripted(const wchar_t* progId) : object_(progId) {}
    IDispatch* get() const { return object_.get(); }
    // The default flags allow both method call and property get, so one helper serves SendMessage
    // and AttachmentCount alike. A failing HRESULT becomes a non-fatal failure naming the member,
    // and result.Int() is still returned.
    int Int(const wchar_t* name, std::vector<VARIANT> args = {},
            WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET)
    {
        CallResult result;
        Call(name, args, result, flags);
        EXPECT_EQ(S_OK, result.hr) << Narrow(name);
        return result.Int();
    }
    std::string Text(const wchar_t* name, std::vector<VARIANT> args = {})
    {
        CallResult result;
        Call(name, args, result, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
        EXPECT_EQ(S_OK, result.hr) << Narrow(name);
        return result.Text();
    }
    // Property put with one argument. Str() arguments are freed by Call after the put.
    void Put(const wchar_t* name, VARIANT value)
    {
        CallResult result;
        Call(name, {value}, result, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(S_OK, result.hr) << Narrow(name);
    }
    // args is taken by value so the BSTRs made by Str() can be freed here after the call. Only
    // plain VT_BSTR is cleared: by-ref BSTRs (VT_BYREF set) and object arguments stay the caller's
    // to release, as the tests do with SysFreeString.
    void Call(const wchar_t* name, std::vector<VARIANT> args, CallResult& result, WORD flags)
    {
        object_.Call(name, args, result, flags);
        for (VARIANT& arg : args)
            if (V_VT(&arg) == VT_BSTR)
                VariantClear(&arg);
    }

private:
    // Truncates each wide char to a char. It is used only to label failure messages with the
    // member name.
    static std::string Narrow(const wchar_t* name) { return std::string(name, name + wcslen(name)); }
    Automation object_;
};

// Makes a BSTR variant. It is meant to be passed through Scripted, whose Call frees it.
VARIANT Str(const std::string& text) { return TextArg(Wide(text).c_str()); }
VARIANT Str(const wchar_t* text) { return TextArg(text); }

class MailComponent : public ::testing::Test {
protected:
    // Registers the DLL at index 2 of AllComponents once, before any test of the suite.
    static void SetUpTestSuite() { ASSERT_EQ(0, Regsvr32(AllComponents()[2].dll, false)); }
    void SetUp() override
    {
        // Paired with CoUninitialize in TearDown, so each test gets its own apartment and releases
        // its objects before it.
        CoInitialize(nullptr);
        // The port is 0 when the variable is unset, which stops the test with a hint on how to run
        // it.
        ASSERT_NE(0, Port("MAIL_SMTP_PORT")) << "run by tests/mail/mail_peers.py";
    }
    void TearDown() override { CoUninitialize(); }

    int Send(Scripted& mail, Scripted& message, int port)
    {
        return mail.Int(L"SendMessage",
                        {Str(kLoopback), IntArg(port), ObjectArg(message.get())});
    }
    // The POP port comes from MAIL_POP3_PORT. The password defaults to the peers' shared one, and
    // a test passes L"wrong" to provoke a server refusal.
    int Connect(Scripted& pop, const wchar_t* user, const wchar_t* password = kPassword)
    {
        return pop.Int(L"Connect", {Str(user), Str(password), Str(kLoopback),
                                    IntArg(Port("MAIL_POP3_PORT"))});
    }
    // Read fresh each time, so it shows every envelope the SMTP peer logged up to now.
    std::string SmtpLog() { return ReadWholeFile(Env("MAIL_SMTP_LOG")); }
};

TEST_F(MailComponent, SentMailIsReadBackWithItsAttachment)
{
    // The name has a space and capitals. GetOriginalAttachmentName later returns this full path
    // lowercased.
    const std::string attachment = TempPath("Attached File.bin");
    const std::string saved = TempPath("saved.bin");
    const std::string bytes = SeededBytes(kAttachmentBytes, 5);
    WriteWholeFile(attachment, bytes);
    // The second line starts with a dot, so SMTP dot-stuffing must be undone on the way back for
    // Body to compare equal.
    const std::string body = "Hello,\r\n.a line starting with a dot\r\nbye\r\n";
    const std::string subject = "End to end";
    {
        Scripted message(L"ZQMail.ZQMessage");
        Scripted mail(L"ZQMail.SMTP");
        ASSERT_NE(nullptr, message.get());
        message.Put(L"From", Str("Ann <ann@x.test>"));
        message.Put(L"Subject", Str(subject));
        message.Put(L"Body", Str(body));
        // The display name only reaches the headers. The envelope in kEnvelope carries the bare
        // address.
        for (const char* to : {"Reader <mailbox3@x.test>", "second@x.test"})
            message.Int(L"AddToRecipient", {Str(to)});
        message.Int(L"AddCcRecipient", {Str("copy@x.test")});
        message.Int(L"AddBccRecipient", {Str("hidden@x.test")});
        EXPECT_EQ(kSuccess, message.Int(L"AddAttachment", {Str(attachment)}));
        // A missing file returns -1 and adds nothing, so the count stays 1.
        EXPECT_EQ(-1, message.Int(L"AddAttachment", {Str(TempPath("missing.bin"))}));
        EXPECT_EQ(1, message.Int(L"AttachmentCount"));
        // -1 for a message that was never received. After GetFirstMessage the read message has id
        // 1.
        EXPECT_EQ(-1, message.Int(L"MessageId"));

        EXPECT_EQ(kSuccess, Send(mail, message, Port("MAIL_SMTP_PORT"))) << mail.Text(L"GetLastError");
        // The text and the attachment are gone after a send; the headers stay.
        EXPECT_EQ(0, message.Int(L"AttachmentCount"));
        EXPECT_EQ("", message.Text(L"Body"));
        EXPECT_EQ(subject, message.Text(L"Subject"));
    }
    const std::string log = SmtpLog();
    // The To, Cc and Bcc addresses all reach the envelope as RCPT lines, in that order, and the
    // data lands in mailbox3, which is kReader.
    const char* kEnvelope =
        "MAIL ann@x.test\nRCPT mailbox3@x.test\nRCPT second@x.test\nRCPT copy@x.test\n"
        "RCPT hidden@x.test\nDATA mailbox3\n";
    // Searched as a substring, so lines logged by other tests around this envelope do not matter.
    EXPECT_NE(std::string::npos, log.find(kEnvelope)) << log;

    Scripted pop(L"ZQMail.POP");
    Scripted read(L"ZQMail.ZQMessage");
    ASSERT_EQ(kSuccess, Connect(pop, kReader)) << pop.Text(L"GetLastError");
    // With DeleteRead off, reading leaves the message on the server for the second connection
    // below.
    pop.Put(L"DeleteRead", IntArg(0));
    ASSERT_EQ(kSuccess, pop.Int(L"GetFirstMessage", {ObjectArg(read.get())}));
    EXPECT_EQ(1, read.Int(L"MessageId"));
    EXPECT_EQ(subject, read.Text(L"Subject"));
    EXPECT_EQ("Ann <ann@x.test>", read.Text(L"From"));
    EXPECT_EQ(body, read.Text(L"Body"));
    // The Bcc address is in the envelope only. The received headers give two To recipients and one
    // Cc.
    EXPECT_EQ(2, read.Int(L"ToCount"));
    EXPECT_EQ(1, read.Int(L"CcCount"));
    // Each row gives the getter, the index, the expected retval and the text expected in the
    // by-ref string.
    struct Recipient {
        const wchar_t* method;
        int index;
        int code;
        const char* text;
    } recipients[] = {
        {L"GetToRecipient", 0, kSuccess, "Reader <mailbox3@x.test>"},
        {L"GetToRecipient", 1, kSuccess, "second@x.test"},
        {L"GetToRecipient", 2, kBadRecipientIndex, ""},
        {L"GetCcRecipient", 0, kSuccess, "copy@x.test"},
        {L"GetCcRecipient", -1, kBadRecipientIndex, ""},
    };
    for (const Recipient& r : recipients) {
        // Preset to "stale" so the rows with a bad index prove the method overwrites the out
        // string with an empty one. For example, GetToRecipient at index 2 of 2 gives
        // kBadRecipientIndex and "".
        BSTR text = SysAllocString(L"stale");
        EXPECT_EQ(r.code, read.Int(r.method, {IntArg(r.index), BstrRefArg(&text)})) << r.index;
        EXPECT_EQ(Wide(r.text), std::wstring(text, SysStringLen(text))) << r.index;
        SysFreeString(text);
    }
    ASSERT_EQ(1, read.Int(L"AttachmentCount"));
    // The original attachment name comes back as the whole sending path in lowercase. For example,
    // "Attached File.bin" is expected as "attached file.bin" under a lowercased directory.
    std::string lowerPath = attachment;
    for (char& c : lowerPath)
        c = char(tolower((unsigned char)c));
    EXPECT_EQ(lowerPath, read.Text(L"GetOriginalAttachmentName", {IntArg(0)}));
    // Index 1 is past the only attachment, so the name is empty rather than an error.
    EXPECT_EQ("", read.Text(L"GetOriginalAttachmentName", {IntArg(1)}));
    BSTR path = SysAllocString(Wide(saved).c_str());
    EXPECT_EQ(kSuccess, read.Int(L"SaveAttachmentToFile", {IntArg(0), BstrRefArg(&path)}));
    // Compared with EXPECT_TRUE so a mismatch does not print the binary content.
    EXPECT_TRUE(ReadWholeFile(saved) == bytes) << "the saved attachment differs";
    EXPECT_EQ(kBadAttachmentIndex,
              read.Int(L"SaveAttachmentToFile", {IntArg(1), BstrRefArg(&path)}));
    SysFreeString(path);
    // The mailbox holds only this message, so the next one after the first is kNoMoreMessages.
    EXPECT_EQ(kNoMoreMessages, pop.Int(L"GetNextMessage", {ObjectArg(read.get())}));

    // Disconnect closes, so the same object connects again; with DeleteRead
    // the message read is deleted on the server.
    EXPECT_EQ(kSuccess, pop.Int(L"Disconnect"));
    // The message is still on the server because DeleteRead was 0. Now it is read again with
    // DeleteRead on, and the delete takes effect by the third connection.
    ASSERT_EQ(kSuccess, Connect(pop, kReader)) << pop.Text(L"GetLastError");
    pop.Put(L"DeleteRead", IntArg(1));
    EXPECT_EQ(1, pop.Int(L"DeleteRead"));
    EXPECT_EQ(kSuccess, pop.Int(L"GetFirstMessage", {ObjectArg(read.get())}));
    EXPECT_EQ(kSuccess, pop.Int(L"Disconnect"));
    ASSERT_EQ(kSuccess, Connect(pop, kReader));
    // An empty mailbox gives kNoMessages while GetLastError stays empty.
    EXPECT_EQ(kNoMessages, pop.Int(L"GetFirstMessage", {ObjectArg(read.get())}));
    EXPECT_EQ("", pop.Text(L"GetLastError"));
    EXPECT_EQ(kSuccess, pop.Int(L"Disconnect"));
    DeleteFileA(attachment.c_str());
    DeleteFileA(saved.c_str());
}

TEST_F(MailComponent, FailuresKeepTheMessageAndReportTheirCodes)
{
    Scripted message(L"ZQMail.ZQMessage");
    Scripted mail(L"ZQMail.SMTP");
    EXPECT_EQ("", mail.Text(L"GetLastError"));
    // The SMTP peer answers 550 to MAIL FROM for a "refused@" sender.
    message.Put(L"From", Str("refused@x.test"));
    message.Put(L"Body", Str("kept"));
    message.Int(L"AddToRecipient", {Str("never@x.test")});
    // The peer greets, reads the client's first command and sends a "250-" continuation line,
    // which promises more lines. Its script then ends, so the client sees the connection end
    // mid-reply, which is kDropped.
    ScriptedPeer dropping({PeerStep::Send("220 ready\r\n"), PeerStep::ReadLine(),
                           PeerStep::Send("250-half a reply\r\n")});
    struct SendCase {
        const char* what;
        int port;
        int code;
        const char* text;
    } sends[] = {
        {"sender refused", Port("MAIL_SMTP_PORT"), kSenderRefused, "SMTP server error"},
        {"no server", kClosedPort, kConnectionRefused, "Connection refused"},
        {"dropped mid-reply", dropping.Port(), kDropped,
         "The connection was dropped by the server"},
    };
    // The same message is sent three times. Each failure leaves Body as it was, unlike a
    // successful send, which empties it.
    for (const SendCase& s : sends) {
        EXPECT_EQ(s.code, Send(mail, message, s.port)) << s.what;
        EXPECT_EQ(s.text, mail.Text(L"GetLastError")) << s.what;
        EXPECT_EQ("kept", message.Text(L"Body")) << s.what;
    }
    // A refused sender ends the transaction before any RCPT, so the recipient never reaches the
    // SMTP log.
    EXPECT_EQ(std::string::npos, SmtpLog().find("never@"));

    // Anything but a message object of this component is refused: by the
    // type library's conversion through IDispatch, by the object through
    // the vtable.
    Automation dictionary(L"Scripting.Dictionary");
    ASSERT_NE(nullptr, dictionary.get());
    CallResult foreign;
    mail.Call(L"SendMessage", {Str(kLoopback), IntArg(kClosedPort), ObjectArg(dictionary.get())},
              foreign, DISPATCH_METHOD);
    EXPECT_TRUE(FAILED(foreign.hr));
    // Going through the vtable skips the type library's conversion, so the object checks the
    // parameter itself.
    IZQMail* typed = nullptr;
    ASSERT_EQ(S_OK, mail.get()->QueryInterface(IID_IZQMail, (void**)&typed));
    BSTR server = SysAllocString(kLoopback);
    int result = -99999;
    // windows.h defines SendMessage as a macro, which in an ANSI build turns the interface
    // method's name into SendMessageA.
    EXPECT_EQ(kTypeMismatch,
              typed->SendMessageA(server, kClosedPort, (IZQMessage*)dictionary.get(), &result));
    // The out value is overwritten with 0 even though the call fails, so the -99999 sentinel does
    // not survive.
    EXPECT_EQ(kSuccess, result);
    SysFreeString(server);
    typed->Release();
    IErrorInfo* error = nullptr;
    // The failing call set the thread's error info, which GetErrorInfo takes and clears.
    ASSERT_EQ(S_OK, GetErrorInfo(0, &error));
    BSTR description = nullptr;
    error->GetDescription(&description);
    EXPECT_EQ(L"Type Mismatch in Parameter. Pass a ZQMail.ZQMessage object",
              std::wstring(description));
    SysFreeString(description);
    error->Release();

    Scripted pop(L"ZQMail.POP");
    EXPECT_EQ(kServerRefused, Connect(pop, kScratch, L"wrong"));
    // The text starts with the POP3 server's negative reply, "-ERR".
    EXPECT_EQ(0u, pop.Text(L"GetLastError").find("-ERR")) << pop.Text(L"GetLastError");
    ASSERT_EQ(kSuccess, Connect(pop, kScratch)) << pop.Text(L"GetLastError");
    // A successful Connect clears the error from the refused one before it.
    EXPECT_EQ("", pop.Text(L"GetLastError"));
    EXPECT_EQ(kNoMessageObject, pop.Int(L"GetFirstMessage", {ObjectArg(nullptr)}));
    EXPECT_EQ(kNoMessageObject, pop.Int(L"GetNextMessage", {ObjectArg(nullptr)}));
    EXPECT_EQ(kSuccess, pop.Int(L"DeleteAllMessages"));
    // There is no message 99, so the server refuses the delete.
    EXPECT_EQ(kServerRefused, pop.Int(L"DeleteMessage", {IntArg(99)}));
    EXPECT_EQ(kSuccess, pop.Int(L"Disconnect"));
}

TEST_F(MailComponent, AnAttachmentOfAnotherEncodingIsSavedAsItCame)
{
    // One byte above 0x7F, sent with an 8bit transfer encoding that SaveAttachmentToFile does not
    // decode.
    const std::string kRaw = "raw \xE9 bytes\nsecond line\n";
    const std::string stored =
        "From: ann@x.test\nSubject: eight bit\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
        "--b\nContent-Type: text/plain\n\ntext\n"
        "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: 8bit\n"
        "Content-Disposition: attachment; filename=\"Raw.BIN\"\n\n" + kRaw + "--b--\n";
    // The message file goes straight into the scratch mailbox's new folder in the mail store,
    // where the POP server picks it up.
    WriteWholeFile(Env("MAIL_POP3_MAIL") + "\\" + kScratchMailbox + "\\new\\8bit.test", stored);
    Scripted pop(L"ZQMail.POP");
    Scripted read(L"ZQMail.ZQMessage");
    ASSERT_EQ(kSuccess, Connect(pop, kScratch)) << pop.Text(L"GetLastError");
    ASSERT_EQ(kSuccess, pop.Int(L"GetFirstMessage", {ObjectArg(read.get())}));
    // The name comes back lowercased: "Raw.BIN" becomes "raw.bin".
    EXPECT_EQ("raw.bin", read.Text(L"GetOriginalAttachmentName", {IntArg(0)}));
    const std::string saved = TempPath("raw.bin");
    BSTR path = SysAllocString(Wide(saved).c_str());
    // The retval reports kUnknownEncoding, yet the file is still written with the raw content, as
    // checked below.
    EXPECT_EQ(kUnknownEncoding, read.Int(L"SaveAttachmentToFile", {IntArg(0), BstrRefArg(&path)}));
    SysFreeString(path);
    // The mail store's LF comes back as CR LF, as POP3 carries lines; the
    // line break before the boundary belongs to the boundary.
    EXPECT_EQ("raw \xE9 bytes\r\nsecond line", ReadWholeFile(saved));
    EXPECT_EQ(kSuccess, pop.Int(L"Disconnect"));
    DeleteFileA(saved.c_str());
}

TEST_F(MailComponent, TheBodyOfEachKindOfReceivedMessage)
{
    struct Case {
        const char* subject;
        const char* headers;
        const char* body;
        const char* expected;  // as POP3 carries it: lines end in CR LF
    } cases[] = {
        {"plain", "", "first line\nsecond line\n", "first line\r\nsecond line\r\n"},
        {"text", "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n",
         "only text\n", "only text\r\n"},
        {"multipart", "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n",
         "--b\nContent-Type: text/plain\n\npart text\n--b\nContent-Type: text/plain\n\n"
         "attached\n--b--\n",
         "part text"},
    };
    // One file per case, named by its subject: the From and Subject headers, the case's headers, a
    // blank line, then the body.
    for (const Case& c : cases)
        WriteWholeFile(Env("MAIL_POP3_MAIL") + "\\" + kScratchMailbox + "\\new\\" + c.subject +
                           ".test",
                       std::string("From: ann@x.test\nSubject: ") + c.subject + "\n" + c.headers +
                           "\n" + c.body);
    Scripted pop(L"ZQMail.POP");
    Scripted read(L"ZQMail.ZQMessage");
    ASSERT_EQ(kSuccess, Connect(pop, kScratch)) << pop.Text(L"GetLastError");
    // Keyed by subject, so the order in which the server lists the messages does not matter.
    std::map<std::string, std::string> bodies;
    // Reads until GetFirstMessage or GetNextMessage returns anything other than kSuccess, such as
    // kNoMoreMessages.
    for (int status = pop.Int(L"GetFirstMessage", {ObjectArg(read.get())}); status == kSuccess;
         status = pop.Int(L"GetNextMessage", {ObjectArg(read.get())}))
        bodies[read.Text(L"Subject")] = read.Text(L"Body");
    EXPECT_EQ(kSuccess, pop.Int(L"Disconnect"));
    // Exactly three, so the scratch mailbox must hold only these messages when read.
    ASSERT_EQ(3u, bodies.size());
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, bodies[c.subject]) << c.subject;
}

// The same objects driven from VBScript. The recipient count, a send to closed port 1 and its last
// error come out as echoed lines.
TEST_F(MailComponent, VbScriptSmoke)
{
    std::string output;
    EXPECT_EQ(0, RunVbScript("Set m = CreateObject(\"ZQMail.ZQMessage\")\r\n"
                             "m.Subject = \"smoke\"\r\n"
                             "m.AddToRecipient \"a@x.test\"\r\n"
                             "WScript.Echo m.Subject & \" \" & m.ToCount\r\n"
                             "Set s = CreateObject(\"ZQMail.SMTP\")\r\n"
                             "WScript.Echo s.SendMessage(\"127.0.0.1\", 1, m)\r\n"
                             "WScript.Echo s.GetLastError\r\n",
                             output));
    // The values are "smoke" and ToCount 1, then SendMessage's retval kConnectionRefused (10061),
    // then its text.
    EXPECT_EQ("smoke 1\n10061\nConnection refused\n", output);
}

}  // namespace
