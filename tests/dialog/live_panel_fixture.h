#pragma once
// A panel of the component's own code, linked into the test with the dialog template, its
// window inside one visible top-level window shared by the whole suite, and a scripted
// player that is not playing: every redraw shows the background and the tick marks only.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "component/settings_dialog_wiring.h"
#include "dialog/dialog_ids.h"
#include "dialog/settings_dialog_proc.h"
#include "host/module_state.h"
#include "panel/spectrum_panel.h"
#include "standins/byte_streams.h"
#include "standins/framework_objects.h"
#include "standins/message_pump.h"
#include "standins/scripted_player.h"
#include "tests/dialog/dialog_harness.h"

class LivePanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        register_common_controls();
        set_module_instance(GetModuleHandleW(nullptr));
        wire_settings_dialog();
        top = new top_window(true, 600, 300);
    }
    static void TearDownTestSuite() {
        delete top;
        top = nullptr;
    }

    LivePanelTest() {
        panel_ref.assign(new spectrum_panel());
        panel = panel_ref.get();
    }
    ~LivePanelTest() override {
        if (panel_ref && panel->window) panel->destroy_window();
        panel_ref.reset();
        pump_pending_messages();
    }

    HWND open_window() {
        HWND window = panel->create_or_move_window(top->handle, host, {10, 10, 128, 48});
        ShowWindow(window, SW_SHOW);
        pump_pending_messages();
        return window;
    }

    // The dialog exactly as "Configure..." makes it, but left hidden (quick to destroy).
    HWND create_dialog(HWND owner) {
        return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS_DIALOG), owner,
                                  settings_dialog_proc, reinterpret_cast<LPARAM>(panel));
    }

    // "Configure..." from the panel's context menu.
    HWND configure_through_menu() {
        kept_menu menu;
        panel->add_menu_items(menu);
        if (menu.nodes.size() != 1) return nullptr;
        const size_t before = panel->settings_dialogs.size();
        menu.nodes[0]->execute();
        return panel->settings_dialogs.size() == before + 1 ? panel->settings_dialogs.back() : nullptr;
    }

    std::vector<uint8_t> stored_block() {
        byte_writer writer;
        panel->write_settings(writer, abort);
        return writer.bytes;
    }
    static uint32_t word_at(const std::vector<uint8_t>& bytes, size_t offset) {
        return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | uint32_t(bytes[offset + 3]) << 24;
    }

    // The renderer's bitmap, 0x00RRGGBB.
    std::vector<pixel_value> bitmap() {
        GdiFlush();
        const size_t count = size_t(panel->renderer.bitmap_width) * size_t(panel->renderer.bitmap_height);
        return {panel->renderer.pixels, panel->renderer.pixels + count};
    }
    bool bitmap_is_all(pixel_value pixel) {
        for (pixel_value p : bitmap())
            if ((p & 0x00FFFFFF) != pixel) return false;
        return true;
    }
    // Delivers the changes the editor has posted to `dialog`, and nothing else (no paint).
    static void apply_posted_changes(HWND dialog) {
        MSG message;
        while (PeekMessageW(&message, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageW(&message);
    }
    bool window_needs_paint() { return GetUpdateRect(panel->window, nullptr, FALSE) != FALSE; }

    static inline top_window* top = nullptr;
    std::unique_ptr<scripted_player> player = std::make_unique<scripted_player>();
    counted_ptr<recording_panel_host> host = recording_panel_host::make();
    counted_ptr<spectrum_panel> panel_ref;
    spectrum_panel* panel = nullptr;
    never_abort abort;
};
