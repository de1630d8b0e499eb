#pragma once
// The modeless settings dialog of a panel ("Configure..."), template IDD_SETTINGS_DIALOG. It
// edits the panel's live settings through settings_panel_api: every change is applied to the
// panel at once.
//
// A dialog may be owned by a window other than the panel's and so outlive the panel window
// and the panel itself. So each dialog enters itself in its panel's list of open dialogs
// when it is created and leaves it when it is destroyed, and the panel closes every dialog
// in that list when its window is destroyed and when it is deleted: no dialog ever acts on
// a panel that is gone, nor on a panel without a window.
#include <windows.h>

// Opens one more settings dialog on `panel` (given to the dialog as its creation parameter),
// owned by `owner`. Nothing is shown when the dialog could not be made.
void open_settings_dialog(void* panel, HWND owner);

// Unlinks `dialog` from its panel, so that it acts on the panel no more (its panel has
// already let go of it), and destroys it.
void close_settings_dialog(HWND dialog);
