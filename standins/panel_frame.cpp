/*
 * Holds panels in a top-level window, stacked with equal heights, and runs the thread's messages
 * around them. The window procedure finds its panel_frame through the window's user data, set
 * during creation, and passes messages on to handle_message, which lays out the panels on WM_SIZE,
 * opens the menu of the panel under the pointer and hands keys to on_key. The order of panels_ is
 * the order from top to bottom, and adding or removing a single panel lays out the rest again.
 */
#include "standins/panel_frame.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {
const wchar_t frame_class_name[] = L"nelk_panel_frame";
// Menu ids start well above 0, because TrackPopupMenu answers 0 when nothing was chosen.
constexpr UINT first_command = 1000;

// The class is registered once for all frames; a failed attempt leaves the flag false, so the next
// frame tries again.
void register_frame_class(WNDPROC procedure) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSW frame_class = {};
    frame_class.style = CS_HREDRAW | CS_VREDRAW;
    frame_class.lpfnWndProc = procedure;
    frame_class.hInstance = GetModuleHandleW(nullptr);
    frame_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour given as a class brush is its index plus one.
    frame_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frame_class.lpszClassName = frame_class_name;
    registered = RegisterClassW(&frame_class) != 0;
}

// "#32770" is the class name Windows gives its dialogs. A longer class name is cut to fit the
// buffer and still cannot match.
bool is_dialog(HWND window) {
    wchar_t name[16];
    return GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0;
}
}  // namespace

panel_frame::panel_frame(const std::wstring& title, int client_width, int client_height) {
    register_frame_class(frame_proc);
    const SIZE outer = outer_size(client_width, client_height);
    // `this` travels as the creation parameter, which frame_proc picks up at WM_NCCREATE.
    window_ = CreateWindowExW(0, frame_class_name, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                              CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

SIZE panel_frame::outer_size(int client_width, int client_height) {
    RECT outer = {0, 0, client_width, client_height};
    // The style must be the one the constructor creates the window with, or the borders come out
    // wrong. The adjusted left and top are usually negative, hence the differences below.
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

void panel_frame::resize_client(int client_width, int client_height) {
    const SIZE outer = outer_size(client_width, client_height);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

panel_frame::~panel_frame() {
    // Panels go first, while their windows still exist: destroying the frame's window would take
    // its child windows with it.
    remove_panels();
    if (window_) DestroyWindow(window_);
}

bool panel_frame::add_panel(const counted_ptr<panel_interface>& panel) {
    if (!panel || !window_) return false;
    // The rectangle is only provisional. lay_out gives the panel its real place before the window
    // is shown, and a panel that made no window never enters the list.
    HWND panel_window = panel->create_or_move_window(window_, host_, {0, 0, 100, 100});
    if (!panel_window) return false;
    panels_.push_back(panel);
    lay_out();
    ShowWindow(panel_window, SW_SHOW);
    return true;
}

void panel_frame::remove_panels() {
    for (auto& panel : panels_) panel->destroy_window();
    panels_.clear();
}

void panel_frame::remove_panel(const panel_interface* panel) {
    for (auto kept = panels_.begin(); kept != panels_.end(); ++kept) {
        if (kept->get() != panel) continue;
        // This copy keeps the panel alive through destroy_window once its list entry is gone. The
        // loop must end afterwards, since erase invalidates the iterator.
        const counted_ptr<panel_interface> removed = *kept;
        panels_.erase(kept);
        removed->destroy_window();
        lay_out();
        return;
    }
}

void panel_frame::lay_out() {
    RECT client;
    GetClientRect(window_, &client);
    const int count = int(panels_.size());
    if (count == 0) return;
    const int gap = 4;
    // One gap above each panel and one below the last: a client height of 212 with two panels
    // gives (212 - 12) / 2 = 100, with tops at 4 and 108. In a very small frame this can reach
    // zero or less, so the height is raised to 1 when the panel is moved.
    const int height = (client.bottom - gap * (count + 1)) / count;
    for (int i = 0; i < count; ++i) {
        HWND panel_window = panels_[size_t(i)]->get_window();
        if (panel_window)
            MoveWindow(panel_window, gap, gap + i * (height + gap), client.right - 2 * gap, height > 1 ? height : 1, TRUE);
    }
}

HWND panel_frame::panel_under(POINT screen_point) const {
    for (const auto& panel : panels_) {
        HWND panel_window = panel->get_window();
        RECT place;
        if (panel_window && GetWindowRect(panel_window, &place) && PtInRect(&place, screen_point)) return panel_window;
    }
    return nullptr;
}

void panel_frame::show_context_menu(HWND panel_window, POINT screen_point) {
    for (const auto& panel : panels_) {
        if (panel->get_window() != panel_window) continue;
        kept_menu hook;
        panel->add_menu_items(hook);
        HMENU menu = CreatePopupMenu();
        // The id is taken from the node's index, not its place in the menu, so a node that gives
        // no text is left out without shifting the others. With nodes 0 and 2 shown, the ids are
        // 1000 and 1002.
        for (size_t i = 0; i < hook.nodes.size(); ++i) {
            kept_string text;
            uint32_t flags = 0;
            if (hook.nodes[i]->get_display_text(text, flags)) {
                const std::wstring wide(text.text.begin(), text.text.end());
                AppendMenuW(menu, MF_STRING, first_command + i, wide.c_str());
            }
        }
        const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen_point.x, screen_point.y, 0,
                                                window_, nullptr));
        DestroyMenu(menu);
        // Rejects the 0 of a dismissed menu before the subtraction, which would wrap.
        if (chosen >= first_command && chosen - first_command < hook.nodes.size())
            hook.nodes[chosen - first_command]->execute();
        return;
    }
}

LRESULT CALLBACK panel_frame::frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_GETMINMAXINFO) {
        // Any client size asked for, down to 16 x 16, not the width a caption's buttons take
        // (the first message of all, before the frame is known).
        DefWindowProcW(window, message, wparam, lparam);
        reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {1, 1};
        return 0;
    }
    if (message == WM_NCCREATE) {
        auto* frame = static_cast<panel_frame*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
        // Stored already here, because messages handled before CreateWindowExW returns use
        // window_.
        frame->window_ = window;
    }
    auto* frame = reinterpret_cast<panel_frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY have no frame to go to.
    if (!frame) return DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        frame->window_ = nullptr;
    }
    return frame->handle_message(message, wparam, lparam);
}

LRESULT panel_frame::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE: lay_out(); return 0;
    case WM_CONTEXTMENU: {
        // The signed macros matter: screen coordinates are negative on a monitor left of or above
        // the primary one.
        POINT at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        if (HWND panel_window = panel_under(at)) show_context_menu(panel_window, at);
        return 0;
    }
    case WM_KEYDOWN:
        if (on_key) on_key(wparam);
        return 0;
    // Closing only ends the message loop; the window stays until the destructor destroys it.
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window_, message, wparam, lparam);
    }
}

int run_message_loop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        // Dialogs get the first look at their messages; one that IsDialogMessageW has handled must
        // not be dispatched again.
        if (root && is_dialog(root) && IsDialogMessageW(root, &message)) continue;
        // Sent straight to the frame, so the child window never sees the key and no WM_CHAR is
        // made from it.
        if (message.message == WM_KEYDOWN && root && !is_dialog(root)) {
            // Keys typed over a panel window belong to the frame holding it.
            SendMessageW(root, WM_KEYDOWN, message.wParam, message.lParam);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}

void register_common_controls() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}
