/*
 * Connects panel and dialog by giving the dialog one function table and the panel two dialog
 * functions. A dialog's call goes through the table, where each entry casts the opaque pointer
 * back to the panel and forwards to it.
 */
#include "component/settings_dialog_wiring.h"

#include "dialog/settings_dialog.h"
#include "dialog/settings_panel_api.h"
#include "panel/settings_dialog_hooks.h"
#include "panel/spectrum_panel.h"

namespace {
// The dialog's opaque panel is the `spectrum_panel` that `show_settings_dialog` handed on.
spectrum_panel& as_panel(void* panel) { return *static_cast<spectrum_panel*>(panel); }

// Entries are matched by position, so their order must stay that of the struct's fields.
const settings_panel_api spectrum_panel_api = {
    [](void* panel) { return as_panel(panel).settings(); },
    [](void* panel, color_value display_color, color_value max_color) {
        as_panel(panel).apply_colors(display_color, max_color);
    },
    [](void* panel, uint32_t show_ticks) { as_panel(panel).apply_show_ticks(show_ticks); },
    [](void* panel, int32_t style) { as_panel(panel).apply_frame_style(style); },
    [](void* panel, HWND dialog) { as_panel(panel).enter_settings_dialog(dialog); },
    [](void* panel, HWND dialog) { as_panel(panel).leave_settings_dialog(dialog); },
};
}  // namespace

void wire_settings_dialog() {
    set_settings_panel_api(&spectrum_panel_api);
    set_settings_dialog_hooks({open_settings_dialog, close_settings_dialog});
}
