/*
 * Ends the process with status 3 when it stops making progress. A background thread wakes every
 * 250 ms and compares a shared counter with the value it last saw; note_progress bumps that
 * counter, and each change restarts the CPU and wall measurements. Reaching either limit without a
 * change prints the last check's name and terminates.
 */
#include "progress_watchdog.h"

#include "runtime.h"

namespace {
using HANDLE = void*;
struct FILETIME { uint32_t low, high; };
extern "C" __declspec(dllimport) HANDLE __stdcall CreateThread(void* security, size_t stack,
                                                               uint32_t(__stdcall* start)(void*), void* parameter,
                                                               uint32_t flags, uint32_t* id);
extern "C" __declspec(dllimport) int __stdcall CloseHandle(HANDLE handle);
extern "C" __declspec(dllimport) HANDLE __stdcall GetCurrentProcess();
extern "C" __declspec(dllimport) int __stdcall GetProcessTimes(HANDLE process, FILETIME* created, FILETIME* exited,
                                                               FILETIME* kernel, FILETIME* user);
extern "C" __declspec(dllimport) int __stdcall TerminateProcess(HANDLE process, uint32_t status);
extern "C" __declspec(dllimport) void __stdcall Sleep(uint32_t ms);
extern "C" __declspec(dllimport) uint32_t __stdcall GetTickCount();

// 200,000,000 units, or 20 s, summed over the process's threads, so several busy threads can reach
// it in less wall time.
constexpr int64_t cpu_limit = 20 * int64_t(10'000'000);  // in FILETIME's 100 ns
constexpr uint32_t wall_limit_ms = 180'000;

// Only compared for inequality, so wrapping round to 0 still counts as progress.
volatile uint32_t progress = 0;
char last_check[256] = "(none yet)";

// Kernel plus user time; if the query fails every time, the difference stays 0 and only the wall
// limit can fire.
int64_t process_cpu_time() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto total = [](FILETIME time) { return int64_t(uint64_t(time.high) << 32 | time.low); };
    return total(kernel) + total(user);
}

uint32_t __stdcall watch(void*) {
    uint32_t seen = __atomic_load_n(&progress, __ATOMIC_SEQ_CST);
    int64_t cpu_since = process_cpu_time();
    uint32_t wall_since = GetTickCount();
    for (;;) {
        Sleep(250);
        const int64_t cpu = process_cpu_time();
        const uint32_t wall = GetTickCount();
        const uint32_t now = __atomic_load_n(&progress, __ATOMIC_SEQ_CST);
        if (now != seen) {
            seen = now;
            cpu_since = cpu, wall_since = wall;
            continue;
        }
        // The unsigned tick difference survives the counter's wrap: from 0xFFFFFF00 to 0x00000100
        // is 512 ms.
        if (cpu - cpu_since < cpu_limit && wall - wall_since < wall_limit_ms) continue;
        printf("FAIL no progress (no check reported, no message pump ended) for %.0f s of CPU time, %u s on the clock, "
               "after: %s\n",
               double(cpu - cpu_since) / 1e7, (wall - wall_since) / 1000, last_check);
        // TerminateProcess does not flush the C runtime's buffers, so the message has to go out
        // first.
        fflush(nullptr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
}
}  // namespace

// Closing the handle does not stop the thread; it runs until the process ends.
void start_progress_watchdog() { CloseHandle(CreateThread(nullptr, 0, watch, nullptr, 0, nullptr)); }

void note_progress(const char* check_name) {
    // Without a name the previous one stays, so a message pump does not erase the last check's
    // name.
    if (check_name) copy_text(last_check, sizeof last_check, check_name);
    __atomic_fetch_add(&progress, 1, __ATOMIC_SEQ_CST);
}
