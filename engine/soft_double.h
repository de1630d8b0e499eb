#pragma once
// IEEE double arithmetic with rounding to nearest even, worked out in integers: the same
// results whatever the x87 unit's precision and rounding are set to, without touching its
// control word. Each operation rounds once, exactly as an SSE2 double operation does.
//
// The exponent is not bounded: values never become subnormal or infinite here, so the results
// equal IEEE double's wherever the true results stay in the normal range (magnitudes from 2^-1022
// to below 2^1024). Callers show that theirs do. Inputs are finite.
#include <bit>
#include <cstdint>
#include <utility>

struct soft_double {
    uint64_t significand;  // 0, or from 2^52 to below 2^53
    int32_t exponent;      // the value is significand * 2^exponent
    bool negative;
};

namespace soft_double_detail {
constexpr uint64_t implicit_bit = uint64_t(1) << 52;

// (x + e) * 2^exponent rounded to 53 bits, where 0 < e < 1 when `sticky`, else e = 0. When
// `sticky`, x has at least 54 bits, so that e lies below the last bit that rounding drops.
constexpr soft_double rounded(bool negative, int32_t exponent, uint64_t x, bool sticky) {
    if (x == 0) return {0, 0, false};
    const int32_t shift = std::bit_width(x) - 53;
    if (shift <= 0) return {x << -shift, exponent + shift, negative};
    uint64_t kept = x >> shift;
    const uint64_t rest = x & ((uint64_t(1) << shift) - 1), half = uint64_t(1) << (shift - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1)))) ++kept;
    if (kept == implicit_bit << 1) return {implicit_bit, exponent + shift + 1, negative};
    return {kept, exponent + shift, negative};
}

// (high * 2^64 + low + e) * 2^exponent rounded, e as above; high is below 2^63.
constexpr soft_double rounded_128(bool negative, int32_t exponent, uint64_t high, uint64_t low, bool sticky) {
    if (high == 0) return rounded(negative, exponent, low, sticky);
    const int32_t k = std::bit_width(high);
    const uint64_t x = (high << (64 - k)) | (low >> k);
    return rounded(negative, exponent + k, x, sticky || (low & ((uint64_t(1) << k) - 1)) != 0);
}
}  // namespace soft_double_detail

// Exact for |value| below 2^53, rounded above.
constexpr soft_double soft_from_int(int64_t value) {
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    return soft_double_detail::rounded(value < 0, 0, magnitude, false);
}

// A finite double's bit pattern.
constexpr soft_double soft_from_bits(uint64_t bits) {
    const uint32_t field = uint32_t(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & (soft_double_detail::implicit_bit - 1);
    const bool negative = bits >> 63;
    if (field == 0 && fraction == 0) return {0, 0, negative};
    if (field == 0) return soft_double_detail::rounded(negative, -1074, fraction, false);
    return {fraction | soft_double_detail::implicit_bit, int32_t(field) - 1075, negative};
}

// A finite float.
constexpr soft_double soft_from_float(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t field = (bits >> 23) & 0xFF, fraction = bits & 0x7FFFFF;
    if (field == 0 && fraction == 0) return {0, 0, bool(bits >> 31)};
    if (field == 0) return soft_double_detail::rounded(bits >> 31, -149, fraction, false);
    return soft_double_detail::rounded(bits >> 31, int32_t(field) - 150, fraction | 0x800000, false);
}

// The double's bit pattern; the value lies in the normal range or is 0.
constexpr uint64_t soft_bits(soft_double value) {
    const uint64_t sign = uint64_t(value.negative) << 63;
    if (value.significand == 0) return sign;
    return sign | (uint64_t(value.exponent + 1075) << 52) | (value.significand - soft_double_detail::implicit_bit);
}

// The nearest float, ties to even, as a double is converted to float (subnormal and infinite
// floats included).
constexpr float soft_to_float(soft_double value) {
    const uint32_t sign = uint32_t(value.negative) << 31;
    if (value.significand == 0) return std::bit_cast<float>(sign);
    const int32_t biased = value.exponent + 52 + 127;
    // Normal floats keep 24 bits; subnormal ones count units of 2^-149.
    const int32_t shift = biased >= 1 ? 29 : -149 - value.exponent;
    uint64_t kept = shift >= 64 ? 0 : value.significand >> shift;
    if (shift < 64) {
        const uint64_t rest = value.significand & ((uint64_t(1) << shift) - 1), half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (kept & 1))) ++kept;
    }
    if (biased < 1) return std::bit_cast<float>(sign | uint32_t(kept));  // 2^23 here is the smallest normal float
    const int32_t field = kept >> 24 ? biased + 1 : biased;
    if (field >= 255) return std::bit_cast<float>(sign | 0x7F800000u);
    return std::bit_cast<float>(sign | (uint32_t(field) << 23) | (uint32_t(kept >> (kept >> 24)) & 0x7FFFFF));
}

constexpr soft_double soft_negated(soft_double value) {
    value.negative = !value.negative;
    return value;
}

// The operations stay out of line: inlined, each call site would carry a copy of its rounding.
[[gnu::noinline]] constexpr soft_double soft_add(soft_double a, soft_double b) {
    if (a.significand == 0) return b.significand == 0 ? soft_double{0, 0, a.negative && b.negative} : b;
    if (b.significand == 0) return a;
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) std::swap(a, b);
    // |a| >= |b|. Ten spare bits below both: a difference that cancels stays exact, and when b
    // loses bits, the result keeps more than 54.
    const uint64_t big = a.significand << 10, small = b.significand << 10;
    const uint32_t distance = uint32_t(a.exponent - b.exponent);
    const uint64_t shifted = distance >= 64 ? 0 : small >> distance;
    const bool sticky = distance >= 64 || (small & ((uint64_t(1) << distance) - 1)) != 0;
    if (a.negative == b.negative) return soft_double_detail::rounded(a.negative, a.exponent - 10, big + shifted, sticky);
    // big - (shifted + e) = (big - shifted - 1) + (1 - e), with 0 < 1 - e < 1 again.
    return soft_double_detail::rounded(a.negative, a.exponent - 10, big - shifted - (sticky ? 1 : 0), sticky);
}

constexpr soft_double soft_sub(soft_double a, soft_double b) { return soft_add(a, soft_negated(b)); }

[[gnu::noinline]] constexpr soft_double soft_mul(soft_double a, soft_double b) {
    const bool negative = a.negative != b.negative;
    if (a.significand == 0 || b.significand == 0) return {0, 0, negative};
    const uint64_t a1 = a.significand >> 32, a0 = a.significand & 0xFFFFFFFF;
    const uint64_t b1 = b.significand >> 32, b0 = b.significand & 0xFFFFFFFF;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    const uint64_t low = (middle << 32) | (p00 & 0xFFFFFFFF);
    const uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    return soft_double_detail::rounded_128(negative, a.exponent + b.exponent, high, low, false);
}

// a / divisor, divisor at least 1: long division of significand * 2^64 in 32-bit steps.
[[gnu::noinline]] constexpr soft_double soft_div(soft_double a, uint32_t divisor) {
    if (a.significand == 0) return a;
    // Each remainder from its quotient: one library division per step on 32-bit x86.
    const uint64_t high = a.significand / divisor;  // at least 2^20: the significand is at least 2^52
    uint64_t rest = a.significand - high * divisor;
    const uint64_t q1 = (rest << 32) / divisor;
    rest = (rest << 32) - q1 * divisor;
    const uint64_t q0 = (rest << 32) / divisor;
    rest = (rest << 32) - q0 * divisor;
    return soft_double_detail::rounded_128(a.negative, a.exponent - 64, high, (q1 << 32) | q0, rest != 0);
}
