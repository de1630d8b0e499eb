/*
 * Builds the scripted player before the loader, which takes the player's registry, and hands
 * panels a parent window made on first use and kept.
 */
#include "tests/windows/live_component.h"

HWND shared_parent(int index) {
    // `index` must be 0 to 3; nothing checks it, and the windows are never deleted.
    static top_window* parents[4] = {};
    if (!parents[index]) parents[index] = new top_window(true, 600, 300);
    return parents[index]->handle;
}

live_component::live_component(int vis_services)
    : player(std::make_unique<scripted_player>(vis_services)),
      loader(std::make_unique<component_loader>(component_path_beside_program(), &player->registry)) {}

HWND live_component::open_window(panel_interface& panel, HWND parent, window_position position) {
    HWND window = panel.create_or_move_window(parent, host, position);
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

void tick(HWND panel_window) { SendMessageW(panel_window, WM_TIMER, 0x8931123A, 0); }
