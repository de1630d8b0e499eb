#pragma once
// The real component loaded as the player loads it, with a scripted visualisation service,
// and a visible top-level window to hold panel windows.
#include <windows.h>

#include <memory>

#include "host/panel_api.h"
#include "standins/component_loader.h"
#include "standins/framework_objects.h"
#include "standins/scripted_player.h"
#include "tests/support/test_windows.h"

// Top-level windows that live as long as the test program: making and destroying one costs
// seconds under Wine on a virtual display. `index` tells several apart.
HWND shared_parent(int index = 0);

struct live_component {
    explicit live_component(int vis_services = 1);

    // A panel window inside `parent` at (x, y, width, height), shown.
    HWND open_window(panel_interface& panel, HWND parent, window_position position);

    std::unique_ptr<scripted_player> player;
    std::unique_ptr<component_loader> loader;
    counted_ptr<recording_panel_host> host = recording_panel_host::make();
};

// One timer tick of the panel's spectrum timer, delivered at once.
void tick(HWND panel_window);
