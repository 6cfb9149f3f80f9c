// ServerInterface from client threads of this process to a server process
// (rpc_test_server.exe) on the same machine.
// - StoreObjects of a 50-step batch, from one client and from eight at once:
//   stores per second beside the library's own one-object commits per
//   second on a file in the same folder, and the ratio (a store answers
//   only once it is on disk, so a commit is its floor).
// - GetObjectByID of a 50-step batch with 10, 100 and 1,000 such batches
//   stored: calls per second at each size beside Ping round trips per
//   second and GetObjectByID of one of its steps (an image of one record),
//   and the ratio of the rate at 10 batches to the rate at 1,000; beside
//   them what the transport costs for the same number of bytes: calls per
//   second of a routine that answers with them and does nothing else,
//   served by another process (this program started with -serve-bytes), as
//   the server is, and the ratio of the rate at 1,000 batches to it; and
//   round trips per second of a bare named pipe carrying them in the
//   fragments the RPC runtime sends, between two threads of this process.
//   The reads and the routine's calls alternate call by call, each timed,
//   and each rate is that of its median call: the two are taken at the same
//   moments, and a call slowed by other work on the machine moves neither.
//   The other figures are the best of a few rounds.
// Goals: eight clients store at least twice as many batches a second as
// one; the rate at 1,000 batches at least 0.9 of the routine's, and its
// share of the routine's within 10% of the share at 10 batches.
#include "bench_clock.h"
#include "bench_goal.h"
#include "bytes_anchor.h"

#include <oscalls/oscalls.h>
#include <server/server_client.h>

#include <model/persist_base.h>

#include <seguard/seguard.h>

#include "sample_batch.h"
#include "server_peer.h"
#include "temp_path.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kSteps = 50;
const NeoID kIDsPerBatch = 1000;  // more than a 50-step batch has objects
const double kReadGoal = 0.9;      // least share of the routine's rate
const double kFlatGoal = 0.10;     // most change from 10 to 1,000 batches
const double kManyClientsGoal = 2;  // least rate of eight storing clients, in one client's

// A server over a database file, bound, with a session of this thread.
class Server {
public:
    explicit Server(const std::string& path) : m_peer(path)
    {
        if (m_peer.Ready() && BindServerInterface("", m_peer.Endpoint().c_str()) == RPC_S_OK)
            m_context = OpenClientSession();
    }
    ~Server()
    {
        if (m_context)
            Guarded([&] { CloseSession(&m_context); });
        UnbindServerInterface();
    }
    bool Ready() const { return m_context != NULL; }
    ServerInterfaceContext Context() const { return m_context; }

private:
    ServerPeer m_peer;
    ServerInterfaceContext m_context = NULL;
};

// Calls per second of `count` calls; negative when one failed.
double Rate(int count, const std::function<bool()>& call)
{
    double start = Now();
    for (int i = 0; i < count; ++i)
        if (!call())
            return -1;
    return count / (Now() - start);
}

// The best rate of a few rounds of `count` calls: the round least disturbed
// by other work on the machine. Negative when a call failed.
const int kRounds = 5;
double BestRate(int count, const std::function<bool()>& call)
{
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        double rate = Rate(count, call);
        if (rate < 0)
            return -1;
        best = std::max(best, rate);
    }
    return best;
}

bool Store(ServerInterfaceContext context, std::vector<BYTE>& image)
{
    RpcBlob blob = {(ULONG)image.size(), image.data()};
    LONG status = -1;
    return Guarded([&] { StoreObjects(context, &blob, 0, NULL, &status); }) == 0 && status == 0;
}

// Reads an object; its image's size goes to *size when asked.
bool ReadObject(ServerInterfaceContext context, NeoClassID classID, NeoID id,
                ULONG* size = NULL)
{
    RpcBlob image = {0, NULL};
    LONG status = -1;
    DWORD fault = Guarded([&] { GetObjectByID(context, classID, id, &image, &status); });
    MIDL_user_free(image.data);
    if (size)
        *size = image.size;
    return fault == 0 && status == 0;
}

const char* kBytesEndpoint = "\\pipe\\vantorel-runtime-anchor";
const char* kBytesReady = "vantorel-runtime-anchor-ready";
const char* kServeBytes = "-serve-bytes";

// This program started with kServeBytes: serves SendBytes until it is ended.
int ServeBytes()
{
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, kBytesReady);
    if (!ready ||
        RpcServerUseProtseqEpA((RPC_CSTR) "ncacn_np", 20, (RPC_CSTR)kBytesEndpoint, NULL) != RPC_S_OK ||
        RpcServerRegisterIf(ServeBytesAnchor_v1_0_s_ifspec, NULL, NULL) != RPC_S_OK ||
        RpcServerListen(1, 20, TRUE) != RPC_S_OK)
        return 1;
    SetEvent(ready);
    Sleep(INFINITE);
    return 0;
}

// SendBytes served by another process (this program with kServeBytes),
// started and bound for the lifetime of the object.
class BytesAnchor {
public:
    BytesAnchor()
    {
        m_ready = CreateEventA(NULL, TRUE, FALSE, kBytesReady);
        char self[MAX_PATH];
        GetModuleFileNameA(NULL, self, MAX_PATH);
        std::string command = std::string("\"") + self + "\" " + kServeBytes;
        STARTUPINFOA startup = {sizeof startup};
        if (!m_ready || !CreateProcessA(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL,
                                        &startup, &m_server))
            return;
        HANDLE started[] = {m_ready, m_server.hProcess};
        m_bound = WaitForMultipleObjects(2, started, FALSE, 30000) == WAIT_OBJECT_0 &&
                  Os<PipeBindingCalls>().Bind("", kBytesEndpoint, &BytesAnchor_Binding) == RPC_S_OK;
    }
    ~BytesAnchor()
    {
        if (m_bound)
            RpcBindingFree(&BytesAnchor_Binding);
        if (m_server.hProcess) {
            TerminateProcess(m_server.hProcess, 0);
            WaitForSingleObject(m_server.hProcess, INFINITE);
            CloseHandle(m_server.hProcess);
            CloseHandle(m_server.hThread);
        }
        if (m_ready)
            CloseHandle(m_ready);
    }
    // One SendBytes call for `bytes` bytes; false when it failed or the
    // server is not there.
    bool Call(ULONG bytes)
    {
        if (!m_bound)
            return false;
        RpcBlob answer = {0, NULL};
        DWORD fault = Guarded([&] { SendBytes((long)bytes, &answer); });
        MIDL_user_free(answer.data);
        return fault == 0 && answer.size == bytes;
    }

private:
    HANDLE m_ready = NULL;
    PROCESS_INFORMATION m_server = {};
    bool m_bound = false;
};

// Round trips per second of a bare message-mode named pipe: a 16-byte
// request, and an answer of `bytes` in fragments of at most the size the RPC
// runtime uses on pipes, each a 16-byte header and a body, read in two.
double PipeRoundTrips(ULONG bytes, int count)
{
    const ULONG kFragment = 5840;
    const ULONG kHeader = 16;
    const ULONG kBody = kFragment - kHeader;
    const char* name = "\\\\.\\pipe\\vantorel-transport-anchor";
    HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                     kFragment, kFragment, 0, NULL);
    if (server == INVALID_HANDLE_VALUE)
        return -1;
    std::thread answerer([&] {
        std::vector<char> buffer(kFragment);
        DWORD done = 0;
        ConnectNamedPipe(server, NULL);
        while (ReadFile(server, buffer.data(), kHeader, &done, NULL))
            for (ULONG sent = 0; sent < bytes; sent += kBody)
                WriteFile(server, buffer.data(), kHeader + std::min(kBody, bytes - sent), &done,
                          NULL);
    });
    HANDLE client = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    double rate = -1;
    if (client != INVALID_HANDLE_VALUE) {
        DWORD mode = PIPE_READMODE_MESSAGE;
        SetNamedPipeHandleState(client, &mode, NULL, NULL);
        std::vector<char> buffer(kFragment);
        rate = BestRate(count, [&] {
            DWORD done = 0;
            if (!WriteFile(client, buffer.data(), kHeader, &done, NULL))
                return false;
            for (ULONG read = 0; read < bytes; read += kBody) {
                DWORD body = std::min(kBody, bytes - read);
                // The header's read leaves the rest of the message waiting.
                ReadFile(client, buffer.data(), kHeader, &done, NULL);
                if (!ReadFile(client, buffer.data(), body, &done, NULL) || done != body)
                    return false;
            }
            return true;
        });
        CloseHandle(client);
    }
    answerer.join();
    CloseHandle(server);
    return rate;
}

// Commits per second of one changed object on a database file.
double OneObjectCommits(int count)
{
    std::string path = TempPath("commit-anchor.db");
    double rate = -1;
    {
        CNeoDatabase db;
        db.setStream(new CNeoFileStream(&db, path.c_str()));
        db.open(kNeoReadWrite, TRUE);
        CNeoRef<CPDocCounter> counter(new CPDocCounter);
        db.addObject(counter.get());
        db.commit();
        rate = Rate(count, [&] {
            counter->Next();
            db.commit();
            return true;
        });
    }
    DeleteFileA(path.c_str());
    return rate;
}

// Stores per second of `clients` clients at once, each saving its own
// 50-step batch `perClient` times.
double Stores(int clients, int perClient)
{
    std::string path = TempPath("store-bench.db");
    double rate = -1;
    {
        Server server(path);
        if (!server.Ready())
            return -1;
        std::vector<std::vector<BYTE>> images;
        for (int c = 0; c < clients; ++c)
            images.push_back(SampleBatchImage(1 + c * kIDsPerBatch, "stored", kSteps));
        std::atomic<int> failed(0);
        std::vector<std::thread> threads;
        double start = Now();
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                ServerInterfaceContext context = OpenClientSession();
                for (int i = 0; i < perClient; ++i)
                    if (!context || !Store(context, images[c])) {
                        ++failed;
                        return;
                    }
                Guarded([&] { CloseSession(&context); });
            });
        for (std::thread& thread : threads)
            thread.join();
        if (failed == 0)
            rate = clients * perClient / (Now() - start);
    }
    DeleteFileA(path.c_str());
    return rate;
}

struct ReadFigures {
    double reads;
    double pings;
    double stepReads;
    ULONG imageSize;
    double anchor;  // SendBytes of the image's size, its calls between the reads'
};

// The rate of the median of `seconds`, each one call's time.
double MedianRate(std::vector<double> seconds)
{
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return 1 / seconds[seconds.size() / 2];
}

// Rates of `count` calls of `first` and of `second`, alternating, each the
// rate of its median call; both negative when a call failed. A few pairs
// run untimed first, as the machine wakes up to them.
void PairedRates(int count, const std::function<bool()>& first,
                 const std::function<bool()>& second, double* firstRate, double* secondRate)
{
    const int kWarmUp = 50;
    *firstRate = *secondRate = -1;
    std::vector<double> firstTimes, secondTimes;
    for (int i = -kWarmUp; i < count; ++i) {
        double start = Now();
        if (!first())
            return;
        double middle = Now();
        if (!second())
            return;
        double end = Now();
        if (i >= 0) {
            firstTimes.push_back(middle - start);
            secondTimes.push_back(end - middle);
        }
    }
    *firstRate = MedianRate(firstTimes);
    *secondRate = MedianRate(secondTimes);
}

// GetObjectByID of one 50-step batch among `batches` stored ones.
ReadFigures Reads(int batches, int count, BytesAnchor& anchor)
{
    std::string path = TempPath("read-bench.db");
    ReadFigures figures = {-1, -1, -1, 0, -1};
    NeoID middle = 0;
    NeoID step = 0;
    {
        CNeoDatabase db;
        db.setStream(new CNeoFileStream(&db, path.c_str()));
        db.open(kNeoReadWrite, TRUE);
        for (int i = 0; i < batches; ++i) {
            NeoID id = BuildSampleBatch(&db, kSteps);
            if (i == batches / 2)
                middle = id;
            if (i % 50 == 49)
                db.commit();
        }
        db.commit();
        CNeoFoundObjects steps;
        FindChildren(&db, kClassProcessBase, middle, TRUE, &steps);
        if (steps.GetSize() > 0)
            step = steps.at<CNeoPersist>(0)->getID();
    }
    {
        Server server(path);
        if (server.Ready()) {
            ReadObject(server.Context(), kClassBatch, middle, &figures.imageSize);
            PairedRates(
                count * 6, [&] { return ReadObject(server.Context(), kClassBatch, middle); },
                [&] { return anchor.Call(figures.imageSize); }, &figures.reads, &figures.anchor);
            figures.pings = BestRate(count * 10, [] { return Guarded([] { Ping(); }) == 0; });
            figures.stepReads = BestRate(
                count * 5, [&] { return ReadObject(server.Context(), kClassProcessBase, step); });
        }
    }
    DeleteFileA(path.c_str());
    return figures;
}

}  // namespace

// BytesAnchor's routine: `size` zero bytes.
long ServeSendBytes(long size, RpcBlob* bytes)
{
    bytes->data = (unsigned char*)MIDL_user_allocate(size);
    bytes->size = bytes->data ? size : 0;
    if (bytes->data)
        memset(bytes->data, 0, size);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], kServeBytes) == 0)
        return ServeBytes();
    setvbuf(stdout, NULL, _IONBF, 0);
    RegisterModelKeys(kServerProgram);
    int result = 0;

    double commits = OneObjectCommits(200);
    printf("StoreObjects of a %d-step batch (answered once on disk)\n", kSteps);
    printf("  anchor: one-object commit of the library  %10.1f /s\n", commits);
    struct { int clients, perClient; } storeCases[] = {{1, 60}, {8, 10}};
    double oneClient = -1;
    for (const auto& c : storeCases) {
        double stores = Stores(c.clients, c.perClient);
        if (stores < 0 || commits < 0) {
            printf("  %d client(s): a store failed\n", c.clients);
            result = 1;
            continue;
        }
        printf("  %d client(s)                              %10.1f stores/s  %6.2f commits per store",
               c.clients, stores, commits / stores);
        if (c.clients == 1)
            oneClient = stores;
        else if (oneClient > 0)
            printf("; %.2f x one client's rate (goal at least %.0f: %s)", stores / oneClient,
                   kManyClientsGoal, Met(stores / oneClient >= kManyClientsGoal));
        printf("\n");
    }

    printf("GetObjectByID of a %d-step batch\n", kSteps);
    const int sizes[] = {10, 100, 1000};
    double first = 0, last = 0, firstAnchor = -1, lastAnchor = -1;
    ULONG imageSize = 0;
    BytesAnchor anchor;
    for (int batches : sizes) {
        ReadFigures figures = Reads(batches, 100, anchor);
        if (figures.reads < 0 || figures.pings < 0 || figures.stepReads < 0 || figures.anchor < 0) {
            printf("  %5d batches: a call failed\n", batches);
            result = 1;
            continue;
        }
        printf("  %5d batches stored  %8.1f calls/s   anchors: Ping %8.1f /s  ratio %5.1f;"
               "  one step %8.1f /s  ratio %5.1f;  routine %8.1f /s  ratio %5.2f\n",
               batches, figures.reads, figures.pings, figures.pings / figures.reads,
               figures.stepReads, figures.stepReads / figures.reads, figures.anchor,
               figures.anchor / figures.reads);
        if (batches == sizes[0]) {
            first = figures.reads;
            firstAnchor = figures.anchor;
        }
        last = figures.reads;
        lastAnchor = figures.anchor;
        imageSize = figures.imageSize;
    }
    if (first > 0 && last > 0) {
        // The sizes are read minutes apart, while other work on the machine
        // comes and goes: each rate is also set against the routine's from
        // the same moments, and the goal holds those two shares.
        double flat = (first / firstAnchor) / (last / lastAnchor);
        printf("  rate at %d batches / rate at %d batches: %.2f; each as a share of the routine's "
               "from the same moments: %.2f (goal %.2f to %.2f: %s)\n",
               sizes[0], sizes[2], first / last, flat, 1 - kFlatGoal, 1 + kFlatGoal,
               Met(fabs(flat - 1) <= kFlatGoal));
    }
    struct {
        const char* what;
        double rate;
        double goal;  // the least ratio, or 0 for none
    } floors[] = {
        {"answered by another process's routine that does nothing else", lastAnchor, kReadGoal},
        {"through a bare named pipe", imageSize > 0 ? PipeRoundTrips(imageSize, 200) : -1, 0}};
    for (const auto& floor : floors) {
        if (floor.rate < 0 || last <= 0) {
            printf("  anchor: its bytes %s: failed\n", floor.what);
            result = 1;
            continue;
        }
        printf("  anchor: its %lu bytes %s  %8.1f calls/s;  ratio to the rate at %d batches %5.2f",
               (unsigned long)imageSize, floor.what, floor.rate, sizes[2], last / floor.rate);
        if (floor.goal > 0)
            printf(" (goal at least %.1f: %s)", floor.goal, Met(last / floor.rate >= floor.goal));
        printf("\n");
    }
    return result;
}
