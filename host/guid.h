#pragma once
// A 16-byte class identifier with the memory layout of the platform's GUID.
#include <cstdint>
#include <cstring>

struct guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

inline bool operator==(const guid& a, const guid& b) { return std::memcmp(&a, &b, sizeof(guid)) == 0; }
inline bool operator!=(const guid& a, const guid& b) { return !(a == b); }

static_assert(sizeof(guid) == 16, "guid must keep the platform layout");
