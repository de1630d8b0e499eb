/*
 * Feeds a progress_watch with the sum of three counts: timer messages removed from this thread's
 * queue, panel ticks returned and message pumps ended. A message hook keeps the first count, and
 * both it and the tick counting are in place before the watch starts.
 */
#include "preview/batch_watchdog.h"

#include <windows.h>

#include <cstdio>

#include "standins/message_pump.h"
#include "standins/progress_watch.h"

namespace {
volatile LONG timers_taken = 0;

LRESULT CALLBACK taken(int code, WPARAM removed, LPARAM message) {
    // The hook also runs for messages that are only peeked at; counting those would let one timer
    // message left in the queue pass for repeated progress.
    if (code == HC_ACTION && removed == PM_REMOVE && reinterpret_cast<const MSG*>(message)->message == WM_TIMER)
        InterlockedIncrement(&timers_taken);
    return CallNextHookEx(nullptr, code, removed, message);
}

class batch_watch : public progress_watch {
    unsigned long progress() const override {
        return ticks_returned() + static_cast<unsigned long>(timers_taken) + pumps_ended();
    }
    void stuck(ULONGLONG cpu_ms, ULONGLONG wall_ms) override {
        std::fprintf(stderr,
                     "nelk_preview: stuck: no timer message taken, no panel tick returned and no message pump ended for %llu s of CPU time "
                     "(%llu s on the clock)\n",
                     cpu_ms / 1000, wall_ms / 1000);
        std::fflush(stderr);
    }
};
}  // namespace

void watch_batch_progress() {
    SetWindowsHookExW(WH_GETMESSAGE, taken, nullptr, GetCurrentThreadId());
    count_ticks_returned_on_this_thread();
    (new batch_watch)->start();  // watches until the process ends
}
