// A watchdog over every test of the program. A test that makes no progress for too long is
// named with what its thread was doing, and the program ends, failed, at once instead of at
// CTest's timeout. Progress is a message pump that ends (its thread's queue found empty), a
// timer tick that returns (the panels' one operation that tests run in long loops), a test
// starting or ending, or a check failing: a thread stuck in one message, or in messages that
// keep posting or sending each other, ends no pump and returns from no tick.
//
// "Too long" is counted in the CPU time the program has used since its last progress, which
// load does not stretch: a thread going round a loop keeps using it. A thread blocked for ever
// uses none, so wall time counts too, with a limit long enough for any load.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "standins/message_pump.h"

namespace {
constexpr ULONGLONG cpu_limit_ms = 20'000;
constexpr ULONGLONG wall_limit_ms = 180'000;

ULONGLONG process_cpu_ms() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](FILETIME time) { return (ULONGLONG(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 10'000; };
    return ms(kernel) + ms(user);
}

// What the tests' thread handles: the messages it takes off its queue and those sent to it.
volatile LONG messages_handled = 0, ticks_returned = 0;
volatile LONG last_message = 0;
volatile HWND last_window = nullptr;

void note(HWND window, UINT message) {
    InterlockedIncrement(&messages_handled);
    last_message = static_cast<LONG>(message);
    last_window = window;
}

LRESULT CALLBACK taken_from_queue(int code, WPARAM removed, LPARAM message) {
    if (code == HC_ACTION && removed == PM_REMOVE) {
        const MSG* taken = reinterpret_cast<const MSG*>(message);
        note(taken->hwnd, taken->message);
    }
    return CallNextHookEx(nullptr, code, removed, message);
}

LRESULT CALLBACK sent(int code, WPARAM from_this_thread, LPARAM message) {
    if (code == HC_ACTION) {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(message);
        note(call->hwnd, call->message);
    }
    return CallNextHookEx(nullptr, code, from_this_thread, message);
}

LRESULT CALLBACK returned(int code, WPARAM from_this_thread, LPARAM message) {
    if (code == HC_ACTION && reinterpret_cast<const CWPRETSTRUCT*>(message)->message == WM_TIMER)
        InterlockedIncrement(&ticks_returned);
    return CallNextHookEx(nullptr, code, from_this_thread, message);
}

class test_watchdog : public ::testing::EmptyTestEventListener {
public:
    test_watchdog() { InitializeCriticalSection(&lock_); }

private:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        SetWindowsHookExW(WH_GETMESSAGE, taken_from_queue, nullptr, GetCurrentThreadId());
        SetWindowsHookExW(WH_CALLWNDPROC, sent, nullptr, GetCurrentThreadId());
        SetWindowsHookExW(WH_CALLWNDPROCRET, returned, nullptr, GetCurrentThreadId());
        CloseHandle(CreateThread(nullptr, 0, watch, this, 0, nullptr));
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        EnterCriticalSection(&lock_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        LeaveCriticalSection(&lock_);
        InterlockedIncrement(&events_);
        running_ = 1;
    }
    void OnTestPartResult(const ::testing::TestPartResult&) override { InterlockedIncrement(&events_); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        running_ = 0;
        InterlockedIncrement(&events_);
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        std::printf("watchdog: the longest stretch without progress took %llu ms of CPU time, %llu ms on the clock\n",
                    longest_cpu_ms_, longest_wall_ms_);
    }

    unsigned long progress() const {
        return static_cast<unsigned long>(events_) + static_cast<unsigned long>(ticks_returned) + pumps_ended();
    }

    static DWORD WINAPI watch(void* self) {
        static_cast<test_watchdog*>(self)->watch();
        return 0;
    }
    void watch() {
        unsigned long seen = progress();
        ULONGLONG cpu_since = process_cpu_ms(), wall_since = GetTickCount64();
        LONG messages_since = messages_handled;
        for (;;) {
            Sleep(250);
            const ULONGLONG cpu = process_cpu_ms(), wall = GetTickCount64();
            if (progress() != seen || !running_) {
                seen = progress();
                cpu_since = cpu, wall_since = wall;
                messages_since = messages_handled;
                continue;
            }
            if (cpu - cpu_since > longest_cpu_ms_) longest_cpu_ms_ = cpu - cpu_since;
            if (wall - wall_since > longest_wall_ms_) longest_wall_ms_ = wall - wall_since;
            if (cpu - cpu_since < cpu_limit_ms && wall - wall_since < wall_limit_ms) continue;
            const LONG messages = messages_handled - messages_since;
            wchar_t window_class[64] = L"";
            GetClassNameW(last_window, window_class, 64);
            EnterCriticalSection(&lock_);
            std::fprintf(stderr,
                         "%s made no progress (no message pump ended, no tick returned, no check failed) for %llu s of CPU time, "
                         "%llu s on the clock: %s; the last message 0x%04lx, to a window of class %ls\n",
                         name_.c_str(), (cpu - cpu_since) / 1000, (wall - wall_since) / 1000,
                         messages == 0    ? "no message handled meanwhile (one that never returns?)"
                         : messages < 100 ? "few messages handled meanwhile (one that never returns?)"
                                          : (std::to_string(messages) +
                                             " messages handled meanwhile (messages feeding themselves?)")
                                                .c_str(),
                         static_cast<unsigned long>(last_message), window_class);
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }

    CRITICAL_SECTION lock_;
    std::string name_;
    volatile LONG events_ = 0, running_ = 0;
    ULONGLONG longest_cpu_ms_ = 0, longest_wall_ms_ = 0;
};

// The tests' main runs them; the listener joins before it.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new test_watchdog);
    return true;
}();
}  // namespace
