// The conversions on the double's bits against the processor's own SSE2 truncations.
#include <gtest/gtest.h>

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "engine/float_conversions.h"

namespace {
int32_t sse2_int32(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }
// Truncates to 64 bits and keeps the low half: 4294967295.5 gives 4294967295, 4294967296.0 gives 0
// and -1.0 gives 4294967295.
uint32_t sse2_uint32(double v) { return uint32_t(_mm_cvttsd_si64(_mm_set_sd(v))); }

void expect_as_sse2(double v) {
    EXPECT_EQ(truncate_to_int32(v), sse2_int32(v)) << v;
    EXPECT_EQ(truncate_to_uint32(v), sse2_uint32(v)) << v;
}
}  // namespace

TEST(FloatConversions, TruncateAsSse2Does) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, -0.0, 0.5, -0.5, 0.9999999999999999, 1.0, -1.0, 1.5, -1.5, 255.49, 255.5, 2147483647.0,
                     2147483647.75, 2147483648.0, -2147483648.0, -2147483648.75, -2147483649.0, 4294967295.5,
                     4294967296.0, 1e15, -1e15, 9223372036854775807.0, -9223372036854775808.0, 1e300, -1e300, inf,
                     -inf, std::numeric_limits<double>::quiet_NaN(), DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN})
        expect_as_sse2(v);
    std::mt19937_64 random(3);
    for (int i = 0; i < 100000; ++i) {
        // The exponent runs from -8 to 71, so values range from small fractions to magnitudes
        // beyond both the 32-bit and the 64-bit integers.
        const double v = std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random), int(random() % 80) - 8);
        expect_as_sse2(v);
        // Stops at the first value that differs instead of reporting up to 100000 of them.
        if (HasFailure()) return;
    }
}
