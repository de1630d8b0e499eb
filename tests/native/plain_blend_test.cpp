// The plain drawing's integer blend against the blend in double arithmetic, over peaks of every
// size, most of all the tiny ones where the double steps round, and small whole numbers times
// a power of two, where roundings tie.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "engine/frame_draw_plain.h"

namespace {
uint32_t double_blend(uint32_t full, uint32_t back, float peak) {
    const double weight = std::min(double(peak) * 0.5, 1.0);
    return uint32_t(std::trunc(double(full) * weight + double(back) * (1.0 - weight)));
}
}  // namespace

TEST(PlainBlend, IsTheDoubleBlend) {
    std::mt19937 random(17);
    for (int i = 0; i < 3000000; ++i) {
        const int exponent = std::uniform_int_distribution<int>(-152, 2)(random);
        const float mantissa = i % 2 ? std::uniform_real_distribution<float>(1.0f, 2.0f)(random)
                                     : float(std::uniform_int_distribution<int>(1, 16)(random));
        const float peak = std::ldexp(mantissa, exponent);
        const uint32_t full = random() & 255, back = i % 3 ? random() & 255 : full ^ (random() & 3);
        ASSERT_EQ(plain_blend(full, back, std::bit_cast<uint32_t>(peak)), double_blend(full, back, peak))
            << full << " " << back << " " << std::hexfloat << peak;
    }
    for (float peak : {0.0f, std::numeric_limits<float>::denorm_min(), FLT_MIN, 1.0f, 2.0f, FLT_MAX,
                       std::numeric_limits<float>::infinity()})
        for (uint32_t full : {0u, 1u, 127u, 255u})
            for (uint32_t back : {0u, 1u, 128u, 255u})
                EXPECT_EQ(plain_blend(full, back, std::bit_cast<uint32_t>(peak)), double_blend(full, back, peak));
}
