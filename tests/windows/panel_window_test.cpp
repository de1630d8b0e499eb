// Panel windows on real Win32: creation, frame styles, sizing, timer ticks, moves, the
// shared class and object counts.
#include "tests/windows/panel_fixture.h"

#include "panel/panel_window.h"
#include "standins/message_pump.h"
#include "tests/support/readback_surface.h"
#include "tests/support/win32_objects.h"

namespace {
// Only the first of the four settings, lowest byte first: style 7 gives 7, 0, 0, 0. A block that
// ends here is valid, and the later fields take their values for a short block.
std::vector<uint8_t> block_with_frame_style(int32_t style) {
    return {uint8_t(style), uint8_t(style >> 8), uint8_t(style >> 16), uint8_t(style >> 24)};
}

DWORD ex_style(HWND window) { return DWORD(GetWindowLongW(window, GWL_EXSTYLE)); }
}  // namespace

TEST_F(PanelTest, WindowIsAHiddenChildOfTheSharedClass) {
    spectrum_panel& panel = new_panel();
    // Called directly because the fixture's `open` also shows the window, which would hide whether
    // creation leaves it invisible.
    HWND window = panel.create_or_move_window(parent, host, {5, 6, 200, 50});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(panel.get_window(), window);
    wchar_t name[64];
    GetClassNameW(window, name, 64);
    EXPECT_STREQ(name, L"uie_vis_nelk");
    EXPECT_FALSE(IsWindowVisible(window)) << "showing it is the host's part";
    EXPECT_EQ(GetParent(window), parent);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(ex_style(window) & WS_EX_CONTROLPARENT);
    EXPECT_EQ(GetClassLongW(window, GCL_STYLE), UINT(CS_HREDRAW | CS_VREDRAW));
    // A class background may be a system colour index plus one in place of a brush handle.
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), LONG_PTR(COLOR_BTNFACE + 1));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR)),
              LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HICON), 0);
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_MENUNAME), 0);
    EXPECT_EQ(GetClassLongW(window, GCL_CBCLSEXTRA), 0u);
    EXPECT_EQ(GetClassLongW(window, GCL_CBWNDEXTRA), 0u);
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrW(window, GCLP_HMODULE)), GetModuleHandleW(nullptr));
}

TEST_F(PanelTest, EraseBackgroundAnswersOneAndLeavesTheDeviceContextAlone) {
    spectrum_panel& panel = new_panel();
    HWND window = open(panel, {0, 0, 64, 24});
    RECT client;
    GetClientRect(window, &client);
    readback_surface surface(client.right, client.bottom);
    HBRUSH marker = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    FillRect(surface.dc, &client, marker);
    DeleteObject(marker);
    // The answer 1 tells Windows that the background is dealt with, so it does not fill the area
    // itself before a paint.
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.dc), 0), 1);
    // The marker was RGB(0x12, 0x34, 0x56), which a COLORREF stores as 0x563412. The surface's
    // pixels have red in the high byte, hence 0x123456.
    for (uint32_t pixel : surface.pixels()) ASSERT_EQ(pixel, 0x123456u) << "nothing erased";
}

TEST_F(PanelTest, FrameStyleChangeReachesTheNonClientAreaAtOnce) {
    spectrum_panel& panel = new_panel();
    HWND window = open(panel, {0, 0, 200, 60});  // grey from creation
    // Each step differs from the style before it, so every call has a real change to make. No edge
    // is reached twice, once from the sunken and once from the grey one.
    struct { int32_t style; DWORD edges; } steps[] = {
        {frame_sunken, WS_EX_CLIENTEDGE}, {frame_none, 0}, {frame_grey, WS_EX_STATICEDGE}, {frame_none, 0},
    };
    for (const auto& s : steps) {
        panel.apply_frame_style(s.style);
        // No resize and no message loop in between: the frame is recomputed inside the call.
        RECT outer, client, frame = {0, 0, 0, 0};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        // Growing an empty rectangle yields the frame alone: its width is the left and right
        // borders together. With one pixel on each side that is 2, so the client is 198 x 58. The
        // edges come from the table and not from the window, so a wrong style cannot confirm
        // itself.
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(window, GWL_STYLE)), FALSE, s.edges);
        EXPECT_EQ(outer.right - outer.left, 200) << s.style;
        EXPECT_EQ(outer.bottom - outer.top, 60) << s.style;
        EXPECT_EQ(client.right, 200 - (frame.right - frame.left)) << s.style;
        EXPECT_EQ(client.bottom, 60 - (frame.bottom - frame.top)) << s.style;
        EXPECT_EQ(panel.renderer.width, client.right) << "the new client size reached the renderer";
        EXPECT_EQ(panel.renderer.height, client.bottom) << s.style;
    }
}

// A style outside the known ones, here 7, gives no edge but is kept unchanged, so that writing the
// settings does not lose it.
TEST_F(PanelTest, FrameStyleGivesTheEdge) {
    struct { int32_t style; DWORD edges; } cases[] = {
        {0, 0}, {1, WS_EX_CLIENTEDGE}, {2, WS_EX_STATICEDGE}, {7, 0},
    };
    for (const auto& c : cases) {
        spectrum_panel& panel = new_panel();
        byte_reader block(block_with_frame_style(c.style));
        panel.read_settings(block, 4, abort);
        HWND window = open(panel);
        EXPECT_EQ(ex_style(window) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), c.edges) << c.style;
        EXPECT_EQ(panel.frame_style, c.style) << "kept as it came";
        panel.destroy_window();
    }
}

TEST_F(PanelTest, SizesBelowEightAreRaisedToEight) {
    spectrum_panel& panel = new_panel();
    HWND window = open(panel);
    struct { int width, height, renderer_width, renderer_height; } cases[] = {
        {5, 300, 8, 300}, {300, 0, 300, 8}, {8, 9, 8, 9}, {640, 480, 640, 480},
    };
    for (const auto& c : cases) {
        // The message is sent by hand and the window keeps its real size, so the renderer takes
        // its size from the message. Width and height are raised separately: 5 x 300 becomes 8 x
        // 300, and 8 itself stays.
        SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height));
        EXPECT_EQ(panel.renderer.width, c.renderer_width) << c.width << "x" << c.height;
        EXPECT_EQ(panel.renderer.height, c.renderer_height) << c.width << "x" << c.height;
    }
}

TEST_F(PanelTest, TimerTickDrawsTheSpectrumIntoTheWindow) {
    spectrum_panel& panel = new_panel();
    // Colours are set as COLORREF, with red in the low byte, while `window_pixel` answers with red
    // in the high byte. The background 0x00000080 is therefore expected as 0x00800000; green sits
    // in the middle and reads the same both ways.
    panel.renderer.max_color = 0x0000FF00;      // green bars
    panel.renderer.display_color = 0x00000080;  // dark red background
    // Ticks are drawn over the same area and could land on the pixel that is read.
    panel.renderer.show_ticks = 0;
    HWND window = open(panel, {0, 0, 256, 64});
    RECT client;
    GetClientRect(window, &client);
    play_full_scale(44100, 1.0);
    tick(window);
    EXPECT_EQ(window_pixel(window, 20, client.bottom / 2), 0x0000FF00u) << "a full bar";

    player->stream->spectrum.value = [](uint32_t, uint32_t) { return 0.0f; };
    // The time has to move with every change of level, since a tick at an unchanged time draws
    // nothing.
    player->stream->time = 1.01;
    tick(window);
    EXPECT_EQ(window_pixel(window, 20, client.bottom / 2), 0x00800000u) << "no level: background";

    // Full level again at a new time: if the foreign timer did update, the pixel would turn from
    // background to green.
    player->stream->spectrum.value = [](uint32_t, uint32_t) { return 2.0f; };
    player->stream->time = 1.02;
    const size_t asked = player->stream->times_asked.size();
    SendMessageW(window, WM_TIMER, 1234, 0);
    EXPECT_EQ(player->stream->times_asked.size(), asked) << "another timer does not update";
    EXPECT_EQ(window_pixel(window, 20, client.bottom / 2), 0x00800000u);
}

TEST_F(PanelTest, FailingTickKeepsTheLastFrame) {
    spectrum_panel& panel = new_panel();
    panel.renderer.show_ticks = 0;
    HWND window = open(panel, {0, 0, 256, 64});
    play_full_scale(44100, 1.0);
    tick(window);
    const uint32_t bar = window_pixel(window, 20, 30);
    // The spectrum call now raises. The time moves too, as otherwise the tick would stop before
    // asking for a spectrum and prove nothing.
    player->stream->spectrum.raise = true;
    player->stream->time = 1.01;
    tick(window);
    EXPECT_EQ(window_pixel(window, 20, 30), bar);
    EXPECT_EQ(panel.renderer.block.data_size(), 0u) << "nothing half-filled is kept as a spectrum";
    // Now asking for the time raises as well, which comes before any spectrum is fetched; this too
    // must end inside the window procedure.
    player->stream->raise_on_time = true;
    tick(window);
    EXPECT_TRUE(IsWindow(window));
}

// The player asks the block for more than 4 x n fits in 32 bits: the block's bad_alloc is
// raised in the player's own form, leaves the player's get_spectrum, and our call of
// get_spectrum takes it back. The stand-in holds nothing to clean up at that point.
TEST_F(PanelTest, BlockThatCannotGrowInsideGetSpectrumEndsInTheTick) {
    spectrum_panel& panel = new_panel();
    panel.renderer.show_ticks = 0;
    HWND window = open(panel, {0, 0, 256, 64});
    play_full_scale(44100, 1.0);
    tick(window);
    const uint32_t bar = window_pixel(window, 20, 30);
    // 0x40000000 values of four bytes make 0x100000000 bytes, one more than the largest 32-bit
    // number. Cut to 32 bits the size would be 0, and the block would seem to fit.
    player->stream->spectrum.data_size = 0x40000000u;
    player->stream->time = 1.01;
    tick(window);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(window_pixel(window, 20, 30), bar) << "the last frame stays";
    EXPECT_EQ(panel.renderer.block.data_size(), 0u);
    // Takes the oversized request back, so that the next spectrum gets its ordinary size.
    player->stream->spectrum.data_size.reset();
    player->stream->spectrum.value = [](uint32_t, uint32_t) { return 0.0f; };
    player->stream->time = 1.02;
    tick(window);
    EXPECT_NE(window_pixel(window, 20, 30), bar) << "the next tick draws again";
}

TEST_F(PanelTest, FailedLookupLeavesAPanelShowingBackgroundAndTicks) {
    // No service, two services, and one service that fails to create its stream: each must leave
    // the panel without a stream but with a working window.
    struct { int services; bool fail_create; } cases[] = {{0, false}, {2, false}, {1, true}};
    for (const auto& c : cases) {
        // The new player has to be in place before the panel opens its window, so that the panel
        // meets this case's services and not those of the case before.
        player = std::make_unique<scripted_player>(c.services);
        player->registry.fail_create(c.fail_create);
        spectrum_panel& panel = new_panel();
        panel.renderer.display_color = 0x00000080;
        panel.renderer.max_color = 0x00FFFFFF;
        HWND window = open(panel, {0, 0, 256, 16});
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(panel.renderer.stream);
        EXPECT_NE(panel.renderer.memory_dc, nullptr);
        InvalidateRect(window, nullptr, FALSE);
        // Paints before it returns, so the pixels below are read from a finished frame.
        UpdateWindow(window);
        RECT client;
        GetClientRect(window, &client);
        EXPECT_EQ(window_pixel(window, 100, 2), 0x00800000u) << c.services;
        EXPECT_EQ(window_pixel(window, 0, client.bottom - 1), 0x00FFFFFFu) << "tick at column 0";
        tick(window);  // a tick without a stream draws nothing and must not fail
        panel.destroy_window();
    }
}

TEST_F(PanelTest, MoveToAnotherParentAndHost) {
    spectrum_panel& panel = new_panel();
    HWND window = open(panel);
    HWND other = shared_parent(1);
    counted_ptr<recording_panel_host> new_host = recording_panel_host::make();
    HWND moved = panel.create_or_move_window(other, new_host, {30, 40, 120, 60});
    EXPECT_EQ(moved, window);
    // The old host is told exactly once, and with the handle of the window it loses. The window
    // itself is moved and not made anew.
    EXPECT_EQ(host->released_windows, std::vector<window_handle>{window});
    EXPECT_TRUE(new_host->released_windows.empty());
    EXPECT_EQ(panel.host.get(), new_host.get());
    // The one reference left is the fixture's own.
    EXPECT_EQ(host->references(), 1) << "the old host is let go";
    // `open` had shown the window; after a move it is hidden again, and showing it is up to the
    // new host.
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), other);
    RECT place;
    GetWindowRect(window, &place);
    // GetWindowRect answers in screen coordinates. Mapping both corners into the parent's client
    // area makes them comparable with the position that was asked for.
    MapWindowPoints(nullptr, other, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, 30);
    EXPECT_EQ(place.top, 40);
    EXPECT_EQ(place.right - place.left, 120);
    EXPECT_EQ(place.bottom - place.top, 60);
    panel.destroy_window();
    EXPECT_EQ(new_host->references(), 1);
    EXPECT_FALSE(panel.host);
}

TEST_F(PanelTest, DestroyAndCreateAgainOnTheSamePanel) {
    spectrum_panel& panel = new_panel();
    panel.renderer.show_ticks = 0;
    open(panel, {0, 0, 256, 64});
    panel.destroy_window();
    EXPECT_EQ(panel.window, nullptr);
    // The drawing surface goes with the window, so the second opening has to build it again before
    // a tick can draw.
    EXPECT_EQ(panel.renderer.memory_dc, nullptr);
    HWND again = open(panel, {0, 0, 256, 64});
    ASSERT_NE(again, nullptr);
    play_full_scale(48000, 2.0);
    tick(again);
    // White is the full-level colour of a new panel, as this test sets no colour.
    EXPECT_EQ(window_pixel(again, 20, 30), 0x00FFFFFFu);
}

TEST_F(PanelTest, ClassIsRegisteredWithTheFirstWindowAndGoesWithTheLast) {
    // A reference to the one record that all panels share, so the checks below see it change as
    // windows come and go.
    const panel_window_class& record = shared_panel_class();
    spectrum_panel& first = new_panel();
    spectrum_panel& second = new_panel();
    open(first);
    open(second);
    EXPECT_TRUE(record.class_registered);
    // An exact count, which holds only if no earlier test left a panel window open; the fixture's
    // destructor sees to that.
    EXPECT_EQ(record.instance_count, 2);
    first.destroy_window();
    EXPECT_TRUE(record.class_registered);
    second.destroy_window();
    EXPECT_FALSE(record.class_registered);
    WNDCLASSW unused;
    // Asks Windows itself, so that the flag in the record is not the only witness that the class
    // is gone.
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), L"uie_vis_nelk", &unused));
    EXPECT_NE(open(first), nullptr) << "registered again";
    first.destroy_window();
    second.destroy_window();  // no window: still lets go of the host
    // Destroying a panel twice must not count twice, or the shared count would be wrong for the
    // next window.
    EXPECT_FALSE(record.class_registered);
}

TEST_F(PanelTest, SizeBoundsAreUnlimited) {
    spectrum_panel& panel = new_panel();
    // The first pass asks before there is a window and the second with one; both must give the
    // same limits.
    for (int pass = 0; pass < 2; ++pass) {
        // A field left unfilled would still be -1 and fail its check.
        size_bounds bounds{-1, -1, -1, -1};
        EXPECT_EQ(panel.get_size_bounds(&bounds), &bounds);
        EXPECT_EQ(bounds.min_height, 0);
        EXPECT_EQ(bounds.max_height, 0x7FFFFFFF);
        EXPECT_EQ(bounds.min_width, 0);
        EXPECT_EQ(bounds.max_width, 0x7FFFFFFF);
        open(panel);  // and again with a window
    }
}

namespace {
// The limits a subclass of the panel's window fills in on WM_GETMINMAXINFO, and the record it
// was handed.
struct track_limits {
    POINT min_track, max_track;
};
// Globals, because a window procedure receives nothing of the test's own. The test sets `filled`
// before each question and reads `handed` after it.
track_limits filled;
MINMAXINFO handed;
WNDPROC panel_procedure = nullptr;

// Sits in front of the panel's procedure and passes on every message but WM_GETMINMAXINFO, which
// it answers alone.
LRESULT CALLBACK limiting_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_GETMINMAXINFO) return CallWindowProcW(panel_procedure, window, message, wparam, lparam);
    auto& info = *reinterpret_cast<MINMAXINFO*>(lparam);
    // Copied before the limits are written, so that `handed` shows the record as the panel sent
    // it.
    handed = info;
    info.ptMinTrackSize = filled.min_track;
    info.ptMaxTrackSize = filled.max_track;
    return 0;
}
}  // namespace

TEST_F(PanelTest, SizeBoundsTakeHeightsFromYAndWidthsFromX) {
    spectrum_panel& panel = new_panel();
    HWND window = open(panel);
    // SetWindowLongPtrW returns the procedure it replaces, which is needed both for passing
    // messages on and for putting it back at the end.
    panel_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&limiting_procedure)));
    // Each number differs from every other, so that an answer from the wrong field shows.
    const track_limits cases[] = {
        {{11, 22}, {333, 444}},
        {{77, 5}, {60, 900}},
        {{0, 40}, {0x7FFFFFFF, 120}},
    };
    for (const track_limits& c : cases) {
        filled = c;
        // Emptied for each case, so that a question that never arrives cannot pass on the record
        // of the case before.
        handed = MINMAXINFO{};
        size_bounds bounds{-1, -1, -1, -1};
        panel.get_size_bounds(&bounds);
        // For the first case, {11, 22} and {333, 444}, the heights must be 22 to 444 and the
        // widths 11 to 333.
        EXPECT_EQ(bounds.min_height, c.min_track.y);
        EXPECT_EQ(bounds.max_height, c.max_track.y);
        EXPECT_EQ(bounds.min_width, c.min_track.x);
        EXPECT_EQ(bounds.max_width, c.max_track.x);
        // The panel fills in the largest value before asking, so a window that ignores the message
        // counts as unlimited.
        EXPECT_EQ(handed.ptMaxTrackSize.x, 0x7FFFFFFF);
        EXPECT_EQ(handed.ptMaxTrackSize.y, 0x7FFFFFFF);
        // The fields are joined with OR, so the result is 0 only if each of them is 0.
        EXPECT_EQ(handed.ptMinTrackSize.x | handed.ptMinTrackSize.y | handed.ptMaxSize.x | handed.ptMaxSize.y |
                      handed.ptMaxPosition.x | handed.ptMaxPosition.y | handed.ptReserved.x | handed.ptReserved.y,
                  0)
            << "the rest of the record is zero";
    }
    // The panel's own procedure goes back in before the fixture destroys the window.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(panel_procedure));
}

TEST_F(PanelTest, ObjectCountsReturnAfterManyWindowCycles) {
    spectrum_panel& panel = new_panel();
    play_full_scale(44100, 1.0);
    // One cycle before counting, so that objects made once and then kept do not look like a leak.
    open(panel);
    panel.destroy_window();
    pump_pending_messages();
    const size_t gdi_before = count_gdi_objects(), windows_before = count_thread_windows();
    for (int cycle = 0; cycle < 200; ++cycle) {
        // The sizes run from 100 to 299 wide and 40 to 69 high, so the cycles do not all work with
        // one bitmap size.
        HWND window = open(panel, {0, 0, 100 + cycle, 40 + cycle % 30});
        player->stream->time = 1.0 + cycle;
        tick(window);
        // A second size within the same window makes the renderer replace what it built for the
        // first. An object forgotten there would add up to 200 in the counts.
        SendMessageW(window, WM_SIZE, 0, MAKELPARAM(300 + cycle, 70));
        panel.destroy_window();
    }
    pump_pending_messages();
    // Equality and not an upper bound: a count that had fallen would mean that something was
    // released which the panel did not make.
    EXPECT_EQ(count_gdi_objects(), gdi_before);
    EXPECT_EQ(count_thread_windows(), windows_before);
    std::printf("200 window cycles: GDI objects %zu -> %zu, windows %zu -> %zu\n", gdi_before, count_gdi_objects(),
                windows_before, count_thread_windows());
}
