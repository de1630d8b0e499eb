#pragma once
// The GUIDs the hosts and the component agree on, as the bytes they are in memory, written
// out here rather than taken from the component's headers:
// {4F85A6C3-D107-4FEE-9D70-FBD3A341D552}, the panel's own GUID;
// {F84C1030-4407-496C-B09A-14E5EC5CA1C3}, the panel framework's class for panels;
// {10BB3EBD-DDF7-4975-A3CC-23084829453E}, the player's class for version records.
#include <cstdint>
#include <cstring>

#include "host/guid.h"

constexpr uint8_t panel_guid_bytes[16] = {0xC3, 0xA6, 0x85, 0x4F, 0x07, 0xD1, 0xEE, 0x4F,
                                          0x9D, 0x70, 0xFB, 0xD3, 0xA3, 0x41, 0xD5, 0x52};
constexpr uint8_t panel_class_bytes[16] = {0x30, 0x10, 0x4C, 0xF8, 0x07, 0x44, 0x6C, 0x49,
                                           0xB0, 0x9A, 0x14, 0xE5, 0xEC, 0x5C, 0xA1, 0xC3};
constexpr uint8_t version_class_bytes[16] = {0xBD, 0x3E, 0xBB, 0x10, 0xF7, 0xDD, 0x75, 0x49,
                                             0xA3, 0xCC, 0x23, 0x08, 0x48, 0x29, 0x45, 0x3E};

inline guid written_guid(const uint8_t (&bytes)[16]) {
    guid value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
