#pragma once
// Settings colours are 0x00BBGGRR and bitmap pixels 0x00RRGGBB: the pixel of a colour has
// its red and blue bytes swapped, the other two bytes as they are.
#include <cstdint>

constexpr uint32_t model_pixel(uint32_t color) {
    const uint32_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF, top = color >> 24;
    return (top << 24) | (red << 16) | (green << 8) | blue;
}

// Channel 0 red, 1 green, 2 blue of a settings colour.
constexpr uint32_t model_channel(uint32_t color, int channel) { return (color >> (8 * channel)) & 0xFF; }

constexpr uint32_t model_pixel_of_channels(uint32_t red, uint32_t green, uint32_t blue) {
    return (red << 16) | (green << 8) | blue;
}
