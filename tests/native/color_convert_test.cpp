// The colour editor's RGB/HSB conversions, against worked values: the float scale factors and
// the truncation rules decide the last digit in several of them.
#include <gtest/gtest.h>

#include "dialog/color_convert.h"

namespace {
struct hsb_case {
    uint16_t hue;
    uint8_t saturation, brightness;
    uint8_t red, green, blue;
};

struct rgb_case {
    uint8_t red, green, blue;
    uint16_t hue;  // shown before; must come back for colours without saturation
    uint16_t want_hue;
    uint8_t want_saturation, want_brightness;
};
}  // namespace

TEST(HsbToRgb, WorkedValues) {
    const hsb_case cases[] = {
        {300, 255, 255, 255, 0, 255},
        {301, 255, 255, 255, 0, 251},  // q = (1 - s*f)*V rounds to 251 with k60's float value
        {359, 255, 255, 255, 0, 4},
        {30, 128, 200, 200, 150, 100},
        {180, 1, 255, 254, 255, 255},
        {0, 255, 255, 255, 0, 0},      // full saturation: 1 - s is just below 0, p is still 0
        {120, 255, 255, 0, 255, 0},
        {240, 255, 255, 0, 0, 255},
        {60, 255, 255, 255, 255, 0},
        {1, 30, 255, 255, 225, 225},  // exact 1/255 and 1/60 would give green 226
        {2, 15, 255, 255, 240, 240},  // and here 241
    };
    for (const auto& c : cases) {
        const rgb_channels rgb = hsb_to_rgb(c.hue, c.saturation, c.brightness);
        EXPECT_EQ((int)rgb.red, c.red) << c.hue << "," << (int)c.saturation << "," << (int)c.brightness;
        EXPECT_EQ((int)rgb.green, c.green) << c.hue << "," << (int)c.saturation << "," << (int)c.brightness;
        EXPECT_EQ((int)rgb.blue, c.blue) << c.hue << "," << (int)c.saturation << "," << (int)c.brightness;
    }
}

TEST(HsbToRgb, NoBrightnessIsBlackAndNoSaturationIsGreyForEveryHue) {
    for (uint16_t hue = 0; hue < 360; ++hue) {
        const rgb_channels black = hsb_to_rgb(hue, 200, 0);
        EXPECT_EQ(black.red | black.green | black.blue, 0) << hue;
        for (int v : {1, 77, 255}) {
            const rgb_channels grey = hsb_to_rgb(hue, 0, static_cast<uint8_t>(v));
            EXPECT_TRUE(grey.red == v && grey.green == v && grey.blue == v) << hue << " " << v;
        }
    }
}

TEST(RgbToHsb, WorkedValues) {
    const rgb_case cases[] = {
        {255, 0, 0, 77, 0, 255, 255},
        {200, 100, 50, 0, 20, 191, 200},
        {10, 20, 30, 0, 210, 170, 30},
        {255, 0, 255, 0, 301, 255, 255},  // h*60+0.5 = -59.5 truncates to -59, not -60
        {255, 0, 128, 0, 331, 255, 255},
        {0, 255, 0, 0, 120, 255, 255},
        {0, 0, 255, 0, 240, 255, 255},
        {255, 255, 0, 0, 60, 255, 255},   // red wins the tie with green
        {0, 255, 255, 0, 180, 255, 255},  // green wins the tie with blue
        {0, 0, 0, 123, 123, 0, 0},        // black keeps the hue
        {255, 255, 255, 300, 300, 0, 255},
        {90, 90, 90, 359, 359, 0, 90},
    };
    for (const auto& c : cases) {
        const hsb_channels hsb = rgb_to_hsb(c.red, c.green, c.blue, c.hue);
        EXPECT_EQ(hsb.hue, c.want_hue) << (int)c.red << "," << (int)c.green << "," << (int)c.blue;
        EXPECT_EQ((int)hsb.saturation, c.want_saturation) << (int)c.red << "," << (int)c.green << "," << (int)c.blue;
        EXPECT_EQ((int)hsb.brightness, c.want_brightness) << (int)c.red << "," << (int)c.green << "," << (int)c.blue;
    }
}

TEST(RgbToHsb, EveryColourGivesAHueInRange) {
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                const hsb_channels hsb = rgb_to_hsb(r, g, b, 0);
                ASSERT_LT(hsb.hue, 360) << r << "," << g << "," << b;
                ASSERT_EQ(hsb.brightness, std::max({r, g, b}));
            }
}

// Saturation is delta / max * 255 + 0.5, truncated: a fraction of one half or more rounds up.
// The worked values have such fractions (exact quotients in the comments); the last two sit
// just above the half and just below the next whole number.
TEST(RgbToHsb, SaturationRoundsHalvesUp) {
    struct saturation_case {
        uint8_t red, green, blue;
        uint8_t want_saturation;
    };
    const saturation_case cases[] = {
        {2, 1, 1, 128},      // 1/2 * 255 = 127.5
        {5, 6, 5, 43},       // 1/6 * 255 = 42.5 (an even rounding would give 42)
        {7, 10, 10, 77},     // 3/10 * 255 = 76.5
        {1, 1, 6, 213},      // 5/6 * 255 = 212.5
        {7, 3, 7, 146},      // 4/7 * 255 = 145.71
        {253, 63, 100, 192}, // 190/253 * 255 = 191.502
        {100, 1, 254, 254},  // 253/254 * 255 = 253.996
    };
    for (const auto& c : cases) {
        const hsb_channels hsb = rgb_to_hsb(c.red, c.green, c.blue, 0);
        EXPECT_EQ((int)hsb.saturation, c.want_saturation) << (int)c.red << "," << (int)c.green << "," << (int)c.blue;
    }
}

// Every pair of largest and smallest channel, against rounding half up of the exact quotient
// in whole numbers: (2 * 255 * delta + max) / (2 * max). For these numbers the double-precision
// steps never land on the other side of a half.
TEST(RgbToHsb, SaturationOfEveryLargestAndSmallestChannel) {
    for (int max = 1; max < 256; ++max)
        for (int min = 0; min <= max; ++min) {
            const int want = (2 * 255 * (max - min) + max) / (2 * max);
            const uint8_t hi = uint8_t(max), lo = uint8_t(min);
            const hsb_channels orders[] = {rgb_to_hsb(hi, lo, lo, 0), rgb_to_hsb(lo, hi, lo, 0), rgb_to_hsb(lo, lo, hi, 0)};
            for (const hsb_channels& hsb : orders) ASSERT_EQ((int)hsb.saturation, want) << max << "," << min;
        }
}
