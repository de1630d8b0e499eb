#include "standins/message_pump.h"

#include <windows.h>

namespace {
volatile LONG ended_pumps = 0;
}

void pump_pending_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    InterlockedIncrement(&ended_pumps);
}

unsigned long pumps_ended() { return static_cast<unsigned long>(InterlockedCompareExchange(&ended_pumps, 0, 0)); }
