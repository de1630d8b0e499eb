#include "dialog/settings_dialog.h"

bool open_settings_dialog(spectrum_panel&, window_handle) { return true; }

void close_settings_dialogs(spectrum_panel&) {}
