#pragma once
// Whole numbers rounded as IEEE rounding to nearest even rounds a significand, for the
// arithmetic that is worked out on floats' bits.
#include <bit>
#include <cstdint>

// x * 2^-shift rounded to a whole number, ties to even; a shift of 0 or less multiplies.
inline uint64_t round_shifted(uint64_t x, int32_t shift) {
    if (shift <= 0) return x << -shift;
    if (shift >= 64) return 0;  // below one half: x < 2^63
    uint64_t kept = x >> shift;
    const uint64_t rest = x & ((uint64_t(1) << shift) - 1), half = uint64_t(1) << (shift - 1);
    if (rest > half || (rest == half && (kept & 1))) ++kept;
    return kept;
}

// x rounded to its first `bits` significant bits, ties to even: 53 as a double rounds, 24 as
// a float does.
inline uint64_t round_to_bits(uint64_t x, int32_t bits) {
    const int32_t shift = std::bit_width(x) - bits;
    return shift > 0 ? round_shifted(x, shift) << shift : x;
}
