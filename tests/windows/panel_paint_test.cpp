// Painting when the bitmap's size differs from the client area's: the window shows the
// bitmap stretched over its whole client area, after WM_PAINT and after a timer tick alike.
// What the window shows is read back and compared with StretchBlt of the renderer's bitmap
// over a surface of the client's size.
#include "tests/windows/panel_fixture.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/support/readback_surface.h"

namespace {
constexpr uint32_t untouched = wiped_pixel;  // a colour the frames below never contain

// A visible parent wide enough for the widest case; made once for the program.
HWND wide_parent() {
    static top_window* parent = new top_window(true, 1000, 160);
    return parent->handle;
}

std::vector<uint32_t> stretched_bitmap(const spectrum_renderer& r, int width, int height) {
    readback_surface surface(width, height);
    StretchBlt(surface.dc, 0, 0, width, height, reinterpret_cast<HDC>(r.memory_dc), 0, 0, r.bitmap_width,
               r.bitmap_height, SRCCOPY);
    return surface.pixels();
}

// The number of pixels that differ, and where the first one is.
std::string differences(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& want, int width) {
    size_t count = 0, first = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (shown[i] != want[i] && count++ == 0) first = i;
    if (!count) return "";
    char text[120];
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): %06X for %06X", count,
                  first % size_t(width), first / size_t(width), unsigned(shown[first]), unsigned(want[first]));
    return text;
}
}  // namespace

TEST_F(PanelTest, BitmapIsStretchedOverTheWholeClientArea) {
    struct paint_case {
        const char* what;
        int width, height;  // of the window; the grey edge takes one pixel on each side
        uint32_t rate;
        int bitmap_width, bitmap_height;
    };
    const paint_case cases[] = {
        {"taller than 64 rows", 300, 100, 44100, 298, 64},
        {"narrower than the smallest bitmap", 20, 30, 44100, 32, 28},
        // 8191 Hz: FFT size 256, 62 bins in a zone, so no layout has more than 12 x 62 columns.
        {"wider than the column cap", 900, 40, 8191, 744, 38},
    };
    for (const paint_case& c : cases) {
        SCOPED_TRACE(c.what);
        spectrum_panel& panel = new_panel();
        panel.renderer.display_color = make_color(0, 0, 0x40);
        panel.renderer.max_color = make_color(0xFF, 0xC0, 0);
        HWND window = panel.create_or_move_window(wide_parent(), host, {0, 0, c.width, c.height});
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        RECT client;
        GetClientRect(window, &client);

        // Bars falling off from full height and colour towards high bins, and so of many
        // heights and colours in every layout: a column or row out of place shows.
        player->stream->spectrum = {};
        player->stream->spectrum.sample_rate = c.rate;
        player->stream->spectrum.channels = 1;
        player->stream->spectrum.value = [](uint32_t bin, uint32_t) { return 2.0f / (1.0f + 0.02f * float(bin)); };
        for (double time : {1.0, 1.01}) {  // a new rate lays out first and draws bars from the next
            player->stream->time = time;
            wipe(window);
            tick(window);
        }
        ASSERT_EQ(panel.renderer.bitmap_width, c.bitmap_width);
        ASSERT_EQ(panel.renderer.bitmap_height, c.bitmap_height);
        const std::vector<uint32_t> want = stretched_bitmap(panel.renderer, client.right, client.bottom);
        ASSERT_EQ(std::count(want.begin(), want.end(), untouched), 0);
        EXPECT_EQ(differences(window_client_pixels(window), want, client.right), "") << "timer tick";

        wipe(window);
        const int time_calls = player->stream->time_calls;
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        EXPECT_EQ(differences(window_client_pixels(window), want, client.right), "") << "WM_PAINT";
        EXPECT_EQ(player->stream->time_calls, time_calls) << "painting fetches no new frame";

        // A smaller window: the class styles repaint all of it, with the new layout's bitmap.
        wipe(window);
        SetWindowPos(window, nullptr, 0, 0, c.width - 6, c.height - 4, SWP_NOZORDER | SWP_NOMOVE);
        UpdateWindow(window);
        GetClientRect(window, &client);
        EXPECT_EQ(differences(window_client_pixels(window),
                              stretched_bitmap(panel.renderer, client.right, client.bottom), client.right),
                  "")
            << "after a resize";
        panel.destroy_window();
    }
}
