#pragma once
// Tab, Enter, Esc and the arrows in the modeless settings dialogs, whatever the host's message
// loop does. A host that does not pass its messages through IsDialogMessage (the player's loop
// does not) would give those keys to the focused control as plain keys, so while one of our
// dialogs is open on a thread, a WH_GETMESSAGE hook on that thread hands each keyboard message
// of such a dialog to the dialog manager as it is taken off the queue, and turns the handled
// message into WM_NULL, so that the host's own TranslateMessage, DispatchMessage or
// IsDialogMessage does nothing more with it. Messages of every other window pass untouched.
//
// The hook is per thread: dialogs opened on several threads give each thread its own hook,
// installed with its first dialog and removed with its last. A dialog keeps its thread's hook
// in a window property, which also marks it as one of ours; nothing else holds state, so no
// thread touches another's.
#include <windows.h>

// From the dialog's WM_INITDIALOG: its keys go through the dialog manager from now on.
void route_dialog_keys(HWND dialog);

// From the dialog's WM_DESTROY: its keys are no longer routed, and the last dialog of the
// thread removes the hook. A dialog that was never routed is left alone.
void stop_routing_dialog_keys(HWND dialog);
