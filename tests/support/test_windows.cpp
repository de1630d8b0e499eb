/*
 * Gives tests a bare parent window and ways to read or overwrite what a window shows. Creating and
 * destroying a top_window both end by pumping pending messages, so a test continues with those
 * already handled. Pixels are read through the window's own DC and converted to 0x00RRGGBB.
 */
#include "tests/support/test_windows.h"

#include "standins/message_pump.h"
#include "tests/support/readback_surface.h"

namespace {
LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

const wchar_t* top_window_class() {
    // The static's initialiser registers the class on the first call only; later windows reuse the
    // name.
    static const wchar_t* name = [] {
        WNDCLASSW window_class = {};
        window_class.lpfnWndProc = plain_window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        // A system colour index is passed plus one, so that index 0 is not mistaken for a null
        // brush.
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window_class.lpszClassName = L"nelk_test_top";
        RegisterClassW(&window_class);
        return window_class.lpszClassName;
    }();
    return name;
}
}  // namespace

top_window::top_window(bool visible, int width, int height) {
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0);
    handle = CreateWindowExW(0, top_window_class(), L"test", style, 0, 0, width, height, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (visible) UpdateWindow(handle);
    pump_pending_messages();
}

top_window::~top_window() {
    // A test may already have destroyed the window itself.
    if (IsWindow(handle)) DestroyWindow(handle);
    pump_pending_messages();
}

uint32_t to_rgb_pixel(COLORREF color) {
    // COLORREF keeps red in the low byte: 0x00563412 becomes 0x00123456.
    return uint32_t(GetRValue(color)) << 16 | uint32_t(GetGValue(color)) << 8 | GetBValue(color);
}

uint32_t window_pixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    // The point must lie inside the clipping region: outside it GetPixel gives CLR_INVALID, which
    // converts to 0xFFFFFF, the same as white.
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return to_rgb_pixel(color);
}

std::vector<uint32_t> window_client_pixels(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    readback_surface copy(client.right, client.bottom);
    HDC dc = GetDC(window);
    BitBlt(copy.dc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return copy.pixels();
}

void wipe(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0x00, 0xFF));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
    // Drops the pending update region, so a later WM_PAINT comes from a new invalidation and not
    // from before the wipe.
    ValidateRect(window, nullptr);
}
