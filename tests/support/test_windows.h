#pragma once
// Plain windows for the Windows tests to hold panels and own dialogs, and reading a window's
// pixels back.
#include <windows.h>

#include <cstdint>
#include <vector>

// A top-level window of a plain class. Visible only when asked: a visible top-level window
// costs time to go under Wine on a virtual display.
class top_window {
public:
    explicit top_window(bool visible = false, int width = 400, int height = 200);
    ~top_window();
    top_window(const top_window&) = delete;
    top_window& operator=(const top_window&) = delete;
    HWND handle = nullptr;
};

// The colour `wipe` paints, which no panel in the tests shows.
constexpr uint32_t wiped_pixel = 0xFF00FF;

// Paints the window's client area in `wiped_pixel` and leaves nothing to repaint.
void wipe(HWND window);

// A COLORREF as 0x00RRGGBB.
uint32_t to_rgb_pixel(COLORREF color);

// The colour of the window's client pixel at (x, y), as 0x00RRGGBB.
uint32_t window_pixel(HWND window, int x, int y);

// The window's whole client area read back, row by row from the top, as 0x00RRGGBB.
std::vector<uint32_t> window_client_pixels(HWND window);
