// The renderer on real GDI: DIB life, pixels read back after a blit, service lookup failures
// and object counts over many cycles.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "engine/spectrum_renderer.h"
#include "standins/scripted_player.h"
#include "tests/support/frame_drawers.h"
#include "tests/support/readback_surface.h"
#include "tests/support/win32_objects.h"

namespace {
gdi::dc as_gdi(HDC dc) { return reinterpret_cast<gdi::dc>(dc); }

// Gives each test a fresh scripted player and a renderer holding its defaults; tests call
// renderer_init themselves, because some need to change the player or expect the call to throw.
class RendererGdiTest : public ::testing::Test {
protected:
    void SetUp() override { renderer_set_defaults(r); }
    // Also runs after tests that never initialised the renderer or have already freed it, so
    // renderer_free has to accept both states.
    void TearDown() override { renderer_free(r); }

    std::unique_ptr<scripted_player> player = std::make_unique<scripted_player>();
    spectrum_renderer r;
};
}  // namespace

TEST_F(RendererGdiTest, InitMakesASelectedBottomUpDib) {
    renderer_init(r);
    ASSERT_NE(r.memory_dc, nullptr);
    ASSERT_NE(r.dib, nullptr);
    ASSERT_NE(r.pixels, nullptr);
    EXPECT_EQ(GetCurrentObject(reinterpret_cast<HDC>(r.memory_dc), OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(r.dib));
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it
    // returns the smaller BITMAP size, and the assertion stops the test.
    ASSERT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(r.dib), sizeof(section), &section), int(sizeof(section)));
    EXPECT_EQ(section.dsBmih.biWidth, 256);
    // A positive height is what marks the DIB as bottom-up.
    EXPECT_EQ(section.dsBmih.biHeight, 16);
    EXPECT_EQ(section.dsBmih.biBitCount, 32);
    // The renderer's pixel pointer must be the DIB's own memory, so that what is drawn there is
    // what GDI blits.
    EXPECT_EQ(section.dsBm.bmBits, r.pixels);
}

TEST_F(RendererGdiTest, DibIsKeptWhenTheSizeStaysAndReplacedWhenItChanges) {
    renderer_init(r);
    renderer_resize(r, 400, 100);
    const gdi::object dib = r.dib;
    const pixel_value* pixels = r.pixels;
    renderer_resize(r, 400, 120);  // still 400 x 64
    EXPECT_EQ(r.dib, dib);
    EXPECT_EQ(r.pixels, pixels);
    renderer_resize(r, 400, 30);
    EXPECT_NE(r.dib, dib);
    // GetObjectType returns 0 for a handle that is no longer valid.
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dib)), 0u) << "the old DIB is deleted";
    // The replacement must also be selected into the memory DC, or blits would not read from it.
    EXPECT_EQ(GetCurrentObject(reinterpret_cast<HDC>(r.memory_dc), OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(r.dib));
}

TEST_F(RendererGdiTest, BlitShowsBarsBackgroundAndTicks) {
    renderer_init(r);
    renderer_resize(r, 256, 16);  // the bitmap is exactly the window: one pixel per pixel
    // GDI colours are 0x00BBGGRR while the surface reads back 0x00RRGGBB, so this red 0x48 is
    // expected below as 0x00480000. Green sits in the same byte in both.
    r.display_color = 0x00000048;  // red 72
    r.max_color = 0x0000FF00;      // green
    player->stream->spectrum.sample_rate = 48000;
    player->stream->spectrum.channels = 1;
    // Bins up to 300 full scale, then half scale to 400: bars of 6 rows a quarter of the way to green.
    player->stream->spectrum.value = [](uint32_t bin, uint32_t) { return bin < 300 ? 2.0f : bin < 400 ? 0.5f : 0.0f; };
    double time = 1.0;
    for (const named_frame_drawer& drawer : every_frame_drawer) {
        SCOPED_TRACE(drawer.name);
        r.draw_frame = drawer.draw;
        // The time has to differ between drawers so that the unforced update below has a new
        // spectrum to draw and returns true.
        player->stream->time = time++;  // a new spectrum each time
        ASSERT_TRUE(renderer_update(r, false));
        readback_surface surface(256, 16);
        renderer_blit(r, as_gdi(surface.dc));
        // Bottom-up bitmap: its row 0 is the window's bottom line (y 15).
        EXPECT_EQ(surface.at(10, 0), 0x0000FF00u) << "full bar reaches the top";
        EXPECT_EQ(surface.at(10, 15), 0x0000FF00u);
        // 0.5 * 12.8 = 6.4 rows; red 72 * 0.75 = 54, green 255 * 0.25 = 63.75.
        EXPECT_EQ(surface.at(210, 15), 0x00363F00u) << "quarter-weight bar at the bottom";
        // Six rows up from the bottom line cover y 15 to 10, so y 9 is the first background row.
        EXPECT_EQ(surface.at(210, 10), 0x00363F00u) << "its sixth row";
        EXPECT_EQ(surface.at(210, 9), 0x00480000u) << "above it the background";
        EXPECT_EQ(surface.at(240, 0), 0x00480000u) << "empty column shows the background";
        EXPECT_EQ(surface.at(240, 15), 0x00480000u) << "no tick between zone ends";
        EXPECT_EQ(surface.at(241, 15), 0x0000FF00u) << "tick at the zone end, column 241";
        EXPECT_EQ(surface.at(241, 14), 0x0000FF00u);
        // The tick is two rows high, y 15 and 14, and the background resumes here.
        EXPECT_EQ(surface.at(241, 13), 0x00480000u);
    }
}

TEST_F(RendererGdiTest, BlitStretchesOverTheDestination) {
    renderer_init(r);
    r.display_color = 0x00FF0000;  // blue
    // The last pixel checked lies on the bottom line, where ticks are drawn, so they are turned
    // off.
    r.show_ticks = 0;
    ASSERT_TRUE(renderer_update(r, true));
    readback_surface surface(512, 32);
    // The fields are set directly instead of through renderer_resize, so the bitmap keeps its 256
    // x 16 size and the blit has to scale it.
    r.width = 512;  // stretch the 256 x 16 bitmap twice in each direction
    r.height = 32;
    renderer_blit(r, as_gdi(surface.dc));
    // Blue moves from the high byte of the GDI colour to the low byte of the surface value.
    // Opposite corners are checked to show that the stretch reaches both ends.
    EXPECT_EQ(surface.at(0, 0), 0x000000FFu);
    EXPECT_EQ(surface.at(511, 31), 0x000000FFu);
}

// Covers a player with no service, one with two, and one whose single service fails to create. In
// each case renderer_init throws, yet the bitmap it made stays usable without a stream.
TEST_F(RendererGdiTest, LookupFailuresKeepTheFirstBitmap) {
    struct lookup_case { int services; bool create_fails; };
    for (const lookup_case c : {lookup_case{0, false}, lookup_case{2, false}, lookup_case{1, true}}) {
        // Destroys the old player before the next is built; assigning alone would construct the
        // new one while the old still existed.
        player.reset();
        player = std::make_unique<scripted_player>(c.services);
        player->registry.fail_create(c.create_fails);
        // Releases the bitmap left by the previous case. On the first pass the renderer holds just
        // its defaults.
        renderer_free(r);
        EXPECT_ANY_THROW(renderer_init(r));
        EXPECT_FALSE(r.stream);
        ASSERT_NE(r.pixels, nullptr);
        // Without a stream an unforced update has nothing new to draw, while a forced one still
        // draws a frame.
        EXPECT_FALSE(renderer_update(r, false));
        EXPECT_TRUE(renderer_update(r, true));
        // The failed lookup must not leave a service instance behind.
        EXPECT_EQ(scripted_vis_service::alive, 0);
    }
}

TEST_F(RendererGdiTest, ObjectCountReturnsToItsStartAfterManyCycles) {
    renderer_init(r);  // let GDI make whatever it makes once per process
    renderer_free(r);
    const size_t start = count_gdi_objects();
    for (int cycle = 0; cycle < 200; ++cycle) {
        renderer_init(r);
        // Widths run from 100 to 299 and heights from 8 to 87, so the cycles go through many
        // bitmap sizes.
        renderer_resize(r, 100 + cycle, 8 + cycle % 80);
        player->stream->time = cycle;
        renderer_update(r, false);
        renderer_free(r);
    }
    EXPECT_EQ(count_gdi_objects(), start);
}

// Checks the counter itself: if it missed new objects, the comparison in the cycle test would pass
// whatever the renderer leaked.
TEST_F(RendererGdiTest, ObjectCounterSeesALeak) {
    const size_t start = count_gdi_objects();
    HDC leaked = CreateCompatibleDC(nullptr);
    // An EXPECT rather than an ASSERT, so DeleteDC still runs when the count is wrong.
    EXPECT_EQ(count_gdi_objects(), start + 1);
    DeleteDC(leaked);
    EXPECT_EQ(count_gdi_objects(), start);
}
