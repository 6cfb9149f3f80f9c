// GetObjectByID of a batch of 50 steps from zqserver -debug (run from beside
// this program on a fresh database), through ServerConnection (ping, call,
// image opened in the caller's database), beside the bare stub call on a
// session of its own with the image opened the same way, as tests/system's
// BatchClient reads a batch. Both are timed in turns, the median of each.
#include "bench_clock.h"
#include "bench_connect.h"

#include <console/console_database.h>
#include <console/server_connection.h>

#include <model/batch.h>
#include <model/object_stream.h>
#include <model/steps.h>

#include <seguard/seguard.h>

#include "zqserver_copy.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const int kSteps = 50;
const int kReads = 200;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

NeoID StoreBatch(ServerConnection& connection)
{
    CNeoLock lock;
    ConsoleDatabase image;
    CNeoRef<CPBatch> batch(static_cast<CPBatch*>(CPBatch::Create()));
    batch->setID(connection.NewObjectID());
    batch->SetName("fifty steps");
    batch->SetStatusValue(kBatchIdle);
    image.get()->addObject(batch.get(), TRUE, NULL);
    for (int i = 0; i < kSteps; ++i) {
        CNeoRef<CPProcessExe> step(static_cast<CPProcessExe*>(CPProcessExe::Create()));
        step->setID(connection.NewObjectID());
        step->SetParentID(batch->getID());
        step->SetName(("step " + std::to_string(i + 1)).c_str());
        step->SetProgramPath("C:\\windows\\system32\\cmd.exe");
        step->SetArguments("/c exit 0");
        image.get()->addObject(step.get(), TRUE, NULL);
    }
    return connection.StoreObjects(image.get()) == 0 ? batch->getID() : 0;
}
}  // namespace

int main()
{
    RegisterModelKeys(kConsoleProgram);
    ZqserverCopy server;
    if (!server.copied || !server.StartDebug()) {
        fprintf(stderr, "zqserver did not start\n");
        return 1;
    }
    ServerConnection connection;
    NeoID batchID = ConnectToThisMachine(connection) ? StoreBatch(connection) : 0;
    if (batchID == 0) {
        fprintf(stderr, "the batch was not stored\n");
        return 1;
    }
    // The bare call's session shares the connection's binding.
    ServerInterfaceContext session = NULL;
    RpcBlob empty = {0, NULL};
    LONG status = -1;
    Guarded([&] { OpenSession(&session, &empty, &status); });

    std::vector<double> wrapped, bare;
    for (int i = 0; i < kReads; ++i) {
        {
            ConsoleDatabase target;
            double start = Now();
            long result = connection.GetObjectByID(target.get(), kClassBatch, batchID);
            wrapped.push_back(Now() - start);
            if (result != 0) {
                fprintf(stderr, "GetObjectByID gave %ld\n", result);
                return 1;
            }
        }
        {
            ConsoleDatabase target;
            RpcBlob reply = {0, NULL};
            double start = Now();
            DWORD raised = Guarded(
                [&] { GetObjectByID(session, kClassBatch, batchID, &reply, &status); });
            if (raised == 0 && status == 0) {
                CNeoLock lock;
                LoadImage(target.get(), reply.data, reply.size);
            }
            bare.push_back(Now() - start);
            MIDL_user_free(reply.data);
        }
    }
    Guarded([&] { CloseSession(&session); });
    connection.Disconnect();
    server.Kill();
    double wrappedMs = Median(wrapped) * 1000, bareMs = Median(bare) * 1000;
    printf("GetObjectByID of a %d-step batch: ServerConnection %.2f ms, bare call %.2f ms, "
           "ratio %.2f\n",
           kSteps, wrappedMs, bareMs, wrappedMs / bareMs);
    return 0;
}
