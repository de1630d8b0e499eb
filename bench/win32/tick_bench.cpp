// The cost of the panel's timer tick under Wine: a whole tick through the window procedure
// (fetch, draw, GetDC, StretchBlt, ReleaseDC) at 1000 x 64, and an idle tick whose playback
// time did not move; the whole tick also with the plain drawing of processors without SSE2.
// Prints one line per figure.
#include <windows.h>

#include <cstdio>

#include "host/module_state.h"
#include "panel/panel_window.h"
#include "panel/spectrum_panel.h"
#include "standins/ready_spectrum.h"
#include "standins/service_registry.h"
#include "host/service_lookup.h"

namespace {
double seconds_now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}
}  // namespace

int main() {
    set_module_instance(GetModuleHandleW(nullptr));
    // The playback time moves only when the loop below moves it.
    counted_ptr<ready_spectrum_stream> stream = ready_spectrum_stream::make(44100, 2, 0.0);
    stream->now = 1.0;
    service_registry registry;
    registry.add(vis_service_class,
                 [&] { return static_cast<counted_object*>(ready_spectrum_service::make(stream).detach()); });
    set_current_host_api(&registry);

    WNDCLASSW parent_class = {};
    parent_class.lpfnWndProc = parent_proc;
    parent_class.hInstance = GetModuleHandleW(nullptr);
    parent_class.lpszClassName = L"nelk_bench_parent";
    RegisterClassW(&parent_class);
    HWND parent = CreateWindowExW(0, L"nelk_bench_parent", L"tick benchmark", WS_OVERLAPPEDWINDOW, 0, 0, 1100, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(parent, SW_SHOW);

    counted_ptr<spectrum_panel> panel;
    panel.assign(new spectrum_panel());
    counted_ptr<panel_host> no_host;
    HWND window = panel->create_or_move_window(parent, no_host, {0, 0, 1000, 64});
    ShowWindow(window, SW_SHOW);
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(1000, 64));
    panel_window_proc(window, WM_TIMER, ID_TIMER_SPECTRUM, 0);  // the first spectrum lays out

    const int ticks = 2000;
    auto whole_ticks = [&] {
        const double start = seconds_now();
        for (int i = 0; i < ticks; ++i) {
            stream->now += 0.01;
            panel_window_proc(window, WM_TIMER, ID_TIMER_SPECTRUM, 0);
        }
        return (seconds_now() - start) / ticks;
    };
    const double whole_tick = whole_ticks();  // with the drawing this processor runs
    panel->renderer.draw_frame = draw_frame_plain;  // as on processors without SSE2
    const double plain_whole_tick = whole_ticks();
    panel->renderer.draw_frame = processor_frame_drawer();
    double start;

    const int idle_ticks = 200000;
    start = seconds_now();
    for (int i = 0; i < idle_ticks; ++i) panel_window_proc(window, WM_TIMER, ID_TIMER_SPECTRUM, 0);
    const double idle_tick = (seconds_now() - start) / idle_ticks;

    std::printf("tick_through_window %dx%d@44100 %.1f us (columns %d, rows %d)\n", panel->renderer.width,
                panel->renderer.height, whole_tick * 1e6, panel->renderer.bitmap_width, panel->renderer.bitmap_height);
    std::printf("tick_through_window_plain_drawing %dx%d@44100 %.1f us\n", panel->renderer.width,
                panel->renderer.height, plain_whole_tick * 1e6);
    std::printf("idle_tick %.0f ns (time unchanged: window procedure, playback time, compare)\n", idle_tick * 1e9);

    panel->destroy_window();
    DestroyWindow(parent);
    set_current_host_api(nullptr);
    return 0;
}
