/*
 * Gives the thread a desktop of its own with a chosen screen size under Wine, then brings the
 * frame to the wanted client size on it. The screen size goes into Wine's registry settings before
 * the desktop of that name is created and the thread moved to it. Both functions then pump
 * messages until the size is seen, and report to stderr and answer false when it does not come in
 * time.
 */
#include "preview/headless_desktop.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "standins/panel_frame.h"
#include "standins/pump_until.h"

namespace {
// The desktop window first: asking for the screen's metrics before it exists would keep the
// display's size as the screen's.
bool screen_is(SIZE size) {
    RECT desktop = {};
    return GetWindowRect(GetDesktopWindow(), &desktop) && desktop.right - desktop.left == size.cx &&
           desktop.bottom - desktop.top == size.cy && GetSystemMetrics(SM_CXSCREEN) == size.cx &&
           GetSystemMetrics(SM_CYSCREEN) == size.cy;
}

bool client_is(HWND window, int width, int height) {
    RECT client = {};
    return GetClientRect(window, &client) && client.right == width && client.bottom == height;
}
}  // namespace

bool use_headless_desktop(int client_width, int client_height) {
    const SIZE outer = panel_frame::outer_size(client_width, client_height);
    // Leaves 256 pixels beyond the frame but no less than 1280x1024: an outer width of 1000 gives
    // 1280, one of 1100 gives 1356.
    const SIZE screen = {std::max<LONG>(1280, outer.cx + 256), std::max<LONG>(1024, outer.cy + 256)};
    const std::wstring size = std::to_wstring(screen.cx) + L"x" + std::to_wstring(screen.cy);
    const std::wstring name = L"nelk_preview_" + size;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        // The length is in bytes and includes the terminator: 1280x1024 has 9 characters, which
        // makes 20 bytes.
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(size.c_str()),
                       DWORD((size.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // SetThreadDesktop fails once the thread has a window or a hook, so this must come before
    // either exists.
    if (HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr))
        SetThreadDesktop(desktop);
    GetDesktopWindow();
    // Wine starts the new desktop's process on demand and waits for it only so long; the size
    // comes when that process has read it.
    if (pump_until([&] { return screen_is(screen); })) return true;
    std::fprintf(stderr, "nelk_preview: the headless desktop did not get its size %ldx%ld within %lu s (it is %dx%d)\n",
                 screen.cx, screen.cy, static_cast<unsigned long>(wine_settling_deadline_ms / 1000),
                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return false;
}

bool settle_headless_frame(panel_frame& frame, int client_width, int client_height) {
    const bool settled = pump_until([&] {
        // Tested before the resize, so a frame that already fits is left alone, and again after
        // it; if it still differs, the next round asks again.
        if (client_is(frame.window(), client_width, client_height)) return true;
        frame.resize_client(client_width, client_height);
        return client_is(frame.window(), client_width, client_height);
    });
    if (settled) {
        UpdateWindow(frame.window());
        return true;
    }
    RECT drawn = {};
    GetClientRect(frame.window(), &drawn);
    std::fprintf(stderr, "nelk_preview: cannot render %dx%d headless (the frame came out %ldx%ld and stayed so for %lu s)\n",
                 client_width, client_height, drawn.right, drawn.bottom,
                 static_cast<unsigned long>(wine_settling_deadline_ms / 1000));
    return false;
}
