#include "zqserver_copy.h"

#include <temp_path.h>

ZqserverCopy::ZqserverCopy(const char* program)
    : folder(TempPath("zqserver")), exe(folder + "\\zqserver.exe"),
      m_location(DatabaseFile().c_str()), m_debug(exe, "-debug")
{
    // The folder is named by the process ID, which Wine gives again to later
    // processes: a database left by an earlier one that ended without its
    // clean-up (killed, crashed) would be this server's.
    RemoveDatabase();
    CreateDirectoryA(folder.c_str(), NULL);
    copied = CopyFileA(ProgramBesideMe(program).c_str(), exe.c_str(), FALSE);
}

ZqserverCopy::~ZqserverCopy()
{
    Kill();
    RemoveDatabase();
    DeleteFileA(exe.c_str());
    RemoveDirectoryA(folder.c_str());
}

void ZqserverCopy::RemoveDatabase()
{
    DeleteFileA(DatabaseFile().c_str());
    DeleteFileA(KeyFile().c_str());
    DeleteFileA(RunningMarkFile().c_str());
    RemoveDirectoryA(DatabaseFolder().c_str());
    DeleteFileA(DatabaseFolder().c_str());
}

int ZqserverCopy::Run(const std::string& arguments, std::string& output, DWORD timeout) const
{
    return RunProgram("\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments), output,
                      timeout);
}

std::unique_ptr<CNeoDatabase> ZqserverCopy::OpenDatabase(BOOL create)
{
    if (create)
        CreateDirectoryA(DatabaseFolder().c_str(), NULL);
    std::unique_ptr<CNeoDatabase> database(new CNeoDatabase);
    database->setLocation(&m_location);
    database->open(kNeoReadWrite, create);
    return database;
}

bool ZqserverCopy::StartDebug()
{
    return m_debug.Start(kServerStartedLine);
}

void ZqserverCopy::Kill()
{
    m_debug.Kill();
}

int ZqserverCopy::StopDebug(std::string& output)
{
    return m_debug.Stop(output);
}

int ZqserverCopy::FinishDebug(std::string& output)
{
    return m_debug.Finish(output);
}
