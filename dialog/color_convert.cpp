#include "dialog/color_convert.h"

#include <algorithm>
#include <bit>

#include "engine/float_conversions.h"
#include "engine/soft_double.h"

// The double steps run in soft_double, so the results do not follow the x87 unit's settings.
// Every value lies in [2^-40, 2^15] or is 0, far inside the normal range soft_double requires:
// channels, their differences and the angles are whole numbers up to 360, the scale factors are
// near 1/255 and 1/60, and the quotients are of whole numbers up to 255.
namespace {
// The single-precision values nearest to 1/255 and 1/60, used widened to double. 255 * k255
// is a little above 1, so full saturation gives 1 - s slightly below 0.
constexpr soft_double k255 = soft_from_float(std::bit_cast<float>(0x3b808081u));
constexpr soft_double k60 = soft_from_float(std::bit_cast<float>(0x3c888889u));
constexpr soft_double one = soft_from_int(1);
constexpr soft_double half = soft_div(one, 2);

// Rounds a level by adding 0.5 and truncating; the low 8 bits are the channel.
uint8_t level(soft_double value) { return static_cast<uint8_t>(truncate_bits_to_int32(soft_bits(soft_add(value, half))) & 0xFF); }
}  // namespace

rgb_channels hsb_to_rgb(uint16_t hue, uint8_t saturation, uint8_t brightness) {
    const uint8_t v = brightness;
    if (saturation == 0) return {v, v, v};

    const unsigned sector = hue / 60;
    const soft_double f = soft_mul(soft_from_int(hue % 60), k60);
    const soft_double s = soft_mul(soft_from_int(saturation), k255);
    const soft_double sv = soft_from_int(v);
    const uint8_t p = level(soft_mul(soft_sub(one, s), sv));
    const uint8_t q = level(soft_mul(soft_sub(one, soft_mul(s, f)), sv));
    const uint8_t t = level(soft_mul(soft_sub(one, soft_mul(s, soft_sub(one, f))), sv));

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
    const int delta = max - min;

    hsb_channels result{hue, 0, static_cast<uint8_t>(max)};
    if (max != 0) {
        result.saturation = level(soft_mul(soft_div(soft_from_int(delta), uint32_t(max)), soft_from_int(255)));
    }
    if (result.saturation == 0) return result;

    const soft_double xr = soft_div(soft_from_int(max - red), uint32_t(delta));
    const soft_double xg = soft_div(soft_from_int(max - green), uint32_t(delta));
    const soft_double xb = soft_div(soft_from_int(max - blue), uint32_t(delta));
    soft_double h;
    if (red == max)
        h = soft_sub(xb, xg);
    else if (green == max)
        h = soft_add(soft_sub(xr, xb), soft_from_int(2));
    else
        h = soft_add(soft_sub(xg, xr), soft_from_int(4));

    // Truncation, not flooring: a negative angle with a fraction comes out one degree higher.
    const soft_double angle = soft_add(soft_mul(h, soft_from_int(60)), half);
    int16_t degrees = static_cast<int16_t>(truncate_bits_to_int32(soft_bits(angle)));
    if (degrees < 0) degrees = static_cast<int16_t>(degrees + 360);
    result.hue = static_cast<uint16_t>(degrees);
    return result;
}
