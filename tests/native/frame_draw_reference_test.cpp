// Each frame drawing against a plain, step-by-step drawing of the same frame: random layouts,
// spectra, colours and tick flags, every pixel compared.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/column_layout.h"
#include "engine/frame_draw.h"
#include "tests/support/control_settings.h"
#include "tests/support/fft_size_model.h"
#include "tests/support/pixel_model.h"
#include "tests/support/frame_drawers.h"

namespace {
// Everything one drawing depends on, owned here so that the reference and the tested drawing read
// the same input.
struct frame_input {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> end_bins;
    int32_t zone_last_column[zone_count] = {};
    std::vector<float> values;  // exactly data_size entries, so a read past them is caught
    uint32_t channels = 0, data_size = 0, half_fft = 0;
    frame_colors colors{};
};

// The frame drawn one pixel at a time, the slow and obvious way.
std::vector<pixel_value> reference_frame(const frame_input& in) {
    const pixel_value background = model_pixel(in.colors.display_color);
    const pixel_value tick = model_pixel(in.colors.max_color);
    std::vector<pixel_value> pixels(size_t(in.width) * in.height, background);
    // A value count that does not match leaves the background without bars, though ticks are still
    // drawn. The product is taken in 64 bits so that it cannot wrap into a false match.
    if (uint64_t(in.channels) * in.half_fft == in.data_size) {
        // The product is rounded to float here, before it meets the peak; keeping it in double
        // could move a bar across a row boundary.
        const float level_scale = float(double(in.height) * double(0.8f));
        // The position carries on from column to column and never goes back. A column whose end is
        // at or below it reads nothing and has a peak of zero.
        uint32_t pos = 0;
        for (uint32_t c = 0; c < in.width; ++c) {
            const uint32_t end = in.channels * in.end_bins[c];
            float peak = 0.0f;
            while (pos < end) {
                // The comparison is false for NaN, so NaN values are passed over, and negative
                // ones cannot pull the peak below zero.
                if (in.values[pos] > peak) peak = in.values[pos];
                ++pos;
            }
            // A peak of 2.0 or more, infinity included, gives the pure bar colour.
            const double weight = std::min(double(peak) * 0.5, 1.0);
            auto blend = [weight](uint32_t full, uint32_t back) {
                // Fractions are cut off, not rounded: at peak 1.0 the weight is 0.5, and full 255
                // over back 0 gives 127.5, stored as 127.
                return uint32_t(std::trunc(double(full) * weight + double(back) * (1.0 - weight)));
            };
            const color_value full = in.colors.max_color, back = in.colors.display_color;
            const pixel_value bar = model_pixel_of_channels(blend(model_channel(full, 0), model_channel(back, 0)),
                                                            blend(model_channel(full, 1), model_channel(back, 1)),
                                                            blend(model_channel(full, 2), model_channel(back, 2)));
            const double scaled = std::trunc(double(peak) * double(level_scale));
            // An infinite or huge peak fails the comparison and fills the whole column, which also
            // keeps it out of the integer cast. NaN arises only from infinity times the zero scale
            // of a frame without rows, where in.height is zero too.
            const uint32_t bar_height = scaled <= double(in.height) ? uint32_t(scaled) : in.height;  // NaN: no rows
            for (uint32_t row = 0; row < bar_height; ++row) pixels[size_t(row) * in.width + c] = bar;
        }
    }
    // Only the exact value 1 shows ticks, so 2 draws none. They come after the bars because they
    // paint over them.
    if (in.colors.show_ticks == 1) {
        auto mark = [&](int32_t column) {
            if (column < 0 || uint32_t(column) >= in.width) return;
            // A frame of one row gets a one-row tick, and a frame of none gets nothing.
            for (uint32_t row = 0; row < 2 && row < in.height; ++row) pixels[size_t(row) * in.width + uint32_t(column)] = tick;
        };
        mark(0);
        for (int zone = 0; zone < zone_count; ++zone) mark(in.zone_last_column[zone]);
    }
    return pixels;
}

// Makes random frames from one seeded generator, so a seed and a frame number are enough to reach
// a failing frame again. Each draw moves the generator on: adding, removing or reordering one
// changes the frames that follow.
class input_maker {
public:
    explicit input_maker(uint32_t seed) : random_(seed) {}

    frame_input make() {
        frame_input in;
        // The layout comes first because it sets half_fft, from which data_size follows; the
        // values are filled last, to the final data_size.
        choose_layout(in);
        in.channels = pick_channels();
        in.data_size = in.channels * in.half_fft;
        // The cast -1 wraps round and takes one away. The smallest FFT size is 128, so data_size
        // is at least 64 and cannot fall below zero.
        if (chance(0.05)) in.data_size += chance(0.5) ? 1 : uint32_t(-1);  // does not fit: never read
        fill_values(in);
        in.colors.max_color = pick_color();
        in.colors.display_color = pick_color();
        if (chance(0.3)) in.colors.display_color &= 0x00FFFFFF;
        const uint32_t flags[] = {0, 1, 1, 2, uint32_t(random_())};
        in.colors.show_ticks = flags[below(5)];
        return in;
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    // The result is 0 to n - 1. n must be at least 1, since 0 would wrap the upper bound to the
    // largest value.
    uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
    uint32_t in_range(uint32_t a, uint32_t b) { return std::uniform_int_distribution<uint32_t>(a, b)(random_); }

    // Often channels of 0, 255 and the like, whose blends land on whole numbers.
    color_value pick_color() {
        if (chance(0.5)) return uint32_t(random_());
        const uint32_t levels[] = {0, 1, 127, 128, 254, 255};
        return levels[below(6)] | levels[below(6)] << 8 | levels[below(6)] << 16 | (chance(0.2) ? 0xFF000000u : 0u);
    }

    uint32_t pick_channels() {
        if (chance(0.4)) return 2;
        // Reached in 60 percent of calls, so about 18 percent are mono here and 42 percent fall
        // through to 1 to 8 channels.
        if (chance(0.3)) return 1;
        return in_range(1, 8);
    }

    // Mostly the layouts the renderer makes; now and then end bins of any non-decreasing or
    // even falling shape within the spectrum.
    void choose_layout(frame_input& in) {
        static const uint32_t rates[] = {2, 100, 8000, 11025, 22050, 44100, 48000, 96000, 192000, 384000};
        const uint32_t rate = rates[below(std::size(rates))];
        const uint32_t fft_size = uint32_t(model_fft_size(rate));
        in.half_fft = fft_size / 2;
        const int32_t width = int32_t(chance(0.2) ? in_range(1, 40) : in_range(1, 1100));
        const int32_t height = int32_t(chance(0.2) ? in_range(0, 8) : in_range(0, 70));
        const zone_plan plan = plan_zones(width, height, rate, fft_size);
        // The plan may have more columns than the width asked for, such as 32 for a width of 20,
        // and the end bins are sized by the plan.
        in.width = plan.columns;
        // Heights of 65 to 140 exceed the 64 rows a plan gives a window of height 100, so the
        // drawings are tried beyond that too.
        in.height = chance(0.1) ? in_range(65, 140) : plan.rows;
        if (chance(0.05)) in.height = 0;
        for (int zone = 0; zone < zone_count; ++zone) in.zone_last_column[zone] = plan.zone_last_column[zone];
        in.end_bins.resize(in.width);
        fill_column_end_bins(plan, rate, fft_size, in.end_bins.data());
        if (chance(0.15)) random_end_bins(in);
    }

    // Replaces the planned ends with a running bin that never decreases, except that in about a
    // third of the frames some columns jump anywhere.
    void random_end_bins(frame_input& in) {
        uint32_t bin = 0;
        const bool falls = chance(0.3);
        for (uint32_t& end : in.end_bins) {
            if (falls && chance(0.1)) {
                // The running bin is left as it was, so the next column may fall back below this
                // end or rise from it.
                end = below(in.half_fft + 1);
                continue;
            }
            // Half of the columns add nothing and come out empty; the others mostly step by 0 to 2
            // bins and sometimes by up to 39.
            if (chance(0.5)) bin += below(chance(0.2) ? 40 : 3);
            bin = std::min(bin, in.half_fft);
            end = bin;
        }
        // Makes the last column read up to the very end of the values, where a read one too far
        // would leave the vector.
        if (chance(0.3) && !in.end_bins.empty()) in.end_bins.back() = in.half_fft;
    }

    float special_value() {
        switch (below(13)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return -std::numeric_limits<float>::quiet_NaN();
        case 2: return std::numeric_limits<float>::infinity();
        case 3: return -std::numeric_limits<float>::infinity();
        case 4: return std::numeric_limits<float>::denorm_min() * float(in_range(1, 1000));
        case 5: return FLT_MAX;
        case 6: return -0.0f;
        case 7: return 0.0f;
        case 8: return -std::uniform_real_distribution<float>(0.0f, 1e30f)(random_);
        case 9: return std::uniform_real_distribution<float>(2.0f, 1e30f)(random_);
        case 10: return near_a_step();
        // The exponent goes no lower than -126, so these are tiny but still normal floats; case 4
        // makes the denormals.
        case 11: return std::ldexp(std::uniform_real_distribution<float>(1.0f, 2.0f)(random_), -int(in_range(20, 126)));
        // Steps towards 0 or 1 give the float just below 2.0, and towards 2 gives 2.0 itself, the
        // peak where the blend reaches full colour.
        default: return std::nextafter(2.0f, float(below(3)));
        }
    }

    // Values on or next to the peaks where a bar gains a row or a colour step.
    float near_a_step() {
        const uint32_t parts = in_range(1, 255);  // colour steps: weights of whole 255ths, 128ths...
        // A bar fills its column at 1.25, as 1.25 * 0.8 is 1. Dividing by 51.2, which is 64 * 0.8,
        // aims at whole rows of a 64-row frame: 32 / 51.2 is 0.625, or 32 rows. The last entry
        // aims at a blend weight of k / parts.
        const float steps[] = {0.5f,
                               1.0f,
                               1.25f,
                               2.0f,
                               0.0125f * float(in_range(0, 100)),
                               float(in_range(0, 64)) / 51.2f,
                               float(2.0 * in_range(0, parts) / parts)};
        const float step = steps[below(std::size(steps))];
        // The nearest float on either side shows whether a drawing rounds across the step at
        // another place than the reference.
        switch (below(3)) {
        case 0: return std::nextafter(step, 0.0f);
        case 1: return std::nextafter(step, 3.0f);
        default: return step;
        }
    }

    void fill_values(frame_input& in) {
        // About a third of the frames have no special values, another third has 5 percent and the
        // rest have half.
        const double special_share = chance(0.3) ? 0.0 : chance(0.5) ? 0.05 : 0.5;
        // Values up to 1.0 stay below both limits, full height at 1.25 and full colour at 2.0,
        // while 2.5 passes both.
        const float top = chance(0.5) ? 1.0f : 2.5f;
        const bool all_zero = chance(0.05);
        in.values.resize(in.data_size);
        for (float& v : in.values) {
            if (all_zero) v = 0.0f;
            else if (chance(special_share)) v = special_value();
            else v = std::uniform_real_distribution<float>(chance(0.1) ? -1.0f : 0.0f, top)(random_);
        }
    }

    std::mt19937 random_;
};

// draw_frame with scratch and pixels full of leftovers from an earlier frame.
std::vector<pixel_value> drawn_frame(frame_drawer draw_frame, const frame_input& in, std::vector<uint32_t>& bar_scratch,
                                     std::vector<float>& peak_scratch, uint32_t garbage) {
    // A pixel the drawing forgets keeps the garbage and shows up as a difference.
    std::vector<pixel_value> pixels(size_t(in.width) * in.height, garbage);
    bar_scratch.assign(bar_scratch_per_column * size_t(in.width), garbage);
    // An entry read before it is written gives NaN rather than a believable peak of zero.
    peak_scratch.assign(in.width, std::numeric_limits<float>::quiet_NaN());
    const frame_target target{pixels.data(),        in.width,           in.height,         in.end_bins.data(),
                              in.zone_last_column, bar_scratch.data(), peak_scratch.data()};
    const bool fits = uint64_t(in.channels) * in.half_fft == in.data_size;
    // With a count that does not fit, the pointer is null, so a drawing that reads the values
    // anyway crashes instead of passing unnoticed.
    const spectrum_values spectrum{fits ? in.values.data() : nullptr, in.channels, in.data_size};
    draw_frame(target, spectrum, in.half_fft, in.colors);
    return pixels;
}

void expect_same_frame(const frame_input& in, const std::vector<pixel_value>& expected,
                       const std::vector<pixel_value>& drawn, uint32_t seed, int frame) {
    // An ASSERT leaves only this helper, so callers that loop check HasFatalFailure themselves to
    // stop.
    ASSERT_EQ(expected.size(), drawn.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(drawn[i], expected[i]) << "seed " << seed << " frame " << frame << ": " << in.width << "x"
                                         << in.height << ", " << in.channels << " channels, " << in.half_fft
                                         << " bins; row " << i / in.width << " column " << i % in.width;
    }
}
class FrameDrawReference : public ::testing::TestWithParam<named_frame_drawer> {};
}  // namespace

TEST_P(FrameDrawReference, RandomFramesMatchThePlainDrawing) {
    std::vector<uint32_t> bar_scratch;
    std::vector<float> peak_scratch;
    for (uint32_t seed : {1u, 2u, 3u, 20240611u}) {
        input_maker maker(seed);
        // Garbage has a generator of its own, so drawing from it does not shift the frames the
        // maker produces.
        std::mt19937 garbage(seed * 7919u);
        for (int frame = 0; frame < 400; ++frame) {
            const frame_input in = maker.make();
            const std::vector<pixel_value> expected = reference_frame(in);
            const std::vector<pixel_value> drawn = drawn_frame(GetParam().draw, in, bar_scratch, peak_scratch, uint32_t(garbage()));
            expect_same_frame(in, expected, drawn, seed, frame);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(FrameDrawReference, OneBinColumnsOfEveryValueKind) {
    // Columns of one bin each, as at 1000 columns and 44100 Hz: every value kind in either channel.
    std::mt19937 random(5);
    std::vector<uint32_t> bar_scratch;
    std::vector<float> peak_scratch;
    const float kinds[] = {0.0f, -0.0f, 0.7f, 1.3f, 2.0f, 7.0f, -1.0f, FLT_MAX, std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    const uint32_t kind_count = uint32_t(std::size(kinds));
    for (uint32_t channels : {1u, 2u, 3u}) {
        // Bin b of channel ch holds the kind of the ch-th digit of b in base kind_count.
        frame_input in;
        uint32_t bins = 1;
        // Twelve kinds make 12, 144 and 1728 bins for one, two and three channels, one for each
        // combination.
        for (uint32_t ch = 0; ch < channels; ++ch) bins *= kind_count;
        in.width = bins + 5;  // the last columns reach beyond every combination: all zero
        in.height = 64;
        // One bin more than there are columns, so the final bin belongs to no column.
        in.half_fft = in.width + 1;
        in.channels = channels;
        in.data_size = channels * in.half_fft;
        in.end_bins.resize(in.width);
        for (uint32_t c = 0; c < in.width; ++c) in.end_bins[c] = c + 1;
        for (int zone = 0; zone < zone_count; ++zone) in.zone_last_column[zone] = int32_t(in.width) - 1 - zone;
        in.values.assign(in.data_size, 0.0f);
        for (uint32_t b = 0; b < bins; ++b) {
            uint32_t digits = b;
            // With two channels, bin 14 is 1 * 12 + 2: channel 0 gets kinds[2], 0.7, and channel 1
            // gets kinds[1], -0.0.
            for (uint32_t ch = 0; ch < channels; ++ch, digits /= kind_count)
                in.values[b * channels + ch] = kinds[digits % kind_count];
        }
        in.colors = {uint32_t(random()), uint32_t(random()), 1};
        // The channel count stands where the message prints a seed, as no input_maker made this
        // frame.
        expect_same_frame(in, reference_frame(in), drawn_frame(GetParam().draw, in, bar_scratch, peak_scratch, 0xDEADBEEF),
                          channels, 0);
    }
}

TEST_P(FrameDrawReference, BitmapsTallerThanAThousandRows) {
    // Bars of up to 1100 rows, on both sides of the 1024 rows whose ends the drawings list.
    std::vector<uint32_t> bar_scratch;
    std::vector<float> peak_scratch;
    input_maker maker(31);
    for (int frame = 0; frame < 40; ++frame) {
        frame_input in = maker.make();
        // Changing the height alone is enough, since neither the end bins nor the values depend on
        // it.
        in.height = frame % 2 ? 1100 : 1024;
        // Wide frames are skipped to bound the pixels compared, but only after make(), so the
        // generator moves on the same way.
        if (in.width > 300) continue;
        expect_same_frame(in, reference_frame(in), drawn_frame(GetParam().draw, in, bar_scratch, peak_scratch, 0xDEADBEEF),
                          31, frame);
        if (HasFatalFailure()) return;
    }
}

TEST_P(FrameDrawReference, PixelsDoNotFollowTheControlSettings) {
    // The reference under the settings the test starts with; the drawing under each setting.
    std::vector<uint32_t> bar_scratch;
    std::vector<float> peak_scratch;
    input_maker maker(77);
    std::vector<frame_input> inputs;
    std::vector<std::vector<pixel_value>> expected;
    for (int frame = 0; frame < 12; ++frame) {
        inputs.push_back(maker.make());
        // The reference must be drawn before any setting is changed, or both sides could shift
        // together and hide a difference.
        expected.push_back(reference_frame(inputs.back()));
    }
    for (const control_setting& setting : every_control_setting()) {
        SCOPED_TRACE(setting.name);
        for (size_t frame = 0; frame < inputs.size(); ++frame) {
            std::vector<pixel_value> drawn;
            {
                // The inner block limits the setting to the drawing; drawn is declared outside it
                // so that the comparison runs after the scope ends.
                scoped_control_setting under(setting);
                drawn = drawn_frame(GetParam().draw, inputs[frame], bar_scratch, peak_scratch, 0xDEADBEEF);
            }
            expect_same_frame(inputs[frame], expected[frame], drawn, 77, int(frame));
            if (HasFatalFailure()) return;
        }
    }
}

// Runs the four TEST_P bodies once for each entry of every_frame_drawer, so a drawing added to
// that list is tested without further changes here.
INSTANTIATE_TEST_SUITE_P(Drawings, FrameDrawReference, ::testing::ValuesIn(every_frame_drawer), frame_drawer_name);
