// The frame drawing for any x86 processor, in integer arithmetic alone. Its bars are those of
// the double-precision arithmetic a drawing with SSE2 does, bit for bit: the blend and the
// height are worked out on the floats' bits, each rounding of a double operation done as IEEE
// rounding to nearest even does it. So the drawing is the same whatever the x87 unit is set to
// (precision, rounding), and it converts nothing to an integer through the x87 unit, which
// truncates only after a change of its control word.
#include "engine/frame_draw.h"
#include "engine/frame_draw_plain.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/frame_draw_steps.h"
#include "engine/integer_rounding.h"

namespace {
constexpr uint32_t infinity_bits = 0x7F800000u;
constexpr uint32_t two_bits = 0x40000000u;  // 2.0f: the peak from which a bar has the full colour

uint32_t bits_at(const float* values, uint32_t at) {
    uint32_t bits;
    std::memcpy(&bits, values + at, sizeof bits);  // an integer load: no float register on the way
    return bits;
}

// Peaks, as float bits. A peak starts at +0 and takes a value only when it is greater, so it
// is never NaN or negative; the floats above +0, NaN aside, order as their bits do.
uint32_t range_peak(const float* values, uint32_t from, uint32_t to) {
    uint32_t peak = 0;
    for (; from < to; ++from) {
        const uint32_t bits = bits_at(values, from);
        if (bits > peak && bits <= infinity_bits) peak = bits;
    }
    return peak;
}

// A non-negative finite float as count * 2^exponent.
struct float_parts {
    uint64_t count;
    int32_t exponent;
};

float_parts parts_of(uint32_t bits) {
    const uint32_t field = bits >> 23, fraction = bits & 0x7FFFFF;
    if (field == 0) return {fraction, -149};
    return {fraction | 0x800000u, int32_t(field) - 150};
}

// A bar's height: trunc(peak * level_scale) in double (exact there: two 24-bit counts),
// limited to the rows. An infinite peak fills the rows.
uint32_t bar_height(uint32_t peak, float_parts level_scale, uint32_t rows) {
    if (peak == infinity_bits) return rows;
    const float_parts p = parts_of(peak);
    const uint64_t count = p.count * level_scale.count;  // below 2^48
    const int32_t exponent = p.exponent + level_scale.exponent;
    uint64_t height;
    if (count == 0) height = 0;
    else if (exponent < 0) height = exponent <= -64 ? 0 : count >> -exponent;
    else if (exponent >= 32 || (count >> (63 - exponent)) != 0) height = rows;  // 2^32 or more
    else height = count << exponent;
    return height < rows ? uint32_t(height) : rows;
}

}  // namespace

uint32_t plain_blend(uint32_t full, uint32_t back, uint32_t peak) {
    if (peak == 0) return back;
    if (peak >= two_bits) return full;  // w is 1, or the peak is infinite
    const float_parts p = parts_of(peak);
    const uint64_t m = p.count;          // w = m * 2^e, 0 < w < 1
    const int32_t e = p.exponent - 1;    // at most -24
    if (e >= -45) {
        // 1 - w, back * (1 - w) and the sum are all exact in double: the sum counts 2^e steps
        // below 255 * 2^45 < 2^53.
        const int32_t shift = -e;
        return uint32_t((full * m + back * ((uint64_t(1) << shift) - m)) >> shift);
    }
    // w below 2^-21: each step rounds. Counted in steps of 2^-53 and then 2^-55. (Bars this low
    // show only in bitmaps of more than 2^29 rows, but the bar word is the double one anyway.)
    if (back == 0) return 0;  // full * w alone, below 1
    const uint64_t rest = (uint64_t(1) << 53) - round_shifted(m, -(e + 53));  // 1 - w, in [2^52, 2^53]
    const uint64_t back_part = round_to_bits(back * rest, 53) << 2;              // back * (1 - w), at least 2^54
    // full * w, its part below one step kept as a sticky flag.
    const uint64_t full_count = full * m;
    const int32_t down = -(e + 55);
    uint64_t full_part;
    bool below_step;
    if (down <= 0) {
        full_part = full_count << -down;
        below_step = false;
    } else if (down >= 64) {
        full_part = 0;
        below_step = full_count != 0;
    } else {
        full_part = full_count >> down;
        below_step = (full_count & ((uint64_t(1) << down) - 1)) != 0;
    }
    // The sum rounded to 53 significant bits: at least 2 steps lost, so the part below one step
    // decides only a tie.
    const uint64_t sum = back_part + full_part;
    const int32_t shift = std::bit_width(sum) - 53;
    uint64_t kept = sum >> shift;
    const uint64_t lost = sum & ((uint64_t(1) << shift) - 1), half = uint64_t(1) << (shift - 1);
    if (lost > half || (lost == half && (below_step || (kept & 1)))) ++kept;
    return uint32_t(kept >> (55 - shift));
}

namespace {

void draw_bars(const frame_target& target, const spectrum_values& spectrum, const frame_colors& colors) {
    const uint32_t width = target.width, rows = target.height, channels = spectrum.channels;
    const uint32_t* end_bins = target.column_end_bins;
    uint32_t* bar_xor_background = target.bar_scratch;
    uint32_t* heights = target.bar_scratch + width;
    const color_value full = colors.max_color, back = colors.display_color;
    const float_parts level_scale = parts_of(std::bit_cast<uint32_t>(level_scale_for_rows(rows)));
    const pixel_value background = to_pixel(back);
    uint32_t bin = 0, tallest = 0;
    for (uint32_t c = 0; c < width; ++c) {
        const uint32_t end = end_bins[c];
        const uint32_t peak = end > bin ? range_peak(spectrum.values, channels * bin, channels * end) : 0;
        bin = std::max(bin, end);
        bar_xor_background[c] = background ^ make_pixel(plain_blend(red_of(full), red_of(back), peak),
                                   plain_blend(green_of(full), green_of(back), peak),
                                   plain_blend(blue_of(full), blue_of(back), peak));
        heights[c] = bar_height(peak, level_scale, rows);
        tallest = std::max(tallest, heights[c]);
    }
    for (uint32_t row = 0; row < tallest; ++row) {
        pixel_value* line = target.pixels + size_t(row) * width;
        // Without branches: background, or background xor (bar xor background) inside the bar.
        for (uint32_t c = 0; c < width; ++c) line[c] = background ^ (bar_xor_background[c] & (0u - uint32_t(row < heights[c])));
    }
    frame_draw_steps::fill_background_rows(target, tallest, background);
}
}  // namespace

void draw_frame_plain(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                      const frame_colors& colors) {
    frame_draw_steps::draw_frame_with(draw_bars, target, spectrum, half_fft, colors);
}
