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
namespace {
// Whole pixels copied and filled by the processor's string instructions, fast on every
// processor since the Pentium Pro; the C runtime's memcpy may be far slower (measured on Wine's),
// and a copy in 32-bit moves slower still. On x86-64 too a fill of a bitmap by rep stosl took
// under half the time of glibc's vector stores (measured). A build for AddressSanitizer, which
// sees no store of an asm statement, copies and fills through the C library it checks.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NELK_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NELK_ADDRESS_SANITIZER 1
#endif
#if (defined(__i386__) || defined(__x86_64__)) && !defined(NELK_ADDRESS_SANITIZER)
#define NELK_STRING_INSTRUCTIONS 1
#endif

void copy_pixels(pixel_value* to, const pixel_value* from, size_t count) {
#if NELK_STRING_INSTRUCTIONS
    __asm__ volatile("rep movsl" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
#else
    std::memcpy(to, from, count * sizeof(pixel_value));
#endif
}

void fill_pixels(pixel_value* to, size_t count, pixel_value value) {
#if NELK_STRING_INSTRUCTIONS
    __asm__ volatile("rep stosl" : "+D"(to), "+c"(count) : "a"(value) : "memory");
#else
    std::fill(to, to + count, value);
#endif
}
}  // namespace

void fill_background(const frame_target& target, pixel_value background) {
    fill_pixels(target.pixels, size_t(target.width) * target.height, background);
}

void fill_background_rows(const frame_target& target, uint32_t first_row, pixel_value background) {
    if (first_row >= target.height) return;
    fill_pixels(target.pixels + size_t(first_row) * target.width, size_t(target.height - first_row) * target.width,
                background);
}

bar_ends::bar_ends(uint32_t rows) : rows_(rows) {
    std::fill(first_, first_ + 2 * (2 * rows + 1), no_column);
}

uint32_t bar_ends::tallest() const {
    uint32_t row = 2 * rows_;
    while (row > 0 && (first_[2 * row] & first_[2 * row + 1]) == no_column) --row;
    return row;
}

void fill_listed_rows(const frame_target& target, pixel_value background, const bar_ends& ends) {
    const uint32_t width = target.width, tallest = std::min(ends.tallest(), target.height);
    uint32_t* row_pixels = target.bar_scratch;
    const uint32_t* next_ending = target.bar_scratch + 2 * size_t(width);
    pixel_value* pixels = target.pixels;
    constexpr uint32_t no_column = bar_ends::no_column;
    if (tallest > 0) copy_pixels(pixels, row_pixels, width);
    for (uint32_t row = 1; row < tallest; ++row) {
        uint32_t even = ends.first(row, 0), odd = ends.first(row, 1);
        for (; even != no_column && odd != no_column; even = next_ending[even], odd = next_ending[odd]) {
            row_pixels[even] = background;
            row_pixels[odd] = background;
        }
        for (; even != no_column; even = next_ending[even]) row_pixels[even] = background;
        for (; odd != no_column; odd = next_ending[odd]) row_pixels[odd] = background;
        copy_pixels(pixels + size_t(row) * width, row_pixels, width);
    }
    fill_background_rows(target, tallest, background);
}

void fill_rows_of_heights(const frame_target& target, pixel_value background) {
    const uint32_t width = target.width;
    const uint32_t* heights = target.bar_scratch + width;
    uint32_t* next_ending = target.bar_scratch + 2 * size_t(width);
    bar_ends ends(target.height);
    for (uint32_t c = 0; c < width; ++c) ends.push(next_ending, c, c & 1, heights[c]);
    fill_listed_rows(target, background, ends);
}

void fill_bar_rows(const frame_target& target, uint32_t height_flip, pixel_value background) {
    const uint32_t width = target.width;
    const uint32_t* row_pixels = target.bar_scratch;
    const uint32_t* flipped_heights = target.bar_scratch + width;
    if (target.height <= listed_rows) {
        bar_ends ends(target.height);
        uint32_t* next_ending = target.bar_scratch + 2 * size_t(width);
        for (uint32_t c = 0; c < width; ++c) ends.add(next_ending, c, flipped_heights[c] ^ height_flip);
        return fill_listed_rows(target, background, ends);
    }
    uint32_t tallest = 0;
    for (uint32_t c = 0; c < width; ++c) tallest = std::max(tallest, std::min(flipped_heights[c] ^ height_flip, target.height));
    for (uint32_t row = 0; row < tallest; ++row) {
        pixel_value* line = target.pixels + size_t(row) * width;
        for (uint32_t c = 0; c < width; ++c)
            line[c] = background ^ ((row_pixels[c] ^ background) & (0u - uint32_t(row < (flipped_heights[c] ^ height_flip))));
    }
    fill_background_rows(target, tallest, background);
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
