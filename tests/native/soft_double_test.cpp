// The integer double arithmetic against this processor's own SSE2 double arithmetic, which
// rounds to nearest even: random operands over wide and narrow exponent spreads, whole numbers
// and halves (where ties and cancellations happen), and the layout's and colour editor's own
// kinds of operands.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "engine/soft_double.h"

namespace {
// Results are compared as bits because == takes 0.0 and -0.0 for equal and would let a wrong sign
// through.
uint64_t bits_of(double v) { return std::bit_cast<uint64_t>(v); }
soft_double soft(double v) { return soft_from_bits(bits_of(v)); }

// Operands from several families, so that exponents meet both near and far apart.
class operands {
public:
    explicit operands(uint64_t seed) : random(seed) {}
    double next() {
        switch (random() % 5) {
        case 0: return std::ldexp(uniform(random), int(random() % 200) - 100);
        // Exponents this close make subtraction cancel leading bits, while the family above,
        // spread over 200 powers of two, often leaves one operand too small to change the sum.
        case 1: return std::ldexp(uniform(random), int(random() % 8) - 4);
        case 2: return double(int64_t(random() % 2001) - 1000);                // whole numbers
        case 3: return double(int64_t(random() % 4001) - 2000) / 64.0;         // few bits: ties
        // Random sign and fraction bits under an exponent field of 993 to 1052, so magnitudes run
        // from 2^-30 to just under 2^30, and zero, subnormals, infinities and NaN cannot come up
        // here.
        default: return std::bit_cast<double>((random() & 0x800FFFFFFFFFFFFFull) | (uint64_t(1023 + random() % 60 - 30) << 52));
        }
    }
    // Never returns 0: two cases add 1 and the last sets the lowest bit.
    uint32_t divisor() {
        switch (random() % 3) {
        case 0: return 1 + uint32_t(random() % 255);
        case 1: return 1 + uint32_t(random() % 100000);
        default: return uint32_t(random() | 1);
        }
    }

private:
    std::mt19937_64 random;
    std::uniform_real_distribution<double> uniform{-1.0, 1.0};
};
}  // namespace

TEST(SoftDouble, AddSubtractMultiplyAndDivideAsSse2Does) {
    operands in(11);
    for (int i = 0; i < 2000000; ++i) {
        const double a = in.next(), b = in.next();
        const uint32_t d = in.divisor();
        ASSERT_EQ(soft_bits(soft_add(soft(a), soft(b))), bits_of(a + b)) << a << " + " << b;
        ASSERT_EQ(soft_bits(soft_sub(soft(a), soft(b))), bits_of(a - b)) << a << " - " << b;
        ASSERT_EQ(soft_bits(soft_mul(soft(a), soft(b))), bits_of(a * b)) << a << " * " << b;
        // Every uint32_t converts to double exactly, so the expected quotient is rounded just
        // once, in the division.
        ASSERT_EQ(soft_bits(soft_div(soft(a), d)), bits_of(a / d)) << a << " / " << d;
    }
}

TEST(SoftDouble, SignedZerosAndExactCancellation) {
    // The sign of a zero result depends on the operands: 1.0 + -1.0 gives 0.0, -0.0 + -0.0 stays
    // -0.0, and -1.0 * 0.0 gives -0.0.
    for (double a : {0.0, -0.0, 1.0, -1.0, 0.1, -1e-30})
        for (double b : {0.0, -0.0, 1.0, -1.0, 0.1, 1e-30}) {
            EXPECT_EQ(soft_bits(soft_add(soft(a), soft(b))), bits_of(a + b)) << a << " + " << b;
            EXPECT_EQ(soft_bits(soft_sub(soft(a), soft(b))), bits_of(a - b)) << a << " - " << b;
            EXPECT_EQ(soft_bits(soft_mul(soft(a), soft(b))), bits_of(a * b)) << a << " * " << b;
        }
    EXPECT_EQ(soft_bits(soft_div(soft(-0.0), 3)), bits_of(-0.0));
}

TEST(SoftDouble, WholeNumbersAndFloatsComeInExactly) {
    // No magnitude here exceeds 2^53, so double(v) is exact and the comparison involves no
    // rounding.
    for (int64_t v : {int64_t(0), int64_t(1), int64_t(-1), int64_t(255), int64_t(INT32_MIN), int64_t(UINT32_MAX),
                      (int64_t(1) << 53) - 1, -(int64_t(1) << 53)})
        EXPECT_EQ(soft_bits(soft_from_int(v)), bits_of(double(v))) << v;
    for (float v : {0.0f, -0.0f, 1.0f, 0.2f, -3.5e-39f, FLT_TRUE_MIN, FLT_MIN, FLT_MAX, 85.33333f,
                    std::bit_cast<float>(0x3b808081u), std::bit_cast<float>(0x3E62AFFCu)})
        EXPECT_EQ(soft_bits(soft_from_float(v)), bits_of(double(v))) << v;
    for (double v : {DBL_TRUE_MIN, -DBL_MIN / 3, 1e-310})  // subnormal doubles come in normalised
        EXPECT_EQ(soft_bits(soft_mul(soft(v), soft(0x1p600))), bits_of(v * 0x1p600)) << v;
}

TEST(SoftDouble, ToFloatAsTheConversionRounds) {
    // The values sit on rounding edges. 3.4028235677973366e38 lies halfway between FLT_MAX and
    // 2^128 and becomes infinity, while the double just below it becomes FLT_MAX. 1 + 2^-24 is a
    // tie that goes down to 1, an extra 2^-52 breaks the tie upwards, and 1 + 2^-23 + 2^-24 is a
    // tie that goes up to 1 + 2^-22.
    for (double v : {0.1, 1.0 / 3.0, 56.000000834465027, 1e39, -1e-46, 0.0, -0.0, double(FLT_MAX), 3.4028235677973366e38,
                     3.4028235677973362e38, double(FLT_TRUE_MIN) / 2, double(FLT_TRUE_MIN) * 1.5, double(FLT_MIN) * (1 - 0x1p-25),
                     1.0 + 0x1p-24, 1.0 + 0x1p-24 + 0x1p-52, 1.0 + 0x1p-23 + 0x1p-24})
        EXPECT_EQ(std::bit_cast<uint32_t>(soft_to_float(soft(v))), std::bit_cast<uint32_t>(float(v))) << v;
    std::mt19937_64 random(5);
    for (int i = 0; i < 1000000; ++i) {
        // Around the float range's ends as well as inside it.
        const uint64_t field = 1023 + int(random() % 300) - 150 + (i % 3 == 0 ? -(int)(random() % 30) : 0);
        // The exponent field runs from 844 to 1172, that is 2^-179 to 2^149, so the conversions
        // reach zero, float subnormals and infinity as well as normal floats.
        const double v = std::bit_cast<double>((random() & 0x800FFFFFFFFFFFFFull) | (field << 52));
        ASSERT_EQ(std::bit_cast<uint32_t>(soft_to_float(soft(v))), std::bit_cast<uint32_t>(float(v))) << v;
    }
}
