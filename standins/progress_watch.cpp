/*
 * Ends the process when a watched count stands still for too long. A hook on the watched thread
 * can supply such a count of timer messages, while the watching thread compares progress() with
 * the last value seen and measures CPU and clock time since it changed.
 */
#include "standins/progress_watch.h"

namespace {
volatile LONG ticks = 0;

LRESULT CALLBACK returned(int code, WPARAM from_this_thread, LPARAM message) {
    if (code == HC_ACTION && reinterpret_cast<const CWPRETSTRUCT*>(message)->message == WM_TIMER)
        InterlockedIncrement(&ticks);
    return CallNextHookEx(nullptr, code, from_this_thread, message);
}

ULONGLONG process_cpu_ms() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    // FILETIME counts units of 100 ns, 10,000 to the millisecond: 25,000,000 units are 2,500 ms.
    auto ms = [](FILETIME time) { return (ULONGLONG(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10'000; };
    return ms(kernel) + ms(user);
}
}  // namespace

void count_ticks_returned_on_this_thread() {
    SetWindowsHookExW(WH_CALLWNDPROCRET, returned, nullptr, GetCurrentThreadId());
}

unsigned long ticks_returned() { return static_cast<unsigned long>(InterlockedCompareExchange(&ticks, 0, 0)); }

// Closing the handle does not stop the thread; it only gives up a reference nobody needs.
void progress_watch::start() { CloseHandle(CreateThread(nullptr, 0, watch, this, 0, nullptr)); }

DWORD WINAPI progress_watch::watch(void* self) {
    static_cast<progress_watch*>(self)->watch();
    return 0;
}

void progress_watch::watch() {
    unsigned long seen = progress();
    ULONGLONG cpu_since = process_cpu_ms(), wall_since = GetTickCount64();
    restarted();
    for (;;) {
        Sleep(250);
        const ULONGLONG cpu = process_cpu_ms(), wall = GetTickCount64();
        // Only a difference counts, not its direction, so a count that wraps round is still
        // progress.
        if (progress() != seen || !watching()) {
            seen = progress();
            cpu_since = cpu, wall_since = wall;
            restarted();
            continue;
        }
        // Both times run from the last restart, not from the previous look.
        waited(cpu - cpu_since, wall - wall_since);
        if (cpu - cpu_since < no_progress_cpu_limit_ms && wall - wall_since < no_progress_wall_limit_ms) continue;
        stuck(cpu - cpu_since, wall - wall_since);
        TerminateProcess(GetCurrentProcess(), 3);
    }
}
