// A notification sink that records what the queue delivers, one line per
// call with batch statuses by name, and can be made busy.
#pragma once

#include "wait_bound.h"

#include <console/console_rpc.h>

#include <model/batch.h>

#include <string>
#include <vector>

// A batch status's name, or its number.
inline std::string StatusName(long status)
{
    static const struct {
        long status;
        const char* name;
    } names[] = {
        {kBatchInternalError, "InternalError"}, {kBatchStopping, "Stopping"},
        {kBatchQueued, "Queued"},               {kBatchEdited, "Edited"},
        {kBatchIdle, "Idle"},                   {kBatchExecuting, "Executing"},
        {kBatchPaused, "Paused"},
    };
    for (const auto& entry : names)
        if (entry.status == status)
            return entry.name;
    // A status missing from the table comes back as its decimal number, so an unknown status still
    // gives a line that can be compared.
    return std::to_string(status);
}

// Each notification becomes one text line appended under the lock. Tests read a copy of the lines
// with Lines, poll with WaitFor, and empty them with Clear.
class RecordingSink : public NotificationSink
{
public:
    // Tests make the sink report busy by setting the public m_busy field directly. The field is
    // read without the lock.
    BOOL IsBusy() override { return m_busy; }
    void UpdateBatchStatus(const char* name, long id, long status) override
    {
        Record("status " + std::string(name) + " " + std::to_string(id) + " " +
               StatusName(status));
    }
    void AddBatch(const char* name, long id, long status) override
    {
        Record("add " + std::string(name) + " " + std::to_string(id) + " " + StatusName(status));
    }
    // The batch name is not recorded here; a delete line holds only the id.
    void DeleteBatch(const char*, long id) override { Record("delete " + std::to_string(id)); }
    void RenameObject(long classID, long id, const char* oldName, const char* newName) override
    {
        // The old and new names are joined by '|', as in "rename 40 7 HOST|RENAMED".
        Record("rename " + std::to_string(classID) + " " + std::to_string(id) + " " + oldName +
               "|" + newName);
    }

    // The copy is taken under the lock, so callers can iterate it while the queue's thread goes on
    // recording.
    std::vector<std::string> Lines()
    {
        EnterCriticalSection(&m_lock);
        std::vector<std::string> lines = m_lines;
        LeaveCriticalSection(&m_lock);
        return lines;
    }
    // Waits (bounded) until a recorded line starts with `prefix`.
    bool WaitFor(const std::string& prefix, DWORD timeoutMs)
    {
        timeoutMs = WaitBound(timeoutMs);
        // Polls every 20 ms, each time on a fresh copy. Unsigned tick subtraction keeps the bound
        // right across a GetTickCount wrap. Lines recorded before the call also match, so call
        // Clear first if older lines must not count.
        for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20))
            for (const std::string& line : Lines())
                if (line.rfind(prefix, 0) == 0)
                    return true;
        return false;
    }
    void Clear()
    {
        EnterCriticalSection(&m_lock);
        m_lines.clear();
        LeaveCriticalSection(&m_lock);
    }

    RecordingSink() { InitializeCriticalSection(&m_lock); }
    ~RecordingSink() { DeleteCriticalSection(&m_lock); }

    volatile BOOL m_busy = FALSE;

private:
    void Record(const std::string& line)
    {
        EnterCriticalSection(&m_lock);
        m_lines.push_back(line);
        LeaveCriticalSection(&m_lock);
    }

    CRITICAL_SECTION m_lock;
    std::vector<std::string> m_lines;
};
