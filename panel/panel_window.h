#pragma once
// The window class shared by all panel windows, and its window procedure, which binds each
// window to its panel through GWLP_USERDATA and hands the messages on to the panel.
#include <windows.h>

#include <cstdint>

class spectrum_panel;

// Only instance_count and class_registered change; every other field keeps the value it is
// given with the record (transparent_background false, both forwarding flags true), and the
// window procedure reads it from there.
struct panel_window_class {
    const wchar_t* class_name;
    const wchar_t* window_title;
    int32_t instance_count;
    bool class_registered;
    bool transparent_background;
    int32_t extra_window_bytes;
    DWORD window_style;
    DWORD window_ex_style;
    UINT class_style;
    bool forward_wininichange;
    bool forward_syscolorchange;
};

panel_window_class& shared_panel_class();

// Registers the class unless it is registered; answers whether it is.
bool register_panel_class();

// Unregisters the class once no panel window is left.
void unregister_panel_class_when_unused();

// Unbinds `window` from `panel` while the window stays: its messages then go to
// DefWindowProcW alone, and it no longer counts among the class's panel windows.
void detach_panel_window(HWND window, const spectrum_panel* panel);

LRESULT CALLBACK panel_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
