// What the console's shell benchmarks share: 1,000 batches stored in a
// zqserver -debug run from beside the program, and the anchor, the server
// calls that fill the navigator and the Batch Controller made bare.
#ifndef BENCH_CONSOLE_SHELL_STORED_BATCHES_H
#define BENCH_CONSOLE_SHELL_STORED_BATCHES_H

#include <console/server_connection.h>

#include "zqserver_copy.h"

#include <vector>

const int kBatches = 1000;

double Median(std::vector<double> values);

// The server on a fresh database and `connection` to it, which is
// gServerConnection while this lives.
class StoredBatches
{
public:
    StoredBatches() = default;
    // Disconnects and ends the server.
    ~StoredBatches();
    StoredBatches(const StoredBatches&) = delete;
    StoredBatches& operator=(const StoredBatches&) = delete;

    // Registers the console's model keys, starts the server, connects
    // (waiting, bounded, for the server) and stores kBatches idle batches;
    // false, said on stderr, when any of it fails.
    bool Start();

    // It hears the server on a pipe of its own: the consoles the benchmark
    // starts take the console's.
    ServerConnection connection{"\\pipe\\zqadmin_bench"};

private:
    ZqserverCopy m_server;
};

// The six folders' GetObjectsByClass, ListObjectNames of the batches and one
// GetBatchStatus per batch, into scratch databases and lists.
void BareCalls(ServerConnection& connection);

#endif
