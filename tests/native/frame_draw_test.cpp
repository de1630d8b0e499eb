#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/frame_draw.h"
#include "tests/support/control_settings.h"
#include "tests/support/frame_drawers.h"

namespace {
constexpr color_value white = 0x00FFFFFF;
constexpr color_value black = 0x00000000;

// A frame of `width` columns where column c ends at bin c + 1, over one channel.
struct frame_fixture {
    uint32_t width, height;
    std::vector<pixel_value> pixels;
    std::vector<uint32_t> end_bins;
    std::vector<uint32_t> bar_scratch;
    std::vector<float> peak_scratch;
    int32_t last_columns[zone_count];

    frame_fixture(uint32_t w, uint32_t h) : width(w), height(h), pixels(w * h, 0xDEADBEEF), end_bins(w), bar_scratch(bar_scratch_per_column * w), peak_scratch(w) {
        for (uint32_t c = 0; c < w; ++c) end_bins[c] = c + 1;
        for (int i = 0; i < zone_count; ++i) last_columns[i] = int32_t(w) - 1;
    }
    frame_target target() { return {pixels.data(), width, height, end_bins.data(), last_columns, bar_scratch.data(), peak_scratch.data()}; }
    pixel_value at(uint32_t row, uint32_t column) const { return pixels[row * width + column]; }
    uint32_t bar_rows(uint32_t column, pixel_value background) const {
        uint32_t rows = 0;
        while (rows < height && at(rows, column) != background) ++rows;
        return rows;
    }
};

// Each test runs each drawing.
class FrameDraw : public ::testing::TestWithParam<named_frame_drawer> {
protected:
    void draw_frame(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                    const frame_colors& colors) {
        GetParam().draw(target, spectrum, half_fft, colors);
        // The MMX registers are the x87 registers: the code after a drawing finds them empty.
        EXPECT_EQ(x87_tag_word(), 0xFFFF) << "x87 registers in use after the drawing";
    }
    // One channel: bin b holds values[b]; the spectrum has half_fft = values.size() bins.
    void draw_values(frame_fixture& f, const std::vector<float>& values, frame_colors colors) {
        draw_frame(f.target(), {values.data(), 1, uint32_t(values.size())}, uint32_t(values.size()), colors);
    }
};

// Column 0 covers bin 0, column 1 bin 1 and so on; the spectrum has width + 1 bins.
std::vector<float> one_value_per_column(std::initializer_list<float> column_values) {
    std::vector<float> values(column_values.size() + 1, 0.0f);
    size_t i = 0;
    for (float v : column_values) values[i++] = v;
    return values;
}
}  // namespace

TEST(LevelScale, IsRowsTimesTheFloatNearestPointEight) {
    EXPECT_EQ(level_scale_for_rows(64), 51.2f);
    EXPECT_EQ(level_scale_for_rows(16), 12.8f);
    // The double product rounded to a float, up to row counts where the product itself rounds.
    for (uint32_t rows : {0u, 1u, 3u, 70u, 140u, 65535u, (1u << 29) + 1, (1u << 31) + 12345u, 0xFFFFFFFFu, 0xAAAAAAABu}) {
        const float expected = float(double(rows) * double(0.8f));
        EXPECT_EQ(level_scale_for_rows(rows), expected) << rows;
    }
}

TEST_P(FrameDraw, BlendsFromBackgroundToFullColourWithThePeak) {
    frame_fixture f(4, 64);
    draw_values(f, one_value_per_column({2.0f, 1.0f, 0.0f, 5.0f}), {white, black, 0});
    EXPECT_EQ(f.at(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(f.at(0, 1), 0x007F7F7Fu);  // 127.5 truncated
    EXPECT_EQ(f.at(0, 2), 0x00000000u);
    EXPECT_EQ(f.at(0, 3), 0x00FFFFFFu);
}

TEST_P(FrameDraw, BarHeightsInSixtyFourRows) {
    frame_fixture f(5, 64);
    draw_values(f, one_value_per_column({1.0f, 1.25f, 0.5f, 100.0f, 0.0f}), {white, black, 0});
    EXPECT_EQ(f.bar_rows(0, 0), 51u);
    EXPECT_EQ(f.bar_rows(1, 0), 64u);
    EXPECT_EQ(f.bar_rows(2, 0), 25u);
    EXPECT_EQ(f.bar_rows(3, 0), 64u);
    EXPECT_EQ(f.bar_rows(4, 0), 0u);
    for (uint32_t row = 51; row < 64; ++row) EXPECT_EQ(f.at(row, 0), 0u) << row;
}

// 1.9 * 51.2 is 97 rows, above the bitmap's 64; the only other bar is low.
TEST_P(FrameDraw, ABarAboveTheRowsFillsItsColumnOnItsOwn) {
    frame_fixture f(2, 64);
    draw_values(f, one_value_per_column({1.9f, 0.5f}), {white, black, 0});
    EXPECT_EQ(f.bar_rows(0, 0), 64u);
    EXPECT_EQ(f.bar_rows(1, 0), 25u);
}

TEST_P(FrameDraw, ColoursAreSwappedIntoPixelOrder) {
    frame_fixture f(2, 8);
    const color_value red_max = 0x000000FF, blue_background = 0x00FF0000;
    draw_values(f, one_value_per_column({2.0f, 0.0f}), {red_max, blue_background, 0});
    EXPECT_EQ(f.at(0, 0), 0x00FF0000u);  // red in pixel order
    EXPECT_EQ(f.at(0, 1), 0x000000FFu);  // blue background
}

TEST_P(FrameDraw, ValuesThatCountForNothingGiveEmptyColumns) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    frame_fixture f(4, 16);
    draw_values(f, one_value_per_column({0.0f, -3.0f, nan, -std::numeric_limits<float>::infinity()}), {white, 0x00000048, 0});
    for (pixel_value p : f.pixels) ASSERT_EQ(p, 0x00480000u);
}

TEST_P(FrameDraw, NanIsPassedOverWithinAColumn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    frame_fixture f(1, 64);
    f.end_bins[0] = 6;
    draw_frame(f.target(), {std::vector<float>{nan, 0.2f, nan, 1.0f, nan, 0.1f, 0.0f}.data(), 1, 7}, 7, {white, black, 0});
    EXPECT_EQ(f.bar_rows(0, 0), 51u);
}

TEST_P(FrameDraw, InfinityFillsTheColumn) {
    frame_fixture f(1, 16);
    draw_values(f, one_value_per_column({std::numeric_limits<float>::infinity()}), {white, black, 0});
    EXPECT_EQ(f.bar_rows(0, 0), 16u);
    EXPECT_EQ(f.at(0, 0), 0x00FFFFFFu);
}

TEST_P(FrameDraw, InfinityWithNoRowsDrawsNothing) {
    // No rows make the level scale 0, and infinity times 0 is NaN: no bar height from it.
    frame_fixture f(3, 0);
    draw_values(f, one_value_per_column({std::numeric_limits<float>::infinity(), 1.0f, 0.0f}), {white, black, 1});
    EXPECT_TRUE(f.pixels.empty());
}

TEST_P(FrameDraw, PeakCoversAllChannelsAndCarriesOverEmptyColumns) {
    // Two channels; column 0 ends at bin 2, column 1 at bin 2 too (no values of its own),
    // column 2 at bin 4: it takes the bins column 1 did not.
    frame_fixture f(3, 64);
    f.end_bins = {2, 2, 4};
    const std::vector<float> values = {0.1f, 0.5f, 0.2f, 0.0f, /* bin 2 */ 0.0f, 1.25f, /* bin 3 */ 0.3f, 0.0f,
                                       /* bin 4, never read */ 9.0f, 9.0f};
    draw_frame(f.target(), {values.data(), 2, 10}, 5, {white, black, 0});
    EXPECT_EQ(f.bar_rows(0, 0), 25u);
    EXPECT_EQ(f.bar_rows(1, 0), 0u);
    EXPECT_EQ(f.bar_rows(2, 0), 64u);
}

TEST_P(FrameDraw, MismatchedSizeDrawsTheBackgroundOnly) {
    frame_fixture f(4, 8);
    const std::vector<float> values(10, 2.0f);
    draw_frame(f.target(), {values.data(), 2, 10}, 4, {white, 0x00112233, 0});
    for (pixel_value p : f.pixels) ASSERT_EQ(p, 0x00332211u);
}

TEST_P(FrameDraw, EmptyBlockWithNoChannelsShowsNoBars) {
    frame_fixture f(4, 8);
    draw_frame(f.target(), {nullptr, 0, 0}, 1024, {white, black, 0});
    for (pixel_value p : f.pixels) ASSERT_EQ(p, 0u);
}

TEST_P(FrameDraw, HugeChannelCountDoesNotWrapTheSizeTest) {
    // 2^22 channels times 1024 bins wraps to 0 in 32 bits; the values are never read.
    frame_fixture f(4, 8);
    draw_frame(f.target(), {nullptr, 1u << 22, 0}, 1024, {white, 0x00010203, 0});
    for (pixel_value p : f.pixels) ASSERT_EQ(p, 0x00030201u);
    EXPECT_FALSE(spectrum_fits({nullptr, 1u << 22, 0}, 1024));
    EXPECT_TRUE(spectrum_fits({nullptr, 0, 0}, 1024));
}

TEST_P(FrameDraw, TicksMarkColumnZeroAndEveryZoneEnd) {
    frame_fixture f(256, 16);
    const int32_t ends[zone_count] = {55, 109, 161, 198, 220, 233, 241, 246, 249, 251, 253, 255};
    std::copy(ends, ends + zone_count, f.last_columns);
    draw_frame(f.target(), {nullptr, 0, 0}, 1024, {0x00FFFFFF, 0x00000000, 1});
    std::vector<uint32_t> marked;
    for (uint32_t c = 0; c < 256; ++c)
        if (f.at(0, c) == 0x00FFFFFFu) marked.push_back(c);
    EXPECT_EQ(marked, (std::vector<uint32_t>{0, 55, 109, 161, 198, 220, 233, 241, 246, 249, 251, 253, 255}));
    for (uint32_t c : marked) {
        EXPECT_EQ(f.at(1, c), 0x00FFFFFFu) << c;
        EXPECT_EQ(f.at(2, c), 0u) << c;
    }
}

TEST_P(FrameDraw, TicksOverwriteBars) {
    frame_fixture f(2, 8);
    // A half-weight bar tells the tick (max_color) apart from the bar's blend.
    draw_values(f, one_value_per_column({1.0f, 1.0f}), {0x000000FF, 0x00FF0000, 1});
    EXPECT_EQ(f.at(0, 1), 0x00FF0000u);  // the tick, in max_color's pixel form
    EXPECT_EQ(f.at(1, 1), 0x00FF0000u);
    EXPECT_EQ(f.at(2, 1), 0x007F007Fu);  // the half-weight bar above the tick rows
}

TEST_P(FrameDraw, OnlyTickFlagOneDrawsTicks) {
    for (uint32_t flag : {0u, 2u, 0xFFFFFFFFu}) {
        frame_fixture f(8, 8);
        draw_frame(f.target(), {nullptr, 0, 0}, 64, {0x00FFFFFF, 0, flag});
        for (pixel_value p : f.pixels) ASSERT_EQ(p, 0u) << flag;
    }
}

INSTANTIATE_TEST_SUITE_P(Drawings, FrameDraw, ::testing::ValuesIn(every_frame_drawer), frame_drawer_name);
