#include <gtest/gtest.h>

#include <memory>

#include "engine/spectrum_renderer.h"
#include "host/exceptions.h"
#include "standins/scripted_player.h"
#include "tests/support/recording_gdi.h"

namespace {
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        recording_gdi::reset();
        renderer_set_defaults(r);
    }
    void TearDown() override {
        renderer_free(r);
        EXPECT_EQ(recording_gdi::misuse(), std::vector<std::string>{});
        EXPECT_EQ(recording_gdi::live_dcs(), 0u);
        EXPECT_EQ(recording_gdi::live_dibs(), 0u);
    }

    pixel_value at(uint32_t row, uint32_t column) const { return r.pixels[row * uint32_t(r.bitmap_width) + column]; }
    bool all_background() const {
        const pixel_value background = to_pixel(r.display_color);
        for (uint32_t i = 0; i < uint32_t(r.bitmap_width * r.bitmap_height); ++i) {
            const uint32_t row = i / uint32_t(r.bitmap_width);
            if (row < 2 && r.show_ticks == 1) continue;
            if (r.pixels[i] != background) return false;
        }
        return true;
    }
    bool has_bars() const { return !all_background(); }

    // A stream playing a full-scale spectrum at `rate`.
    void play(uint32_t rate, double time) {
        player->stream->time = time;
        player->stream->spectrum.sample_rate = rate;
        player->stream->spectrum.value = [](uint32_t, uint32_t) { return 2.0f; };
    }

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
    EXPECT_EQ(r.column_end_bins[255], 1023u);
    EXPECT_TRUE(all_background());
    EXPECT_EQ(at(0, 0), 0x00FFFFFFu) << "ticks from the forced update";
}

TEST_F(RendererTest, ServiceLookupFailuresLeaveARendererWithoutStream) {
    struct lookup_case { int services; bool create_fails; bool open_raises; const char* text; };
    const lookup_case cases[] = {
        {0, false, false, "Service not found"},
        {2, false, false, "Service duplicated"},
        {1, true, false, "Bug check"},
        {1, false, true, nullptr},
    };
    for (const lookup_case& c : cases) {
        player.reset();
        player = std::make_unique<scripted_player>(c.services);
        player->registry.fail_create(c.create_fails);
        player->raise_on_open = c.open_raises;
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
        EXPECT_EQ(at(5, 5), 0x00480000u);
    }
}

TEST_F(RendererTest, ResizeWithTheSameSizeDoesNothing) {
    renderer_init(r);
    r.dest_x = 7;
    const size_t dibs = recording_gdi::dibs_created();
    player->stream->time = 1.0;
    renderer_resize(r, 256, 16);
    EXPECT_EQ(r.dest_x, 0);
    EXPECT_EQ(recording_gdi::dibs_created(), dibs);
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
    EXPECT_EQ(r.dib, dib);
    EXPECT_EQ(r.pixels, pixels);
    EXPECT_EQ(r.column_end_bins.get(), map);
    renderer_resize(r, 301, 99);
    EXPECT_NE(r.dib, dib);
    EXPECT_EQ(r.bitmap_width, 301);
    EXPECT_EQ(recording_gdi::live_dibs(), 1u);
    EXPECT_TRUE(recording_gdi::is_selected(r.dib));
}

TEST_F(RendererTest, EarlyResizeBeforeInit) {
    renderer_resize(r, 300, 98);
    EXPECT_EQ(r.bitmap_width, 300);
    EXPECT_EQ(r.bitmap_height, 64);
    EXPECT_FALSE(recording_gdi::is_selected(r.dib));
    renderer_init(r);
    EXPECT_EQ(r.bitmap_width, 256);
    EXPECT_EQ(r.bitmap_height, 16);
    EXPECT_EQ(recording_gdi::live_dibs(), 1u);
    EXPECT_TRUE(recording_gdi::is_selected(r.dib));
    renderer_resize(r, 300, 98);
    EXPECT_EQ(r.bitmap_width, 300);
}

TEST_F(RendererTest, EarlyResizeToTheFirstSizeStillSelectsTheBitmap) {
    renderer_resize(r, 256, 16);
    const gdi::object dib = r.dib;
    renderer_init(r);
    EXPECT_EQ(r.dib, dib);
    EXPECT_EQ(recording_gdi::selected_in(r.memory_dc), dib);
    renderer_blit(r, nullptr);
    EXPECT_EQ(recording_gdi::misuse(), std::vector<std::string>{});
}

TEST_F(RendererTest, FreeThenInitMakesEverythingAnew) {
    for (int cycle = 0; cycle < 3; ++cycle) {
        renderer_init(r);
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
    recording_gdi::fail_next_dibs(1);
    renderer_init(r);
    EXPECT_FALSE(r.dib);
    EXPECT_FALSE(r.pixels);
    EXPECT_FALSE(renderer_update(r, true));
    renderer_resize(r, 256, 16);  // same size: no layout
    EXPECT_FALSE(r.pixels);
    renderer_resize(r, 300, 40);
    ASSERT_TRUE(r.pixels);
    EXPECT_TRUE(renderer_update(r, true));
}

TEST_F(RendererTest, FailedBitmapIsRetriedOnTheNextSpectrum) {
    recording_gdi::fail_next_dibs(1);
    renderer_init(r);
    play(48000, 1.0);
    EXPECT_TRUE(renderer_update(r, false));
    ASSERT_TRUE(r.pixels);
    EXPECT_TRUE(has_bars());
}

TEST_F(RendererTest, FailedMemoryDcStillDrawsAndNeverBlitsFromNothing) {
    recording_gdi::fail_next_dcs(1);
    renderer_init(r);
    EXPECT_FALSE(r.memory_dc);
    renderer_blit(r, nullptr);
    EXPECT_TRUE(recording_gdi::blits().empty());
}

TEST_F(RendererTest, BlitStretchesTheBitmapOverTheWindow) {
    renderer_init(r);
    renderer_resize(r, 640, 48);
    renderer_blit(r, reinterpret_cast<gdi::dc>(0x77));
    ASSERT_EQ(recording_gdi::blits().size(), 1u);
    const recording_gdi::blit_call& b = recording_gdi::blits()[0];
    EXPECT_EQ(b.target, reinterpret_cast<gdi::dc>(0x77));
    EXPECT_EQ(b.source, r.memory_dc);
    EXPECT_EQ(std::vector<int32_t>({b.x, b.y, b.width, b.height, b.source_width, b.source_height}),
              (std::vector<int32_t>{0, 0, 640, 48, 640, 48}));
}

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
    EXPECT_TRUE(renderer_update(r, true));
    EXPECT_TRUE(all_background());
}

TEST_F(RendererTest, FalseSpectrumKeepsTheLastTime) {
    renderer_init(r);
    play(48000, 1.0);
    player->stream->spectrum.answer = false;
    EXPECT_FALSE(renderer_update(r, false));
    EXPECT_EQ(r.last_time, -1.0);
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
    EXPECT_EQ(r.column_end_bins[253], 938u);
    EXPECT_TRUE(has_bars());
}

TEST_F(RendererTest, RatesWithoutAFrequencyAxisAreNoSpectrum) {
    renderer_init(r);
    for (uint32_t rate : {0u, 1u}) {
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
    EXPECT_LE(r.bitmap_width, 1000);
    EXPECT_TRUE(all_background());
}

TEST_F(RendererTest, StreamExceptionsPassToTheCaller) {
    renderer_init(r);
    play(48000, 1.0);
    ASSERT_TRUE(renderer_update(r, false));
    player->stream->time = 2.0;
    player->stream->spectrum.raise = true;
    EXPECT_THROW(renderer_update(r, false), exception_io);
    EXPECT_TRUE(has_bars()) << "the frame is kept";
    player->stream->spectrum.raise = false;
    EXPECT_TRUE(renderer_update(r, false));
}
