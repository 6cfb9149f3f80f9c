/*
 * Readies a running server with known stored batches and gives the benchmarks a timing anchor.
 * Start registers keys, launches the copied server, connects, and writes kBatches idle batches in
 * one store. BareCalls repeats the navigator's and the batches' server calls and discards their
 * results. Median reduces the timed rounds.
 */
#include "stored_batches.h"

#include "bench_connect.h"

#include <shell/navigator.h>

#include <console/console_database.h>

#include <model/batch.h>
#include <server/transfer_records.h>

#include <stdio.h>

#include <algorithm>
#include <string>

// Takes the vector by value so sorting leaves the caller's times in order; with an even count it
// returns the upper middle value, e.g. sorted {1, 2, 3, 4} gives index 2, so 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

StoredBatches::~StoredBatches()
{
    connection.Disconnect();
    // Clears the global only while it still points at this connection.
    if (gServerConnection == &connection)
        gServerConnection = NULL;
}

bool StoredBatches::Start()
{
    RegisterModelKeys(kConsoleProgram);
    if (!m_server.copied || !m_server.StartDebug()) {
        fprintf(stderr, "zqserver did not start\n");
        return false;
    }
    gServerConnection = &connection;
    if (!ConnectToThisMachine(connection)) {
        fprintf(stderr, "zqserver could not be reached\n");
        return false;
    }
    CNeoLock lock;
    ConsoleDatabase image;
    for (int i = 0; i < kBatches; ++i) {
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(CPBatch::Create()));
        batch->setID(connection.NewObjectID());
        batch->SetName(("batch " + std::to_string(i + 1)).c_str());
        batch->SetStatusValue(kBatchIdle);
        image.get()->addObject(batch.get(), TRUE, NULL);
    }
    if (connection.StoreObjects(image.get()) != 0) {
        fprintf(stderr, "the batches were not stored\n");
        return false;
    }
    return true;
}

void BareCalls(ServerConnection& connection)
{
    for (const CNavigator::Folder& folder : CNavigator::kFolders) {
        ConsoleDatabase scratch;
        connection.GetObjectsByClass(scratch.get(), 0, folder.type);
    }
    CObList names;
    connection.ListObjectNames(names, 0, kClassBatch);
    for (POSITION at = names.GetHeadPosition(); at;)
        connection.GetBatchStatus(static_cast<CSObjectNames*>(names.GetNext(at))->GetID());
    DeleteTransferList(names);
}
