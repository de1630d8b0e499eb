#pragma once
// Colour words: settings keep 0x00BBGGRR, the bitmap keeps 0x00RRGGBB.
#include <cstdint>

using color_value = uint32_t;
using pixel_value = uint32_t;

constexpr uint32_t red_of(color_value c) { return c & 0xFF; }
constexpr uint32_t green_of(color_value c) { return (c >> 8) & 0xFF; }
constexpr uint32_t blue_of(color_value c) { return (c >> 16) & 0xFF; }

constexpr color_value make_color(uint32_t red, uint32_t green, uint32_t blue) {
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

constexpr pixel_value make_pixel(uint32_t red, uint32_t green, uint32_t blue) {
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

// Swaps the red and blue bytes; the top byte is kept as it is.
constexpr pixel_value to_pixel(color_value c) {
    return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}
