// A full disk under the database files of this process: while a FullDisk
// lives, the file layer refuses every write with ERROR_DISK_FULL, as a full
// disk refuses it, and counts the writes it refused; reads go on. Given
// another step of the file layer ("flush"), it refuses that one instead.
#ifndef TESTS_SERVER_FULL_DISK_H
#define TESTS_SERVER_FULL_DISK_H

#include <zqdb32/zqdb32.h>

#include <atomic>
#include <string.h>

class FullDisk {
public:
    explicit FullDisk(const char* refused = "write")
    {
        s_step = refused;
        s_refused = 0;
        gNeoFileFault = Refuse;
    }
    ~FullDisk() { gNeoFileFault = NULL; }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    int Refused() const { return s_refused; }

private:
    static DWORD Refuse(const char* step)
    {
        if (strcmp(step, s_step) != 0)
            return 0;
        ++s_refused;
        return ERROR_DISK_FULL;
    }
    static inline const char* s_step = "write";
    static inline std::atomic<int> s_refused{0};
};

#endif
