// The blocking TCP client, its error tables and the line reader.
#include <mail/mail_socket.h>

#include <stdlib.h>
#include <string.h>

namespace {

struct CodeTextRow {
    int code;
    const char* text;
};

// CodeText searches this table in order; a code that is not listed gets "Unknown error".
const CodeTextRow kCodeTexts[] = {
    {0, "No error"},
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on nonsocket"},
    {10039, "Destination address required"},
    {10040, "Message to long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Adress already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Net dropped connection or reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Cannot send after socket is shutdown"},
    {10059, "Too many references, cannot splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, ""},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network subsystem is unavailable"},
    {10092, "WINSOCK DLL version out of range"},
    {10093, "Successful WSASTARTUP not yet performed"},
    {11001, "Host not found"},
    {11002, "Nonauthoritative host not found"},
    {11003, "Nonrecoverable errors: FORMERR, REFUSED, NOTIMP"},
    {11004, "Valid name, no data record of requested type"},
    {16384, "Unknown error"},
    {16385, "(ZQMail) bad parameter passed to function"},
    {16386, "(ZQMail) bad library usage"},
    {16387, "(ZQMail) incompatible Winsock version"},
    {16388, "(ZQMail) reply too long"},
};

// Indexed by category number. Slots 0 and 4 have no text, and no rule in kCategoryRules yields
// either of them.
const char* const kCategoryTexts[] = {
    "",
    "A usable Winsock DLL could not be found",
    "The network is down",
    "The server was not found",
    "",
    "The network is unreachable",
    "The connection attempt to the server timed out",
    "The connection was dropped by the server",
    "The connection was refused by the server",
    "Cannot get required system resources",
};

// Which codes of which operation give which category.
struct CategoryRule {
    int category;
    int operation;  // 0: every operation but start-up
    int firstCode, lastCode;
};

// Each pair of code and operation matches at most one row. For example, 10054 during a receive
// gives category 7, while the same code during a connect matches nothing.
const CategoryRule kCategoryRules[] = {
    {1, CMailSocket::kOpStartup, 10091, 10092},
    {1, CMailSocket::kOpStartup, CMailSocket::kErrBadVersion, CMailSocket::kErrBadVersion},
    {2, 0, 10050, 10050},
    {3, CMailSocket::kOpLookup, 11001, 11004},
    {5, CMailSocket::kOpConnect, 10051, 10051},
    {6, CMailSocket::kOpConnect, 10060, 10060},
    {7, CMailSocket::kOpTimeout, 10052, 10052},
    {7, CMailSocket::kOpSend, 10052, 10054},
    {7, CMailSocket::kOpReceive, 10052, 10054},
    {8, CMailSocket::kOpConnect, 10061, 10061},
    {9, CMailSocket::kOpSocket, 10024, 10024},
    {9, CMailSocket::kOpSocket, 10055, 10055},
};

// A number of seconds below this, times 1000, stays under 0x7FFFFFFF ms (2147483 s gives
// 2147483000 ms); anything longer is capped.
const int kMaxTimeoutSeconds = 2147483;
const DWORD kLongestTimeoutMs = 0x7FFFFFFF;

// Four decimal numbers of 0 to 255 joined by dots.
bool IsDotted(const char* host, unsigned long& address)
{
    int parts = 0;
    const char* p = host;
    while (parts < 4) {
        if (*p < '0' || *p > '9')
            return false;
        int value = 0, digits = 0;
        // The digit loop stops after four digits, so "0001" is rejected rather than read as 1. A
        // missing dot, a fifth group or trailing text also fail, while leading zeros within three
        // digits pass.
        while (*p >= '0' && *p <= '9' && digits < 4) {
            value = value * 10 + (*p++ - '0');
            ++digits;
        }
        if (value > 255 || digits > 3)
            return false;
        ++parts;
        if (parts < 4 && *p++ != '.')
            return false;
    }
    if (*p)
        return false;
    // inet_addr returns the address in network byte order, the form sin_addr expects.
    address = inet_addr(host);
    return true;
}

}  // namespace

const char* CMailSocket::CodeText(int code)
{
    for (const CodeTextRow& row : kCodeTexts)
        if (row.code == code)
            return row.text;
    return "Unknown error";
}

const char* CMailSocket::CategoryText(int category)
{
    int count = (int)(sizeof kCategoryTexts / sizeof kCategoryTexts[0]);
    // Numbers outside the table give an empty text, the same as the two unused slots.
    return category >= 0 && category < count ? kCategoryTexts[category] : "";
}

CMailSocket::CMailSocket()
    : mInitialized(false), mConnected(false), mSocket(INVALID_SOCKET), mPort(0), mHost(NULL),
      mTimeoutSeconds(kDefaultTimeoutSeconds), mCategory(0), mCode(0), mInCommand(false),
      mDeadline(0)
{
    WSADATA data;
    // Asks Winsock for version 1.1. A startup failure, or any other negotiated version, leaves
    // mInitialized false, and Connect, Send, Receive and Close then report bad usage.
    int result = WSAStartup(MAKEWORD(1, 1), &data);
    if (result != 0)
        OnError(result, kOpStartup);
    else if (data.wVersion != MAKEWORD(1, 1)) {
        // Startup did succeed here, so it is balanced before the version error is reported.
        WSACleanup();
        OnError(kErrBadVersion, kOpStartup);
    } else
        mInitialized = true;
}

CMailSocket::~CMailSocket()
{
    if (mConnected)
        Close();
    free(mHost);
    // WSACleanup runs only when the constructor kept its successful startup.
    if (mInitialized)
        WSACleanup();
}

void CMailSocket::ResetError()
{
    mCategory = 0;
    mCode = 0;
}

void CMailSocket::OnError(int code, int operation)
{
    // mCode is always set, but mCategory changes only when a rule matches; otherwise it keeps its
    // previous value. That is why the public calls run ResetError first. Operation 0 in a rule
    // matches everything except startup.
    mCode = code;
    for (const CategoryRule& rule : kCategoryRules) {
        bool operationMatches = rule.operation == operation ||
                                (rule.operation == 0 && operation != kOpStartup);
        if (operationMatches && code >= rule.firstCode && code <= rule.lastCode) {
            mCategory = rule.category;
            return;
        }
    }
}

bool CMailSocket::RefuseUnsafeArgument(const DwString& argument)
{
    // Text containing CR, LF or NUL would split or cut a command line. It is reported as a bad
    // parameter on send, and the function returns true so the caller can skip sending.
    if (argument.find_first_of("\r\n") == DwString::npos && argument.find('\0') == DwString::npos)
        return false;
    ResetError();
    OnError(kErrBadParameter, kOpSend);
    return true;
}

int CMailSocket::LookupHost(const char* host, std::vector<unsigned long>& addresses)
{
    // Appends every IPv4 address of the host entry in the resolver's order, as stored there in
    // network byte order. On failure it returns the Winsock error and leaves addresses untouched.
    struct hostent* entry = gethostbyname(host);
    if (!entry)
        return WSAGetLastError();
    for (char** a = entry->h_addr_list; a && *a; ++a) {
        unsigned long address;
        memcpy(&address, *a, sizeof address);
        addresses.push_back(address);
    }
    return 0;
}

DWORD CMailSocket::ReceiveTimeoutMs(int seconds)
{
    return seconds < kMaxTimeoutSeconds ? (DWORD)seconds * 1000 : kLongestTimeoutMs;
}

DWORD CMailSocket::DeadlineFromNow() const
{
    // The tick count wraps every 2^32 ms. The sum wraps the same way, and WaitReady's signed
    // difference still gives the right remainder.
    return GetTickCount() + ReceiveTimeoutMs(mTimeoutSeconds);
}

CMailSocket::Deadline::Deadline(CMailSocket& socket)
    : mSocket(socket), mOutermost(!socket.mInCommand)
{
    // Only the outermost Deadline sets the shared deadline and marks a command in progress; nested
    // ones leave both alone. Every send and receive inside one command therefore spends a single
    // time budget, while calls outside any Deadline each compute their own.
    if (mOutermost) {
        socket.mInCommand = true;
        socket.mDeadline = socket.DeadlineFromNow();
    }
}

CMailSocket::Deadline::~Deadline()
{
    if (mOutermost)
        mSocket.mInCommand = false;
}

int CMailSocket::WaitReady(bool forWriting, DWORD deadline)
{
    // Waits on one socket for writability or readability until deadline. A timeout of zero or less
    // passes no limit, so select waits indefinitely. For example, 2500 ms left becomes {2,
    // 500000}, and a deadline already past becomes a zero-time poll. Returns 0 when ready,
    // WSAETIMEDOUT when select times out, or the Winsock error.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(mSocket, &set);
    // Time-outs stay below 2^31 ms, so the difference survives the tick
    // count's wrap.
    bool bounded = mTimeoutSeconds > 0;
    LONG left = (LONG)(deadline - GetTickCount());
    if (left < 0)
        left = 0;
    timeval limit = {left / 1000, (left % 1000) * 1000};
    // Winsock ignores select's first argument.
    int ready = select(0, forWriting ? NULL : &set, forWriting ? &set : NULL, NULL,
                       bounded ? &limit : NULL);
    if (ready == SOCKET_ERROR)
        return WSAGetLastError();
    return ready == 0 ? WSAETIMEDOUT : 0;
}

int CMailSocket::Connect(const char* host, unsigned short port)
{
    // Tries each address in turn with a blocking connect on the same socket, so no deadline covers
    // the connect itself. The first success switches the socket to non-blocking. mHost and mPort
    // are updated even when the connection then fails.
    ResetError();
    if (!mInitialized || mConnected) {
        OnError(kErrBadUsage, kOpConnect);
        return -1;
    }
    if (!host || !*host) {
        OnError(kErrBadParameter, kOpConnect);
        return -1;
    }
    free(mHost);
    mHost = strdup(host);
    mPort = port;
    mSocket = socket(AF_INET, SOCK_STREAM, 0);
    if (mSocket == INVALID_SOCKET) {
        OnError(WSAGetLastError(), kOpSocket);
        return -1;
    }
    std::vector<unsigned long> addresses;
    unsigned long dotted;
    if (IsDotted(host, dotted)) {
        addresses.push_back(dotted);
    } else if (int failure = LookupHost(host, addresses)) {
        closesocket(mSocket);
        mSocket = INVALID_SOCKET;
        OnError(failure, kOpLookup);
        return -1;
    }
    // Reported when the address list is empty; otherwise it is replaced by the error from the last
    // failed attempt.
    int lastError = WSAEHOSTUNREACH;
    for (unsigned long address : addresses) {
        sockaddr_in to;
        memset(&to, 0, sizeof to);
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = address;
        if (connect(mSocket, (sockaddr*)&to, sizeof to) == 0) {
            // Sends and receives wait in select, up to the command's deadline.
            u_long nonBlocking = 1;
            if (ioctlsocket(mSocket, FIONBIO, &nonBlocking) != 0) {
                OnError(WSAGetLastError(), kOpTimeout);
                closesocket(mSocket);
                mSocket = INVALID_SOCKET;
                return -1;
            }
            mConnected = true;
            return 0;
        }
        lastError = WSAGetLastError();
    }
    closesocket(mSocket);
    mSocket = INVALID_SOCKET;
    OnError(lastError, kOpConnect);
    return -1;
}

int CMailSocket::Close()
{
    ResetError();
    // Closing when not connected counts as bad usage.
    if (!mInitialized || !mConnected) {
        OnError(kErrBadUsage, kOpClose);
        return -1;
    }
    if (closesocket(mSocket) != 0) {
        OnError(WSAGetLastError(), kOpClose);
        return -1;
    }
    mSocket = INVALID_SOCKET;
    mConnected = false;
    return 0;
}

void CMailSocket::Abandon()
{
    // Drops the connection without checking state or touching the error fields.
    closesocket(mSocket);
    mSocket = INVALID_SOCKET;
    mConnected = false;
}

int CMailSocket::Send(const char* bytes, int length)
{
    // Loops until all length bytes are out, resuming after partial sends, and waits for
    // writability up to the deadline whenever send would block. On failure it records the error
    // and returns the count already sent, so a short count signals the error.
    ResetError();
    if (!mInitialized || !mConnected) {
        OnError(kErrBadUsage, kOpSend);
        return 0;
    }
    DWORD deadline = mInCommand ? mDeadline : DeadlineFromNow();
    int sent = 0;
    while (sent < length) {
        int n = send(mSocket, bytes + sent, length - sent, 0);
        if (n != SOCKET_ERROR) {
            sent += n;
            continue;
        }
        int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            error = WaitReady(true, deadline);
        if (error) {
            OnError(error, kOpSend);
            return sent;
        }
    }
    return sent;
}

int CMailSocket::Receive(char* buffer, int size)
{
    // Returns what one recv gives, at most size bytes. A return of 0 means either an orderly close
    // by the peer, with no error set, or a failure recorded in mCode and mCategory.
    ResetError();
    if (!mInitialized || !mConnected) {
        OnError(kErrBadUsage, kOpReceive);
        return 0;
    }
    DWORD deadline = mInCommand ? mDeadline : DeadlineFromNow();
    for (;;) {
        int n = recv(mSocket, buffer, size, 0);
        if (n != SOCKET_ERROR)
            return n;
        int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            error = WaitReady(false, deadline);
        if (error) {
            OnError(error, kOpReceive);
            return 0;
        }
    }
}

int CMailSocket::SetTimeout(int seconds)
{
    // Applies from the next deadline computed, so a command already under way keeps its deadline.
    // Zero or less removes the limit in WaitReady.
    mTimeoutSeconds = seconds;
    return 0;
}

// ---- CMailLineReader ----

CMailLineReader::CMailLineReader() : mBuffer(new char[kBufferSize]), mHeld(0), mPos(0), mMidLine(false)
{
}

CMailLineReader::~CMailLineReader()
{
    delete[] mBuffer;
}

void CMailLineReader::Reset()
{
    // Discards every buffered byte and the mid-line state.
    mHeld = mPos = 0;
    mMidLine = false;
}

bool CMailLineReader::ReadLine(CMailSocket& socket, DwString& line, bool& lineStart)
{
    // Returns the next line including its LF or, when kBufferSize bytes hold no LF, that whole
    // buffer as one piece. mPos marks where unread bytes start, mHeld where they end, and searched
    // skips bytes already scanned for an LF. lineStart is false for a piece that continues a line
    // begun by an earlier piece. Returns false when Receive yields nothing, leaving buffered bytes
    // for a later call.
    size_t searched = mPos;
    for (;;) {
        if (const char* lf = (const char*)memchr(mBuffer + searched, '\n', mHeld - searched)) {
            size_t end = lf - mBuffer + 1;
            line.assign(mBuffer + mPos, end - mPos);
            lineStart = !mMidLine;
            mMidLine = false;
            mPos = end;
            return true;
        }
        if (mPos == 0 && mHeld == kBufferSize) {
            // A full buffer without a line end is one piece; a last CR stays
            // to pair with its LF.
            size_t take = mBuffer[mHeld - 1] == '\r' ? mHeld - 1 : mHeld;
            line.assign(mBuffer, take);
            lineStart = !mMidLine;
            mMidLine = true;
            mPos = take;
            return true;
        }
        // Compacts unread bytes to the front so the receive can fill the rest. After a full-buffer
        // piece, this is where the remainder, such as a held-back CR, moves to offset 0.
        memmove(mBuffer, mBuffer + mPos, mHeld - mPos);
        mHeld -= mPos;
        mPos = 0;
        searched = mHeld;
        int n = socket.Receive(mBuffer + mHeld, (int)(kBufferSize - mHeld));
        if (n <= 0)
            return false;
        mHeld += (size_t)n;
    }
}

bool CMailLineReader::ReadWholeLine(CMailSocket& socket, DwString& line)
{
    // Accepts only a complete line. A piece without an LF reports kErrReplyTooLong and leaves the
    // rest of that line buffered, with the reader marked as mid-line.
    bool lineStart;
    if (!ReadLine(socket, line, lineStart))
        return false;
    if (line.length() > 0 && line[line.length() - 1] == '\n')
        return true;
    socket.OnError(CMailSocket::kErrReplyTooLong, CMailSocket::kOpReceive);
    return false;
}
