#pragma once
// Windows of this host: its message pump, a top-level parent for panel windows, and one
// screen pixel read back.
#include "win32.h"

// Dispatches messages for `ms` milliseconds (0: what is queued now).
void pump(uint32_t ms);

// Dispatches messages until `done()` answers true or `ms` milliseconds have passed (a deadline
// for a loaded machine); answers the last `done()`.
template <typename Done>
bool pump_until(Done done, uint32_t ms) {
    const uint32_t start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= ms) return false;
        pump(1);
    }
    return true;
}

// A visible top-level window at x, 400 x 300.
HWND make_parent(int x);

// The colour (0x00BBGGRR) of one pixel of a window's client area.
uint32_t pixel_at(HWND window, int x, int y);
