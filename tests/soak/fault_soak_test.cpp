// Ten thousand timer ticks (a thousand in the short run) on live panels whose stream
// misbehaves at random: it raises, answers false, hands out blocks of the wrong size, NaN and
// infinite values, and jumps between sample rates from 0 to 4294967295. The panels must
// survive every tick, show exactly what an independent drawing of the served spectra shows,
// leave no GDI or USER object behind, and hold as many heap blocks at the end as after the
// first ticks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "standins/message_pump.h"
#include "tests/soak/reference_panel.h"
#include "tests/soak/soak_length.h"
#include "tests/support/heap_blocks.h"
#include "tests/support/win32_objects.h"
#include "tests/windows/panel_fixture.h"

namespace {
const uint32_t rates[] = {0, 1, 2, 8000, 11025, 22050, 44100, 48000, 96000, 192000, 4294967295u};
const float odd_values[] = {0.0f, 0.25f, 1.0f, 2.0f, 1e30f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min()};

// Pixels where the panel's bitmap differs from the reference drawing; a bitmap of another size
// differs everywhere.
size_t differing_pixels(const spectrum_renderer& r, const reference_panel& expected) {
    if (!r.pixels || uint32_t(r.bitmap_width) != expected.columns || uint32_t(r.bitmap_height) != expected.rows)
        return std::max<size_t>(expected.frame.size(), 1);
    size_t differing = 0;
    for (size_t i = 0; i < expected.frame.size(); ++i) differing += r.pixels[i] != expected.frame[i];
    return differing;
}
reference_panel reference_for(HWND window, uint32_t display_color, int32_t show_ticks) {
    reference_panel reference;
    reference.display_color = display_color;
    reference.show_ticks = show_ticks;
    RECT client{};
    GetClientRect(window, &client);
    reference.start(client.right, client.bottom);
    return reference;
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
    // Counted from before the panels exist, so that the counts after the warm-up ticks hold
    // everything the panels made.
    heap_block_counter heap(GetModuleHandleW(nullptr));
    std::mt19937 random(20261222);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };

    spectrum_panel& first = new_panel();
    spectrum_panel& second = new_panel();
    first.renderer.display_color = 0x00102030;
    second.renderer.show_ticks = 0;
    open(first, {0, 0, 300, 60});
    open(second, {0, 70, 700, 90});
    pump_pending_messages();
    const size_t gdi_before = count_gdi_objects(), windows_before = count_thread_windows();
    reference_panel expected_first = reference_for(first.window, 0x00102030, 1);
    reference_panel expected_second = reference_for(second.window, 0, 0);

    scripted_vis_stream& stream = *player->stream;
    stream.times_asked.reserve(16);
    stream.fft_sizes_asked.reserve(16);
    int frames_with_bars = 0, raised = 0, refused = 0, wrong_size = 0, odd = 0, stopped = 0;
    int differing_frames = 0;
    size_t differing = 0;
    auto compare = [&] {
        const size_t now = differing_pixels(first.renderer, expected_first) +
                           differing_pixels(second.renderer, expected_second);
        differing_frames += now != 0;
        differing += now;
    };
    EXPECT_EQ(differing_pixels(first.renderer, expected_first), 0u) << "the first frame";
    EXPECT_EQ(differing_pixels(second.renderer, expected_second), 0u) << "the first frame";
    // A spectrum held in a block is a heap block of its own: the counts are taken after two
    // ticks with playback stopped, which leave every block empty.
    auto settled_heap_blocks = [&] {
        stream.raise_on_time = false;
        stream.time.reset();
        for (int i = 0; i < 2; ++i) {
            tick(first.window);
            expected_first.tick(stream);
            tick(second.window);
            expected_second.tick(stream);
            compare();
        }
        return heap.live_blocks();
    };
    const int ticks = soak_length(10000), warm_up_ticks = 200;
    long heap_before = 0;
    for (int tick_number = 0; tick_number < ticks; ++tick_number) {
        if (tick_number == warm_up_ticks) heap_before = settled_heap_blocks();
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
        expected_first.tick(stream);
        tick(second.window);
        expected_second.tick(stream);
        if (tick_number % 97 == 0) {  // now and then a resize and a forced redraw, as a user would
            const int32_t width = int32_t(100 + pick(900)), height = int32_t(8 + pick(120));
            SendMessageW(second.window, WM_SIZE, 0, MAKELPARAM(width, height));
            expected_second.resize(stream, width, height);
            try {
                renderer_update(first.renderer, true);
            } catch (const std::exception&) {
                // What the stream raised; the callers of a forced update catch it.
            }
            expected_first.forced_update(stream);
        }
        compare();
        frames_with_bars += has_bars(first.renderer);
        stream.times_asked.clear();
        stream.fft_sizes_asked.clear();
    }
    pump_pending_messages();
    const long heap_after = settled_heap_blocks();
    EXPECT_EQ(differing_frames, 0) << differing << " pixels differ from the reference drawing";
    EXPECT_GT(frames_with_bars, ticks / 20) << "the soak must draw real frames too";
    EXPECT_TRUE(IsWindow(first.window));
    EXPECT_TRUE(IsWindow(second.window));
    EXPECT_EQ(count_gdi_objects(), gdi_before);
    EXPECT_EQ(count_thread_windows(), windows_before);
    EXPECT_EQ(heap_after, heap_before) << "heap blocks of " << heap.module_name();
    std::printf("fault soak: %d ticks on 2 panels; %d raised, %d refused, %d stopped, %d wrong sizes, %d odd values; "
                "%d frames with bars, %d frames (%zu pixels) differ from the reference drawing; GDI objects %zu -> %zu, "
                "windows %zu -> %zu; heap blocks of %s (panel code linked in) after %d ticks %ld -> %ld\n",
                ticks, raised, refused, stopped, wrong_size, odd, frames_with_bars, differing_frames, differing,
                gdi_before, count_gdi_objects(), windows_before, count_thread_windows(), heap.module_name().c_str(),
                warm_up_ticks, heap_before, heap_after);
}
