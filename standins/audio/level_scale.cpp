#include "standins/audio/level_scale.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// log2 of a positive, finite, normal float to within 1e-7: the exponent from the bits, and the
// series of atanh for the mantissa taken into [sqrt(1/2), sqrt(2)). The C library's log2f
// costs the preview under Wine as much as the rest of a tick together.
float log2_of_normal(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = int(bits >> 23) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;  // the mantissa as a number in [1, 2)
    float mantissa;
    std::memcpy(&mantissa, &bits, sizeof mantissa);
    if (mantissa > 1.41421356f) {
        mantissa *= 0.5f;
        ++exponent;
    }
    const float t = (mantissa - 1.0f) / (mantissa + 1.0f), t2 = t * t;
    // ln m = 2 atanh t = 2 (t + t^3/3 + t^5/5 + t^7/7 + ...), |t| <= 0.1716
    const float ln = 2.0f * t * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9)))));
    return float(exponent) + ln * 1.44269504f;
}


#ifdef __SSE2__
// log2_of_normal on four floats at once.
__m128 log2_of_normal(__m128 x) {
    const __m128i bits = _mm_castps_si128(x);
    __m128 exponent = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
    __m128 mantissa = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    const __m128 above = _mm_cmpgt_ps(mantissa, _mm_set1_ps(1.41421356f));
    mantissa = _mm_sub_ps(mantissa, _mm_and_ps(above, _mm_mul_ps(mantissa, _mm_set1_ps(0.5f))));
    exponent = _mm_add_ps(exponent, _mm_and_ps(above, _mm_set1_ps(1.0f)));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 t = _mm_div_ps(_mm_sub_ps(mantissa, one), _mm_add_ps(mantissa, one)), t2 = _mm_mul_ps(t, t);
    __m128 series = _mm_add_ps(_mm_set1_ps(1.0f / 7), _mm_mul_ps(t2, _mm_set1_ps(1.0f / 9)));
    series = _mm_add_ps(_mm_set1_ps(1.0f / 5), _mm_mul_ps(t2, series));
    series = _mm_add_ps(_mm_set1_ps(1.0f / 3), _mm_mul_ps(t2, series));
    series = _mm_add_ps(one, _mm_mul_ps(t2, series));
    return _mm_add_ps(exponent, _mm_mul_ps(_mm_mul_ps(t, series), _mm_set1_ps(2.0f * 1.44269504f)));
}
#endif
}  // namespace

void scale_to_levels(float* values, unsigned count, float gain) {
    // Below this the level is 0: m g <= 10^(-range / 20).
    const float floor = float(std::pow(10.0, -level_range_db / 20.0)) / gain;
    const float per_log2 = float(20.0 * std::log10(2.0) / level_range_db);
    const float offset = float(1.0 + 20.0 * std::log10(double(gain)) / level_range_db);
    unsigned i = 0;
#ifdef __SSE2__
    const __m128 floor4 = _mm_set1_ps(floor), largest = _mm_set1_ps(FLT_MAX);
    for (; i + 4 <= count; i += 4) {
        const __m128 m = _mm_loadu_ps(values + i);
        const __m128 shown = _mm_cmpgt_ps(m, floor4);  // false for NaN
        const __m128 level = _mm_add_ps(_mm_set1_ps(offset),
                                        _mm_mul_ps(_mm_set1_ps(per_log2), log2_of_normal(_mm_min_ps(_mm_max_ps(m, floor4), largest))));
        _mm_storeu_ps(values + i, _mm_and_ps(shown, _mm_max_ps(level, _mm_setzero_ps())));
    }
#endif
    for (; i < count; ++i) {
        const float m = values[i];
        values[i] = m > floor ? std::max(0.0f, offset + per_log2 * log2_of_normal(std::min(m, FLT_MAX))) : 0.0f;
    }
}
