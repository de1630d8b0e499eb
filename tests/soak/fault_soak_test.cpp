// Ten thousand timer ticks on live panels whose stream misbehaves at random: it raises,
// answers false, hands out blocks of the wrong size, NaN and infinite values, and jumps
// between sample rates from 0 to 4294967295. The panels must survive every tick, show
// either a correct frame or the background, and leave no GDI or USER object behind.
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "tests/support/win32_objects.h"
#include "tests/windows/panel_fixture.h"

namespace {
const uint32_t rates[] = {0, 1, 2, 8000, 11025, 22050, 44100, 48000, 96000, 192000, 4294967295u};
const float odd_values[] = {0.0f, 0.25f, 1.0f, 2.0f, 1e30f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min()};

// A frame drawn from one value for every bin: each column is either empty or the same bar,
// and a bar is one colour from the bottom up. Tick pixels (bottom two rows) are left out.
bool is_sound_frame(const spectrum_renderer& r) {
    if (!r.pixels) return true;
    const uint32_t width = uint32_t(r.bitmap_width), height = uint32_t(r.bitmap_height);
    const pixel_value background = to_pixel(r.display_color);
    uint32_t bar_height = UINT32_MAX;
    pixel_value bar_pixel = background;
    for (uint32_t c = 0; c < width; ++c) {
        uint32_t h = 0;
        while (h < height && r.pixels[h * width + c] != background) ++h;
        for (uint32_t row = h; row < height; ++row)
            if (r.pixels[row * width + c] != background) return false;  // a gap inside a bar
        const uint32_t above_ticks = height > 2 ? 2 : height;
        if (h <= above_ticks) continue;  // an empty column (or only tick marks)
        const pixel_value p = r.pixels[above_ticks * width + c];
        for (uint32_t row = above_ticks; row < h; ++row)
            if (r.pixels[row * width + c] != p) return false;
        if (bar_height == UINT32_MAX) {
            bar_height = h;
            bar_pixel = p;
        } else if (h != bar_height || p != bar_pixel) {
            return false;
        }
    }
    return true;
}
bool has_bars(const spectrum_renderer& r) {
    const uint32_t width = uint32_t(r.bitmap_width), height = uint32_t(r.bitmap_height);
    if (!r.pixels || height < 3) return false;
    for (uint32_t c = 0; c < width; ++c)
        if (r.pixels[2 * width + c] != to_pixel(r.display_color)) return true;
    return false;
}
}  // namespace

TEST_F(PanelTest, FaultSoakTenThousandTicks) {
    std::mt19937 random(20261222);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };

    spectrum_panel& first = new_panel();
    spectrum_panel& second = new_panel();
    first.renderer.display_color = 0x00102030;
    second.renderer.show_ticks = 0;
    open(first, {0, 0, 300, 60});
    open(second, {0, 70, 700, 90});
    pump_messages();
    const size_t gdi_before = count_gdi_objects(), windows_before = count_thread_windows();

    scripted_vis_stream& stream = *player->stream;
    int frames_with_bars = 0, raised = 0, refused = 0, wrong_size = 0, odd = 0, unsound = 0, stopped = 0;
    const int ticks = 10000;
    for (int tick_number = 0; tick_number < ticks; ++tick_number) {
        spectrum_script& s = stream.spectrum;
        s = spectrum_script{};
        stream.raise_on_time = false;
        stream.time = tick_number * 0.01;
        s.sample_rate = rates[pick(std::size(rates))];
        s.channels = 1 + pick(3);
        s.largest_fft = 1 << 16;  // larger asks get a block of this size, which does not fit
        const float value = pick(4) == 0 ? odd_values[pick(std::size(odd_values))] : float(pick(1000)) / 400.0f;
        s.value = [value](uint32_t, uint32_t) { return value; };
        switch (pick(12)) {
        case 0: s.raise = true; ++raised; break;
        case 1: stream.raise_on_time = true; ++raised; break;
        case 2: s.answer = false; ++refused; break;
        case 3: stream.time.reset(); ++stopped; break;
        case 4: s.data_size = pick(5000); ++wrong_size; break;
        case 5: s.channels = 0x40000000; s.data_size = 0; ++wrong_size; break;
        default: break;
        }
        if (!std::isfinite(value) || value < 0) ++odd;
        tick(first.window);
        tick(second.window);
        if (tick_number % 97 == 0) {  // now and then a resize and a forced redraw, as a user would
            SendMessageW(second.window, WM_SIZE, 0, MAKELPARAM(100 + pick(900), 8 + pick(120)));
            try {
                renderer_update(first.renderer, true);
            } catch (const std::exception&) {
                // What the stream raised; the callers of a forced update catch it.
            }
        }
        if (!is_sound_frame(first.renderer) || !is_sound_frame(second.renderer)) ++unsound;
        frames_with_bars += has_bars(first.renderer);
        stream.times_asked.clear();
        stream.fft_sizes_asked.clear();
    }
    pump_messages();
    EXPECT_EQ(unsound, 0);
    EXPECT_GT(frames_with_bars, ticks / 20) << "the soak must draw real frames too";
    EXPECT_TRUE(IsWindow(first.window));
    EXPECT_TRUE(IsWindow(second.window));
    EXPECT_EQ(count_gdi_objects(), gdi_before);
    EXPECT_EQ(count_thread_windows(), windows_before);
    std::printf("fault soak: %d ticks on 2 panels; %d raised, %d refused, %d stopped, %d wrong sizes, %d odd values; "
                "%d frames with bars, %d unsound; GDI objects %zu -> %zu, windows %zu -> %zu\n",
                ticks, raised, refused, stopped, wrong_size, odd, frames_with_bars, unsound, gdi_before, count_gdi_objects(),
                windows_before, count_thread_windows());
}
