#pragma once
// The colour editor: a block of controls inside a hosting dialog (ids in dialog_ids.h) that
// edits the colours of its swatches through RGB and HSB edit boxes and trackbars. It has no
// object of its own; its state lives in the controls:
//   selected swatch index  user data of edit box IDC_EDIT_RED
//   colour of swatch i     user data of button IDC_SWATCH_FIRST + i
//   colour being edited    user data of the preview button IDC_PREVIEW
//   the six channel values trackbar positions (the values that count; edit boxes only show)
// Every change the user makes is posted to the dialog as WM_COMMAND with ID_COLOR_CHANGED in
// the low word of wParam, the swatch index in the high word and the colour in lParam.
#include <windows.h>

#include <cstdint>

#include "engine/colors.h"

// The dialog procedure hands every message here first; the editor never consumes one.
void editor_handle_message(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Gives a swatch its colour; for the selected swatch the channels and preview follow. Posts
// nothing. Meant for WM_INITDIALOG, before the dialog is shown.
void set_swatch_color(HWND dialog, int index, color_value color);

int get_selected_swatch(HWND dialog);
color_value get_swatch_color(HWND dialog, int index);

// Makes `index` the selected swatch and loads its colour into the channels; posts nothing.
void select_swatch(HWND dialog, int index);

// Recomputes the other side from the RGB trackbars (`from_rgb`) or from the HSB ones, then
// updates the preview and the selected swatch and, if `notify`, posts the change.
void sync_channels(HWND dialog, bool from_rgb, bool notify);

// Sets one side's three trackbars and then their edit boxes. `first` is the hue on the HSB
// side.
void set_channel_controls(HWND dialog, bool rgb_side, uint16_t first, uint8_t second, uint8_t third);
