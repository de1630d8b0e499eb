#pragma once
// Conversions from double as x86's truncating SSE2 conversions give them, worked out on the
// double's bits: without SSE2 the x87 unit truncates only after a change of its control word,
// which this code never makes.
#include <bit>
#include <cstdint>

// Toward zero; INT32_MIN when out of range or NaN. `bits` is the double's bit pattern.
inline int32_t truncate_bits_to_int32(uint64_t bits) {
    const uint32_t field = uint32_t(bits >> 52) & 0x7FF;  // value is mantissa * 2^(field - 1075)
    if (field < 1023) return 0;
    if (field >= 1023 + 31) return INT32_MIN;
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const uint32_t magnitude = uint32_t(mantissa >> (1075 - field));
    return int32_t(bits >> 63 ? 0u - magnitude : magnitude);
}

// Toward zero through int64, keeping the low 32 bits, as a 64-bit conversion does; 0 when out of
// the int64 range or NaN.
inline uint32_t truncate_bits_to_uint32(uint64_t bits) {
    const uint32_t field = uint32_t(bits >> 52) & 0x7FF;
    if (field < 1023 || field >= 1023 + 63) return 0;
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const uint64_t magnitude = field >= 1075 ? mantissa << (field - 1075) : mantissa >> (1075 - field);
    return uint32_t(bits >> 63 ? 0u - magnitude : magnitude);
}

inline int32_t truncate_to_int32(double value) { return truncate_bits_to_int32(std::bit_cast<uint64_t>(value)); }
inline uint32_t truncate_to_uint32(double value) { return truncate_bits_to_uint32(std::bit_cast<uint64_t>(value)); }
