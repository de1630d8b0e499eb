#pragma once
// Identifiers of the settings dialog's template and controls. Plain macros: the resource
// compiler reads this file too.

#define IDD_SETTINGS_DIALOG 102

// The colour editor: six channel rows, each an edit box and the trackbar 6 above it.
#define IDC_EDIT_RED 3000
#define IDC_EDIT_GREEN 3001
#define IDC_EDIT_BLUE 3002
#define IDC_EDIT_HUE 3003
#define IDC_EDIT_SATURATION 3004
#define IDC_EDIT_BRIGHTNESS 3005
#define IDC_TRACK_RED 3006
#define IDC_TRACK_GREEN 3007
#define IDC_TRACK_BLUE 3008
#define IDC_TRACK_HUE 3009
#define IDC_TRACK_SATURATION 3010
#define IDC_TRACK_BRIGHTNESS 3011
#define IDC_PREVIEW 3012
#define IDC_SWATCH_FIRST 3020  // swatch i is IDC_SWATCH_FIRST + i
#define IDC_SWATCH_LAST 3098
#define ID_COLOR_CHANGED 3099  // the editor's posted change notification; no control has it

#define IDC_FRAME_STYLE 40015
#define IDC_SHOW_TICKS 40016
