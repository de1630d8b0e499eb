/*
 * Connects a dialog window to its panel through the panel_api table. WM_INITDIALOG enters the
 * dialog in the panel's list, links it in GWLP_USERDATA and loads the current settings; later
 * commands read the link and apply each change straight away. Whichever side goes first cuts the
 * link: on_destroy leaves the list, while close_settings_dialog clears the link beforehand so that
 * on_destroy does not call back.
 */
#include "dialog/settings_dialog.h"

#include <windows.h>

#include <initializer_list>

#include "dialog/color_editor.h"
#include "dialog/dialog_keys.h"
#include "dialog/dialog_ids.h"
#include "dialog/settings_dialog_proc.h"
#include "dialog/settings_panel_api.h"
#include "host/barrier.h"
#include "host/fpu_state.h"
#include "host/module_state.h"

namespace {
// These are the editor's swatch indices, so the max colour sits in control 3021 and arrives as 1
// in the high word of ID_COLOR_CHANGED.
enum swatch_index { swatch_display = 0, swatch_max = 1 };

const settings_panel_api* panel_api = nullptr;

void* linked_panel(HWND dialog) { return reinterpret_cast<void*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)); }

INT_PTR on_init_dialog(HWND dialog, void* panel) {
    if (!panel || !panel_api) return FALSE;
    // Entered in the panel's list before it is linked: a dialog that could not be entered
    // stays unlinked and applies nothing.
    panel_api->enter_dialog(panel, dialog);
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(panel));

    const panel_settings settings = panel_api->current_settings(panel);
    set_swatch_color(dialog, swatch_display, settings.display_color);
    set_swatch_color(dialog, swatch_max, settings.max_color);
    with_host_fpu_state([&] {
        // The style number serves as the list index, here and in on_frame_style_selected, so the
        // order of the names has to follow the numbering of the styles.
        for (const wchar_t* name : {L"None", L"Sunken", L"Grey"})
            SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendDlgItemMessageW(dialog, IDC_FRAME_STYLE, CB_SETCURSEL, static_cast<WPARAM>(settings.frame_style), 0);
        SendDlgItemMessageW(dialog, IDC_SHOW_TICKS, BM_SETCHECK, settings.show_ticks, 0);
    });
    return TRUE;
}

void on_frame_style_selected(void* panel, HWND combo) {
    const LRESULT selected = with_host_fpu_state([&] { return SendMessageW(combo, CB_GETCURSEL, 0, 0); });
    panel_api->apply_frame_style(panel, static_cast<int32_t>(selected));
}

void on_ticks_clicked(void* panel, HWND check_box) {
    const LRESULT checked = with_host_fpu_state([&] { return SendMessageW(check_box, BM_GETCHECK, 0, 0); });
    // Any state but unchecked counts as on, the indeterminate 2 included.
    panel_api->apply_show_ticks(panel, checked != 0 ? 1 : 0);
}

// `lparam` is the control that sends the command, or the colour of ID_COLOR_CHANGED.
void on_command(HWND dialog, int id, UINT code, LPARAM lparam) {
    // Both only close the window: changes were applied as they were made, so IDCANCEL restores
    // nothing.
    if (id == IDOK || id == IDCANCEL) {
        with_host_fpu_state([&] { DestroyWindow(dialog); });
        return;
    }
    void* panel = linked_panel(dialog);
    if (!panel) return;
    HWND control = reinterpret_cast<HWND>(lparam);
    switch (id) {
        case ID_COLOR_CHANGED:
            apply_swatch_color(panel, static_cast<int>(code), static_cast<color_value>(lparam));
            break;
        case IDC_FRAME_STYLE:
            if (code == CBN_SELCHANGE) on_frame_style_selected(panel, control);
            break;
        case IDC_SHOW_TICKS: on_ticks_clicked(panel, control); break;
        default: break;
    }
}

// The dialog leaves its panel's list; a dialog closed by `close_settings_dialog` is already
// out of it and unlinked.
void on_destroy(HWND dialog) {
    void* panel = linked_panel(dialog);
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    if (!panel) return;
    // A linked panel implies a table, since on_init_dialog links none without one.
    panel_api->leave_dialog(panel, dialog);
}

INT_PTR handle_message(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // The editor goes first so that its trackbar ranges are set before on_init_dialog loads
    // colours into them.
    editor_handle_message(dialog, message, wparam, lparam);
    switch (message) {
        case WM_INITDIALOG:
            route_dialog_keys(dialog);
            return on_init_dialog(dialog, reinterpret_cast<void*>(lparam));
        case WM_COMMAND: on_command(dialog, LOWORD(wparam), HIWORD(wparam), lparam); break;
        case WM_DESTROY:
            stop_routing_dialog_keys(dialog);
            on_destroy(dialog);
            break;
        default: break;
    }
    // FALSE leaves the rest of the message to the dialog manager's default handling.
    return FALSE;
}
}  // namespace

INT_PTR CALLBACK settings_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return barrier(INT_PTR{FALSE}, [&] { return handle_message(dialog, message, wparam, lparam); });
}

void set_settings_panel_api(const settings_panel_api* api) { panel_api = api; }

// apply_colors takes both colours, so the one not edited is read back and passed on as it is; for
// index 1 only max_color changes. Another index applies the pair unchanged.
void apply_swatch_color(void* panel, int index, color_value color) {
    panel_settings colors = panel_api->current_settings(panel);
    if (index == swatch_display)
        colors.display_color = color;
    else if (index == swatch_max)
        colors.max_color = color;
    panel_api->apply_colors(panel, colors.display_color, colors.max_color);
}

void open_settings_dialog(void* panel, HWND owner) {
    with_host_fpu_state([&] {
        HWND dialog = CreateDialogParamW(static_cast<HINSTANCE>(module_instance()), MAKEINTRESOURCEW(IDD_SETTINGS_DIALOG),
                                         owner, settings_dialog_proc, reinterpret_cast<LPARAM>(panel));
        if (dialog) ShowWindow(dialog, SW_SHOW);
    });
}

void close_settings_dialog(HWND dialog) {
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    with_host_fpu_state([&] { DestroyWindow(dialog); });
}
