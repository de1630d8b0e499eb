// The frame drawing on SSE2 vectors. It is compiled for SSE2 (and scalar arithmetic on SSE2)
// here alone, through the target pragma, so that no code outside it may need SSE2: the rest of
// the program runs on processors without it. Headers come before the pragma, so that their
// inline functions, which the linker may share with other files, stay without SSE2; the
// intrinsics come after it, defined for the same target as the code that uses them.
#include "engine/frame_draw.h"

#if NELK_HAS_SSE2_DRAWING
#include <algorithm>

#include "engine/frame_draw_steps.h"

#pragma GCC push_options
#if defined(__i386__)
// Every SSE2 processor has the Pentium Pro's instructions too (CMOV among them).
#pragma GCC target("arch=pentium4,tune=generic,fpmath=sse")
#else
#pragma GCC target("sse2,fpmath=sse")
#endif

#include <emmintrin.h>

namespace {

double min_of(double a, double b) { return a < b ? a : b; }

// The scratch, laid out in bar_scratch: per column its bar pixel (the background for a bar of
// no rows), and its bar height with the top bit flipped, so that a signed compare orders heights
// as unsigned.
struct bar_arrays {
    uint32_t* row_pixels;
    uint32_t* flipped_heights;
};

bar_arrays bars_of(const frame_target& target) {
    return {target.bar_scratch, target.bar_scratch + target.width};
}

constexpr uint32_t top_bit = 0x80000000u;

// Peaks. A running maximum that starts at +0 and takes a value only when it is greater never
// holds NaN or -0, so maxps(value, peak) (value > peak ? value : peak) folds values into it in
// any order with the same result: the largest value, or +0 when none is above 0.

float horizontal_peak(__m128 peaks) {
    peaks = _mm_max_ps(_mm_movehl_ps(peaks, peaks), peaks);
    peaks = _mm_max_ps(_mm_shuffle_ps(peaks, peaks, 1), peaks);
    return _mm_cvtss_f32(peaks);
}

// Largest of 0 and values[from, to).
float range_peak(const float* values, uint32_t from, uint32_t to) {
    __m128 peaks = _mm_setzero_ps();
    for (; to - from >= 4; from += 4) peaks = _mm_max_ps(_mm_loadu_ps(values + from), peaks);
    float peak = horizontal_peak(peaks);
    for (; from < to; ++from) peak = values[from] > peak ? values[from] : peak;
    return peak;
}

// Peaks of four columns that take one bin each, bins `bin` to bin + 3, of one or two channels.
__m128 one_bin_peaks(const float* values, uint32_t channels, uint32_t bin) {
    const __m128 zero = _mm_setzero_ps();
    if (channels == 1) return _mm_max_ps(_mm_loadu_ps(values + bin), zero);
    const __m128 low = _mm_loadu_ps(values + 2 * size_t(bin)), high = _mm_loadu_ps(values + 2 * size_t(bin) + 4);
    const __m128 first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_max_ps(second, _mm_max_ps(first, zero));
}

// Whether columns c to c + 3 end at bins bin + 1 to bin + 4: one new bin each.
bool next_four_take_one_bin(const uint32_t* end_bins, uint32_t c, uint32_t bin) {
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end_bins + c));
    const __m128i expected = _mm_add_epi32(_mm_set1_epi32(int32_t(bin)), _mm_setr_epi32(1, 2, 3, 4));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(ends, expected)) == 0xFFFF;
}

// Each column's peak over the bins from where the previous columns stopped up to its end bin.
// Most columns of wide layouts take one bin each, four of them at a time.
void find_peaks(const frame_target& target, const spectrum_values& spectrum) {
    const uint32_t width = target.width, channels = spectrum.channels;
    const uint32_t* end_bins = target.column_end_bins;
    const float* values = spectrum.values;
    float* peaks = target.peak_scratch;
    const bool by_four = channels == 1 || channels == 2;
    uint32_t bin = 0;
    for (uint32_t c = 0; c < width;) {
        if (by_four && width - c >= 4 && next_four_take_one_bin(end_bins, c, bin)) {
            _mm_storeu_ps(peaks + c, one_bin_peaks(values, channels, bin));
            bin += 4;
            c += 4;
            continue;
        }
        const uint32_t end = end_bins[c];
        peaks[c] = end > bin ? range_peak(values, channels * bin, channels * end) : 0.0f;
        bin = std::max(bin, end);
        ++c;
    }
}

// Bars. The colour blend and the height in double precision, two columns per vector. A
// blend lies in 0 to 255, so it needs no mask, and its truncation may go through int32.

struct bar_constants {
    __m128d full[3], background[3];  // red, green, blue
    __m128d level_scale, convertible_rows;
    __m128i background_pixel;
    __m128i top_bit;
};

bar_constants constants_for(const frame_colors& colors, float level_scale, uint32_t rows) {
    bar_constants k;
    const uint32_t full[3] = {red_of(colors.max_color), green_of(colors.max_color), blue_of(colors.max_color)};
    const uint32_t back[3] = {red_of(colors.display_color), green_of(colors.display_color),
                              blue_of(colors.display_color)};
    for (int i = 0; i < 3; ++i) {
        k.full[i] = _mm_set1_pd(double(full[i]));
        k.background[i] = _mm_set1_pd(double(back[i]));
    }
    k.level_scale = _mm_set1_pd(double(level_scale));
    // Heights below this convert through int32; the panel's bitmaps have at most 64 rows.
    k.convertible_rows = _mm_set1_pd(min_of(double(rows), double(INT32_MAX)));
    k.background_pixel = _mm_set1_epi32(int32_t(to_pixel(colors.display_color)));
    k.top_bit = _mm_set1_epi32(int32_t(top_bit));
    return k;
}

// One colour channel of four columns, from the two halves' weights.
__m128i blend_four(const __m128d full, const __m128d background, const __m128d weight[2], const __m128d rest[2]) {
    const __m128i low = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(full, weight[0]), _mm_mul_pd(background, rest[0])));
    const __m128i high = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(full, weight[1]), _mm_mul_pd(background, rest[1])));
    return _mm_unpacklo_epi64(low, high);
}

// A bar's height: the peak times the level scale, clamped to the rows. The peak may be huge
// or infinite, and with no rows infinity times 0 is NaN: the clamp answers for it too.
uint32_t bar_height(float peak, float level_scale, uint32_t rows) {
    const double convertible_rows = min_of(double(rows), double(INT32_MAX));
    const double height = double(peak) * double(level_scale);
    const double clamped = height < convertible_rows ? height : convertible_rows;
    return clamped < convertible_rows ? uint32_t(int32_t(clamped)) : rows;
}

// The same for four columns, as long as the rows convert through int32: minpd(a, b) is
// a < b ? a : b, and the clamp converts to the rows themselves.
__m128i heights_of_four(const bar_constants& k, const __m128d peak[2]) {
    const __m128i low = _mm_cvttpd_epi32(_mm_min_pd(_mm_mul_pd(peak[0], k.level_scale), k.convertible_rows));
    const __m128i high = _mm_cvttpd_epi32(_mm_min_pd(_mm_mul_pd(peak[1], k.level_scale), k.convertible_rows));
    return _mm_unpacklo_epi64(low, high);
}

// The bars of four columns from their peaks.
void bars_of_four(const bar_constants& k, const float* peaks, uint32_t* row_pixels, uint32_t* flipped_heights) {
    const __m128 peak4 = _mm_loadu_ps(peaks);
    const __m128d peak[2] = {_mm_cvtps_pd(peak4), _mm_cvtps_pd(_mm_movehl_ps(peak4, peak4))};
    const __m128d half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0);
    __m128d weight[2], rest[2];
    for (int i = 0; i < 2; ++i) {
        weight[i] = _mm_min_pd(_mm_mul_pd(peak[i], half), one);  // peaks are never NaN
        rest[i] = _mm_sub_pd(one, weight[i]);
    }
    const __m128i red = blend_four(k.full[0], k.background[0], weight, rest);
    const __m128i green = blend_four(k.full[1], k.background[1], weight, rest);
    const __m128i blue = blend_four(k.full[2], k.background[2], weight, rest);
    const __m128i bar = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(red, 16), _mm_slli_epi32(green, 8)), blue);
    const __m128i heights = heights_of_four(k, peak);
    const __m128i no_rows = _mm_cmpeq_epi32(heights, _mm_setzero_si128());
    const __m128i shown = _mm_or_si128(_mm_andnot_si128(no_rows, bar), _mm_and_si128(no_rows, k.background_pixel));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row_pixels), shown);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(flipped_heights), _mm_xor_si128(heights, k.top_bit));
}

void make_bars(const frame_target& target, const frame_colors& colors, float level_scale) {
    const uint32_t width = target.width, rows = target.height;
    const bar_constants k = constants_for(colors, level_scale, rows);
    const bar_arrays bars = bars_of(target);
    const float* peaks = target.peak_scratch;
    uint32_t c = 0;
    for (; width - c >= 4; c += 4) {
        bars_of_four(k, peaks + c, bars.row_pixels + c, bars.flipped_heights + c);
    }
    if (c < width) {  // the last columns through a padded group of four
        float last_peaks[4] = {};
        uint32_t row_pixels[4], flipped_heights[4];
        std::copy(peaks + c, peaks + width, last_peaks);
        bars_of_four(k, last_peaks, row_pixels, flipped_heights);
        std::copy(row_pixels, row_pixels + (width - c), bars.row_pixels + c);
        std::copy(flipped_heights, flipped_heights + (width - c), bars.flipped_heights + c);
    }
    if (rows > uint32_t(INT32_MAX)) {
        for (c = 0; c < width; ++c) bars.flipped_heights[c] = bar_height(peaks[c], level_scale, rows) ^ top_bit;
    }
}

// The rows from the bars. For bitmaps the row steps list, the heights are first made at most
// the rows here, where that is a CMOV on each column (the shared code, built for processors
// without CMOV, would branch on each).
void fill_rows(const frame_target& target, pixel_value background) {
    const uint32_t width = target.width, rows = target.height;
    if (rows > frame_draw_steps::listed_rows) return frame_draw_steps::fill_bar_rows(target, top_bit, background);
    uint32_t* heights = target.bar_scratch + width;
    for (uint32_t c = 0; c < width; ++c) {
        const uint32_t height = heights[c] ^ top_bit;
        heights[c] = height < rows ? height : rows;
    }
    frame_draw_steps::fill_rows_of_heights(target, background);
}

void draw_bars(const frame_target& target, const spectrum_values& spectrum, const frame_colors& colors) {
    find_peaks(target, spectrum);
    make_bars(target, colors, level_scale_for_rows(target.height));
    fill_rows(target, to_pixel(colors.display_color));
}
}  // namespace

void draw_frame_sse2(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                     const frame_colors& colors) {
    frame_draw_steps::draw_frame_with(draw_bars, target, spectrum, half_fft, colors);
}

#pragma GCC pop_options
#endif
