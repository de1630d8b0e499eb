#pragma once
// The column layout and the colour editor's conversions as plain double arithmetic, step by
// step, in a file of its own: the Windows build compiles it for SSE2, so that its doubles are
// IEEE doubles rounded to nearest there as natively, whatever the x87 unit is set to.
#include <cstdint>
#include <vector>

#include "engine/column_layout.h"

struct model_layout {
    float bins_per_zone = 0;
    int32_t zone_columns[zone_count] = {};
    std::vector<uint32_t> end_bins;  // one per column
};

// For widths and rates whose values stay in range (no conversion out of int32 or int64).
model_layout model_lay_out(int32_t width, uint32_t rate, uint32_t fft_size);

struct model_rgb {
    uint8_t red, green, blue;
};
struct model_hsb {
    uint16_t hue;
    uint8_t saturation, brightness;
};

model_rgb model_hsb_to_rgb(int hue, int saturation, int brightness);
model_hsb model_rgb_to_hsb(int red, int green, int blue, int hue);
