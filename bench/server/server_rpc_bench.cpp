// ServerInterface from clients to a server process (rpc_test_server.exe) on
// the same machine.
// - StoreObjects of a 50-step batch, from one client and from eight at once,
//   each client a process of its own, as consoles are, with its session
//   opened before the clock starts: stores per second beside the library's
//   own one-object commits per second on a file in the same folder, and the
//   ratio (a store answers only once it is on disk, so a commit is its
//   floor). Beside the eight clients' gain over one, the gain the transport
//   alone gives: the same images taken by a routine of another process that
//   does nothing else, from one and from eight client processes.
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
#include <stdlib.h>
#include <string.h>

#include <algorithm>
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

// Starts this program again with `arguments`; false when it did not start.
bool StartSelf(const std::string& arguments, PROCESS_INFORMATION* process)
{
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" " + arguments;
    STARTUPINFOA startup = {sizeof startup};
    return CreateProcessA(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                          process) != 0;
}

// SendBytes served by another process (this program with kServeBytes),
// started and bound for the lifetime of the object.
class BytesAnchor {
public:
    BytesAnchor()
    {
        m_ready = CreateEventA(NULL, TRUE, FALSE, kBytesReady);
        if (!m_ready || !StartSelf(kServeBytes, &m_server))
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

// This program started with kClient: one client process of ClientRate.
const char* kClient = "-client";
const char* kClientsReady = "vantorel-bench-clients-ready";
const char* kClientsGo = "vantorel-bench-clients-go";

// What a client process calls: StoreObjects on a server's endpoint, or
// TakeBytes of BytesAnchor's process with the same image.
enum ClientWork { kStore, kTake };

// Client `index` (its batch's first ID depends on it) binds, opens its
// session, says it is ready, waits for the start and makes `count` calls of
// `work`; 0 when every call succeeded.
int RunClient(ClientWork work, const char* endpoint, int index, int count)
{
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, kClientsReady);
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, kClientsGo);
    if (!ready || !go)
        return 2;
    std::vector<BYTE> image = SampleBatchImage(1 + index * kIDsPerBatch, "stored", kSteps);
    ServerInterfaceContext context = NULL;
    bool bound = work == kStore
                     ? BindServerInterface("", endpoint) == RPC_S_OK &&
                           (context = OpenClientSession()) != NULL
                     : Os<PipeBindingCalls>().Bind("", kBytesEndpoint, &BytesAnchor_Binding) ==
                           RPC_S_OK;
    ReleaseSemaphore(ready, 1, NULL);
    if (!bound || WaitForSingleObject(go, 60000) != WAIT_OBJECT_0)
        return 3;
    auto take = [&] {
        RpcBlob blob = {(ULONG)image.size(), image.data()};
        LONG status = -1;
        return Guarded([&] { status = TakeBytes(&blob); }) == 0 && status == 0;
    };
    for (int i = 0; i < count; ++i)
        if (!(work == kStore ? Store(context, image) : take()))
            return 4;
    if (context)
        Guarded([&] { CloseSession(&context); });
    return 0;
}

// Calls per second of `clients` client processes at once, each making
// `perClient` calls of `work`, from the moment all are ready; negative when
// one failed.
double ClientRate(ClientWork work, const std::string& endpoint, int clients, int perClient)
{
    HANDLE ready = CreateSemaphoreA(NULL, 0, clients, kClientsReady);
    HANDLE go = CreateEventA(NULL, TRUE, FALSE, kClientsGo);
    std::vector<PROCESS_INFORMATION> processes;
    bool started = ready && go;
    for (int c = 0; started && c < clients; ++c) {
        char arguments[200];
        snprintf(arguments, sizeof arguments, "%s %d \"%s\" %d %d", kClient, (int)work,
                 endpoint.c_str(), c, perClient);
        PROCESS_INFORMATION process = {};
        started = StartSelf(arguments, &process);
        if (started)
            processes.push_back(process);
    }
    for (size_t c = 0; started && c < processes.size(); ++c)
        started = WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0;
    double start = Now();
    SetEvent(go);
    bool failed = !started;
    for (PROCESS_INFORMATION& process : processes) {
        DWORD code = 1;
        if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        failed |= !GetExitCodeProcess(process.hProcess, &code) || code != 0;
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    double rate = failed ? -1 : clients * perClient / (Now() - start);
    if (ready)
        CloseHandle(ready);
    if (go)
        CloseHandle(go);
    return rate;
}

// Stores per second of `clients` client processes, each saving its own
// 50-step batch `perClient` times into a new database.
double Stores(int clients, int perClient)
{
    std::string path = TempPath("store-bench.db");
    double rate = -1;
    {
        ServerPeer server(path);
        if (server.Ready())
            rate = ClientRate(kStore, server.Endpoint(), clients, perClient);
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

// BytesAnchor's routines: `size` zero bytes, and bytes taken.
long ServeSendBytes(long size, RpcBlob* bytes)
{
    bytes->data = (unsigned char*)MIDL_user_allocate(size);
    bytes->size = bytes->data ? size : 0;
    if (bytes->data)
        memset(bytes->data, 0, size);
    return 0;
}

long ServeTakeBytes(RpcBlob*)
{
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], kServeBytes) == 0)
        return ServeBytes();
    RegisterModelKeys(kServerProgram);
    if (argc == 6 && strcmp(argv[1], kClient) == 0)
        return RunClient((ClientWork)atoi(argv[2]), argv[3], atoi(argv[4]), atoi(argv[5]));
    setvbuf(stdout, NULL, _IONBF, 0);
    int result = 0;

    BytesAnchor anchor;
    double commits = OneObjectCommits(200);
    printf("StoreObjects of a %d-step batch (answered once on disk), each client a process\n",
           kSteps);
    printf("  anchor: one-object commit of the library  %10.1f /s\n", commits);
    struct { int clients, perClient; } storeCases[] = {{1, 320}, {8, 40}};
    double stores[2], takes[2];
    for (int i = 0; i < 2; ++i) {
        const auto& c = storeCases[i];
        stores[i] = Stores(c.clients, c.perClient);
        takes[i] = ClientRate(kTake, "", c.clients, c.perClient);
        if (stores[i] < 0 || takes[i] < 0 || commits < 0) {
            printf("  %d client(s): a call failed\n", c.clients);
            result = 1;
            continue;
        }
        printf("  %d client(s)  %8.1f stores/s  %6.2f commits per store;  anchor: the same image "
               "taken by a routine that does nothing else %8.1f calls/s  ratio %5.2f\n",
               c.clients, stores[i], commits / stores[i], takes[i], takes[i] / stores[i]);
    }
    if (result == 0)
        printf("  ratio of 8 clients' rate to one client's: stores %.2f (goal at least %.0f: %s), "
               "the routine's %.2f\n",
               stores[1] / stores[0], kManyClientsGoal, Met(stores[1] / stores[0] >= kManyClientsGoal),
               takes[1] / takes[0]);

    printf("GetObjectByID of a %d-step batch\n", kSteps);
    const int sizes[] = {10, 100, 1000};
    double first = 0, last = 0, firstAnchor = -1, lastAnchor = -1;
    ULONG imageSize = 0;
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
