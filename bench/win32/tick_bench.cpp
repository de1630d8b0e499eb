// The cost of the panel's timer tick under Wine: a whole tick through the window procedure
// (fetch, draw, GetDC, StretchBlt, ReleaseDC) at 1000 x 64, against its floor measured in the
// same run (one scan of the spectrum's floats for a maximum, one fill of the bitmap's pixels,
// and a bare GetDC / StretchBlt / ReleaseDC of a DIB of the same size to the same window), the
// whole tick with each drawing the DLL can choose, and an idle tick whose playback time did not
// move, against the window procedure's own calls of every message. Prints one line per figure.
// With --timer-loop-only it measures and prints only the timer loop's floor (bench.sh takes it in
// turns with the preview's runs).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/max_scan.h"
#include "bench/win32/clock.h"
#include "bench/win32/floor_work.h"
#include "engine/win32/dib_info.h"
#include "host/module_state.h"
#include "panel/panel_window.h"
#include "panel/spectrum_panel.h"
#include "standins/ready_spectrum.h"
#include "standins/service_registry.h"
#include "host/service_lookup.h"

namespace {
// The least a tick can do to show a spectrum: its own DIB of the panel's bitmap size.
class tick_floor {
public:
    tick_floor(HWND window, int columns, int rows, int width, int height, std::vector<float> values)
        : window_(window), columns_(columns), rows_(rows), width_(width), height_(height), values_(std::move(values)) {
        const BITMAPINFO info = rgb32_dib_info(columns, rows);  // bottom-up, as the panel's bitmap
        HDC screen = GetDC(window);
        memory_dc_ = CreateCompatibleDC(screen);
        dib_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        ReleaseDC(window, screen);
        old_ = SelectObject(memory_dc_, dib_);
    }
    ~tick_floor() {
        SelectObject(memory_dc_, old_);
        DeleteObject(dib_);
        DeleteDC(memory_dc_);
    }
    uint32_t value_count() const { return uint32_t(values_.size()); }
    void run() {
        const float peak = max_scan(values_.data(), uint32_t(values_.size()));
        auto* pixels = static_cast<uint32_t*>(bits_);
        fill_pixels(pixels, size_t(columns_) * rows_, peak > 0.5f ? 0x00FFFFFFu : 0u);
        HDC dc = GetDC(window_);
        StretchBlt(dc, 0, 0, width_, height_, memory_dc_, 0, 0, columns_, rows_, SRCCOPY);
        ReleaseDC(window_, dc);
    }

private:
    HWND window_;
    int columns_, rows_, width_, height_;
    std::vector<float> values_;
    HDC memory_dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

double process_cpu_seconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7; };
    return seconds(kernel) + seconds(user);
}

tick_floor* timer_floor = nullptr;
void CALLBACK floor_on_timer(HWND, UINT, UINT_PTR, DWORD) { timer_floor->run(); }
void CALLBACK quit_on_timer(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

// What a program spends per second on a 10 ms timer that does only the floor's work: the
// part of a preview's CPU time that belongs to the message loop and the blit, not the panel.
double timer_loop_cpu_per_second(tick_floor& floor, double seconds) {
    timer_floor = &floor;
    const UINT_PTR tick = SetTimer(nullptr, 0, 10, floor_on_timer);
    const UINT_PTR end = SetTimer(nullptr, 0, UINT(seconds * 1000), quit_on_timer);
    const double cpu_before = process_cpu_seconds(), start = seconds_now();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    const double cpu = process_cpu_seconds() - cpu_before, elapsed = seconds_now() - start;
    KillTimer(nullptr, tick);
    KillTimer(nullptr, end);
    timer_floor = nullptr;
    return cpu / elapsed;
}

LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}
}  // namespace

int main(int argc, char** argv) {
    const bool timer_loop_only = argc > 1 && std::strcmp(argv[1], "--timer-loop-only") == 0;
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

    // Rounds of whole ticks with each drawing between two runs of the floor. The machine is shared
    // and its speed drifts: each round's ratio is taken against the mean of its own two floors,
    // and the median of the rounds' ratios counts.
    struct measured_drawing {
        const char* name;
        frame_drawer drawer;
        std::vector<double> times, ratios;
    } drawings[] = {{"plain", draw_frame_plain, {}, {}}, {"mmx", draw_frame_mmx, {}, {}}, {"sse2", draw_frame_sse2, {}, {}}};
    const int ticks = 500, rounds = timer_loop_only ? 1 : 21;
    std::vector<double> tick_times, tick_ratios, floor_times;
    std::unique_ptr<tick_floor> floor;
    auto whole_ticks = [&] {
        const double start = seconds_now();
        for (int i = 0; i < ticks; ++i) {
            stream->now += 0.01;
            panel_window_proc(window, WM_TIMER, ID_TIMER_SPECTRUM, 0);
        }
        return (seconds_now() - start) / ticks;
    };
    auto floor_ticks = [&] {
        const double start = seconds_now();
        for (int i = 0; i < ticks; ++i) floor->run();
        return (seconds_now() - start) / ticks;
    };
    {
        // The spectrum every tick fetches, at the panel's FFT size.
        whole_ticks();
        audio_block block;
        stream->get_spectrum(block, stream->now, panel->renderer.fft_size);
        floor = std::make_unique<tick_floor>(window, panel->renderer.bitmap_width, panel->renderer.bitmap_height,
                                             panel->renderer.width, panel->renderer.height,
                                             std::vector<float>(block.data(), block.data() + block.data_size()));
    }
    const frame_drawer chosen = panel->renderer.draw_frame;
    for (int round = 0; round < rounds; ++round) {
        const double floor_before = floor_ticks();
        const double tick = whole_ticks();
        for (measured_drawing& d : drawings) {
            panel->renderer.draw_frame = d.drawer;
            d.times.push_back(whole_ticks());
        }
        panel->renderer.draw_frame = chosen;
        const double floor_round = (floor_before + floor_ticks()) / 2;
        floor_times.push_back(floor_round);
        tick_times.push_back(tick);
        tick_ratios.push_back(tick / floor_round);
        for (measured_drawing& d : drawings) d.ratios.push_back(d.times.back() / floor_round);
    }
    const double whole_tick = median(tick_times), floor_tick = median(floor_times);
    auto print_timer_loop_floor = [&] {
        // As long as bench.sh's preview runs, whose figures are set against it.
        constexpr double seconds = 10.0;
        std::printf("timer_loop_floor_cpu_per_second %dx%d %.4f s (a 10 ms timer doing the floor's work, %.0f s)\n",
                    panel->renderer.width, panel->renderer.height, timer_loop_cpu_per_second(*floor, seconds), seconds);
    };

    if (!timer_loop_only) {
        // Idle ticks in rounds, each beside what every message costs the panel's window procedure
        // before and after its own work: the panel fetched from the window's user data, and
        // DefWindowProcW, which the panel's messages go on to. The rounds' differences are the
        // panel's own idle work.
        const int idle_ticks = 40000, idle_rounds = 7;
        std::vector<double> idle_times, idle_floor_times, idle_own_times;
        for (int round = 0; round < idle_rounds; ++round) {
            double start = seconds_now();
            for (int i = 0; i < idle_ticks; ++i) panel_window_proc(window, WM_TIMER, ID_TIMER_SPECTRUM, 0);
            const double idle_tick = (seconds_now() - start) / idle_ticks;
            start = seconds_now();
            for (int i = 0; i < idle_ticks; ++i) {
                const LONG_PTR bound = GetWindowLongPtrW(window, GWLP_USERDATA);
                __asm__ volatile("" : : "r"(bound));
                DefWindowProcW(window, WM_TIMER, ID_TIMER_SPECTRUM, 0);
            }
            const double idle_floor = (seconds_now() - start) / idle_ticks;
            idle_times.push_back(idle_tick);
            idle_floor_times.push_back(idle_floor);
            idle_own_times.push_back(idle_tick - idle_floor);
        }

        std::printf("tick_through_window %dx%d@44100 %.1f us (columns %d, rows %d)\n", panel->renderer.width,
                    panel->renderer.height, whole_tick * 1e6, panel->renderer.bitmap_width, panel->renderer.bitmap_height);
        for (const measured_drawing& d : drawings)
            std::printf("tick_through_window_%s %dx%d@44100 %.1f us\n", d.name, panel->renderer.width,
                        panel->renderer.height, median(d.times) * 1e6);
        std::printf("tick_floor %dx%d@44100 %.1f us (scan of %u floats, fill, GetDC/StretchBlt/ReleaseDC)\n",
                    panel->renderer.width, panel->renderer.height, floor_tick * 1e6, floor->value_count());
        std::printf("tick_vs_floor %dx%d@44100 %.3f\n", panel->renderer.width, panel->renderer.height, median(tick_ratios));
        for (const measured_drawing& d : drawings)
            std::printf("tick_vs_floor_%s %dx%d@44100 %.3f\n", d.name, panel->renderer.width, panel->renderer.height,
                        median(d.ratios));
        std::printf("idle_tick %.0f ns (time unchanged: window procedure, playback time, compare)\n",
                    median(idle_times) * 1e9);
        std::printf("idle_tick_floor %.0f ns (GetWindowLongW and DefWindowProcW of WM_TIMER, which every message takes)\n",
                    median(idle_floor_times) * 1e9);
        std::printf("idle_tick_beyond_floor %.0f ns (the panel's own idle work: the rounds' median difference)\n",
                    median(idle_own_times) * 1e9);
    }
    print_timer_loop_floor();
    floor.reset();

    panel->destroy_window();
    DestroyWindow(parent);
    set_current_host_api(nullptr);
    return 0;
}
