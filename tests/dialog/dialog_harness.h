#pragma once
// Driving the settings dialog's controls as a user would, and reading back what they show.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "standins/panel_frame.h"       // register_common_controls, as the host process does
#include "tests/support/test_windows.h"  // top_window, to_rgb_pixel, window_pixel

// The built component next to the test program, loaded once for the whole run.
HMODULE component_module();

std::wstring control_text(HWND dialog, int id);
int trackbar_position(HWND dialog, int id);

// Focuses the edit box, selects all of its text and types `keys` (WM_CHAR, '\b' for
// backspace); the box replaces the selection with the first key.
void type_into(HWND dialog, int id, const std::wstring& keys);

// A key pressed and released on the control.
void press_key(HWND control, UINT virtual_key);

// Presses the left button on the trackbar's thumb, moves it `steps` times by `dx` pixels
// and releases it.
void drag_thumb(HWND trackbar, int steps, int dx);

// Sends WM_DRAWITEM for control `id` to the dialog with an item rectangle of the given size
// on a memory DIB, and answers its pixels (0x00RRGGBB, row by row).
std::vector<uint32_t> draw_item(HWND dialog, int id, UINT item_state, int width, int height);

// Clicks a button: BN_CLICKED reaches its parent.
void click(HWND dialog, int id);

// What the frame style's combo box sends when the user picks item `item` from its list.
void choose_frame_style(HWND dialog, int item);
