#include "preview/batch_watchdog.h"

#include <windows.h>

#include <cstdio>

#include "standins/message_pump.h"

namespace {
constexpr ULONGLONG cpu_limit_ms = 20'000, wall_limit_ms = 180'000;

volatile LONG ticks_returned = 0, timers_taken = 0;

LRESULT CALLBACK taken(int code, WPARAM removed, LPARAM message) {
    if (code == HC_ACTION && removed == PM_REMOVE && reinterpret_cast<const MSG*>(message)->message == WM_TIMER)
        InterlockedIncrement(&timers_taken);
    return CallNextHookEx(nullptr, code, removed, message);
}

LRESULT CALLBACK returned(int code, WPARAM from_this_thread, LPARAM message) {
    if (code == HC_ACTION && reinterpret_cast<const CWPRETSTRUCT*>(message)->message == WM_TIMER)
        InterlockedIncrement(&ticks_returned);
    return CallNextHookEx(nullptr, code, from_this_thread, message);
}

ULONGLONG process_cpu_ms() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](FILETIME time) { return (ULONGLONG(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10'000; };
    return ms(kernel) + ms(user);
}

unsigned long progress() {
    return static_cast<unsigned long>(ticks_returned) + static_cast<unsigned long>(timers_taken) + pumps_ended();
}

DWORD WINAPI watch(void*) {
    unsigned long seen = progress();
    ULONGLONG cpu_since = process_cpu_ms(), wall_since = GetTickCount64();
    for (;;) {
        Sleep(250);
        const ULONGLONG cpu = process_cpu_ms(), wall = GetTickCount64();
        if (progress() != seen) {
            seen = progress();
            cpu_since = cpu, wall_since = wall;
            continue;
        }
        if (cpu - cpu_since < cpu_limit_ms && wall - wall_since < wall_limit_ms) continue;
        std::fprintf(stderr,
                     "nelk_preview: stuck: no timer message taken, no panel tick returned and no message pump ended for %llu s of CPU time "
                     "(%llu s on the clock)\n",
                     (cpu - cpu_since) / 1000, (wall - wall_since) / 1000);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
}
}  // namespace

void watch_batch_progress() {
    SetWindowsHookExW(WH_GETMESSAGE, taken, nullptr, GetCurrentThreadId());
    SetWindowsHookExW(WH_CALLWNDPROCRET, returned, nullptr, GetCurrentThreadId());
    CloseHandle(CreateThread(nullptr, 0, watch, nullptr, 0, nullptr));
}
