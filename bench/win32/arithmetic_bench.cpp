// The cost of the layout and the colour editor's conversions in the component's x87 build,
// whose double steps run in integers: one layout (zones and end bins) at 1000 columns and at
// 2000, 44100 Hz, and one conversion each way, averaged over a spread of the editor's inputs.
// Prints one line per figure.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "bench/win32/seconds_now.h"
#include "dialog/color_convert.h"
#include "engine/column_layout.h"

namespace {
volatile uint32_t sink;

double layout_microseconds(int32_t width, uint32_t rate) {
    const uint32_t fft = fft_size_for_rate(rate);
    std::vector<uint32_t> end_bins(size_t(width) + 32);
    constexpr int rounds = 2000;
    const double start = seconds_now();
    for (int i = 0; i < rounds; ++i) {
        const zone_plan plan = plan_zones(width + (i & 1), 64, rate, fft);
        fill_column_end_bins(plan, rate, fft, end_bins.data());
        sink = end_bins[plan.columns - 1];
    }
    return (seconds_now() - start) / rounds * 1e6;
}
}  // namespace

int main() {
    for (int32_t width : {1000, 2000})
        std::printf("layout at %d columns, 44100 Hz: %.1f us\n", width, layout_microseconds(width, 44100));

    double start = seconds_now();
    uint32_t count = 0;
    for (int hue = 0; hue < 360; hue += 7)
        for (int s = 0; s < 256; ++s)
            for (int v = 0; v < 256; ++v, ++count) sink = hsb_to_rgb(uint16_t(hue), uint8_t(s), uint8_t(v)).green;
    std::printf("hsb_to_rgb: %.0f ns\n", (seconds_now() - start) / count * 1e9);

    start = seconds_now();
    count = 0;
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b, ++count) sink = rgb_to_hsb(uint8_t(r), uint8_t(g), uint8_t(b), 0).hue;
    std::printf("rgb_to_hsb: %.0f ns\n", (seconds_now() - start) / count * 1e9);
    return 0;
}
