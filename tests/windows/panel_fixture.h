/*
 * Builds panels in this process and keeps a reference to each, so that what `new_panel` returns
 * stays valid until the test ends. A test opens a panel, scripts the stream and sends ticks. At
 * the end the destructor closes the windows still open; then the members go in reverse order, the
 * panels before the host and the player.
 */
#pragma once
// A panel of the component's own code, linked into the test, with a scripted player and a
// visible parent window.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "host/module_state.h"
#include "panel/spectrum_panel.h"
#include "standins/byte_streams.h"
#include "standins/framework_objects.h"
#include "standins/scripted_player.h"
#include "tests/windows/live_component.h"

class PanelTest : public ::testing::Test {
protected:
    // The panel's window class is registered under this module, so it must be set before a window
    // opens.
    PanelTest() { set_module_instance(GetModuleHandleW(nullptr)); }
    ~PanelTest() override {
        for (auto& p : panels)
            if (p->window) p->destroy_window();
    }

    spectrum_panel& new_panel() {
        counted_ptr<spectrum_panel> panel;
        panel.assign(new spectrum_panel());
        panels.push_back(panel);
        return *panel.get();
    }

    HWND open(spectrum_panel& panel, window_position at = {10, 10, 256, 64}) {
        HWND window = panel.create_or_move_window(parent, host, at);
        if (window) ShowWindow(window, SW_SHOW);
        return window;
    }

    void play_full_scale(uint32_t rate, double time) {
        player->stream->time = time;
        player->stream->spectrum.sample_rate = rate;
        player->stream->spectrum.channels = 1;
        player->stream->spectrum.value = [](uint32_t, uint32_t) { return 2.0f; };
    }

    std::unique_ptr<scripted_player> player = std::make_unique<scripted_player>();
    HWND parent = shared_parent();
    counted_ptr<recording_panel_host> host = recording_panel_host::make();
    std::vector<counted_ptr<spectrum_panel>> panels;
    never_abort abort;
};
