// The POP3 client.
#include <mail/mail_socket.h>

#include <stdio.h>
#include <string.h>

// mCommand is the heap buffer that Retr, Dele and ArgumentCommand format into; an mStatus of 0
// means no reply was read.
CPop3Client::CPop3Client() : mCommand(new char[kCommandSize]), mStatus(0) {}

CPop3Client::~CPop3Client()
{
    if (IsConnected())
        Close();
    delete[] mCommand;
}

void CPop3Client::ReadStatus()
{
    mStatus = 0;
    // The status is the first byte of the line (a POP3 server sends '+' or '-'); a line that could
    // not be read whole leaves 0 and an empty line.
    if (mReader.ReadWholeLine(*this, mStatusLine))
        mStatus = (signed char)mStatusLine[0];
    else
        mStatusLine = DwString();
}

void CPop3Client::ReadMultiLine()
{
    mBody = DwString();
    DwString line;
    bool lineStart;
    for (;;) {
        // ReadLine can deliver part of a line; lineStart tells whether this piece begins a line.
        if (!mReader.ReadLine(*this, line, lineStart)) {
            mStatus = 0;
            mBody = DwString();
            return;
        }
        // The terminator counts only at the start of a line; a dot later in a line is plain data.
        if (lineStart && (line == ".\r\n" || line == ".\n"))
            return;
        // Removes dot-stuffing: "..x\r\n" is stored as ".x\r\n".
        bool stuffed = lineStart && line.length() >= 1 && line[0] == '.';
        // The limit is checked before appending, so mBody never exceeds kMaxBodyBytes; when it
        // would, the body is dropped and the exchange counts as failed.
        if (mBody.length() + line.length() > kMaxBodyBytes) {
            OnError(kErrReplyTooLong, kOpReceive);
            mStatus = 0;
            mBody = DwString();
            return;
        }
        if (stuffed)
            mBody.append(line.data() + 1, line.length() - 1);
        else
            mBody.append(line);
    }
}

int CPop3Client::Command(const char* text, size_t length, bool multiLine)
{
    // One deadline covers the send and the whole reply.
    Deadline deadline(*this);
    mStatus = 0;
    mStatusLine = DwString();
    mBody = DwString();
    // A null text sends nothing and only reads a reply, which is how Connect reads the greeting; a
    // short send skips reading.
    if (!text || (size_t)Send(text, (int)length) == length) {
        ReadStatus();
        if (multiLine && mStatus == '+')
            ReadMultiLine();
    }
    // Any exchange that ends with status 0 on an open connection abandons that connection.
    if (mStatus == 0 && IsConnected())
        Abandon();
    return mStatus;
}

int CPop3Client::Connect(const char* host, unsigned short port)
{
    mStatus = 0;
    mStatusLine = DwString();
    mBody = DwString();
    mReader.Reset();
    if (CMailSocket::Connect(host, port) != 0)
        return 0;
    return Command(NULL, 0, false);
}

int CPop3Client::ArgumentCommand(const char* verb, const DwString& argument)
{
    mStatus = 0;
    mStatusLine = DwString();
    mBody = DwString();
    // When RefuseUnsafeArgument reports the argument, nothing is sent and 0 is returned.
    if (RefuseUnsafeArgument(argument))
        return 0;
    // The argument is cut to kMaxArgument bytes to fit the command buffer.
    size_t length = argument.length() < kMaxArgument ? argument.length() : kMaxArgument;
    int n = snprintf(mCommand, kCommandSize, "%s %.*s\r\n", verb, (int)length, argument.data());
    return Command(mCommand, (size_t)n, false);
}

int CPop3Client::User(const DwString& name)
{
    return ArgumentCommand("USER", name);
}

int CPop3Client::Pass(const DwString& password)
{
    return ArgumentCommand("PASS", password);
}

int CPop3Client::List()
{
    return Command("LIST\r\n", 6, true);
}

int CPop3Client::Retr(int number)
{
    int n = snprintf(mCommand, kCommandSize, "RETR %d\r\n", number);
    return Command(mCommand, (size_t)n, true);
}

int CPop3Client::Dele(int number)
{
    int n = snprintf(mCommand, kCommandSize, "DELE %d\r\n", number);
    return Command(mCommand, (size_t)n, false);
}

int CPop3Client::Quit()
{
    return Command("QUIT\r\n", 6, false);
}
