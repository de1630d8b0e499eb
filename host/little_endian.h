#pragma once
// Unsigned integers in little-endian byte order, as the settings block, the player's
// configuration records, the preview's settings file and WAV files store them.
#include <cstdint>

inline uint16_t load_le16(const uint8_t* in) { return uint16_t(in[0] | in[1] << 8); }

inline uint32_t load_le32(const uint8_t* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

inline void store_le32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(value >> (8 * i));
}
