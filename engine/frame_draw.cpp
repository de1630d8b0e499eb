#include "engine/frame_draw.h"

#include <algorithm>
#include <bit>

namespace {
const float level_factor = std::bit_cast<float>(0x3F4CCCCDu);  // the 32-bit float nearest 0.8
constexpr uint32_t tick_rows = 2;

// Largest value of values[from, to), never below `peak`; NaN values are passed over.
// Four running maxima let the loop proceed without a dependency on the previous compare.
float scan_peak(const float* values, uint32_t from, uint32_t to, float peak) {
    float p0 = peak, p1 = peak, p2 = peak, p3 = peak;
    uint32_t pos = from;
    for (; pos + 4 <= to; pos += 4) {
        p0 = values[pos] > p0 ? values[pos] : p0;
        p1 = values[pos + 1] > p1 ? values[pos + 1] : p1;
        p2 = values[pos + 2] > p2 ? values[pos + 2] : p2;
        p3 = values[pos + 3] > p3 ? values[pos + 3] : p3;
    }
    for (; pos < to; ++pos) p0 = values[pos] > p0 ? values[pos] : p0;
    p0 = p1 > p0 ? p1 : p0;
    p2 = p3 > p2 ? p3 : p2;
    return p2 > p0 ? p2 : p0;
}

uint32_t blend_channel(uint32_t full, uint32_t background, double weight) {
    return uint32_t(full * weight + background * (1.0 - weight));
}

struct column_bar {
    pixel_value pixel;
    uint32_t height;
};

column_bar bar_for_peak(float peak, const frame_colors& colors, float level_scale, uint32_t rows) {
    const double weight = std::min(double(peak) * 0.5, 1.0);
    const pixel_value pixel = make_pixel(blend_channel(red_of(colors.max_color), red_of(colors.display_color), weight),
                                         blend_channel(green_of(colors.max_color), green_of(colors.display_color), weight),
                                         blend_channel(blue_of(colors.max_color), blue_of(colors.display_color), weight));
    const double height = double(peak) * double(level_scale);
    // peak is at least 0 here but may be huge or infinite, and with no rows infinity times 0
    // is NaN: only a height known to be below `rows` is converted.
    const uint32_t bar_height = height < double(rows) ? uint32_t(height) : rows;
    return {pixel, bar_height};
}

void fill_background(const frame_target& target, pixel_value background) {
    std::fill(target.pixels, target.pixels + size_t(target.width) * target.height, background);
}

// The scratch never overlaps the bitmap; saying so lets the compiler fill whole vectors of
// columns with a compare and a select instead of a branch per pixel.
void fill_bar_row(pixel_value* __restrict line, const pixel_value* __restrict bar_pixels,
                  const uint32_t* __restrict bar_heights, uint32_t width, uint32_t row, pixel_value background) {
    for (uint32_t c = 0; c < width; ++c) {
        const uint32_t in_bar = 0u - uint32_t(row < bar_heights[c]);  // all ones inside the bar
        line[c] = (bar_pixels[c] & in_bar) | (background & ~in_bar);
    }
}

void fill_rows(const frame_target& target, pixel_value background, uint32_t tallest) {
    const uint32_t width = target.width;
    for (uint32_t row = 0; row < target.height; ++row) {
        pixel_value* line = target.pixels + size_t(row) * width;
        if (row >= tallest) {
            std::fill(line, line + width, background);
            continue;
        }
        fill_bar_row(line, target.bar_scratch, target.bar_scratch + width, width, row, background);
    }
}

void draw_ticks(const frame_target& target, pixel_value tick) {
    const uint32_t rows = std::min(target.height, tick_rows);
    auto mark = [&](int32_t column) {
        if (column < 0 || uint32_t(column) >= target.width) return;
        for (uint32_t row = 0; row < rows; ++row) target.pixels[size_t(row) * target.width + uint32_t(column)] = tick;
    };
    mark(0);
    for (int zone = 0; zone < zone_count; ++zone) mark(target.zone_last_column[zone]);
}
}  // namespace

float level_scale_for_rows(uint32_t rows) { return float(double(rows) * double(level_factor)); }

bool spectrum_fits(const spectrum_values& spectrum, uint32_t half_fft) {
    // In 64 bits: a huge channel count must not wrap the product round to a small size.
    return uint64_t(spectrum.channels) * half_fft == spectrum.data_size;
}

void draw_frame(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                const frame_colors& colors) {
    const pixel_value background = to_pixel(colors.display_color);
    if (!spectrum_fits(spectrum, half_fft)) {
        fill_background(target, background);
    } else {
        const float level_scale = level_scale_for_rows(target.height);
        const uint32_t channels = spectrum.channels;
        uint32_t pos = 0;
        uint32_t tallest = 0;
        for (uint32_t c = 0; c < target.width; ++c) {
            const uint32_t end = channels * target.column_end_bins[c];
            float peak = 0.0f;
            if (pos < end) {
                peak = scan_peak(spectrum.values, pos, end, 0.0f);
                pos = end;
            }
            const column_bar bar = bar_for_peak(peak, colors, level_scale, target.height);
            target.bar_scratch[c] = bar.pixel;
            target.bar_scratch[target.width + c] = bar.height;
            tallest = std::max(tallest, bar.height);
        }
        fill_rows(target, background, tallest);
    }
    if (colors.show_ticks == 1) draw_ticks(target, to_pixel(colors.max_color));
}
