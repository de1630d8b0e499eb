#pragma once
// A column's bar from its peak, worked out on the floats' bits in integer arithmetic: the
// pixels of the double-precision arithmetic, bit for bit, whatever the floating-point units are
// set to. The drawings that work in integers share it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/colors.h"
#include "engine/frame_draw.h"
#include "engine/frame_draw_plain.h"
#include "engine/frame_draw_steps.h"

namespace bar_arithmetic {
constexpr uint32_t infinity_bits = 0x7F800000u;
constexpr uint32_t two_bits = 0x40000000u;  // 2.0f: the peak from which a bar has the full colour

inline uint32_t bits_at(const float* values, uint32_t at) {
    uint32_t bits;
    std::memcpy(&bits, values + at, sizeof bits);  // an integer load: no float register on the way
    return bits;
}

// Peaks, as float bits. A peak starts at +0 and takes a value only when it is greater, so it
// is never NaN or negative; the floats above +0, NaN aside, order as their bits do.
// Without branches, which the spectrum's values would mispredict.
inline uint32_t larger_peak(uint32_t peak, uint32_t bits) {
    const uint32_t counted = bits <= infinity_bits ? bits : 0;
    return counted > peak ? counted : peak;
}

// The peak of two values, those of one bin's two channels: the larger one when it counts, as
// both then do (the usual case); else each value folded in on its own.
inline uint32_t two_value_peak(uint32_t first, uint32_t second) {
    const uint32_t larger = first > second ? first : second;
    if (larger <= infinity_bits) [[likely]] return larger;
    return larger_peak(larger_peak(0, first), second);
}

inline uint32_t range_peak(const float* values, uint32_t from, uint32_t to) {
    uint32_t peak = 0;
    for (; from < to; ++from) peak = larger_peak(peak, bits_at(values, from));
    return peak;
}

// A non-negative finite float as count * 2^exponent.
struct float_parts {
    uint32_t count;  // below 2^24
    int32_t exponent;
};

inline float_parts parts_of(uint32_t bits) {
    const uint32_t field = bits >> 23, fraction = bits & 0x7FFFFF;
    if (field == 0) return {fraction, -149};
    return {fraction | 0x800000u, int32_t(field) - 150};
}

// A bar's height: trunc(peak * level_scale) in double (exact there: two 24-bit counts),
// limited to the rows. An infinite peak fills the rows.
inline uint32_t bar_height(uint32_t peak, float_parts level_scale, uint32_t rows) {
    if (peak == infinity_bits) return rows;
    const float_parts p = parts_of(peak);
    const uint64_t count = uint64_t(p.count) * level_scale.count;  // below 2^48: one 32-bit multiply
    const int32_t exponent = p.exponent + level_scale.exponent;
    if (exponent <= -32 && exponent > -64) {  // the usual case: only the product's top word counts
        const uint32_t height = uint32_t(count >> 32) >> (-exponent - 32);
        return height < rows ? height : rows;
    }
    uint64_t height;
    if (count == 0) height = 0;
    else if (exponent < 0) height = exponent <= -64 ? 0 : count >> -exponent;
    else if (exponent >= 32 || (count >> (63 - exponent)) != 0) height = rows;  // 2^32 or more
    else height = count << exponent;
    return height < rows ? uint32_t(height) : rows;
}

// The bar pixel of a peak, all three channels. With w = peak / 2 = m * 2^-s below 1 and s at
// most 45, trunc(full * w + back * (1 - w)) is exact in double and equals
// back + floor((full - back) * m / 2^s), plain_blend working out every case on its own. In
// 32 bits: with m = high * 2^8 + low, floor(d * m / 2^8) = d * high + floor(d * low / 2^8).
inline pixel_value bar_pixel(color_value full, color_value back, uint32_t peak) {
    if (peak == 0) return to_pixel(back) & 0x00FFFFFFu;
    if (peak >= two_bits) return to_pixel(full) & 0x00FFFFFFu;
    const float_parts p = parts_of(peak);
    const int32_t shift = 1 - p.exponent;  // at least 24
    if (shift > 45)
        return make_pixel(plain_blend(red_of(full), red_of(back), peak), plain_blend(green_of(full), green_of(back), peak),
                          plain_blend(blue_of(full), blue_of(back), peak));
    const int32_t high = int32_t(p.count >> 8), low = int32_t(p.count & 0xFF);
    const int32_t rest_shift = std::min(shift - 8, 31);  // the scaled difference is below 2^26
    auto channel = [high, low, rest_shift](uint32_t f, uint32_t b) {
        const int32_t d = int32_t(f) - int32_t(b);
        return uint32_t(int32_t(b) + ((d * high + ((d * low) >> 8)) >> rest_shift));
    };
    return make_pixel(channel(red_of(full), red_of(back)), channel(green_of(full), green_of(back)),
                      channel(blue_of(full), blue_of(back)));
}
// The bars of the usual peaks, from 2^-7 up to below 2, in a few 32-bit steps: there the
// blend's shift (151 - field) is 24 to 31 and the height needs only the top word of its
// product, so both follow from the peak's exponent field directly. For the fields this
// answers for, height() and pixel() give bar_height's and bar_pixel's results.
class usual_bars {
public:
    usual_bars(color_value full, color_value back, float_parts level_scale) {
        // bar_height's usual case: -64 < exponent <= -32 with exponent = field - 150 + the scale's,
        // which holds for every blend field from 1 row to 40959.
        const bool every_field = level_scale.count != 0 && 87 - level_scale.exponent <= lowest_blend_field &&
                                 118 - level_scale.exponent >= highest_blend_field;
        field_range_ = every_field ? uint32_t(highest_blend_field - lowest_blend_field + 1) << 23 : 0;
        scale_count_ = level_scale.count;
        height_shift_base_ = 118 - level_scale.exponent;
        const uint32_t fulls[3] = {red_of(full), green_of(full), blue_of(full)};
        const uint32_t backs[3] = {red_of(back), green_of(back), blue_of(back)};
        negative_channels_ = 0;
        for (int i = 0; i < 3; ++i) {
            const bool negative = fulls[i] < backs[i];
            magnitude_[i] = negative ? backs[i] - fulls[i] : fulls[i] - backs[i];
            negative_channels_ |= uint32_t(negative) << i;
        }
        back_pixel_ = make_pixel(backs[0], backs[1], backs[2]);
    }
    // Which channels have full below back: bit 0 red, 1 green, 2 blue. pixel() takes it as a
    // constant, so that no mask is loaded for each column.
    uint32_t negative_channels() const { return negative_channels_; }
    bool answers_for(uint32_t peak) const { return peak - (uint32_t(lowest_blend_field) << 23) < field_range_; }
    // Not limited to the rows: below 2 * rows, as the peak is below 2 and the scale rows * 0.8.
    uint32_t height(uint32_t peak) const {
        const uint32_t top = uint32_t((uint64_t(count_of(peak)) * scale_count_) >> 32);
        return top >> (height_shift_base_ - int32_t(peak >> 23));
    }
    // back + floor(d * count / 2^s) with d = full - back. |d| * count is below 2^32; for a
    // negative d, floor(-x / 2^s) is ~floor((x - 1) / 2^s), x being at least 2^23. Each channel
    // ends in 0 to 255, so the three steps add onto the background's pixel with no carry between
    // channels.
    template <uint32_t negative_channels>
    pixel_value pixel(uint32_t peak) const {
        const uint32_t count = count_of(peak), shift = 151 - (peak >> 23);
        return back_pixel_ + (step<negative_channels & 1>(magnitude_[0], count, shift) << 16) +
               (step<negative_channels & 2>(magnitude_[1], count, shift) << 8) +
               step<negative_channels & 4>(magnitude_[2], count, shift);
    }

private:
    static constexpr int32_t lowest_blend_field = 120, highest_blend_field = 127;
    static uint32_t count_of(uint32_t peak) { return (peak & 0x7FFFFFu) | 0x800000u; }
    template <uint32_t negative>
    static uint32_t step(uint32_t magnitude, uint32_t count, uint32_t shift) {
        constexpr uint32_t mask = negative ? ~0u : 0u;
        return ((magnitude * count + mask) >> shift) ^ mask;
    }
    uint32_t field_range_, scale_count_;  // field_range_: the blend fields' span of bits, or 0
    int32_t height_shift_base_;
    pixel_value back_pixel_;
    uint32_t magnitude_[3];  // |full - back| per channel
    uint32_t negative_channels_;
};

// find_peaks for `stereo` spectra (two channels) or for any count of channels.
template <bool stereo, class peak_finder>
void find_peaks_of(const frame_target& target, const float* values, uint32_t channels, peak_finder peak_of) {
    if (stereo) channels = 2;
    const uint32_t* end_bin = target.column_end_bins;
    const uint32_t* const last_end_bin = end_bin + target.width;
    uint32_t* peaks = target.bar_scratch;
    uint32_t bin = 0;
    // Pointers, not an index: the i686's registers hold all the loop needs.
    for (; end_bin != last_end_bin; ++end_bin, ++peaks) {
        const uint32_t end = *end_bin;
        uint32_t peak = 0;
        if (stereo && end == bin + 1) [[likely]] {
            peak = two_value_peak(bits_at(values, 2 * bin), bits_at(values, 2 * bin + 1));
            bin = end;
        } else if (end > bin) {
            peak = peak_of(values, channels * bin, channels * end);
            bin = end;
        }
        *peaks = peak;
    }
}

// Each column's peak over the bins from where the columns before it stopped up to its end bin,
// as float bits into the first bar scratch array, from peak_of(values, from, to). Most columns
// of wide layouts take one bin, which for two channels is two values compared inline.
template <class peak_finder>
void find_peaks(const frame_target& target, const spectrum_values& spectrum, peak_finder peak_of) {
    if (spectrum.channels == 2) find_peaks_of<true>(target, spectrum.values, 2, peak_of);
    else find_peaks_of<false>(target, spectrum.values, spectrum.channels, peak_of);
}

// A bar whose peak usual_bars does not answer for: a tiny or a huge one, infinity, no peak.
// Rare, and kept out of the columns' loop, which then keeps its registers for the usual bars.
struct any_bar {
    uint32_t height;
    pixel_value pixel;
};
[[gnu::noinline, gnu::cold]] inline any_bar unusual_bar(uint32_t peak, float_parts level_scale, uint32_t rows,
                                                        color_value full, color_value back) {
    return {bar_height(peak, level_scale, rows), bar_pixel(full, back, peak)};
}

// The bars for one set of negative channels: each column's bar pixel into the first bar scratch
// array, over its peak, and its height either onto the lists of bar ends (`listed`) or into the
// second array. With one array read and written in place, one index walks the columns; two
// columns a step, an even and an odd one, so that each knows its list without working it out.
// A listed column goes on its list as soon as its height is known, and its pixel is stored
// whatever the height: the few bars of no rows are set to the background afterwards, from their
// list, so that the step keeps no height to the end.
template <uint32_t negative_channels, bool listed>
void make_bars_with(const frame_target& target, const usual_bars& usual, const frame_colors& colors,
                    float_parts level_scale, frame_draw_steps::bar_ends* ends) {
    const uint32_t width = target.width, rows = target.height;
    uint32_t* row_pixels = target.bar_scratch;
    uint32_t* heights = target.bar_scratch + width;
    uint32_t* next_ending = target.bar_scratch + 2 * size_t(width);
    const color_value full = colors.max_color, back = colors.display_color;
    const pixel_value background = to_pixel(back);
    auto place = [&](uint32_t c, uint32_t parity, uint32_t height) __attribute__((always_inline)) {
        if (listed) ends->push(next_ending, c, parity, height);
        else heights[c] = height;
    };
    auto make_bar = [&](uint32_t c, uint32_t parity) __attribute__((always_inline)) {
        const uint32_t peak = row_pixels[c];
        uint32_t height;
        pixel_value bar;
        if (usual.answers_for(peak)) [[likely]] {
            height = usual.height(peak);
            place(c, parity, height);
            bar = usual.pixel<negative_channels>(peak);
        } else if (peak == 0) {  // columns without bins of their own
            height = 0;
            place(c, parity, height);
            bar = background;
        } else {
            const any_bar unusual = unusual_bar(peak, level_scale, rows, full, back);
            height = unusual.height;
            place(c, parity, height);
            bar = unusual.pixel;
        }
        row_pixels[c] = listed || height != 0 ? bar : background;
    };
    const uint32_t paired_width = width & ~1u;
    for (uint32_t c = 0; c != paired_width; c += 2) {
        make_bar(c, 0);
        make_bar(c + 1, 1);
    }
    if (width & 1) make_bar(paired_width, 0);
    if (listed) {
        for (uint32_t parity = 0; parity < 2; ++parity)
            for (uint32_t at = ends->first(0, parity); at != frame_draw_steps::bar_ends::no_column; at = next_ending[at])
                row_pixels[at] = background;
    }
}

using bar_maker = void (*)(const frame_target&, const usual_bars&, const frame_colors&, float_parts,
                           frame_draw_steps::bar_ends*);

// make_bars_with for each set of negative channels, indexed by usual_bars::negative_channels().
template <bool listed, uint32_t... negative_channels>
constexpr std::array<bar_maker, sizeof...(negative_channels)> bar_makers(
    std::integer_sequence<uint32_t, negative_channels...>) {
    return {make_bars_with<negative_channels, listed>...};
}

// The bars and their rows from the peaks find_peaks left in the first bar scratch array.
inline void draw_bars_from_peaks(const frame_target& target, const frame_colors& colors) {
    const float_parts level_scale = parts_of(std::bit_cast<uint32_t>(level_scale_for_rows(target.height)));
    const usual_bars usual(colors.max_color, colors.display_color, level_scale);
    static constexpr auto listed_makers = bar_makers<true>(std::make_integer_sequence<uint32_t, 8>());
    static constexpr auto unlisted_makers = bar_makers<false>(std::make_integer_sequence<uint32_t, 8>());
    const pixel_value background = to_pixel(colors.display_color);
    if (target.height <= frame_draw_steps::listed_rows) {
        frame_draw_steps::bar_ends ends(target.height);
        listed_makers[usual.negative_channels()](target, usual, colors, level_scale, &ends);
        frame_draw_steps::fill_listed_rows(target, background, ends);
    } else {
        unlisted_makers[usual.negative_channels()](target, usual, colors, level_scale, nullptr);
        frame_draw_steps::fill_bar_rows(target, 0, background);
    }
}
}  // namespace bar_arithmetic
