#pragma once
// Windows of this host: its message pump, a top-level parent for panel windows, and one
// screen pixel read back.
#include "win32.h"

// Dispatches messages for `ms` milliseconds (0: what is queued now).
void pump(uint32_t ms);

// A visible top-level window at x, 400 x 300.
HWND make_parent(int x);

// The colour (0x00BBGGRR) of one pixel of a window's client area.
uint32_t pixel_at(HWND window, int x, int y);
