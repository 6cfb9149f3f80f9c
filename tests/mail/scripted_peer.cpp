#include "scripted_peer.h"

namespace {

// Serves both as the receive time-out on the accepted socket and as the wait in Received.
const int kPeerWaitMs = 20000;

struct WinsockUser {
    WinsockUser()
    {
        WSADATA data;
        // Runs once, before any test, when the static object below is constructed.
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
const WinsockUser kWinsock;

bool EndsWith(const std::string& s, size_t from, const char* end)
{
    // Only bytes from `from` onward count, so bytes from an earlier step cannot end this one.
    std::string tail = s.substr(from);
    size_t n = strlen(end);
    return tail.length() >= n && tail.compare(tail.length() - n, n, end) == 0;
}

}  // namespace

SOCKET ListenOnLoopback(unsigned short& port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
    // back.
    bind(s, (sockaddr*)&at, sizeof at);
    listen(s, 1);
    int length = sizeof at;
    getsockname(s, (sockaddr*)&at, &length);
    port = ntohs(at.sin_port);
    return s;
}

unsigned short ClosedPort()
{
    unsigned short port;
    closesocket(ListenOnLoopback(port));
    return port;
}

ScriptedPeer::ScriptedPeer(const std::vector<PeerStep>& steps) : mSteps(steps)
{
    mListener = ListenOnLoopback(mPort);
    mThread = CreateThread(NULL, 0, Serve, this, 0, NULL);
}

ScriptedPeer::~ScriptedPeer()
{
    Received();
}

std::string ScriptedPeer::Received()
{
    if (mThread) {
        WaitForSingleObject(mThread, kPeerWaitMs);
        CloseHandle(mThread);
        mThread = NULL;
        closesocket(mListener);
    }
    return mReceived;
}

DWORD WINAPI ScriptedPeer::Serve(void* self)
{
    ScriptedPeer& peer = *(ScriptedPeer*)self;
    SOCKET s = accept(peer.mListener, NULL, NULL);
    if (s == INVALID_SOCKET)
        return 0;
    BOOL noDelay = TRUE;
    // Without Nagle's delay each Send step leaves in its own segment, so the pauses between steps
    // give the client separate receives.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char*)&noDelay, sizeof noDelay);
    DWORD timeout = kPeerWaitMs;
    // A silent client ends a read step after 20 seconds instead of blocking the thread for good.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
    for (const PeerStep& step : peer.mSteps) {
        if (step.kind == PeerStep::kSend) {
            send(s, step.bytes.data(), (int)step.bytes.length(), 0);
        } else if (step.kind == PeerStep::kPause) {
            Sleep(step.ms);
        } else {
            size_t from = peer.mReceived.length();
            for (;;) {
                // Data ends with a lone dot line: ".\r\n" alone when the data is empty, otherwise
                // a "\r\n.\r\n" tail.
                bool done = step.kind == PeerStep::kReadLine
                                ? EndsWith(peer.mReceived, from, "\r\n")
                                : peer.mReceived.substr(from) == ".\r\n" ||
                                      EndsWith(peer.mReceived, from, "\r\n.\r\n");
                if (done)
                    break;
                char buffer[4096];
                int n = recv(s, buffer, sizeof buffer, 0);
                // A close, an error or a time-out ends this step, and the later steps still run.
                if (n <= 0)
                    break;
                peer.mReceived.append(buffer, n);
            }
        }
    }
    closesocket(s);
    return 0;
}
