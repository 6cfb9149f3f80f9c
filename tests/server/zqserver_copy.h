// A copy of zqserver.exe in a scratch folder, so that its "Database" folder
// is the test's own and starts empty; the tests run it with arguments or as
// `zqserver -debug` and open its database file in their own process.
#ifndef TESTS_SERVER_ZQSERVER_COPY_H
#define TESTS_SERVER_ZQSERVER_COPY_H

#include <piped_program.h>
#include <processes.h>

#include <zqdb32/zqdb32.h>

#include <memory>
#include <string>

class ZqserverCopy {
public:
    // The copy is of `program` beside the test, under the name zqserver.exe.
    explicit ZqserverCopy(const char* program = "zqserver.exe");
    // Ends a server still running (as Kill does) and deletes the copy.
    ~ZqserverCopy();
    ZqserverCopy(const ZqserverCopy&) = delete;
    ZqserverCopy& operator=(const ZqserverCopy&) = delete;

    std::string DatabaseFolder() const { return folder + "\\Database"; }
    std::string DatabaseFile() const { return DatabaseFolder() + "\\zqdata.db"; }
    // The key file the database writes beside it at a close.
    std::string KeyFile() const { return DatabaseFile() + ".keys"; }
    // Where the server marks, while it runs, the last moment it ran.
    std::string RunningMarkFile() const { return DatabaseFile() + ".running"; }

    // Runs the copy with `arguments`; its exit code, or -1 when it did not
    // end within `timeout` ms (it is killed then).
    int Run(const std::string& arguments, std::string& output, DWORD timeout = 30000) const;

    // Opens the copy's database file in this process, while no server runs;
    // `create` makes the folder and the file when they are missing. The
    // caller registers the model's keys first.
    std::unique_ptr<CNeoDatabase> OpenDatabase(BOOL create = FALSE);

    // Starts `zqserver -debug` and waits (bounded) until it reports its
    // start; FALSE when it did not.
    bool StartDebug();
    // Ends the running server at once, as a crash would.
    void Kill();
    // Stops the running server as Ctrl+C in its console does and waits
    // (bounded) for its end: its exit code, or -1 when it had to be killed.
    // `output` gets what the server printed while stopping.
    int StopDebug(std::string& output);
    // As StopDebug, after a Ctrl+C already given to the console.
    int FinishDebug(std::string& output);
    // What the running server printed since its start line, so far, that no
    // WaitForLine has taken.
    std::string Printed() { return m_debug.Printed(); }
    // The next line it prints starting with `prefix` (lines before it are
    // taken too); empty after `timeoutMs`.
    std::string WaitForLine(const std::string& prefix, DWORD timeoutMs)
    {
        return m_debug.WaitForLine(prefix, timeoutMs);
    }

    std::string folder;
    std::string exe;
    BOOL copied;

private:
    // Deletes the database file, its key file and its folder (or a file of
    // that name).
    void RemoveDatabase();

    CNeoFileLocation m_location;
    PipedProgram m_debug;
};

#endif
