#pragma once
// The modeless settings dialog of a panel ("Configure..."), template IDD_SETTINGS_DIALOG. It
// edits the panel's live settings: every change is applied to the panel at once.
//
// A dialog may be owned by a window other than the panel's and so outlive the panel window
// and the panel itself. So each dialog enters itself in its panel's `settings_dialogs` when
// it is created and leaves it when it is destroyed, and the panel calls
// `close_settings_dialogs` when its window is destroyed and when it is deleted: no dialog
// ever acts on a panel that is gone, nor on a panel without a window.
#include "host/window_handle.h"

class spectrum_panel;

// Opens one more settings dialog on `panel`, owned by `owner`. Answers true, also when the
// dialog could not be made.
bool open_settings_dialog(spectrum_panel& panel, window_handle owner);

// Closes every settings dialog still open on `panel`.
void close_settings_dialogs(spectrum_panel& panel);
