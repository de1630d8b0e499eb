#pragma once
// A stand-in for the panel framework's window: a resizable top-level window that holds
// panels one above the other, hosts their windows, and builds each panel's context menu
// from the nodes of its add_menu_items.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "host/panel_api.h"
#include "standins/framework_objects.h"

class panel_frame {
public:
    explicit panel_frame(const std::wstring& title, int client_width, int client_height);
    ~panel_frame();
    panel_frame(const panel_frame&) = delete;
    panel_frame& operator=(const panel_frame&) = delete;

    // Gives `panel` a window in the frame; answers false when the panel made none.
    bool add_panel(const counted_ptr<panel_interface>& panel);
    // Destroys every panel window and lets go of the panels.
    void remove_panels();
    // Destroys the window of `panel` and lets go of it; the panels below move up.
    void remove_panel(const panel_interface* panel);

    // Called with each key pressed in the frame (not in a dialog).
    std::function<void(WPARAM key)> on_key;

    HWND window() const { return window_; }
    // The outer size of a frame whose client area is client_width x client_height.
    static SIZE outer_size(int client_width, int client_height);
    // Sizes the frame so that its client area is client_width x client_height.
    void resize_client(int client_width, int client_height);
    const std::vector<counted_ptr<panel_interface>>& panels() const { return panels_; }

    // Shows the context menu of the panel whose window is `panel_window` at a screen point,
    // and runs the chosen command.
    void show_context_menu(HWND panel_window, POINT screen_point);

private:
    static LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void lay_out();
    HWND panel_under(POINT screen_point) const;

    HWND window_ = nullptr;
    counted_ptr<recording_panel_host> host_ = recording_panel_host::make();
    std::vector<counted_ptr<panel_interface>> panels_;
};

// The message loop of a program holding panel frames: keyboard messages of the modeless
// settings dialogs go through IsDialogMessage, so that Tab, Enter and Esc work there.
// The component routes its dialogs' keys itself as well; a key it has handled arrives here
// as WM_NULL.
// Returns the WM_QUIT code.
int run_message_loop();

// InitCommonControlsEx for the trackbars of the settings dialog: the host process
// registers the control classes, as the player does.
void register_common_controls();
