#pragma once
// One spectrum analyser panel inside the panel framework: its identity, settings, context
// menu and window. The framework holds it through its panel_interface table.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/spectrum_renderer.h"
#include "host/panel_api.h"
#include "panel/settings_block.h"

constexpr UINT_PTR ID_TIMER_SPECTRUM = 0x8931123A;
constexpr UINT spectrum_timer_period_ms = 10;

// {4F85A6C3-D107-4FEE-9D70-FBD3A341D552}
constexpr guid spectrum_panel_guid = {0x4F85A6C3, 0xD107, 0x4FEE, {0x9D, 0x70, 0xFB, 0xD3, 0xA3, 0x41, 0xD5, 0x52}};

class spectrum_panel final : public panel_interface {
public:
    // A new panel in its creation state, with no reference yet.
    spectrum_panel();

    int release() override;
    int add_ref() override;
    bool query(counted_ptr<counted_object>& holder, const guid& class_guid) override;
    const guid& get_panel_guid() override;
    void get_panel_name(host_string& name) override;
    void read_settings(config_reader& reader, size_t size, abort_token& abort) override;
    void write_settings(config_writer& writer, abort_token& abort) override;
    void import_settings(config_reader& reader, size_t size, abort_token& abort) override;
    void export_settings(config_writer& writer, abort_token& abort) override;
    bool unnamed_10() override { return false; }
    bool show_settings_dialog(window_handle owner) override;
    void add_menu_items(menu_hook& hook) override;
    bool unnamed_13() override { return false; }
    void get_panel_category(host_string& category) override;
    bool unnamed_15(uint32_t) override { return false; }
    bool unnamed_16(uint32_t) override { return false; }
    uint32_t get_panel_type() override { return 3; }
    bool unnamed_18() override { return false; }
    bool unnamed_19(uint32_t) override { return true; }
    window_handle create_or_move_window(window_handle parent, const counted_ptr<panel_host>& host,
                                        const window_position& position) override;
    void destroy_window() override;
    window_handle get_window() override;
    size_bounds* get_size_bounds(size_bounds* result) override;

    // The panel's part of its window procedure (see panel_window.h).
    LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // Stores `style` and gives the window the matching edge at once; a panel without a
    // window only stores it, and its next window gets it at its creation.
    void apply_frame_style(int32_t style);

    panel_settings settings() const;

    // Settings changed while the panel runs (by a settings dialog): stored, and with a window
    // drawn at once by a forced renderer update and an invalidation of the window.
    void apply_colors(color_value new_display_color, color_value new_max_color);
    void apply_show_ticks(uint32_t new_show_ticks);

    // The list of settings dialogs open on this panel, closed with it.
    void enter_settings_dialog(HWND dialog);
    void leave_settings_dialog(HWND dialog);
    void close_settings_dialogs();

    HWND window = nullptr;
    counted_ptr<panel_host> host;
    int32_t frame_style = frame_grey;
    spectrum_renderer renderer;
    std::vector<HWND> settings_dialogs;  // dialogs open on this panel, closed with it

private:
    ~spectrum_panel();

    void replace_host(const counted_ptr<panel_host>& new_host);
    void create_panel_window(HWND parent, const window_position& position);
    void redraw_settings();

    void on_create(HWND window);
    void on_destroy(HWND window);
    void on_size(HWND window, int32_t width, int32_t height);
    void on_paint(HWND window);
    void on_timer(HWND window, WPARAM timer_id);
    void keep_timer_running(HWND window);
    void let_window_go();

    std::atomic<int32_t> ref_count_{0};
    bool window_live_ = false;    // from the end of WM_CREATE to WM_DESTROY
    bool timer_running_ = false;  // SetTimer succeeded and the timer has not been killed
};
