// The frame drawing on MMX registers, for processors with MMX but without SSE2: the spectrum's
// scan two 32-bit lanes at a time, the integer arithmetic of the plain drawing per column, and
// the rows as the drawings share them. It is compiled for MMX here alone, through the target pragma; headers come
// before the pragma, so that their inline functions, which the linker may share with other
// files, stay without MMX. The MMX registers are the x87 registers: the drawing ends with emms,
// which leaves every x87 register empty, as the calling code expects.
#include "engine/frame_draw.h"

#if NELK_HAS_MMX_DRAWING
#include <algorithm>
#include <cstring>

#include "engine/bar_arithmetic.h"
#include "engine/frame_draw_steps.h"

namespace {
using namespace bar_arithmetic;

__attribute__((target("mmx"))) uint32_t range_peak_mmx(const float* values, uint32_t from, uint32_t to);

// The peak finder of the columns' loop, which is code without MMX: short ranges inline, long
// ones on the MMX registers.
constexpr uint32_t shortest_mmx_range = 16;
uint32_t column_peak(const float* values, uint32_t from, uint32_t to) {
    return to - from < shortest_mmx_range ? range_peak(values, from, to) : range_peak_mmx(values, from, to);
}
}  // namespace

#pragma GCC push_options
#pragma GCC target("mmx")

#include <mmintrin.h>

namespace {

__m64 load_pair(const void* at) {
    __m64 pair;
    std::memcpy(&pair, at, sizeof pair);
    return pair;
}

// Peaks as float bits, two lanes at a time: a positive NaN counts as 0, and the signed compare
// passes over every negative value, so each lane keeps the largest value from +0 to +infinity.
// Two running pairs, so that each compare waits for the one two pairs before it.
__m64 larger_pair(__m64 pair, __m64 peaks, __m64 infinity) {
    pair = _mm_andnot_si64(_mm_cmpgt_pi32(pair, infinity), pair);
    const __m64 greater = _mm_cmpgt_pi32(pair, peaks);
    return _mm_or_si64(_mm_and_si64(greater, pair), _mm_andnot_si64(greater, peaks));
}

uint32_t range_peak_mmx(const float* values, uint32_t from, uint32_t to) {
    const __m64 infinity = _mm_set1_pi32(int32_t(infinity_bits));
    __m64 peaks = _mm_setzero_si64(), more_peaks = _mm_setzero_si64();
    for (; to - from >= 4; from += 4) {
        peaks = larger_pair(load_pair(values + from), peaks, infinity);
        more_peaks = larger_pair(load_pair(values + from + 2), more_peaks, infinity);
    }
    peaks = larger_pair(more_peaks, peaks, infinity);
    const uint32_t low = uint32_t(_mm_cvtsi64_si32(peaks)), high = uint32_t(_mm_cvtsi64_si32(_mm_srli_si64(peaks, 32)));
    return std::max(std::max(low, high), range_peak(values, from, to));
}

void draw_bars(const frame_target& target, const spectrum_values& spectrum, const frame_colors& colors) {
    find_peaks(target, spectrum, [](const float* values, uint32_t from, uint32_t to) { return column_peak(values, from, to); });
    _mm_empty();
    draw_bars_from_peaks(target, colors);
}
}  // namespace

void draw_frame_mmx(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                    const frame_colors& colors) {
    frame_draw_steps::draw_frame_with(draw_bars, target, spectrum, half_fft, colors);
}

#pragma GCC pop_options
#endif
