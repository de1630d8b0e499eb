#pragma once
// The floors' work in 16-byte vectors, the fastest this machine has: a fill of a bitmap, and
// a scan of the spectrum's floats for their maximum.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

__attribute__((target("sse2"))) inline void fill_pixels(uint32_t* pixels, size_t count, uint32_t colour) {
    const __m128i four = _mm_set1_epi32(int(colour));
    size_t i = 0;
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), four);
    for (; i < count; ++i) pixels[i] = colour;
}

// maxps(v, m) is v > m ? v : m, as the scalar scan.
__attribute__((target("sse2"))) inline float scan_peak(const float* values, uint32_t count) {
    __m128 m0 = _mm_setzero_ps(), m1 = _mm_setzero_ps();
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        m0 = _mm_max_ps(_mm_loadu_ps(values + i), m0);
        m1 = _mm_max_ps(_mm_loadu_ps(values + i + 4), m1);
    }
    m0 = _mm_max_ps(m0, m1);
    m0 = _mm_max_ps(_mm_movehl_ps(m0, m0), m0);
    m0 = _mm_max_ss(_mm_shuffle_ps(m0, m0, 1), m0);
    float peak = _mm_cvtss_f32(m0);
    for (; i < count; ++i) peak = values[i] > peak ? values[i] : peak;
    return peak;
}
