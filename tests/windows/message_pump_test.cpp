// The stand-ins' message pump on a thread slower than its timers.
#include <gtest/gtest.h>

#include <windows.h>

#include "standins/message_pump.h"
#include "tests/support/test_windows.h"

namespace {
int ticks = 0;

// Each tick takes longer than the timer's period, so the timer is due again when it returns.
LRESULT CALLBACK slow_ticking(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_TIMER) return DefWindowProcW(window, message, wparam, lparam);
    ++ticks;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    do QueryPerformanceCounter(&now);
    while (now.QuadPart - start.QuadPart < frequency.QuadPart / 40);  // 25 ms
    return 0;
}
}  // namespace

TEST(MessagePumpTest, EndsWhenATimerIsDueAgainAfterItsTick) {
    top_window window;
    SetWindowLongPtrW(window.handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&slow_ticking));
    ASSERT_NE(SetTimer(window.handle, 1, 10, nullptr), 0u);
    // Until the timer is due.
    MSG due;
    while (!PeekMessageW(&due, window.handle, WM_TIMER, WM_TIMER, PM_NOREMOVE))
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_TIMER);
    const unsigned long ended = pumps_ended();
    pump_pending_messages();  // the test program's watchdog ends a pump that never returns
    EXPECT_EQ(pumps_ended(), ended + 1);
    EXPECT_GE(ticks, 1) << "the due timer's tick";
    EXPECT_LE(ticks, 2) << "a timer due again ends the pump";
    KillTimer(window.handle, 1);
}
