#include "dialog/color_convert.h"

#include <algorithm>
#include <bit>

#include "engine/float_conversions.h"

namespace {
// The single-precision values nearest to 1/255 and 1/60, used widened to double. 255 * k255
// is a little above 1, so full saturation gives 1 - s slightly below 0.
const double k255 = std::bit_cast<float>(0x3b808081u);
const double k60 = std::bit_cast<float>(0x3c888889u);

// Rounds a non-negative level by adding 0.5 and truncating; the low 8 bits are the channel.
uint8_t level(double value) { return static_cast<uint8_t>(truncate_to_int32(value + 0.5) & 0xFF); }
}  // namespace

rgb_channels hsb_to_rgb(uint16_t hue, uint8_t saturation, uint8_t brightness) {
    const uint8_t v = brightness;
    if (saturation == 0) return {v, v, v};

    const unsigned sector = hue / 60;
    const double f = (hue % 60) * k60;
    const double s = saturation * k255;
    const uint8_t p = level((1.0 - s) * v);
    const uint8_t q = level((1.0 - s * f) * v);
    const uint8_t t = level((1.0 - s * (1.0 - f)) * v);

    switch (sector) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};  // 5; the hue trackbar never gives more than 359
    }
}

hsb_channels rgb_to_hsb(uint8_t red, uint8_t green, uint8_t blue, uint16_t hue) {
    const int max = std::max({red, green, blue});
    const int min = std::min({red, green, blue});
    const double delta = max - min;

    hsb_channels result{hue, 0, static_cast<uint8_t>(max)};
    if (max != 0) result.saturation = static_cast<uint8_t>(truncate_to_int32(delta / max * 255.0 + 0.5) & 0xFF);
    if (result.saturation == 0) return result;

    const double xr = (max - red) / delta;
    const double xg = (max - green) / delta;
    const double xb = (max - blue) / delta;
    double h;
    if (red == max)
        h = xb - xg;
    else if (green == max)
        h = (xr - xb) + 2.0;
    else
        h = (xg - xr) + 4.0;

    // Truncation, not flooring: a negative angle with a fraction comes out one degree higher.
    int16_t degrees = static_cast<int16_t>(truncate_to_int32(h * 60.0 + 0.5));
    if (degrees < 0) degrees = static_cast<int16_t>(degrees + 360);
    result.hue = static_cast<uint16_t>(degrees);
    return result;
}
