/*
 * Computes a zoned column layout and converts colours between RGB and HSB. The layout first deals
 * out columns zone by zone from what remains, then turns them into rising end bins. The colour
 * conversions share no state with it and round by adding 0.5 and truncating.
 */
#include "tests/support/double_model.h"

#include <algorithm>

model_layout model_lay_out(int32_t width, uint32_t rate, uint32_t fft_size) {
    model_layout m;
    const uint32_t half_rate = rate / 2, half_fft = fft_size / 2;
    m.bins_per_zone = float(2000.0 / half_rate * half_fft);
    const int32_t bins_cap = int32_t(m.bins_per_zone);
    int32_t remaining = std::max(width, 32), columns = 0;
    for (int i = 0; i < zone_count; ++i) {
        m.zone_columns[i] = std::min(int32_t(double(remaining) * double(zone_fractions[i])), bins_cap);
        remaining -= m.zone_columns[i];
        columns += m.zone_columns[i];
    }
    m.end_bins.assign(uint32_t(columns), half_fft - 1);
    uint32_t col = 0;
    for (int z = 0; z < zone_count; ++z) {
        if (m.zone_columns[z] == 0) continue;
        const double step = double(m.bins_per_zone) / m.zone_columns[z];
        const double start = double(2000 * z) / half_rate * half_fft;
        for (int32_t p = 1; p <= m.zone_columns[z]; ++p) {
            const uint32_t e = uint32_t(int64_t(p * step + start));
            // At rate 44100 and FFT size 2048 the last zone starts near bin 1021.7, so it passes
            // 1024 within three columns. Ends only rise, so leaving both loops at once is enough.
            if (e >= half_fft) goto filled;  // this column and all after it keep half_fft - 1
            m.end_bins[col++] = e;
        }
    }
filled:
    return m;
}

// Unless saturation is 0, hue must lie in 0 to 359, because hue / 60 indexes the six sectors. Hue
// 120 at full saturation and brightness 255 picks sector 2 with f = 0, giving (0, 255, 0).
model_rgb model_hsb_to_rgb(int hue, int saturation, int brightness) {
    if (saturation == 0) return {uint8_t(brightness), uint8_t(brightness), uint8_t(brightness)};
    const double k255 = double(0x808081) / (1u << 31);  // the floats 0x3b808081 and 0x3c888889
    const double k60 = double(0x888889) / (1u << 29);
    const double v = brightness, f = (hue % 60) * k60, s = saturation * k255;
    auto level = [](double x) { return uint8_t(int32_t(x + 0.5) & 0xFF); };
    const uint8_t p = level((1 - s) * v), q = level((1 - s * f) * v), t = level((1 - s * (1 - f)) * v);
    const uint8_t V = uint8_t(brightness);
    const model_rgb by_sector[6] = {{V, t, p}, {q, V, p}, {p, V, t}, {p, q, V}, {t, p, V}, {V, p, q}};
    return by_sector[hue / 60];
}

model_hsb model_rgb_to_hsb(int red, int green, int blue, int hue) {
    const int max = std::max({red, green, blue}), min = std::min({red, green, blue});
    const double delta = max - min;
    model_hsb m{uint16_t(hue), 0, uint8_t(max)};
    if (max) m.saturation = uint8_t(int32_t(delta / max * 255 + 0.5) & 0xFF);
    // Greys and black leave here with the caller's hue, before delta, which is 0 for them, is used
    // as a divisor.
    if (m.saturation == 0) return m;
    const double xr = (max - red) / delta, xg = (max - green) / delta, xb = (max - blue) / delta;
    const double h = red == max ? xb - xg : green == max ? (xr - xb) + 2 : (xg - xr) + 4;
    // For (255, 0, 128) h * 60 is about -30.1; adding 0.5 and truncating toward zero gives -29,
    // stored as 331.
    const int16_t degrees = int16_t(int32_t(h * 60 + 0.5));
    m.hue = uint16_t(degrees < 0 ? degrees + 360 : degrees);
    return m;
}
