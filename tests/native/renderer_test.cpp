#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/spectrum_renderer.h"
#include "host/exceptions.h"
#include "standins/scripted_player.h"
#include "tests/native/failing_allocation.h"
#include "tests/support/fft_size_model.h"
#include "tests/support/pixel_model.h"
#include "tests/support/recording_gdi.h"

namespace {
// Each test gets its own renderer in the default state, not yet initialised: tests call
// renderer_init themselves, so they can arrange failures or an early resize first.
class RendererTest : public ::testing::Test {
protected:
    // The recorder outlives a single test, so its counts and calls are cleared before the renderer
    // can add to them.
    void SetUp() override {
        recording_gdi::reset();
        renderer_set_defaults(r);
    }
    // Freeing comes first: the live counts can be 0 only after it. It also runs for tests that
    // never called init and for those that freed the renderer already, so renderer_free must
    // accept both.
    void TearDown() override {
        renderer_free(r);
        EXPECT_EQ(recording_gdi::misuse(), std::vector<std::string>{});
        EXPECT_EQ(recording_gdi::live_dcs(), 0u);
        EXPECT_EQ(recording_gdi::live_dibs(), 0u);
    }

    // Rows lie one after another without padding: in a 256-column bitmap at(5, 5) reads pixel 5 *
    // 256 + 5 = 1285. Needs a bitmap, as r.pixels is null when its creation failed.
    pixel_value at(uint32_t row, uint32_t column) const { return r.pixels[row * uint32_t(r.bitmap_width) + column]; }
    bool all_background() const {
        const pixel_value background = model_pixel(r.display_color);
        for (uint32_t i = 0; i < uint32_t(r.bitmap_width * r.bitmap_height); ++i) {
            const uint32_t row = i / uint32_t(r.bitmap_width);
            // Ticks take rows 0 and 1 at columns that depend on the layout, so both rows are
            // skipped whole. A bar of one or two rows would go unseen here; the value 2.0 from
            // play() reaches 2.0 * 12.8 = 25 rows and fills a 16-row bitmap.
            if (row < 2 && r.show_ticks == 1) continue;
            if (r.pixels[i] != background) return false;
        }
        return true;
    }
    // True as soon as one pixel outside the skipped tick rows differs from the current
    // display_color, so changing that colour without a redraw also counts as bars.
    bool has_bars() const { return !all_background(); }
    // A copy, so that a later update drawing into the same bitmap does not change it.
    std::vector<pixel_value> frame() const { return {r.pixels, r.pixels + r.bitmap_width * r.bitmap_height}; }

    // A stream playing a full-scale spectrum at `rate`.
    void play(uint32_t rate, double time) {
        // The time must differ from the last one shown, or the next update takes it for a pause
        // and fetches nothing. The spectrum's answer, raise and data_size settings stay as the
        // test left them.
        player->stream->time = time;
        player->stream->spectrum.sample_rate = rate;
        player->stream->spectrum.value = [](uint32_t, uint32_t) { return 2.0f; };
    }

    // Declared before the renderer and so destroyed after it: the renderer holds a reference to
    // this player's stream.
    std::unique_ptr<scripted_player> player = std::make_unique<scripted_player>();
    spectrum_renderer r;
};
}  // namespace

TEST_F(RendererTest, DefaultsAreTheCreationState) {
    EXPECT_FALSE(r.stream);
    EXPECT_EQ(r.block.data_size(), 0u);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.max_color, 0x00FFFFFFu);
    EXPECT_EQ(r.display_color, 0u);
    EXPECT_EQ(r.show_ticks, 1u);
    EXPECT_EQ(r.layout_rate, 48000u);
    EXPECT_EQ(r.fft_size, 2048u);
    // -1 stands for "no spectrum shown": a first playback time of 0 then counts as new, and a stop
    // has nothing to clear.
    EXPECT_EQ(r.last_time, -1.0);
}

TEST_F(RendererTest, InitMakesTheFirstLayoutAndOpensTheStream) {
    renderer_init(r);
    EXPECT_EQ(r.width, 256);
    EXPECT_EQ(r.height, 16);
    EXPECT_EQ(r.bitmap_width, 256);
    EXPECT_EQ(r.bitmap_height, 16);
    EXPECT_TRUE(recording_gdi::is_selected(r.dib));
    EXPECT_EQ(recording_gdi::selected_in(r.memory_dc), r.dib);
    ASSERT_TRUE(r.stream);
    EXPECT_EQ(scripted_vis_service::alive, 0) << "the service reference is released at once";
    // FFT size 2048 gives 1024 bins, 0 to 1023. A column's end bin is exclusive, so the last
    // column stops before bin 1023, which is not drawn.
    EXPECT_EQ(r.column_end_bins[255], 1023u);
    EXPECT_TRUE(all_background());
    EXPECT_EQ(at(0, 0), 0x00FFFFFFu) << "ticks from the forced update";
}

// Init throws in each case, but the surface must be there already: the window can still show
// background and ticks without a stream.
TEST_F(RendererTest, ServiceLookupFailuresLeaveARendererWithoutStream) {
    struct lookup_case { int services; bool create_fails; bool open_raises; const char* text; };
    const lookup_case cases[] = {
        {0, false, false, "Service not found"},
        {2, false, false, "Service duplicated"},
        {1, true, false, "Bug check"},
        {1, false, true, nullptr},
    };
    for (const lookup_case& c : cases) {
        // The old player goes before the new one is made, so that two never exist together and the
        // number of services found is the one the case asks for.
        player.reset();
        player = std::make_unique<scripted_player>(c.services);
        player->registry.fail_create(c.create_fails);
        player->raise_on_open = c.open_raises;
        // Gives back the DC and bitmap of the previous case before the defaults are set again;
        // otherwise they would show up as leaks in TearDown.
        renderer_free(r);
        renderer_set_defaults(r);
        try {
            renderer_init(r);
            ADD_FAILURE() << "renderer_init answered normally";
        } catch (const std::exception& e) {
            if (c.text) {
                EXPECT_STREQ(e.what(), c.text);
            }
        }
        EXPECT_FALSE(r.stream);
        EXPECT_EQ(scripted_vis_service::alive, 0);
        ASSERT_TRUE(r.memory_dc);
        ASSERT_TRUE(r.pixels);
        EXPECT_FALSE(renderer_update(r, false)) << "no stream: timer updates draw nothing";
        r.display_color = 0x00000048;
        EXPECT_TRUE(renderer_update(r, true)) << "forced updates draw the background and ticks";
        // Red sits in the low byte of a colour and in the third byte of a pixel, so 0x48 becomes
        // 0x480000. Row 5 is below the ticks.
        EXPECT_EQ(at(5, 5), 0x00480000u);
    }
}

TEST_F(RendererTest, ResizeWithTheSameSizeDoesNothing) {
    renderer_init(r);
    // A marker value: finding 0 afterwards shows that a resize to the same size still resets
    // dest_x, though it neither lays out nor updates.
    r.dest_x = 7;
    const size_t dibs = recording_gdi::dibs_created();
    player->stream->time = 1.0;
    renderer_resize(r, 256, 16);
    EXPECT_EQ(r.dest_x, 0);
    EXPECT_EQ(recording_gdi::dibs_created(), dibs);
    // Zero covers init as well: its forced update draws without asking the stream for a time.
    EXPECT_EQ(player->stream->time_calls, 0) << "no update";
}

TEST_F(RendererTest, LayoutKeepsTheBitmapWhenTheSizeStays) {
    renderer_init(r);
    renderer_resize(r, 300, 98);
    const gdi::object dib = r.dib;
    const pixel_value* pixels = r.pixels;
    const uint32_t* map = r.column_end_bins.get();
    // 300 x 99 lays out to the same 300 x 64 bitmap.
    renderer_resize(r, 300, 99);
    // Same handle, same pixel pointer and same column map: the layout ran for the new height but
    // replaced none of them.
    EXPECT_EQ(r.dib, dib);
    EXPECT_EQ(r.pixels, pixels);
    EXPECT_EQ(r.column_end_bins.get(), map);
    renderer_resize(r, 301, 99);
    EXPECT_NE(r.dib, dib);
    EXPECT_EQ(r.bitmap_width, 301);
    // One live bitmap means that the 300-column one was deleted when the 301-column one took its
    // place.
    EXPECT_EQ(recording_gdi::live_dibs(), 1u);
    EXPECT_TRUE(recording_gdi::is_selected(r.dib));
}

TEST_F(RendererTest, ResizeWithOneSideChangedLaysOutAgain) {
    struct resize_case { int32_t width, height, columns, rows; };
    const resize_case cases[] = {{300, 16, 300, 16}, {256, 40, 256, 40}};
    for (const resize_case& c : cases) {
        renderer_free(r);
        renderer_set_defaults(r);
        renderer_init(r);
        // The player is kept through the cases and its counter runs on, so the update is counted
        // as a difference from here.
        const int time_calls = player->stream->time_calls;
        renderer_resize(r, c.width, c.height);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.bitmap_width, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(r.bitmap_height, c.rows) << c.width << " x " << c.height;
        EXPECT_EQ(player->stream->time_calls, time_calls + 1) << "a forced update follows the layout";
    }
}

// Whatever size an early resize stored, init lays out for 256 x 16, also when one side of
// the early size is already 256 or 16.
TEST_F(RendererTest, EarlyResizeBeforeInit) {
    struct early_case { int32_t width, height, columns, rows; };
    const early_case cases[] = {{300, 98, 300, 64}, {256, 98, 256, 64}, {300, 16, 300, 16}};
    for (const early_case& c : cases) {
        renderer_free(r);
        renderer_set_defaults(r);
        renderer_resize(r, c.width, c.height);
        EXPECT_EQ(r.bitmap_width, c.columns);
        EXPECT_EQ(r.bitmap_height, c.rows);
        // The early resize makes a bitmap but selects it nowhere; putting one into the memory DC
        // is left to init.
        EXPECT_FALSE(recording_gdi::is_selected(r.dib));
        renderer_init(r);
        EXPECT_EQ(r.width, 256) << c.width << " x " << c.height;
        EXPECT_EQ(r.height, 16) << c.width << " x " << c.height;
        EXPECT_EQ(r.bitmap_width, 256) << c.width << " x " << c.height;
        EXPECT_EQ(r.bitmap_height, 16) << c.width << " x " << c.height;
        EXPECT_EQ(recording_gdi::live_dibs(), 1u);
        EXPECT_TRUE(recording_gdi::is_selected(r.dib));
        // Going back to the early size must lay out again, which works only if init stored 256 x
        // 16 as the current size.
        renderer_resize(r, c.width, c.height);
        EXPECT_EQ(r.bitmap_width, c.columns);
        EXPECT_EQ(r.bitmap_height, c.rows);
    }
}

// The early bitmap already has the size init wants and is kept, so selecting it must not depend on
// a new bitmap having been made.
TEST_F(RendererTest, EarlyResizeToTheFirstSizeStillSelectsTheBitmap) {
    renderer_resize(r, 256, 16);
    const gdi::object dib = r.dib;
    renderer_init(r);
    EXPECT_EQ(r.dib, dib);
    EXPECT_EQ(recording_gdi::selected_in(r.memory_dc), dib);
    renderer_blit(r, nullptr);
    EXPECT_EQ(recording_gdi::misuse(), std::vector<std::string>{});
}

// The DC goes first with the DIB still selected into it, then the DIB: nothing is deselected.
TEST_F(RendererTest, FreeDeletesTheDcBeforeTheDibItHolds) {
    renderer_init(r);
    // Drops the calls init made, leaving those of renderer_free to compare.
    recording_gdi::calls().clear();
    renderer_free(r);
    EXPECT_EQ(recording_gdi::calls(), (std::vector<std::string>{"delete_dc", "delete_object"}));
    EXPECT_EQ(recording_gdi::misuse(), std::vector<std::string>{});
}

TEST_F(RendererTest, FreeThenInitMakesEverythingAnew) {
    for (int cycle = 0; cycle < 3; ++cycle) {
        renderer_init(r);
        // Cycle 0 keeps the 256 columns of init; cycles 1 and 2 replace the bitmap (257, 258), so
        // free is tried after both.
        renderer_resize(r, 256 + cycle, 16);
        ASSERT_TRUE(recording_gdi::is_selected(r.dib));
        renderer_free(r);
        EXPECT_FALSE(r.memory_dc);
        EXPECT_FALSE(r.dib);
        EXPECT_FALSE(r.column_end_bins);
        EXPECT_FALSE(r.stream);
        EXPECT_EQ(recording_gdi::live_dcs(), 0u);
        EXPECT_EQ(recording_gdi::live_dibs(), 0u);
    }
    renderer_init(r);
    EXPECT_EQ(r.bitmap_width, 256);
    EXPECT_TRUE(recording_gdi::is_selected(r.dib));
}

TEST_F(RendererTest, FailedBitmapDrawsNothingUntilALayoutSucceeds) {
    // Refuses one bitmap, the one init's layout asks for; the next request succeeds.
    recording_gdi::fail_next_dibs(1);
    renderer_init(r);
    EXPECT_FALSE(r.dib);
    EXPECT_FALSE(r.pixels);
    EXPECT_FALSE(renderer_update(r, true));
    renderer_resize(r, 256, 16);  // same size: no layout
    EXPECT_FALSE(r.pixels);
    // A new size is what brings the next layout, and with it the second attempt at a bitmap.
    renderer_resize(r, 300, 40);
    ASSERT_TRUE(r.pixels);
    EXPECT_TRUE(renderer_update(r, true));
}

TEST_F(RendererTest, FailedBitmapIsRetriedOnTheNextSpectrum) {
    recording_gdi::fail_next_dibs(1);
    renderer_init(r);
    // 48000 is the rate already laid out for, so it is the missing bitmap and not a rate change
    // that causes the new layout.
    play(48000, 1.0);
    EXPECT_TRUE(renderer_update(r, false));
    ASSERT_TRUE(r.pixels);
    EXPECT_TRUE(has_bars());
}

TEST_F(RendererTest, FailedMemoryDcStillDrawsAndNeverBlitsFromNothing) {
    recording_gdi::fail_next_dcs(1);
    renderer_init(r);
    EXPECT_FALSE(r.memory_dc);
    // Without a memory DC there is no source, so the blit must end before it reaches GDI.
    renderer_blit(r, nullptr);
    EXPECT_TRUE(recording_gdi::blits().empty());
}

// After init with the memory DC, the bitmap or both refused once, a restore makes what is
// missing, with the bitmap selected into the DC as init would have left it, and the forced
// update that follows draws. A complete renderer is left alone: no GDI call, answer false.
TEST_F(RendererTest, RestoreMakesWhatAFailedCreationLeftOut) {
    struct restore_case {
        const char* what;
        int failing_dcs, failing_dibs;
    };
    const restore_case cases[] = {
        {"nothing failed", 0, 0}, {"memory DC", 1, 0}, {"bitmap", 0, 1}, {"both", 1, 1}};
    // Grows through the cases because the renderer is freed but not set back to its defaults
    // between them: a repeated time could pass for a pause and fetch nothing.
    double time = 1.0;
    for (const restore_case& c : cases) {
        SCOPED_TRACE(c.what);
        recording_gdi::fail_next_dcs(c.failing_dcs);
        recording_gdi::fail_next_dibs(c.failing_dibs);
        renderer_init(r);
        const bool failed = c.failing_dcs + c.failing_dibs != 0;
        // Init's calls are dropped so that an empty list proves the restore of a complete renderer
        // touched nothing.
        recording_gdi::calls().clear();
        const size_t dibs_before = recording_gdi::dibs_created();
        EXPECT_EQ(renderer_restore_surface(r), failed);
        if (!failed) {
            EXPECT_EQ(recording_gdi::calls(), std::vector<std::string>{});
        }
        // A bitmap is made only where one was refused; with just the DC missing, the existing
        // bitmap is kept and selected into the new DC.
        EXPECT_EQ(recording_gdi::dibs_created(), dibs_before + (c.failing_dibs ? 1 : 0));
        ASSERT_TRUE(r.memory_dc);
        ASSERT_TRUE(r.pixels);
        EXPECT_EQ(recording_gdi::selected_in(r.memory_dc), r.dib);
        EXPECT_EQ(std::vector<int32_t>({r.bitmap_width, r.bitmap_height}), (std::vector<int32_t>{256, 16}));
        EXPECT_EQ(recording_gdi::live_dcs(), 1u);
        EXPECT_EQ(recording_gdi::live_dibs(), 1u);
        play(48000, time += 1.0);
        EXPECT_TRUE(renderer_update(r, true));
        EXPECT_TRUE(has_bars());
        recording_gdi::calls().clear();
        const size_t dibs_drawn = recording_gdi::dibs_created();
        EXPECT_FALSE(renderer_restore_surface(r)) << "restored once is complete";
        EXPECT_EQ(recording_gdi::calls(), std::vector<std::string>{});
        EXPECT_EQ(recording_gdi::dibs_created(), dibs_drawn);
        EXPECT_EQ(recording_gdi::live_dcs(), 1u);
        renderer_free(r);
        player->stream->time.reset();
    }
}

TEST_F(RendererTest, BlitStretchesTheBitmapOverTheWindow) {
    renderer_init(r);
    renderer_resize(r, 640, 48);
    // A made-up handle that the recorder merely notes, to be found again as the blit's target.
    renderer_blit(r, reinterpret_cast<gdi::dc>(0x77));
    ASSERT_EQ(recording_gdi::blits().size(), 1u);
    const recording_gdi::blit_call& b = recording_gdi::blits()[0];
    EXPECT_EQ(b.target, reinterpret_cast<gdi::dc>(0x77));
    EXPECT_EQ(b.source, r.memory_dc);
    EXPECT_EQ(std::vector<int32_t>({b.x, b.y, b.width, b.height, b.source_width, b.source_height}),
              (std::vector<int32_t>{0, 0, 640, 48, 640, 48}));
}

// The stream has no time and nothing was shown before, so each update simply answers its force
// argument.
TEST_F(RendererTest, NothingPlayingDrawsNothing) {
    renderer_init(r);
    EXPECT_FALSE(renderer_update(r, false));
    EXPECT_FALSE(renderer_update(r, false));
    EXPECT_TRUE(renderer_update(r, true));
}

TEST_F(RendererTest, StopClearsTheBarsOnce) {
    renderer_init(r);
    play(48000, 1.0);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_TRUE(has_bars());
    // Without a time the stream answers as stopped. The first update after that clears the bars
    // and sets last_time to -1; the next one finds -1 and has nothing left to clear.
    player->stream->time.reset();
    EXPECT_TRUE(renderer_update(r, false));
    EXPECT_TRUE(all_background());
    EXPECT_EQ(r.last_time, -1.0);
    EXPECT_FALSE(renderer_update(r, false));
    EXPECT_TRUE(renderer_update(r, true)) << "a second failure answers force";
}

TEST_F(RendererTest, PauseKeepsTheLastFrame) {
    renderer_init(r);
    play(48000, 2.5);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_NE(r.block.data_size(), 0u);
    EXPECT_FALSE(renderer_update(r, false));
    EXPECT_TRUE(has_bars()) << "the bitmap keeps the frame";
    EXPECT_EQ(r.block.data_size(), 0u) << "the block is emptied";
    EXPECT_EQ(player->stream->fft_sizes_asked.size(), 1u);
    // A forced update while paused draws background and ticks only.
    r.display_color = 0x00000048;
    // The pause emptied the block, so a forced redraw has no values for bars. The colour changed
    // just before proves that the pixels were really drawn again.
    EXPECT_TRUE(renderer_update(r, true));
    EXPECT_TRUE(all_background());
}

TEST_F(RendererTest, FalseSpectrumKeepsTheLastTime) {
    renderer_init(r);
    play(48000, 1.0);
    player->stream->spectrum.answer = false;
    EXPECT_FALSE(renderer_update(r, false));
    EXPECT_EQ(r.last_time, -1.0);
    // The refused fetch did not store time 1.0, so the same time still counts as new and is
    // fetched on the next update.
    player->stream->spectrum.answer = true;
    EXPECT_TRUE(renderer_update(r, false));
    EXPECT_EQ(r.last_time, 1.0);
}

TEST_F(RendererTest, RateChangeWithNewFftSizeShowsBackgroundFirst) {
    renderer_init(r);
    play(44100, 1.0);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_EQ(r.layout_rate, 44100u);
    EXPECT_TRUE(has_bars()) << "44100 keeps FFT size 2048";
    // The rate is known only once a spectrum has arrived, so this one is still fetched at size
    // 2048 (1024 bins) while the new layout expects 4096 (2048 bins). The following update asks
    // with the new size.
    play(96000, 1.1);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_EQ(r.fft_size, 4096u);
    EXPECT_EQ(r.layout_rate, 96000u);
    EXPECT_TRUE(all_background()) << "fetched at 2048, so it fails the size test";
    play(96000, 1.2);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_EQ(player->stream->fft_sizes_asked.back(), 4096u);
    EXPECT_TRUE(has_bars());
}

TEST_F(RendererTest, RateChangeWithTheSameFftSizeDrawsAtOnce) {
    renderer_init(r);
    play(44100, 1.0);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_EQ(r.column_end_bins[253], 1021u);
    play(48000, 1.1);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_EQ(r.layout_rate, 48000u);
    // The column keeps its frequency while the bins widen: 1021 * 44100 / 2048 and 938 * 48000 /
    // 2048 are both about 21985 Hz.
    EXPECT_EQ(r.column_end_bins[253], 938u);
    EXPECT_TRUE(has_bars());
}

TEST_F(RendererTest, RatesWithoutAFrequencyAxisAreNoSpectrum) {
    renderer_init(r);
    for (uint32_t rate : {0u, 1u}) {
        // Gives times 1.0 and 2.0, so that each rate is really fetched and not taken for a pause.
        play(rate, 1.0 + rate);
        EXPECT_TRUE(renderer_update(r, false)) << rate;
        EXPECT_TRUE(all_background()) << rate;
        EXPECT_EQ(r.layout_rate, 48000u) << "the previous layout is kept";
        EXPECT_EQ(r.bitmap_width, 256);
    }
}

TEST_F(RendererTest, HugeRateLaysOutWithoutHugeAllocation) {
    renderer_init(r);
    renderer_resize(r, 1000, 64);
    play(4294967295u, 1.0);
    // A spectrum of the size asked would be 2^27 values; this stream answers a small one.
    player->stream->spectrum.data_size = 16;
    EXPECT_TRUE(renderer_update(r, false));
    EXPECT_EQ(r.fft_size, 134217728u);
    // The number of columns is bounded by the window's width, not by the 2^26 bins of this FFT
    // size.
    EXPECT_LE(r.bitmap_width, 1000);
    EXPECT_TRUE(all_background());
}

TEST_F(RendererTest, StreamExceptionsPassToTheCaller) {
    renderer_init(r);
    play(48000, 1.0);
    ASSERT_TRUE(renderer_update(r, false));
    // Only a new time leads to a fetch, and so to the exception.
    player->stream->time = 2.0;
    player->stream->spectrum.raise = true;
    EXPECT_THROW(renderer_update(r, false), exception_io);
    EXPECT_TRUE(has_bars()) << "the frame is kept";
    player->stream->spectrum.raise = false;
    // Time 2.0 is asked for again and fetched: the exception left the earlier last_time in place.
    EXPECT_TRUE(renderer_update(r, false));
}

namespace {
// What a step leaves in the bitmap: kept means equal pixel for pixel to the copy taken just before
// the update.
enum class shown { kept, bars, background };
const std::optional<double> stopped;  // get_playback_time answers false
const double nan_time = std::nan("");

// Time, spectrum_answer and force go into the update; the remaining fields are the state expected
// after it. want_spectra_asked counts from the start of the case, not per step.
struct fetch_step {
    std::optional<double> time;
    bool spectrum_answer, force;
    bool want_answer;
    double want_last_time;  // NaN: a NaN
    size_t want_spectra_asked;
    shown want_frame;
};
struct fetch_case {
    const char* name;
    std::vector<fetch_step> steps;
};
}  // namespace

// The time decides: a new one (by exact comparison) fetches, a standing one keeps the frame,
// a failing one after a shown spectrum (time 0 or more) clears the bars once.
TEST_F(RendererTest, FetchFollowsThePlaybackTime) {
    // Comparison rules decide the odd cases. -0.0 equals 0.0, so it is a pause. NaN equals
    // nothing, itself included, so each update fetches; it is not 0 or more either, so a stop
    // after it clears nothing and last_time stays NaN. In the fifth case time 2.0 is refused and
    // then fetched again, which takes the count from 1 to 2 to 3.
    const fetch_case cases[] = {
        {"stop right after a spectrum at time 0",
         {{0.0, true, false, true, 0.0, 1, shown::bars},
          {stopped, true, false, true, -1.0, 1, shown::background},
          {stopped, true, false, false, -1.0, 1, shown::kept},
          {stopped, true, true, true, -1.0, 1, shown::background}}},
        {"pause at time 0",
         {{0.0, true, false, true, 0.0, 1, shown::bars},
          {0.0, true, false, false, 0.0, 1, shown::kept},
          {-0.0, true, false, false, 0.0, 1, shown::kept},
          {0.0, true, true, true, 0.0, 1, shown::background},
          {stopped, true, false, true, -1.0, 1, shown::background}}},
        {"a time going back is a new time",
         {{2.0, true, false, true, 2.0, 1, shown::bars},
          {1.0, true, false, true, 1.0, 2, shown::bars},
          {1.0, true, false, false, 1.0, 2, shown::kept}}},
        {"no spectrum for time 0 leaves nothing to clear",
         {{0.0, false, false, false, -1.0, 1, shown::kept},
          {stopped, true, false, false, -1.0, 1, shown::kept},
          {0.0, true, false, true, 0.0, 2, shown::bars}}},
        {"no spectrum for a new time keeps the time of the shown one",
         {{1.0, true, false, true, 1.0, 1, shown::bars},
          {2.0, false, false, false, 1.0, 2, shown::kept},
          {2.0, true, false, true, 2.0, 3, shown::bars},
          {stopped, true, false, true, -1.0, 3, shown::background}}},
        {"NaN times never stand still and never count as shown",
         {{nan_time, true, false, true, nan_time, 1, shown::bars},
          {nan_time, true, false, true, nan_time, 2, shown::bars},
          {stopped, true, false, false, nan_time, 2, shown::kept}}},
    };
    for (const fetch_case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer_free(r);
        renderer_set_defaults(r);
        player.reset();
        // A new player per case starts with an empty list of asked times, which the cumulative
        // counts rely on.
        player = std::make_unique<scripted_player>();
        renderer_init(r);
        // Sets the rate and the values for the whole case; each step puts in its own time.
        play(48000, 0.0);
        int step_number = 0;
        for (const fetch_step& step : c.steps) {
            SCOPED_TRACE(++step_number);
            player->stream->time = step.time;
            player->stream->spectrum.answer = step.spectrum_answer;
            const std::vector<pixel_value> before = frame();
            EXPECT_EQ(renderer_update(r, step.force), step.want_answer);
            // NaN never equals NaN, so EXPECT_EQ would fail even on the right result.
            if (std::isnan(step.want_last_time)) {
                EXPECT_TRUE(std::isnan(r.last_time)) << r.last_time;
            } else {
                EXPECT_EQ(r.last_time, step.want_last_time);
            }
            EXPECT_EQ(player->stream->times_asked.size(), step.want_spectra_asked);
            // A pause, a refused spectrum and a stop each leave the block empty, also when the
            // update is forced.
            EXPECT_EQ(r.block.data_size() != 0, step.want_frame == shown::bars) << "the block holds only a new spectrum";
            switch (step.want_frame) {
                case shown::kept: EXPECT_EQ(frame(), before); break;
                case shown::bars: EXPECT_TRUE(has_bars()); break;
                case shown::background: EXPECT_TRUE(all_background()); break;
            }
        }
    }
}

// After a spectrum at a rate, the next one is asked for with the size the rate calls for.
TEST_F(RendererTest, NextSpectrumIsAskedWithTheSizeOfTheNewRate) {
    renderer_init(r);
    double time = 1.0;
    for (uint32_t rate : {32767u, 32768u, 32799u, 32800u, 65536u, 65568u, 8192u, 8224u, 4127u, 4128u, 16384u}) {
        // Two updates per rate: the first learns the rate from the spectrum and sets fft_size, the
        // second asks with that size. The time rises before each so that both fetch.
        play(rate, time += 1.0);
        ASSERT_TRUE(renderer_update(r, false));
        play(rate, time += 1.0);
        ASSERT_TRUE(renderer_update(r, false));
        EXPECT_EQ(player->stream->fft_sizes_asked.back(), model_fft_size(rate)) << rate;
        EXPECT_EQ(r.fft_size, model_fft_size(rate)) << rate;
        EXPECT_TRUE(has_bars()) << rate;
    }
}

// The player's visualisation service is found under its class GUID as the player writes it:
// {98B00B13-8C0E-49FF-B17C-5E537D3AE4B7}, held in memory as these bytes.
TEST_F(RendererTest, FindsTheVisualisationServiceUnderItsClassGuid) {
    // A GUID's first three fields are little-endian in memory, so 98B00B13 starts with 13 0B B0
    // 98; the last eight bytes keep their written order.
    const uint8_t bytes[16] = {0x13, 0x0B, 0xB0, 0x98, 0x0E, 0x8C, 0xFF, 0x49,
                               0xB1, 0x7C, 0x5E, 0x53, 0x7D, 0x3A, 0xE4, 0xB7};
    guid player_class;
    std::memcpy(&player_class, bytes, sizeof bytes);
    player.reset();
    // No services of its own, so the one registered below is the only one there is and a lookup
    // under another GUID would fail.
    player = std::make_unique<scripted_player>(0);
    counted_ptr<scripted_vis_stream> stream = player->stream;
    player->registry.add(player_class, [stream]() -> counted_object* {
        // detach gives the new service's reference to whoever asked for it, instead of dropping it
        // when the temporary pointer ends.
        return scripted_vis_service::make(stream).detach();
    });
    renderer_init(r);
    EXPECT_EQ(r.stream.get(), stream.get());
}

// A growth of the block that fails inside get_spectrum reaches the caller as bad_alloc; the
// frame and the time are kept, and the next tick fetches again.
TEST_F(RendererTest, FailedBlockGrowthPassesToTheCaller) {
    renderer_init(r);
    play(48000, 1.0);
    const std::vector<pixel_value> before = frame();
    // Armed last, after the frame copy, so that the failure falls on an allocation inside the
    // update.
    fail_next_allocations(1);
    EXPECT_THROW(renderer_update(r, false), std::bad_alloc);
    // Disarms a failure that was not used up, before the checks below or the next update allocate.
    fail_next_allocations(0);
    EXPECT_EQ(r.last_time, -1.0);
    EXPECT_EQ(r.block.data_size(), 0u);
    EXPECT_EQ(frame(), before);
    // Still time 1.0: as last_time stayed -1, it counts as new and the fetch is repeated.
    EXPECT_TRUE(renderer_update(r, false));
    EXPECT_TRUE(has_bars());
}
