#include "engine/frame_draw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/frame_draw_steps.h"
#include "engine/integer_rounding.h"

namespace {
constexpr uint32_t level_factor_bits = 0x3F4CCCCDu;  // the 32-bit float nearest 0.8
constexpr uint64_t level_factor_mantissa = (level_factor_bits & 0x7FFFFF) | 0x800000;  // times 2^-24
}  // namespace

// rows * 0.8f rounded to a double, then to a float, as the two conversions do; worked out in
// integers, so that it holds whatever precision the floating-point unit is set to.
float level_scale_for_rows(uint32_t rows) {
    const uint64_t scaled = round_to_bits(round_to_bits(rows * level_factor_mantissa, 53), 24);  // times 2^-24
    if (scaled == 0) return 0.0f;
    const int length = std::bit_width(scaled);
    const uint32_t mantissa = uint32_t(length > 24 ? scaled >> (length - 24) : scaled << (24 - length));
    return std::bit_cast<float>(uint32_t(length + 102) << 23 | (mantissa & 0x7FFFFF));
}

bool spectrum_fits(const spectrum_values& spectrum, uint32_t half_fft) {
    // In 64 bits: a huge channel count must not wrap the product round to a small size.
    return uint64_t(spectrum.channels) * half_fft == spectrum.data_size;
}

namespace frame_draw_steps {
void fill_background(const frame_target& target, pixel_value background) {
    std::fill(target.pixels, target.pixels + size_t(target.width) * target.height, background);
}

// The first row is filled, the others copied.
void fill_background_rows(const frame_target& target, uint32_t first_row, pixel_value background) {
    if (first_row >= target.height) return;
    const size_t width = target.width;
    pixel_value* first = target.pixels + first_row * width;
    std::fill(first, first + width, background);
    for (uint32_t row = first_row + 1; row < target.height; ++row)
        std::memcpy(target.pixels + row * width, first, width * sizeof(pixel_value));
}

namespace {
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

void draw_frame_with(void (*draw_bars)(const frame_target&, const spectrum_values&, const frame_colors&),
                     const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                     const frame_colors& colors) {
    if (!spectrum_fits(spectrum, half_fft) || target.width == 0) fill_background(target, to_pixel(colors.display_color));
    else draw_bars(target, spectrum, colors);
    if (colors.show_ticks == 1) draw_ticks(target, to_pixel(colors.max_color));
}
}  // namespace frame_draw_steps
