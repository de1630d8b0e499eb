// A watchdog over every test of the program. A test that makes no progress for the limits of
// standins/progress_watch.h is named with what its thread was doing, and the program ends,
// failed, at once instead of at CTest's timeout. Progress is a message pump that ends (its
// thread's queue found empty), a timer tick that returns (the panels' one operation that tests
// run in long loops), a test starting or ending, or a check failing: a thread stuck in one
// message, or in messages that keep posting or sending each other, ends no pump and returns
// from no tick.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "standins/message_pump.h"
#include "standins/progress_watch.h"

namespace {
// What the tests' thread handles: the messages it takes off its queue and those sent to it.
volatile LONG messages_handled = 0;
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

class test_watchdog : public ::testing::EmptyTestEventListener, progress_watch {
public:
    test_watchdog() { InitializeCriticalSection(&lock_); }

private:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        SetWindowsHookExW(WH_GETMESSAGE, taken_from_queue, nullptr, GetCurrentThreadId());
        SetWindowsHookExW(WH_CALLWNDPROC, sent, nullptr, GetCurrentThreadId());
        count_ticks_returned_on_this_thread();
        start();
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

    unsigned long progress() const override {
        return static_cast<unsigned long>(events_) + ticks_returned() + pumps_ended();
    }
    bool watching() const override { return running_ != 0; }
    void restarted() override { messages_since_ = messages_handled; }
    void waited(ULONGLONG cpu_ms, ULONGLONG wall_ms) override {
        if (cpu_ms > longest_cpu_ms_) longest_cpu_ms_ = cpu_ms;
        if (wall_ms > longest_wall_ms_) longest_wall_ms_ = wall_ms;
    }
    void stuck(ULONGLONG cpu_ms, ULONGLONG wall_ms) override {
        const LONG messages = messages_handled - messages_since_;
        wchar_t window_class[64] = L"";
        GetClassNameW(last_window, window_class, 64);
        EnterCriticalSection(&lock_);
        std::fprintf(stderr,
                     "%s made no progress (no message pump ended, no tick returned, no check failed) for %llu s of CPU time, "
                     "%llu s on the clock: %s; the last message 0x%04lx, to a window of class %ls\n",
                     name_.c_str(), cpu_ms / 1000, wall_ms / 1000,
                     messages == 0    ? "no message handled meanwhile (one that never returns?)"
                     : messages < 100 ? "few messages handled meanwhile (one that never returns?)"
                                      : (std::to_string(messages) +
                                         " messages handled meanwhile (messages feeding themselves?)")
                                            .c_str(),
                     static_cast<unsigned long>(last_message), window_class);
        std::fflush(stderr);
    }

    CRITICAL_SECTION lock_;
    std::string name_;
    volatile LONG events_ = 0, running_ = 0;
    LONG messages_since_ = 0;  // messages_handled at the last progress
    ULONGLONG longest_cpu_ms_ = 0, longest_wall_ms_ = 0;
};

// The tests' main runs them; the listener joins before it.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new test_watchdog);
    return true;
}();
}  // namespace
