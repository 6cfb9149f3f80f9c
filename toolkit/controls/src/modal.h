// What the toolkit's modal loops share.
#pragma once

#include <framework/framework.h>

// Runs the thread's idle work twice, as a modal loop does between messages.
inline void RunIdleTwice()
{
    if (CWinThread* pThread = AfxGetThread())
    {
        pThread->OnIdle(0);
        pThread->OnIdle(1);
    }
}
