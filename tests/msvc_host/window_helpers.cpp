/*
 * Gives the tests a message pump, a visible top-level parent window and a way to read a pixel from
 * a window. Painting and timers in windows of the calling thread advance only while messages are
 * dispatched, so a test pumps before it looks at the result.
 */
#include "window_helpers.h"

#include "progress_watchdog.h"

void pump(uint32_t ms) {
    const uint32_t start = GetTickCount();
    // The body runs before the time is tested, so pump(0) still drains the queue once and reports
    // progress.
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        note_progress();
        if (ms) Sleep(1);
    } while (GetTickCount() - start < ms);
}

namespace {
LRESULT __stdcall parent_proc(HWND w, uint32_t m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
}  // namespace

HWND make_parent(int x) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc;
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = &parent_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"msvc_host_parent";
        // A failed registration leaves the flag false, so the next call tries again.
        registered = RegisterClassW(&wc) != 0;
    }
    return CreateWindowExW(0, L"msvc_host_parent", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, x, 0, 400,
                           300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

uint32_t pixel_at(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ bitmap = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, 1, 1, dc, x, y, SRCCOPY);
    const uint32_t pixel = GetPixel(memory, 0, 0);
    // The bitmap must leave the memory context before it is deleted, as GDI does not delete a
    // selected bitmap.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return pixel;
}

