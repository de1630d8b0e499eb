#pragma once
// The floors' scan of a spectrum: four running maxima, as a good scan of contiguous floats
// does it.
#include <algorithm>
#include <cstdint>

inline float max_scan(const float* values, uint32_t count) {
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f, m3 = 0.0f;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        m0 = values[i] > m0 ? values[i] : m0;
        m1 = values[i + 1] > m1 ? values[i + 1] : m1;
        m2 = values[i + 2] > m2 ? values[i + 2] : m2;
        m3 = values[i + 3] > m3 ? values[i + 3] : m3;
    }
    for (; i < count; ++i) m0 = values[i] > m0 ? values[i] : m0;
    return std::max(std::max(m0, m1), std::max(m2, m3));
}
