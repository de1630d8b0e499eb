/*
 * Checks how a sample rate picks an FFT size and how a window's width is split into twelve zones
 * of columns, each column ending at some bin. Most layout tests go through lay_out, which plans
 * the zones first and then fills the end bins from that plan, and compare the result with figures
 * written out by hand. The last test gives up fixed figures and sweeps extreme rates and widths
 * for the rules any layout must keep.
 */
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "engine/column_layout.h"
#include "tests/support/fft_size_model.h"

namespace {
struct laid_out {
    zone_plan plan;
    // Entry c is one past the last bin of column c, so two equal neighbours mean that the later
    // column is empty.
    std::vector<uint32_t> end_bins;
};

laid_out lay_out(int32_t width, int32_t height, uint32_t rate) {
    // The size comes from the model, so a wrong fft_size_for_rate fails its own tests and leaves
    // the layout tests alone.
    const uint32_t fft = uint32_t(model_fft_size(rate));
    laid_out result{plan_zones(width, height, rate, fft), {}};
    // fill_column_end_bins gets a bare pointer and no length, so the entries must exist before the
    // call.
    result.end_bins.resize(result.plan.columns);
    fill_column_end_bins(result.plan, rate, fft, result.end_bins.data());
    return result;
}

std::vector<int32_t> zone_columns(const zone_plan& plan) { return {plan.zone_columns, plan.zone_columns + zone_count}; }
std::vector<int32_t> last_columns(const zone_plan& plan) {
    return {plan.zone_last_column, plan.zone_last_column + zone_count};
}
}  // namespace

TEST(FftSize, FollowsTheSampleRate) {
    const struct { uint32_t rate, fft; } cases[] = {
        {0, 128},       {1, 128},       {4095, 128},    {4128, 256},     {8000, 256},     {11025, 512},
        {16000, 512},   {22050, 1024},  {32000, 1024},  {44100, 2048},   {48000, 2048},   {96000, 4096},
        {192000, 8192}, {4294967295u, 134217728u},
    };
    for (const auto& c : cases) EXPECT_EQ(fft_size_for_rate(c.rate), c.fft) << c.rate;
}

// Where rate / 32 is exactly a power of two the size is that power itself; one step of the
// quotient above it, the next power.
TEST(FftSize, AtEveryPowerOfTwoBoundary) {
    for (uint32_t power = 1; power <= (1u << 27); power *= 2) {
        // The largest power, 2^27, times 32 is 2^32, which would wrap to 0 in 32 bits.
        const uint64_t boundary = uint64_t(power) * 32;
        for (const int64_t offset : {-33, -32, -1, 0, 1, 31, 32, 33}) {
            const int64_t rate = int64_t(boundary) + offset;
            // Drops -1, from boundary 32 with offset -33, and at the top boundary of 2^32 keeps
            // just the three offsets below it.
            if (rate < 0 || rate > int64_t(UINT32_MAX)) continue;
            EXPECT_EQ(fft_size_for_rate(uint32_t(rate)), model_fft_size(uint32_t(rate))) << rate;
        }
    }
    // The model itself, on the boundaries named above.
    const struct { uint32_t rate; uint64_t fft; } worked[] = {
        {32767, 1024}, {32768, 1024}, {32799, 1024}, {32800, 2048}, {65536, 2048}, {65568, 4096},
        {8192, 256},   {8224, 512},   {16384, 512},  {4096, 128},   {4127, 128},   {4128, 256},
    };
    // 32799 / 32 is 1024 in whole numbers and keeps size 1024, while 32800 / 32 is 1025 and moves
    // on to 2048.
    for (const auto& w : worked) EXPECT_EQ(model_fft_size(w.rate), w.fft) << w.rate;
}

TEST(ZoneFractions, AreTheExactFloatBitPatterns) {
    const uint32_t bits[zone_count] = {0x3E62AFFC, 0x3E8BBF07, 0x3EB884F9, 0x3EC9F0E7, 0x3EC81437, 0x3EC50CFB,
                                       0x3EC033C9, 0x3EB8A184, 0x3ECA21C2, 0x3EE9CA3A, 0x3F169697, 0x3F800000};
    // Comparing bits rather than values catches a constant that is off by a single rounding step.
    for (int i = 0; i < zone_count; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(zone_fractions[i]), bits[i]) << i;
}

TEST(ColumnLayout, FirstLayoutAt48000) {
    const laid_out l = lay_out(256, 16, 48000);
    // The figure equals 2000 * 2048 / 48000.
    EXPECT_FLOAT_EQ(l.plan.bins_per_zone, 85.33333f);
    EXPECT_EQ(zone_columns(l.plan), (std::vector<int32_t>{56, 54, 52, 37, 22, 13, 8, 5, 3, 2, 2, 2}));
    EXPECT_EQ(last_columns(l.plan), (std::vector<int32_t>{55, 109, 161, 198, 220, 233, 241, 246, 249, 251, 253, 255}));
    EXPECT_EQ(l.plan.columns, 256u);
    EXPECT_EQ(l.plan.rows, 16u);
    EXPECT_EQ(std::vector<uint32_t>(l.end_bins.begin(), l.end_bins.begin() + 8),
              (std::vector<uint32_t>{1, 3, 4, 6, 7, 9, 10, 12}));
    EXPECT_EQ(std::vector<uint32_t>(l.end_bins.end() - 3, l.end_bins.end()), (std::vector<uint32_t>{938, 981, 1023}));
}

TEST(ColumnLayout, SameZonesAt44100WithAnEmptyLastColumn) {
    const laid_out l = lay_out(256, 16, 44100);
    EXPECT_EQ(zone_columns(l.plan), (std::vector<int32_t>{56, 54, 52, 37, 22, 13, 8, 5, 3, 2, 2, 2}));
    // The repeated 1023 is the empty column 255; the ends stop at half of 2048 less one.
    EXPECT_EQ(std::vector<uint32_t>(l.end_bins.end() - 4, l.end_bins.end()),
              (std::vector<uint32_t>{975, 1021, 1023, 1023}));
}

TEST(ColumnLayout, WideWindowReachesTheBinCap) {
    const laid_out l = lay_out(1000, 100, 44100);
    // 2000 * 2048 / 44100 is about 92.9, so a zone stops at 92 columns, and the columns held back
    // there widen the last zones until the sum is 1000.
    EXPECT_EQ(zone_columns(l.plan), (std::vector<int32_t>{92, 92, 92, 92, 92, 92, 92, 92, 92, 78, 55, 39}));
    EXPECT_EQ(l.plan.columns, 1000u);
    EXPECT_EQ(l.plan.rows, 64u);
    EXPECT_EQ(std::vector<uint32_t>(l.end_bins.begin(), l.end_bins.begin() + 5), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST(ColumnLayout, NarrowWindowSharesOutThirtyTwoColumns) {
    const laid_out l = lay_out(20, 8, 44100);
    EXPECT_EQ(l.plan.columns, 32u);
    EXPECT_EQ(l.plan.rows, 8u);
    EXPECT_EQ(zone_columns(l.plan), (std::vector<int32_t>{7, 6, 6, 5, 3, 1, 1, 1, 0, 0, 1, 1}));
    // Zones 8 and 9 have no columns and repeat 29, the last column of zone 7.
    EXPECT_EQ(last_columns(l.plan), (std::vector<int32_t>{6, 12, 18, 23, 26, 27, 28, 29, 29, 29, 30, 31}));
    // Column 30 covers bins 743 to 1020: zones 8 to 10 together.
    EXPECT_EQ(l.end_bins[29], 743u);
    EXPECT_EQ(l.end_bins[30], 1021u);
}

TEST(ColumnLayout, WidthDecidesTheEightRowCase) {
    EXPECT_EQ(lay_out(8, 100, 48000).plan.rows, 8u);
    EXPECT_EQ(lay_out(8, 100, 48000).plan.columns, 32u);
    // At the same height of 100, width 8 gives 8 rows and width 9 gives 64.
    EXPECT_EQ(lay_out(9, 100, 48000).plan.rows, 64u);
    EXPECT_EQ(lay_out(300, 40, 48000).plan.rows, 40u);
}

TEST(ColumnLayout, LowRateLeavesUpperColumnsEmpty) {
    const laid_out l = lay_out(300, 200, 8000);
    EXPECT_FLOAT_EQ(l.plan.bins_per_zone, 64.0f);
    EXPECT_EQ(zone_columns(l.plan), (std::vector<int32_t>{64, 64, 61, 43, 26, 16, 9, 6, 4, 3, 2, 2}));
    for (uint32_t c = 0; c <= 126; ++c) ASSERT_EQ(l.end_bins[c], c + 1) << c;
    // Size 256 has 128 bins in its half, so the ends stop at 127 and columns 127 to 299 cover
    // nothing.
    for (uint32_t c = 127; c < l.plan.columns; ++c) ASSERT_EQ(l.end_bins[c], 127u) << c;
}

TEST(ColumnLayout, EndBinsStayOrderedAndBelowTheTopBin) {
    const uint32_t rates[] = {2, 3, 100, 4095, 8000, 11025, 22050, 44100, 48000, 88200, 96000, 192000, 384000, 4294967295u};
    const int32_t widths[] = {8, 9, 31, 32, 33, 100, 256, 1000, 1024, 4096, 65535};
    for (uint32_t rate : rates) {
        const uint32_t half_fft = uint32_t(model_fft_size(rate) / 2);
        for (int32_t width : widths) {
            const laid_out l = lay_out(width, 64, rate);
            ASSERT_GE(l.plan.columns, 1u);
            // Narrow widths may be raised to 32 columns, so 32 is the bound below that width.
            ASSERT_LE(l.plan.columns, uint32_t(std::max(width, 32)));
            // The zones together must account for every column, with none left over after the last
            // zone.
            EXPECT_EQ(l.plan.zone_last_column[zone_count - 1] + 1, int32_t(l.plan.columns));
            for (uint32_t c = 0; c < l.plan.columns; ++c) {
                ASSERT_LE(l.end_bins[c], half_fft - 1) << rate << " " << width << " " << c;
                if (c) {
                    ASSERT_GE(l.end_bins[c], l.end_bins[c - 1]) << rate << " " << width << " " << c;
                }
            }
        }
    }
}
