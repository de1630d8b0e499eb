#include "standins/message_pump.h"

#include <windows.h>

#include <iterator>

namespace {
volatile LONG ended_pumps = 0;
}

// A timer's message comes whenever the timer is due and nothing else is queued, so a thread
// slower than its timers (a loaded machine, a handler slower than its period) would never find
// the queue empty. The pump ends at a timer's second message instead: timer messages come
// after every other kind, so only due timers are left then.
void pump_pending_messages() {
    struct timer {
        HWND window;
        WPARAM id;
    };
    timer seen[16];
    size_t timers = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (message.message != WM_TIMER) continue;
        bool again = timers == std::size(seen);
        for (size_t i = 0; i < timers && !again; ++i)
            again = seen[i].window == message.hwnd && seen[i].id == message.wParam;
        if (again) break;
        seen[timers++] = {message.hwnd, message.wParam};
    }
    InterlockedIncrement(&ended_pumps);
}

unsigned long pumps_ended() { return static_cast<unsigned long>(InterlockedCompareExchange(&ended_pumps, 0, 0)); }
