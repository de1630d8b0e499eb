#pragma once
// The modeless settings dialog of a panel ("Configure...").
#include "host/window_handle.h"

class spectrum_panel;

// Opens one more settings dialog on `panel`, owned by `owner`. Answers true, also when the
// dialog could not be made.
bool open_settings_dialog(spectrum_panel& panel, window_handle owner);

// Closes every settings dialog still open on `panel`; called when its window goes and when
// the panel is deleted, so that no dialog is left acting on a panel that is gone.
void close_settings_dialogs(spectrum_panel& panel);
