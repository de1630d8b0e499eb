#pragma once
// What a settings dialog may do to the panel it edits. The dialog holds its panel as an
// opaque pointer (the one its window keeps in GWLP_USERDATA) and reaches it only through
// this table, which the component sets once: the dialog's code does not depend on the
// panel's, and a test can give the dialog a stand-in panel.
#include <windows.h>

#include <cstdint>

#include "engine/colors.h"
#include "panel/settings_block.h"

struct settings_panel_api {
    // The panel's settings as they are now.
    panel_settings (*current_settings)(void* panel);
    // Each stores its settings and shows them at once; a panel without a window only
    // stores them, for its next window.
    void (*apply_colors)(void* panel, color_value display_color, color_value max_color);
    void (*apply_show_ticks)(void* panel, uint32_t show_ticks);
    void (*apply_frame_style)(void* panel, int32_t style);
    // The panel's list of its open dialogs: a dialog enters it before it acts on the panel
    // and leaves it when it is destroyed. The panel closes (`close_settings_dialog`) every
    // dialog still in it when its window is destroyed and when it is deleted.
    void (*enter_dialog)(void* panel, HWND dialog);
    void (*leave_dialog)(void* panel, HWND dialog);
};

// The table every settings dialog uses from now on (kept by address); until one is set, a
// dialog treats every panel as none.
void set_settings_panel_api(const settings_panel_api* api);
