// The column layout and the colour editor's conversions against the plain double model: the
// layout over dense widths at the common sample rates, the conversions over every value the
// editor can give them. Natively this shows the code equal to IEEE double arithmetic; in the
// Windows x87 build (the model built for SSE2) it shows that under each x87 setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "dialog/color_convert.h"
#include "engine/column_layout.h"
#include "tests/support/double_model.h"
#include "tests/support/fft_size_model.h"

namespace {
const uint32_t common_rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};

std::vector<int32_t> dense_widths() {
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 2000; ++w) widths.push_back(w);
    for (int32_t w : {2048, 4095, 10000, 65535, 1 << 20, 123456789, INT32_MAX}) widths.push_back(w);
    return widths;
}

bool same_layout(int32_t width, uint32_t rate, uint32_t fft, const model_layout& want) {
    const zone_plan plan = plan_zones(width, 64, rate, fft);
    if (std::bit_cast<uint32_t>(plan.bins_per_zone) != std::bit_cast<uint32_t>(want.bins_per_zone)) return false;
    for (int z = 0; z < zone_count; ++z)
        if (plan.zone_columns[z] != want.zone_columns[z]) return false;
    if (plan.columns != want.end_bins.size()) return false;
    std::vector<uint32_t> end_bins(plan.columns);
    fill_column_end_bins(plan, rate, fft, end_bins.data());
    return end_bins == want.end_bins;
}
}  // namespace

TEST(AgainstDoubleModel, LayoutsOverDenseWidthsAtEachCommonRate) {
    const std::vector<int32_t> widths = dense_widths();
    int compared = 0, differing = 0;
    for (uint32_t rate : common_rates) {
        const uint32_t fft = uint32_t(model_fft_size(rate));
        for (int32_t width : widths) {
            ++compared;
            if (!same_layout(width, rate, fft, model_lay_out(width, rate, fft))) {
                if (++differing <= 5) ADD_FAILURE() << "layout of width " << width << " at " << rate << " Hz";
            }
        }
    }
    std::printf("layouts compared: %d, differing: %d\n", compared, differing);
    EXPECT_EQ(differing, 0);
}

TEST(AgainstDoubleModel, HsbToRgbForEveryHueSaturationAndBrightness) {
    int compared = 0, differing = 0;
    for (int hue = 0; hue < 360; ++hue)
        for (int s = 0; s < 256; ++s)
            for (int v = 0; v < 256; ++v) {
                const rgb_channels got = hsb_to_rgb(uint16_t(hue), uint8_t(s), uint8_t(v));
                const model_rgb want = model_hsb_to_rgb(hue, s, v);
                ++compared;
                if (got.red != want.red || got.green != want.green || got.blue != want.blue) {
                    if (++differing <= 5) ADD_FAILURE() << "hsb " << hue << "," << s << "," << v;
                }
            }
    std::printf("hsb to rgb compared: %d, differing: %d\n", compared, differing);
    EXPECT_EQ(differing, 0);
}

// Every colour with one shown hue, and the greys, the colours without saturation, with every hue.
TEST(AgainstDoubleModel, RgbToHsbForEveryColour) {
    int compared = 0, differing = 0;
    auto check = [&](int r, int g, int b, int hue) {
        const hsb_channels got = rgb_to_hsb(uint8_t(r), uint8_t(g), uint8_t(b), uint16_t(hue));
        const model_hsb want = model_rgb_to_hsb(r, g, b, hue);
        ++compared;
        if (got.hue != want.hue || got.saturation != want.saturation || got.brightness != want.brightness) {
            if (++differing <= 5) ADD_FAILURE() << "rgb " << r << "," << g << "," << b << " hue " << hue;
        }
    };
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) check(r, g, b, 200);
    for (int hue = 0; hue < 360; ++hue)
        for (int grey = 0; grey < 256; ++grey) check(grey, grey, grey, hue);
    std::printf("rgb to hsb compared: %d, differing: %d\n", compared, differing);
    EXPECT_EQ(differing, 0);
}
