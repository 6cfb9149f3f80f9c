// A console as far as notifications go: it serves ConsoleInterface on the
// endpoint of its first argument, and its queue's thread applies every
// record to a sink that counts them. Prints "listening" once it listens;
// answers "count" with "applied <n>" and ends at "quit".
#include <console/console_rpc.h>

#include <stdio.h>
#include <string.h>

namespace
{
class CountingSink : public NotificationSink
{
public:
    BOOL IsBusy() override { return FALSE; }
    void UpdateBatchStatus(const char*, long, long) override { InterlockedIncrement(&applied); }
    void AddBatch(const char*, long, long) override { InterlockedIncrement(&applied); }
    void DeleteBatch(const char*, long) override { InterlockedIncrement(&applied); }
    void RenameObject(long, long, const char*, const char*) override
    {
        InterlockedIncrement(&applied);
    }
    volatile LONG applied = 0;
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    CountingSink sink;
    gNotificationQueue.SetSink(&sink);
    if (StartConsoleRpcServer(0, argv[1]) != 0 || !gNotificationQueue.StartThread())
        return 1;
    printf("listening\n");
    fflush(stdout);
    char line[64];
    while (fgets(line, sizeof line, stdin) && strncmp(line, "quit", 4) != 0) {
        printf("applied %ld\n", sink.applied);
        fflush(stdout);
    }
    gNotificationQueue.StopThread();
    gNotificationQueue.SetSink(NULL);
    StopConsoleRpcServer();
    return 0;
}
