#include "panel/panel_window.h"

#include "host/fpu_state.h"
#include "host/module_state.h"
#include "panel/spectrum_panel.h"

namespace {
panel_window_class panel_class_record = {
    L"uie_vis_nelk",                       // class_name
    L"",                                   // window_title
    0,                                     // instance_count
    false,                                 // class_registered
    false,                                 // transparent_background
    0,                                     // extra_window_bytes
    WS_CHILD,                              // window_style
    WS_EX_CONTROLPARENT,                   // window_ex_style
    CS_VREDRAW | CS_HREDRAW,               // class_style
    true,                                  // forward_wininichange
    true,                                  // forward_syscolorchange
};

HINSTANCE instance() { return static_cast<HINSTANCE>(module_instance()); }

// Null until WM_NCCREATE has stored the panel: WM_GETMINMAXINFO, for one, can arrive earlier and
// then gets default handling.
spectrum_panel* bound_panel(HWND window) {
    return reinterpret_cast<spectrum_panel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void forward_to_children(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        with_host_fpu_state([&] { SendMessageW(child, message, wparam, lparam); });
}

// Lets the parent paint the background under a transparent panel window.
LRESULT erase_through_parent(HWND window, HDC dc) {
    HWND parent = GetParent(window);
    POINT origin = {0, 0};
    MapWindowPoints(window, parent, &origin, 1);
    POINT old_origin;
    OffsetWindowOrgEx(dc, origin.x, origin.y, &old_origin);
    with_host_fpu_state([&] { SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0); });
    SetWindowOrgEx(dc, old_origin.x, old_origin.y, nullptr);
    return 1;
}

LRESULT default_processing(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return with_host_fpu_state([&] { return DefWindowProcW(window, message, wparam, lparam); });
}

LRESULT dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    panel_window_class& record = panel_class_record;
    spectrum_panel* panel = nullptr;
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        panel = create->lpCreateParams ? *static_cast<spectrum_panel* const*>(create->lpCreateParams) : nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(panel));
        if (!panel) return default_processing(window, message, wparam, lparam);
        ++record.instance_count;
        panel->window = window;
    } else {
        panel = bound_panel(window);
        if (message == WM_NCDESTROY) {
            if (!panel) return default_processing(window, message, wparam, lparam);
            --record.instance_count;
            panel->window = nullptr;
        }
    }

    if (panel && record.transparent_background) {
        if (message == WM_ERASEBKGND) return erase_through_parent(window, reinterpret_cast<HDC>(wparam));
        if (message == WM_MOVE || message == WM_SIZE)
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (message == WM_WININICHANGE || message == WM_SYSCOLORCHANGE) {
        if (!panel) return default_processing(window, message, wparam, lparam);
        const bool forward =
            message == WM_WININICHANGE ? record.forward_wininichange : record.forward_syscolorchange;
        if (forward) forward_to_children(window, message, wparam, lparam);
    }
    if (!panel) return default_processing(window, message, wparam, lparam);
    return panel->handle_message(window, message, wparam, lparam);
}
}  // namespace

panel_window_class& shared_panel_class() { return panel_class_record; }

bool register_panel_class() {
    panel_window_class& record = panel_class_record;
    if (record.class_registered) return true;
    WNDCLASSW window_class = {};
    window_class.style = record.class_style;
    window_class.lpfnWndProc = panel_window_proc;
    window_class.cbWndExtra = record.extra_window_bytes;
    window_class.hInstance = instance();
    // IDC_ARROW is an integer resource identifier, the same for the wide call.
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour can stand in for a class brush when given as its index plus one.
    window_class.hbrBackground =
        record.transparent_background ? nullptr : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = record.class_name;
    record.class_registered = RegisterClassW(&window_class) != 0;
    return record.class_registered;
}

void unregister_panel_class_when_unused() {
    panel_window_class& record = panel_class_record;
    // If unregistering fails, class_registered stays true: a later call tries again, and
    // register_panel_class does not register the name twice.
    if (record.instance_count == 0 && record.class_registered)
        record.class_registered = !UnregisterClassW(record.class_name, instance());
}

void detach_panel_window(HWND window, const spectrum_panel* panel) {
    if (bound_panel(window) != panel) return;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    --panel_class_record.instance_count;
}

LRESULT CALLBACK panel_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // An exception barrier towards user32; the panel's handlers catch what they expect.
    own_fpu_state fpu_state;
    try {
        return dispatch(window, message, wparam, lparam);
    } catch (...) {
        return default_processing(window, message, wparam, lparam);
    }
}
