#include "panel/spectrum_panel.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "host/barrier.h"
#include "host/caller_bad_alloc.h"
#include "host/fpu_state.h"
#include "host/give_text.h"
#include "host/host_call.h"
#include "host/module_state.h"
#include "panel/configure_menu_node.h"
#include "panel/panel_window.h"
#include "panel/settings_dialog_hooks.h"

namespace {
// Both hooks are null until the component sets them. The close hook is called unchecked, so they
// must be set before a dialog enters a panel's list.
settings_dialog_hooks dialog_hooks = {};

constexpr DWORD edge_styles = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
constexpr int32_t smallest_side = 8;

gdi::dc as_gdi(HDC dc) { return reinterpret_cast<gdi::dc>(dc); }
}  // namespace

spectrum_panel::spectrum_panel() { renderer_set_defaults(renderer); }

spectrum_panel::~spectrum_panel() {
    // Whatever the teardown raises (a host object's release included) stays here.
    if (window) barrier([&] { let_window_go(); });
    barrier([&] { close_settings_dialogs(); });
    barrier([&] { renderer.stream.reset(); });
    renderer.block.set_data_size(0);
    barrier([&] { host.reset(); });
}

int spectrum_panel::release() {
    // The count is kept in a local because the member is gone once the panel has deleted itself.
    const int32_t count = --ref_count_;
    if (count == 0) barrier([&] { delete this; });
    return count;
}

int spectrum_panel::add_ref() { return ++ref_count_; }

bool spectrum_panel::query(counted_ptr<counted_object>& holder, const guid& class_guid) {
    if (class_guid != panel_class) return false;
    holder.assign(this);
    return true;
}

const guid& spectrum_panel::get_panel_guid() { return spectrum_panel_guid; }

void spectrum_panel::get_panel_name(host_string& name) { give_text(name, "Nelk Spectrum analyser"); }

void spectrum_panel::get_panel_category(host_string& category) { give_text(category, "Visualisations"); }

panel_settings spectrum_panel::settings() const {
    return {frame_style, renderer.max_color, renderer.display_color, renderer.show_ticks};
}

void spectrum_panel::read_settings(config_reader& reader, size_t, abort_token& abort) {
    barrier([&] {
        // Every field is replaced, even by a short block: one of 8 bytes supplies frame style and
        // full-level colour, and the other two become the reading defaults. The size argument is
        // not needed, since a short read marks the end. A window that is already open is neither
        // restyled nor redrawn here.
        panel_settings read{};
        read_settings_block(reader, abort, read);
        frame_style = read.frame_style;
        renderer.max_color = read.max_color;
        renderer.display_color = read.display_color;
        renderer.show_ticks = read.show_ticks;
    });
}

void spectrum_panel::write_settings(config_writer& writer, abort_token& abort) {
    barrier([&] { write_settings_block(writer, abort, settings()); });
}

void spectrum_panel::import_settings(config_reader& reader, size_t size, abort_token& abort) {
    static_cast<panel_interface*>(this)->read_settings(reader, size, abort);
}

void spectrum_panel::export_settings(config_writer& writer, abort_token& abort) {
    static_cast<panel_interface*>(this)->write_settings(writer, abort);
}

bool spectrum_panel::show_settings_dialog(window_handle owner) {
    barrier([&] {
        if (dialog_hooks.open) dialog_hooks.open(this, owner);
    });
    // True even when no hook is set or opening the dialog raised.
    return true;
}

void set_settings_dialog_hooks(const settings_dialog_hooks& hooks) { dialog_hooks = hooks; }

void spectrum_panel::enter_settings_dialog(HWND dialog) { settings_dialogs.push_back(dialog); }

void spectrum_panel::leave_settings_dialog(HWND dialog) {
    // Removes every entry equal to the handle; one that is not listed changes nothing.
    settings_dialogs.erase(std::remove(settings_dialogs.begin(), settings_dialogs.end(), dialog),
                           settings_dialogs.end());
}

void spectrum_panel::close_settings_dialogs() {
    // The list is emptied before the first dialog closes, so a dialog that calls
    // leave_settings_dialog on its way out cannot disturb this loop. A second call, such as the
    // destructor's after WM_DESTROY, finds nothing to close.
    for (HWND dialog : std::exchange(settings_dialogs, {})) dialog_hooks.close(dialog);
}

void spectrum_panel::add_menu_items(menu_hook& hook) {
    // Out of memory the hook gets nothing; a hook that raises keeps what it took, and our
    // reference goes with `node`.
    barrier_raising_bad_alloc([&] {
        menu_node_ptr node(new configure_menu_node(this));
        host_call([&] { hook.add_menu_node(node); });
    });
}

void spectrum_panel::replace_host(const counted_ptr<panel_host>& new_host) {
    panel_host* incoming = new_host.get();
    // For the same host the reference already held is kept, not dropped and taken again.
    if (incoming == host.get()) return;
    host.reset();
    host.assign(incoming);
}

void spectrum_panel::create_panel_window(HWND parent, const window_position& position) {
    register_panel_class();
    const panel_window_class& record = shared_panel_class();
    spectrum_panel* creation_record[2] = {this, nullptr};
    HWND created = with_host_fpu_state([&] {
        return CreateWindowExW(record.window_ex_style, record.class_name, record.window_title, record.window_style,
                               position.x, position.y, position.width, position.height, parent, nullptr,
                               static_cast<HINSTANCE>(module_instance()), creation_record);
    });
    window = created;
}

window_handle spectrum_panel::create_or_move_window(window_handle parent, const counted_ptr<panel_host>& new_host,
                                                    const window_position& position) {
    return barrier(window_handle(nullptr), [&]() -> window_handle {
        if (!window) {
            replace_host(new_host);
            create_panel_window(parent, position);
            return window;
        }
        with_host_fpu_state([&] {
            ShowWindow(window, SW_HIDE);
            SetParent(window, parent);
        });
        // The old host failing to let go does not stop the move: the window has its new parent.
        if (host) {
            panel_host& old_host = *host;
            try {
                host_call([&] { old_host.release_window(window); });
            } catch (const std::exception&) {
            }
        }
        replace_host(new_host);
        with_host_fpu_state([&] {
            SetWindowPos(window, nullptr, position.x, position.y, position.width, position.height, SWP_NOZORDER);
        });
        return window;
    });
}

void spectrum_panel::destroy_window() {
    barrier([&] {
        if (window) with_host_fpu_state([&] { DestroyWindow(window); });
        unregister_panel_class_when_unused();
        host.reset();
    });
}

window_handle spectrum_panel::get_window() { return window; }

size_bounds* spectrum_panel::get_size_bounds(size_bounds* result) {
    MINMAXINFO info = {};
    info.ptMaxTrackSize = {0x7FFFFFFF, 0x7FFFFFFF};
    barrier([&] {
        with_host_fpu_state([&] { SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)); });
    });
    *result = {info.ptMinTrackSize.y, info.ptMaxTrackSize.y, info.ptMinTrackSize.x, info.ptMaxTrackSize.x};
    return result;
}

void spectrum_panel::apply_frame_style(int32_t style) {
    frame_style = style;
    if (!window) return;
    DWORD ex_style = DWORD(GetWindowLongW(window, GWL_EXSTYLE)) & ~edge_styles;
    if (style == frame_sunken) ex_style |= WS_EX_CLIENTEDGE;
    else if (style == frame_grey) ex_style |= WS_EX_STATICEDGE;
    with_host_fpu_state([&] {
        SetWindowLongW(window, GWL_EXSTYLE, LONG(ex_style));
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    });
}

// A forced redraw and an invalidation go only to the panel's own, live window.
void spectrum_panel::redraw_settings() {
    if (!window) return;
    renderer_update(renderer, true);
    InvalidateRect(window, nullptr, FALSE);
}

void spectrum_panel::apply_colors(color_value new_display_color, color_value new_max_color) {
    renderer.display_color = new_display_color;
    renderer.max_color = new_max_color;
    redraw_settings();
}

void spectrum_panel::apply_show_ticks(uint32_t new_show_ticks) {
    renderer.show_ticks = new_show_ticks;
    redraw_settings();
}

LRESULT spectrum_panel::handle_message(HWND window_of_message, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: on_create(window_of_message); break;
    case WM_DESTROY: on_destroy(window_of_message); break;
    case WM_SIZE: on_size(window_of_message, LOWORD(lparam), HIWORD(lparam)); break;
    case WM_PAINT: on_paint(window_of_message); break;
    case WM_ERASEBKGND: return 1;
    case WM_TIMER: on_timer(window_of_message, wparam); break;
    default: break;
    }
    return with_host_fpu_state([&] { return DefWindowProcW(window_of_message, message, wparam, lparam); });
}

void spectrum_panel::on_create(HWND window_of_message) {
    apply_frame_style(frame_style);
    try {
        renderer_init(renderer);
    } catch (...) {
        // No visualisation stream (lookup or opening failed): the memory DC and the first
        // bitmap are in place, and the panel shows the background and ticks.
    }
    timer_running_ = SetTimer(window_of_message, ID_TIMER_SPECTRUM, spectrum_timer_period_ms, nullptr) != 0;
    window_live_ = true;
}

void spectrum_panel::on_destroy(HWND window_of_message) {
    window_live_ = false;
    timer_running_ = false;
    KillTimer(window_of_message, ID_TIMER_SPECTRUM);
    barrier([&] { close_settings_dialogs(); });
    renderer_free(renderer);
}

// A timer that SetTimer refused (no USER resources left) is asked for again.
void spectrum_panel::keep_timer_running(HWND window_of_message) {
    if (window_live_ && !timer_running_)
        timer_running_ = SetTimer(window_of_message, ID_TIMER_SPECTRUM, spectrum_timer_period_ms, nullptr) != 0;
}

// The host dropped its last reference with the window still there: the window stays the
// host's, but its messages go to DefWindowProcW alone and its timer stops, so nothing reaches
// this panel after it is freed; the renderer's GDI objects go with the panel.
void spectrum_panel::let_window_go() {
    detach_panel_window(window, this);
    KillTimer(window, ID_TIMER_SPECTRUM);
    window = nullptr;
    renderer_free(renderer);
}

void spectrum_panel::on_size(HWND window_of_message, int32_t width, int32_t height) {
    if (width < smallest_side) width = smallest_side;
    if (height < smallest_side) height = smallest_side;
    keep_timer_running(window_of_message);
    try {
        renderer_resize(renderer, width, height);
        // A memory DC or bitmap that could not be made (no GDI resources left) is tried again.
        if (window_live_ && renderer_restore_surface(renderer)) {
            renderer_update(renderer, true);
            InvalidateRect(window_of_message, nullptr, FALSE);
        }
    } catch (...) {
        // Out of memory for the new column map: the renderer draws nothing until a later
        // layout succeeds. Or the stream failed in the redraw: what it may have left in the
        // block is no spectrum.
        renderer.block.set_data_size(0);
    }
}

void spectrum_panel::on_paint(HWND window_of_message) {
    keep_timer_running(window_of_message);
    PAINTSTRUCT paint;
    HDC dc = with_host_fpu_state([&] { return BeginPaint(window_of_message, &paint); });
    if (dc) renderer_blit(renderer, as_gdi(dc));
    EndPaint(window_of_message, &paint);
}

void spectrum_panel::on_timer(HWND window_of_message, WPARAM timer_id) {
    if (timer_id != ID_TIMER_SPECTRUM) return;
    bool changed = false;
    try {
        // A memory DC or bitmap that could not be made is tried again, and drawn at once.
        const bool restored = window_live_ && renderer_restore_surface(renderer);
        changed = renderer_update(renderer, restored);
    } catch (...) {
        // The stream failed in this tick: keep the last frame; what it may have left in the
        // block is no spectrum.
        renderer.block.set_data_size(0);
    }
    if (!changed) return;
    HDC dc = GetDC(window_of_message);
    renderer_blit(renderer, as_gdi(dc));
    ReleaseDC(window_of_message, dc);
}
