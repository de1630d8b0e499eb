#pragma once
// The settings dialog's procedure and its application of colours, for the hooks in
// settings_dialog.h and for tests that drive a dialog directly.
#include <windows.h>

#include "engine/colors.h"

// Answers TRUE only for WM_INITDIALOG with a panel in lParam. The dialog keeps the panel
// (opaque, not owned, no reference) in its GWLP_USERDATA.
INT_PTR CALLBACK settings_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Swatch 0 is `display_color`, swatch 1 `max_color`; the panel shows the change at once.
void apply_swatch_color(void* panel, int index, color_value color);
