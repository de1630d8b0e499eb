#include "dialog/settings_dialog.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "dialog/color_editor.h"
#include "dialog/dialog_ids.h"
#include "dialog/settings_dialog_proc.h"
#include "host/barrier.h"
#include "host/module_state.h"
#include "panel/spectrum_panel.h"

namespace {
enum swatch_index { swatch_display = 0, swatch_max = 1 };

spectrum_panel* linked_panel(HWND dialog) {
    return reinterpret_cast<spectrum_panel*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

// A forced redraw and an invalidation go only to the panel's own, live window.
void redraw_panel(spectrum_panel& panel) {
    if (!panel.window) return;
    renderer_update(panel.renderer, true);
    InvalidateRect(panel.window, nullptr, FALSE);
}

INT_PTR on_init_dialog(HWND dialog, LPARAM lparam) {
    auto* panel = reinterpret_cast<spectrum_panel*>(lparam);
    if (!panel) return FALSE;
    // Entered in the panel's list before it is linked: a dialog that could not be entered
    // stays unlinked and applies nothing.
    panel->settings_dialogs.push_back(dialog);
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);

    set_swatch_color(dialog, swatch_display, panel->renderer.display_color);
    set_swatch_color(dialog, swatch_max, panel->renderer.max_color);
    for (const wchar_t* name : {L"None", L"Sunken", L"Grey"})
        SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_SETCURSEL, static_cast<WPARAM>(panel->frame_style), 0);
    SendDlgItemMessageW(dialog, IDC_SHOW_TICKS, BM_SETCHECK, panel->renderer.show_ticks, 0);
    return TRUE;
}

void on_frame_style_selected(spectrum_panel& panel, HWND combo) {
    const auto style = static_cast<int32_t>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (panel.window)
        panel.apply_frame_style(style);
    else
        panel.frame_style = style;  // the next window gets it at its creation
}

void on_ticks_clicked(spectrum_panel& panel, HWND check_box) {
    panel.renderer.show_ticks = SendMessageW(check_box, BM_GETCHECK, 0, 0) != 0 ? 1 : 0;
    redraw_panel(panel);
}

void on_command(HWND dialog, WPARAM wparam, LPARAM lparam) {
    const int id = LOWORD(wparam);
    if (id == IDOK || id == IDCANCEL) {
        DestroyWindow(dialog);
        return;
    }
    spectrum_panel* panel = linked_panel(dialog);
    if (!panel) return;
    HWND control = reinterpret_cast<HWND>(lparam);
    switch (id) {
        case ID_COLOR_CHANGED:
            apply_swatch_color(*panel, HIWORD(wparam), static_cast<color_value>(lparam));
            break;
        case IDC_FRAME_STYLE:
            if (HIWORD(wparam) == CBN_SELCHANGE) on_frame_style_selected(*panel, control);
            break;
        case IDC_SHOW_TICKS: on_ticks_clicked(*panel, control); break;
        default: break;
    }
}

// The dialog leaves its panel's list; a dialog closed by `close_settings_dialogs` is already
// out of it and unlinked.
void on_destroy(HWND dialog) {
    spectrum_panel* panel = linked_panel(dialog);
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    if (!panel) return;
    auto& open = panel->settings_dialogs;
    open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
}

INT_PTR handle_message(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    editor_handle_message(dialog, message, wparam, lparam);
    switch (message) {
        case WM_INITDIALOG: return on_init_dialog(dialog, lparam);
        case WM_COMMAND: on_command(dialog, wparam, lparam); break;
        case WM_DESTROY: on_destroy(dialog); break;
        default: break;
    }
    return FALSE;
}
}  // namespace

INT_PTR CALLBACK settings_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return barrier(INT_PTR{FALSE}, [&] { return handle_message(dialog, message, wparam, lparam); });
}

void apply_swatch_color(spectrum_panel& panel, int index, color_value color) {
    if (index == swatch_display)
        panel.renderer.display_color = color;
    else if (index == swatch_max)
        panel.renderer.max_color = color;
    redraw_panel(panel);
}

bool open_settings_dialog(spectrum_panel& panel, window_handle owner) {
    HWND dialog = CreateDialogParamW(static_cast<HINSTANCE>(module_instance()), MAKEINTRESOURCEW(IDD_SETTINGS_DIALOG),
                                     owner, settings_dialog_proc, reinterpret_cast<LPARAM>(&panel));
    if (dialog) ShowWindow(dialog, SW_SHOW);
    return true;
}

void close_settings_dialogs(spectrum_panel& panel) {
    for (HWND dialog : std::exchange(panel.settings_dialogs, {})) {
        SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
        DestroyWindow(dialog);
    }
}
