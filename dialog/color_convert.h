#pragma once
// The colour editor's conversions between its RGB and HSB channel values, platform-free.
#include <cstdint>

struct rgb_channels {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct hsb_channels {
    uint16_t hue;  // 0-359
    uint8_t saturation;
    uint8_t brightness;
};

// Hue 0-359, saturation and brightness 0-255.
rgb_channels hsb_to_rgb(uint16_t hue, uint8_t saturation, uint8_t brightness);

// `hue` is the hue shown now; a colour without saturation (black, white, greys) keeps it.
hsb_channels rgb_to_hsb(uint8_t red, uint8_t green, uint8_t blue, uint16_t hue);
