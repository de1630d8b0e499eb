#include "engine/frame_draw.h"

#include <algorithm>
#include <bit>

namespace {
const float level_factor = std::bit_cast<float>(0x3F4CCCCDu);  // the 32-bit float nearest 0.8
constexpr uint32_t tick_rows = 2;

// Largest value of values[from, to), never below `peak`; NaN values are passed over.
// Four running maxima let the loop proceed without a dependency on the previous compare.
float scan_peak(const float* values, uint32_t from, uint32_t to, float peak) {
    if (to - from < 8) {  // most columns cover a few values: no set-up for four maxima
        for (uint32_t pos = from; pos < to; ++pos) peak = values[pos] > peak ? values[pos] : peak;
        return peak;
    }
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

// The blend of one colour channel lies in 0 to 255, so the truncation may go through int32,
// which converts a whole vector of doubles at once.
uint32_t blend_channel(uint32_t full, uint32_t background, double weight) {
    return uint32_t(int32_t(full * weight + background * (1.0 - weight)));
}

// A bar's pixel and height from its column's peak. The peak is at least 0 but may be huge or
// infinite, and with no rows infinity times 0 is NaN: the height is clamped before it is
// converted, and the loop has no branch, so it runs on vectors.
void make_bars(const frame_target& target, const frame_colors& colors, float level_scale) {
    const uint32_t width = target.width, rows = target.height;
    const uint32_t full_red = red_of(colors.max_color), full_green = green_of(colors.max_color),
                   full_blue = blue_of(colors.max_color);
    const uint32_t back_red = red_of(colors.display_color), back_green = green_of(colors.display_color),
                   back_blue = blue_of(colors.display_color);
    uint32_t* __restrict pixels = target.bar_scratch;
    uint32_t* __restrict heights = target.bar_scratch + width;
    const float* __restrict peaks = target.peak_scratch;
    // Heights below this convert through int32, a whole vector at once; the panel's bitmaps
    // have at most 64 rows, far below it.
    const double convertible_rows = std::min(double(rows), double(INT32_MAX));
    for (uint32_t c = 0; c < width; ++c) {
        const double peak = peaks[c];
        const double weight = std::min(peak * 0.5, 1.0);
        pixels[c] = make_pixel(blend_channel(full_red, back_red, weight), blend_channel(full_green, back_green, weight),
                               blend_channel(full_blue, back_blue, weight));
        const double height = peak * double(level_scale);
        const double clamped = height < convertible_rows ? height : convertible_rows;  // NaN too
        const uint32_t converted = uint32_t(int32_t(clamped));
        heights[c] = clamped < convertible_rows ? converted : rows;
    }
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

// Bitmaps of up to 64 rows are drawn from a template line: it starts as the bottom row, is
// copied into the bitmap row by row, and loses each bar in the row where the bar ends (above
// the tallest bar it is all background). Every pixel of the bitmap is written once, by a block
// copy; the template changes once per column.
constexpr uint32_t template_rows = 64;
constexpr uint32_t no_column = UINT32_MAX;

void fill_rows_from_template(const frame_target& target, pixel_value background) {
    const uint32_t width = target.width;
    const pixel_value* bar_pixels = target.bar_scratch;
    const uint32_t* bar_heights = target.bar_scratch + width;
    pixel_value* line_template = target.bar_scratch + 2 * size_t(width);
    uint32_t* next_ending = target.bar_scratch + 3 * size_t(width);
    uint32_t first_ending[template_rows + 1];
    std::fill(first_ending, first_ending + target.height + 1, no_column);
    for (uint32_t c = 0; c < width; ++c) line_template[c] = bar_heights[c] ? bar_pixels[c] : background;
    for (uint32_t c = width; c-- > 0;) {
        const uint32_t height = bar_heights[c];
        next_ending[c] = first_ending[height];
        first_ending[height] = c;
    }
    for (uint32_t row = 0; row < target.height; ++row) {
        std::copy(line_template, line_template + width, target.pixels + size_t(row) * width);
        for (uint32_t c = first_ending[row + 1]; c != no_column; c = next_ending[c]) line_template[c] = background;
    }
}

void fill_rows(const frame_target& target, pixel_value background, uint32_t tallest) {
    if (target.height <= template_rows) {
        fill_rows_from_template(target, background);
        return;
    }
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
        const uint32_t channels = spectrum.channels;
        uint32_t pos = 0;
        for (uint32_t c = 0; c < target.width; ++c) {
            const uint32_t end = channels * target.column_end_bins[c];
            float peak = 0.0f;
            if (pos < end) {
                peak = scan_peak(spectrum.values, pos, end, 0.0f);
                pos = end;
            }
            target.peak_scratch[c] = peak;
        }
        make_bars(target, colors, level_scale_for_rows(target.height));
        const uint32_t* heights = target.bar_scratch + target.width;
        uint32_t tallest = 0;
        for (uint32_t c = 0; c < target.width; ++c) tallest = std::max(tallest, heights[c]);
        fill_rows(target, background, tallest);
    }
    if (colors.show_ticks == 1) draw_ticks(target, to_pixel(colors.max_color));
}
