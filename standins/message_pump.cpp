/*
 * Translates and dispatches messages; PM_REMOVE takes them off, so the loop ends.
 */
#include "standins/message_pump.h"

#include <windows.h>

void pump_pending_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
