#pragma once
// Watching a thread for progress from a thread of its own, so that a stuck program ends, failed
// and named, instead of waiting for ever. "Stuck" is no progress for 20 s of the program's CPU
// time, which load does not stretch (a thread going round a loop keeps using it), or, for a
// thread blocked for ever, which uses none, 180 s on the clock, long enough for any load.
#include <windows.h>

constexpr ULONGLONG no_progress_cpu_limit_ms = 20'000, no_progress_wall_limit_ms = 180'000;

// Counts the timer messages this thread's window procedures return from (its panels' ticks).
void count_ticks_returned_on_this_thread();
unsigned long ticks_returned();

class progress_watch {
public:
    // Starts the watching thread; the object lives for the rest of the process.
    void start();

protected:
    ~progress_watch() = default;

private:
    // A count that moves with each step of progress.
    virtual unsigned long progress() const = 0;
    // While false, no time counts (nothing is being watched).
    virtual bool watching() const { return true; }
    // The count moved, or nothing was watched.
    virtual void restarted() {}
    // Another look without progress, so much time since the last.
    virtual void waited(ULONGLONG, ULONGLONG) {}
    // Past a limit: says what was stuck; the process then ends with status 3.
    virtual void stuck(ULONGLONG cpu_ms, ULONGLONG wall_ms) = 0;

    static DWORD WINAPI watch(void* self);
    void watch();
};
