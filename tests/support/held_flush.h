// A slow disk under the database files of this process: while a HeldFlush
// lives, each flush of the file layer (or the step of it named: "flush new"
// for a compaction's new file) waits until the test ends it, or at most the
// hold it is given (5 seconds unless told).
#ifndef TESTS_SUPPORT_HELD_FLUSH_H
#define TESTS_SUPPORT_HELD_FLUSH_H

#include <zqdb32/zqdb32.h>

#include <string.h>

class HeldFlush {
public:
    explicit HeldFlush(DWORD holdMs = 5000, const char* step = "flush")
    {
        s_holdMs = holdMs;
        s_step = step;
        s_began = CreateEventA(NULL, TRUE, FALSE, NULL);
        s_mayEnd = CreateEventA(NULL, TRUE, FALSE, NULL);
        gNeoFileFault = Hold;
    }
    ~HeldFlush()
    {
        gNeoFileFault = NULL;
        End();
        CloseHandle(s_began);
        CloseHandle(s_mayEnd);
    }
    HeldFlush(const HeldFlush&) = delete;
    HeldFlush& operator=(const HeldFlush&) = delete;

    // Whether a flush began within the time.
    bool Began(DWORD milliseconds) { return WaitForSingleObject(s_began, milliseconds) == WAIT_OBJECT_0; }
    // Lets the flushes end, now and from now on.
    void End() { SetEvent(s_mayEnd); }

private:
    static DWORD Hold(const char* step)
    {
        if (strcmp(step, s_step) == 0) {
            SetEvent(s_began);
            WaitForSingleObject(s_mayEnd, s_holdMs);
        }
        return 0;
    }
    static inline HANDLE s_began = NULL;
    static inline HANDLE s_mayEnd = NULL;
    static inline DWORD s_holdMs = 5000;
    static inline const char* s_step = "flush";
};

#endif
