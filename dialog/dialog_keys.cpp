/*
 * Gives the dialog manager the keyboard messages of routed dialogs through one hook per thread.
 * route_dialog_keys reuses the hook another dialog of the thread already holds or installs one,
 * and stores it as a window property; route looks for that property on the root window of each
 * key's target. The last dialog to drop its property unhooks.
 */
#include "dialog/dialog_keys.h"

#include "host/barrier.h"

namespace {
// Marks a routed dialog and holds its thread's hook.
const wchar_t hook_property[] = L"nelk_dialog_keys_hook";

HHOOK hook_of(HWND window) { return static_cast<HHOOK>(GetPropW(window, hook_property)); }

struct other_dialog_search {
    HWND except;
    HHOOK hook;
};

BOOL CALLBACK find_other_dialog(HWND window, LPARAM search_address) {
    auto* search = reinterpret_cast<other_dialog_search*>(search_address);
    if (window == search->except) return TRUE;
    search->hook = hook_of(window);
    return search->hook ? FALSE : TRUE;
}

// The hook held by another routed dialog of this thread, or null when there is none. The
// dialogs are popups, so they are among the thread's top-level windows.
HHOOK hook_of_another_dialog(HWND dialog) {
    other_dialog_search search = {dialog, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), find_other_dialog, reinterpret_cast<LPARAM>(&search));
    return search.hook;
}

bool is_keyboard_message(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

void route(MSG& message) {
    if (!is_keyboard_message(message.message) || !message.hwnd) return;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (!root || !hook_of(root)) return;
    if (IsDialogMessageW(root, &message)) {
        message.message = WM_NULL;
        message.wParam = 0;
        message.lParam = 0;
    }
}

LRESULT CALLBACK dialog_key_hook(int code, WPARAM removal, LPARAM message) {
    barrier([&] {
        // A message only peeked at comes back on a later call, so acting on it before its removal
        // would handle one key twice.
        if (code == HC_ACTION && (removal & PM_REMOVE)) route(*reinterpret_cast<MSG*>(message));
    });
    return CallNextHookEx(nullptr, code, removal, message);
}
}  // namespace

void route_dialog_keys(HWND dialog) {
    if (hook_of(dialog)) return;
    HHOOK hook = hook_of_another_dialog(dialog);
    if (!hook) hook = SetWindowsHookExW(WH_GETMESSAGE, dialog_key_hook, nullptr, GetCurrentThreadId());
    // Without the property no later call could find this hook to remove it, so it goes now, unless
    // another dialog still uses it.
    if (hook && !SetPropW(dialog, hook_property, hook) && !hook_of_another_dialog(dialog)) UnhookWindowsHookEx(hook);
}

void stop_routing_dialog_keys(HWND dialog) {
    HHOOK hook = static_cast<HHOOK>(RemovePropW(dialog, hook_property));
    if (hook && !hook_of_another_dialog(dialog)) UnhookWindowsHookEx(hook);
}
