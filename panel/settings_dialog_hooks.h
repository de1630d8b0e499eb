#pragma once
// How a panel opens settings dialogs on itself and closes them. The panel's code is not
// linked to the dialog's: the component sets these once, and until then a panel opens no
// dialog.
#include <windows.h>

struct settings_dialog_hooks {
    // Opens one more settings dialog on `panel`, owned by `owner`.
    void (*open)(void* panel, HWND owner);
    // Unlinks `dialog` from its panel, which has already let go of it, and destroys it.
    void (*close)(HWND dialog);
};

void set_settings_dialog_hooks(const settings_dialog_hooks& hooks);
