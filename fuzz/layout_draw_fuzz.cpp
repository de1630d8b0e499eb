// Layout and drawing over any window size, sample rate, channel count, spectrum size and
// values (NaN, infinities, denormals, huge), with the invariants of the layout and of every
// pixel of the frame.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "check.h"
#include "engine/column_layout.h"
#include "engine/frame_draw.h"

namespace {
// Sizes reach the renderer from WM_SIZE (16 bits each); beyond that the layout is still
// checked, but no bitmap is drawn.
constexpr uint32_t max_drawn_columns = 1u << 16;
// Larger spectra (rates above 30 MHz) are still drawn, just not with real data behind them.
constexpr uint64_t max_values = uint64_t(1) << 20;

int32_t pick_size(FuzzedDataProvider& in) {
    // Mostly window-like sizes: a frame tens of thousands of columns wide takes long to draw.
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
    case 1:
    case 2: return in.ConsumeIntegralInRange<int32_t>(-16, 2000);
    case 3: return in.ConsumeIntegralInRange<int32_t>(0, 65535);
    default: return in.ConsumeIntegral<int32_t>();
    }
}

uint32_t pick_rate(FuzzedDataProvider& in) {
    static const uint32_t rates[] = {0, 1, 2, 3, 4, 100, 4095, 4096, 8000, 11025, 22050, 44100, 48000,
                                     88200, 96000, 192000, 384000, 2822400, 0x80000000u, 0xFFFFFFFFu};
    if (in.ConsumeBool()) return rates[in.ConsumeIntegralInRange<size_t>(0, std::size(rates) - 1)];
    return in.ConsumeIntegral<uint32_t>();
}

float pick_value(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return std::numeric_limits<float>::denorm_min() * float(in.ConsumeIntegralInRange(1, 1000));
    case 4: return FLT_MAX;
    case 5: return -in.ConsumeFloatingPoint<float>();
    case 6: return in.ConsumeFloatingPoint<float>();
    default: return in.ConsumeFloatingPointInRange<float>(0.0f, 3.0f);
    }
}

bool between(uint32_t v, uint32_t a, uint32_t b) { return v >= std::min(a, b) && v <= std::max(a, b); }
// Every pixel: the background, the tick colour at the tick marks, or one bar of a blend of
// the two colours per column from the bottom up. Left out of the coverage: its branches are
// the checker's, not the code's under test.
__attribute__((no_sanitize("coverage"))) void check_frame(const std::vector<pixel_value>& pixels, uint32_t columns,
                                                          uint32_t rows, const zone_plan& plan,
                                                          const frame_colors& colors, bool fits) {
    const pixel_value background = to_pixel(colors.display_color);
    const pixel_value tick = to_pixel(colors.max_color);
    std::vector<bool> tick_column(columns, false);
    if (colors.show_ticks == 1) {
        tick_column[0] = true;
        for (int zone = 0; zone < zone_count; ++zone) {
            const int32_t c = plan.zone_last_column[zone];
            if (c >= 0 && uint32_t(c) < columns) tick_column[uint32_t(c)] = true;
        }
    }
    for (uint32_t c = 0; c < columns; ++c) {
        pixel_value bar = background;
        bool bar_ended = false;
        for (uint32_t r = 0; r < rows; ++r) {
            const pixel_value p = pixels[size_t(r) * columns + c];
            if (r < 2 && tick_column[c]) {
                FUZZ_CHECK(p == tick);
                continue;
            }
            if (p == background) {
                bar_ended = true;
                continue;
            }
            // A bar: a blend of the two colours, one per column, from the bottom up.
            FUZZ_CHECK(fits);
            FUZZ_CHECK((p >> 24) == 0);
            FUZZ_CHECK(between(p >> 16 & 0xFF, colors.max_color & 0xFF, colors.display_color & 0xFF));
            FUZZ_CHECK(between(p >> 8 & 0xFF, colors.max_color >> 8 & 0xFF, colors.display_color >> 8 & 0xFF));
            FUZZ_CHECK(between(p & 0xFF, colors.max_color >> 16 & 0xFF, colors.display_color >> 16 & 0xFF));
            FUZZ_CHECK(!bar_ended);
            if (bar != background) FUZZ_CHECK(p == bar);
            bar = p;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t width = pick_size(in);
    const int32_t height = pick_size(in);
    uint32_t rate = pick_rate(in);
    if (rate < 2) rate = 48000;  // the renderer keeps its layout (first 48000 Hz) for such rates
    const uint32_t fft_size = fft_size_for_rate(rate);
    const uint32_t half = fft_size / 2;
    FUZZ_CHECK(fft_size >= 128 && (fft_size & (fft_size - 1)) == 0 && fft_size >= rate / 32);

    const zone_plan plan = plan_zones(width, height, rate, fft_size);
    FUZZ_CHECK(plan.columns >= 1);
    FUZZ_CHECK(plan.columns <= uint32_t(std::max(width, 32)));
    int64_t sum = 0, last = -1;
    for (int zone = 0; zone < zone_count; ++zone) {
        FUZZ_CHECK(plan.zone_columns[zone] >= 0);
        FUZZ_CHECK(plan.zone_columns[zone] <= int32_t(plan.bins_per_zone));
        sum += plan.zone_columns[zone];
        FUZZ_CHECK(plan.zone_last_column[zone] == last + plan.zone_columns[zone]);
        last = plan.zone_last_column[zone];
    }
    FUZZ_CHECK(sum == int64_t(plan.columns));
    if (width <= 8) FUZZ_CHECK(plan.rows == 8);
    else if (height >= 0) FUZZ_CHECK(plan.rows == uint32_t(std::min(height, 64)));
    // A negative height gives rows of uint32(height): the panel never passes one (it raises
    // each side to at least 8), so such a layout is not drawn here.
    if (plan.columns > max_drawn_columns || plan.rows > 64) return 0;

    const uint32_t columns = plan.columns, rows = plan.rows;
    std::vector<uint32_t> end_bins(columns);
    fill_column_end_bins(plan, rate, fft_size, end_bins.data());
    for (uint32_t c = 0; c < columns; ++c) {
        FUZZ_CHECK(end_bins[c] < half);
        if (c) FUZZ_CHECK(end_bins[c] >= end_bins[c - 1]);
    }

    uint32_t channels;
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: channels = 0; break;
    case 1: channels = in.ConsumeIntegral<uint32_t>(); break;
    default: channels = in.ConsumeIntegralInRange<uint32_t>(1, 9); break;
    }
    const uint64_t fitting = uint64_t(channels) * half;
    uint32_t data_size = in.ConsumeBool() && fitting <= UINT32_MAX ? uint32_t(fitting) : in.ConsumeIntegral<uint32_t>();
    std::vector<float> values;
    if (data_size <= max_values) {
        values.resize(data_size);
        // A handful of chosen values spread over the spectrum, the rest zero or one value.
        const float fill = in.ConsumeBool() ? pick_value(in) : 0.0f;
        std::fill(values.begin(), values.end(), fill);
        for (int i = in.ConsumeIntegralInRange(0, 64); i > 0 && data_size; --i) {
            const uint32_t at = in.ConsumeIntegralInRange<uint32_t>(0, data_size - 1);
            values[at] = pick_value(in);
        }
    } else if (fitting == data_size) {
        return 0;  // too large to hold; a fitting spectrum would be read
    }
    // An unfitting spectrum must not be read at all: a null pointer would show it.
    const spectrum_values spectrum{values.empty() ? nullptr : values.data(), channels, data_size};

    frame_colors colors;
    colors.max_color = in.ConsumeIntegral<uint32_t>();
    colors.display_color = in.ConsumeIntegral<uint32_t>();
    colors.show_ticks = in.ConsumeBool() ? 1 : in.ConsumeIntegral<uint32_t>();

    const pixel_value background = to_pixel(colors.display_color);
    const pixel_value tick = to_pixel(colors.max_color);
    // A top byte no valid pixel can have: any pixel left with it was never written.
    uint32_t untouched_top = 1;
    while (untouched_top == (background >> 24) || untouched_top == (tick >> 24)) ++untouched_top;
    std::vector<pixel_value> pixels(size_t(columns) * rows, (untouched_top << 24) | 0x123456);
    std::vector<uint32_t> scratch(bar_scratch_per_column * size_t(columns));
    std::vector<float> peaks(columns);
    const frame_target target{pixels.data(), columns,        rows,           end_bins.data(), plan.zone_last_column,
                              scratch.data(), peaks.data()};
    draw_frame_sse2(target, spectrum, half, colors);
    check_frame(pixels, columns, rows, plan, colors, fitting == data_size);

    // The plain and MMX drawings, each from its own leftovers, draw the same pixels.
    for (const frame_drawer other : {draw_frame_plain, draw_frame_mmx}) {
        std::vector<pixel_value> other_pixels(pixels.size(), 0x5A5A5A5Au);
        std::fill(scratch.begin(), scratch.end(), 0xA5A5A5A5u);
        const frame_target other_target{other_pixels.data(), columns, rows, end_bins.data(), plan.zone_last_column,
                                        scratch.data(), peaks.data()};
        other(other_target, spectrum, half, colors);
        FUZZ_CHECK(other_pixels == pixels);
    }
    return 0;
}
