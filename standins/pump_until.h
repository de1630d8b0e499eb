#pragma once
// Waiting for what Wine finishes in its own time (a new desktop's size, a window's size or
// focus, a first paint): the condition is polled, with this thread's messages run between the
// polls, until it holds or the deadline passes. The deadlines are far beyond what a loaded
// machine takes; they only bound how long a failure takes to show.
#include <windows.h>

#include "standins/message_pump.h"

constexpr DWORD wine_settling_deadline_ms = 120'000;

// Answers whether `done()` came to hold within `deadline_ms`.
template <class Done>
bool pump_until(Done done, DWORD deadline_ms = wine_settling_deadline_ms) {
    const ULONGLONG started = GetTickCount64();
    for (;;) {
        pump_pending_messages();
        if (done()) return true;
        if (GetTickCount64() - started >= deadline_ms) return false;
        // Lets whatever is awaited run; a message for this thread ends the wait at once.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}
