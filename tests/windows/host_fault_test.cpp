// The real DLL against a host that breaks its side: a panel released while its window still
// exists, and a process short of USER and GDI resources, where SetTimer, CreateCompatibleDC or
// CreateDIBSection fails once. Seen through the DLL's own imports, its window's messages and
// the pixels the window shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "standins/byte_streams.h"
#include "standins/message_pump.h"
#include "tests/support/heap_blocks.h"
#include "tests/support/import_patch.h"
#include "tests/support/test_windows.h"
#include "tests/windows/live_component.h"

namespace {
constexpr UINT_PTR spectrum_timer = 0x8931123A;
constexpr UINT_PTR clock_timer = 77;  // the test's own 10 ms timer, on the parent window
constexpr ULONGLONG deadline_ms = 30000;

// The GDI objects the DLL makes and deletes itself, and calls it is made to fail.
struct gdi_record {
    std::set<HGDIOBJ> made, deleted;
} gdi;
struct failure_plan {
    int left = 0;  // calls still to fail
    int made = 0;  // calls failed
    bool take() {
        if (left == 0) return false;
        --left;
        ++made;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return true;
    }
};
failure_plan set_timer_failures, memory_dc_failures, dib_failures;

decltype(&SetTimer) real_set_timer;
decltype(&CreateCompatibleDC) real_create_compatible_dc;
decltype(&CreateDIBSection) real_create_dib_section;
decltype(&DeleteDC) real_delete_dc;
decltype(&DeleteObject) real_delete_object;

UINT_PTR WINAPI failing_set_timer(HWND window, UINT_PTR id, UINT period, TIMERPROC procedure) {
    if (set_timer_failures.take()) return 0;
    return real_set_timer(window, id, period, procedure);
}
HDC WINAPI failing_create_compatible_dc(HDC dc) {
    if (memory_dc_failures.take()) return nullptr;
    HDC made = real_create_compatible_dc(dc);
    if (made) gdi.made.insert(made);
    return made;
}
HBITMAP WINAPI failing_create_dib_section(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                          DWORD offset) {
    if (dib_failures.take()) {
        if (bits) *bits = nullptr;
        return nullptr;
    }
    HBITMAP made = real_create_dib_section(dc, info, usage, bits, section, offset);
    if (made) gdi.made.insert(made);
    return made;
}
BOOL WINAPI recording_delete_dc(HDC dc) {
    gdi.deleted.insert(dc);
    return real_delete_dc(dc);
}
BOOL WINAPI recording_delete_object(HGDIOBJ object) {
    gdi.deleted.insert(object);
    return real_delete_object(object);
}

// Runs this thread's messages, waiting for more, until `done` answers true or the deadline
// passes; answers `done()`. Every timer message on the way is counted by window and identifier.
std::map<std::pair<HWND, UINT_PTR>, int> timer_messages;
bool pump_until(const std::function<bool()>& done) {
    const ULONGLONG deadline = GetTickCount64() + deadline_ms;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_TIMER) ++timer_messages[{message.hwnd, message.wParam}];
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return done();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::min<ULONGLONG>(deadline - now, 100)), QS_ALLINPUT);
    }
}
int timer_count(HWND window, UINT_PTR id) {
    auto found = timer_messages.find({window, id});
    return found == timer_messages.end() ? 0 : found->second;
}

// A visible parent for two panels wide enough to reach the column caps; made once.
HWND wide_parent() {
    static top_window* parent = new top_window(true, 1000, 240);
    return parent->handle;
}

// The number of client pixels in which two windows differ (all of them when their sizes do).
size_t differing_pixels(HWND shown, HWND want) {
    const std::vector<uint32_t> a = window_client_pixels(shown), b = window_client_pixels(want);
    if (a.size() != b.size()) return std::max<size_t>(a.size(), 1);
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

class HostFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(component.loader->loaded());
        module = static_cast<HMODULE>(component.loader->module());
        ASSERT_TRUE(redirect(patches, module, "user32.dll", "SetTimer", &failing_set_timer, real_set_timer))
            << "SetTimer";
        ASSERT_TRUE(redirect(patches, module, "gdi32.dll", "CreateCompatibleDC", &failing_create_compatible_dc,
                             real_create_compatible_dc))
            << "CreateCompatibleDC";
        ASSERT_TRUE(redirect(patches, module, "gdi32.dll", "CreateDIBSection", &failing_create_dib_section,
                             real_create_dib_section))
            << "CreateDIBSection";
        ASSERT_TRUE(redirect(patches, module, "gdi32.dll", "DeleteDC", &recording_delete_dc, real_delete_dc))
            << "DeleteDC";
        ASSERT_TRUE(
            redirect(patches, module, "gdi32.dll", "DeleteObject", &recording_delete_object, real_delete_object))
            << "DeleteObject";
        gdi = {};
        set_timer_failures = memory_dc_failures = dib_failures = {};
        timer_messages.clear();
        component.player->stream->time.reset();
        component.player->stream->spectrum.channels = 1;
        component.player->stream->spectrum.value = [](uint32_t bin, uint32_t) {
            return 2.0f / (1.0f + 0.05f * float(bin));
        };
        ASSERT_NE(real_set_timer(parent, clock_timer, 10, nullptr), 0u);
    }
    void TearDown() override {
        KillTimer(parent, clock_timer);
        for (auto& panel : panels)
            if (panel->get_window()) panel->destroy_window();
        panels.clear();
        for (HWND window : left_windows) DestroyWindow(window);
        pump_pending_messages();
        patches.clear();
    }

    // A panel with the colours of an empty settings block, neither black nor white: a bitmap
    // the DLL never drew, or a blit from a memory DC with no bitmap of its own, shows neither.
    panel_interface& new_panel() {
        panels.push_back(component.loader->create_panel());
        panel_interface& panel = *panels.back();
        byte_reader empty_block({});
        panel.read_settings(empty_block, 0, abort);
        return panel;
    }
    // Waits until the test's clock has ticked `ticks` more times: long enough for any timer
    // of the same period that runs to have ticked too.
    bool let_clock_tick(int ticks) {
        const int until = timer_count(parent, clock_timer) + ticks;
        return pump_until([&] { return timer_count(parent, clock_timer) >= until; });
    }

    live_component component;
    HMODULE module = nullptr;
    HWND parent = shared_parent();
    std::vector<std::unique_ptr<import_patch>> patches;
    std::vector<counted_ptr<panel_interface>> panels;
    std::vector<HWND> left_windows;  // windows this test destroys itself, as the host would have
    never_abort abort;
};
}  // namespace

// The host drops the panel without destroy_window. The window lives on as the host's, but
// nothing of the panel is reached from it any more: the spectrum timer is gone, the window's
// messages are DefWindowProcW's alone (its class background painted, no bitmap blitted), and
// the panel's DC and bitmap are deleted with it. Run under Wine's heap checks as well, which
// report a write into the freed panel.
TEST_F(HostFaultTest, PanelReleasedWithItsWindowAliveLeavesNothingThatReachesIt) {
    heap_block_counter dll_heap(module);
    const long blocks_before = dll_heap.live_blocks();
    component.player->stream->time = 1.0;
    counted_ptr<panel_interface> panel = component.loader->create_panel();
    HWND window = component.open_window(*panel, parent, {10, 10, 240, 60});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(pump_until([&] { return timer_count(window, spectrum_timer) >= 3; })) << "the panel's timer runs";
    ASSERT_FALSE(gdi.made.empty());

    panel.reset();
    left_windows.push_back(window);
    ASSERT_TRUE(IsWindow(window));
    for (HGDIOBJ made : gdi.made) EXPECT_EQ(gdi.deleted.count(made), 1u) << "each DC and bitmap the panel made";
    EXPECT_EQ(dll_heap.live_blocks(), blocks_before) << "heap blocks of " << dll_heap.module_name();

    const int spectrum_ticks = timer_count(window, spectrum_timer);
    ASSERT_TRUE(let_clock_tick(30));
    EXPECT_EQ(timer_count(window, spectrum_timer), spectrum_ticks) << "no spectrum timer after the release";

    // What a host and the system still send the window.
    component.player->stream->time = 2.0;
    for (int i = 0; i < 20; ++i) tick(window);
    SetWindowPos(window, nullptr, 0, 0, 300, 70, SWP_NOZORDER | SWP_NOMOVE);
    SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
    SendMessageW(window, WM_WININICHANGE, 0, 0);
    wipe(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    ASSERT_TRUE(let_clock_tick(5));
    ASSERT_TRUE(IsWindow(window));
    const std::vector<uint32_t> shown = window_client_pixels(window);
    const uint32_t background = to_rgb_pixel(GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(size_t(std::count(shown.begin(), shown.end(), background)), shown.size())
        << "the class background, erased and painted by DefWindowProcW";
    EXPECT_EQ(dll_heap.live_blocks(), blocks_before) << "heap blocks of " << dll_heap.module_name();

    // The host destroys the window at last; it no longer counts as a panel window, so the
    // last panel window destroyed through destroy_window unregisters the class.
    DestroyWindow(window);
    left_windows.clear();
    WNDCLASSEXW found = {};
    found.cbSize = sizeof found;
    panel_interface& other = new_panel();
    ASSERT_NE(component.open_window(other, parent, {10, 80, 100, 30}), nullptr);
    EXPECT_TRUE(GetClassInfoExW(module, L"uie_vis_nelk", &found));
    other.destroy_window();
    EXPECT_FALSE(GetClassInfoExW(module, L"uie_vis_nelk", &found)) << "the class is unregistered";
}

// One failure of a call that makes what the panel needs to draw, and the panel draws again
// without help: through its own timer and window messages alone it comes to show what a panel
// that saw no failure shows beside it, with playback stopped (background and ticks), playing
// (bars from the timer's fetches), at a new sample rate and stopped again.
TEST_F(HostFaultTest, PanelDrawsAgainAfterACallFailedOnce) {
    enum failure_point { at_creation, in_resize, in_new_layout_of_a_tick };
    struct failure_case {
        const char* what;
        failure_plan& plan;
        failure_point point;
    };
    const failure_case cases[] = {
        {"SetTimer at the window's creation", set_timer_failures, at_creation},
        {"CreateCompatibleDC at the window's creation", memory_dc_failures, at_creation},
        {"CreateDIBSection in a resize", dib_failures, in_resize},
        // No size change follows, and no spectrum: only the ticks can make the bitmap again.
        {"CreateDIBSection in a tick's layout for a new rate", dib_failures, in_new_layout_of_a_tick},
    };
    scripted_vis_stream& stream = *component.player->stream;
    auto fail_once_during = [&](const failure_case& c, failure_point point, const std::function<void()>& step) {
        if (c.point != point) return step();
        c.plan = {};
        c.plan.left = 1;
        step();
        EXPECT_EQ(c.plan.made, 1) << "the call failed";
        c.plan.left = 0;
    };
    double time = 1.0;
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        stream.time.reset();
        stream.spectrum.sample_rate = 44100;
        panel_interface& reference = new_panel();
        panel_interface& failing = new_panel();
        HWND reference_window = component.open_window(reference, wide_parent(), {10, 100, 900, 60});
        ASSERT_NE(reference_window, nullptr);
        HWND window = nullptr;
        fail_once_during(c, at_creation, [&] { window = component.open_window(failing, wide_parent(), {10, 10, 900, 60}); });
        ASSERT_NE(window, nullptr);
        fail_once_during(c, in_resize, [&] { SetWindowPos(window, nullptr, 0, 0, 940, 70, SWP_NOZORDER | SWP_NOMOVE); });
        SetWindowPos(reference_window, nullptr, 0, 0, 940, 70, SWP_NOZORDER | SWP_NOMOVE);
        UpdateWindow(reference_window);
        auto shows_the_reference = [&] { return differing_pixels(window, reference_window) == 0; };

        wipe(window);
        InvalidateRect(window, nullptr, FALSE);
        EXPECT_TRUE(pump_until(shows_the_reference)) << differing_pixels(window, reference_window)
                                                     << " pixels differ, stopped";

        const std::vector<uint32_t> stopped = window_client_pixels(reference_window);
        stream.time = time += 1.0;
        tick(reference_window);
        ASSERT_NE(window_client_pixels(reference_window), stopped) << "the reference shows bars";
        EXPECT_TRUE(pump_until(shows_the_reference)) << differing_pixels(window, reference_window)
                                                     << " pixels differ, playing";

        // The reference lays out for the new rate before the failure is armed; the failing
        // panel's timer fetches the same spectrum and lays out with the failing call.
        // FFT size 256 at 8191 Hz: 62 bins in a zone, at most 744 columns, a narrower bitmap.
        stream.spectrum.sample_rate = 8191;
        stream.time = time += 1.0;
        tick(reference_window);
        fail_once_during(c, in_new_layout_of_a_tick,
                         [&] { pump_until([&] { return c.plan.made == 1; }); });
        EXPECT_TRUE(pump_until(shows_the_reference)) << differing_pixels(window, reference_window)
                                                     << " pixels differ, new rate";
        stream.time.reset();
        tick(reference_window);
        EXPECT_TRUE(pump_until(shows_the_reference)) << differing_pixels(window, reference_window)
                                                     << " pixels differ, stopped after playing";

        failing.destroy_window();
        reference.destroy_window();
    }
}

// SetTimer refused throughout the window's creation (its first WM_SIZE included), then a single message for the window: a size
// change alone or a paint alone asks for the timer again, and its ticks come. The window sits
// in a hidden parent, so no paint comes unasked; with neither message the timer stays away.
TEST_F(HostFaultTest, RefusedTimerIsAskedForAgainByTheNextSizeOrPaint) {
    enum class next_message { none, size, paint };
    struct timer_case {
        const char* what;
        next_message message;
        bool timer_runs;
    };
    const timer_case cases[] = {
        {"no message", next_message::none, false},
        {"WM_SIZE alone", next_message::size, true},
        {"WM_PAINT alone", next_message::paint, true},
    };
    top_window hidden(false, 600, 120);
    for (const timer_case& c : cases) {
        SCOPED_TRACE(c.what);
        panel_interface& panel = new_panel();
        set_timer_failures = {};
        set_timer_failures.left = 1000;
        HWND window = component.open_window(panel, hidden.handle, {0, 0, 300, 60});
        ASSERT_NE(window, nullptr);
        ASSERT_GE(set_timer_failures.made, 1) << "SetTimer failed at creation";
        set_timer_failures.left = 0;
        ASSERT_TRUE(let_clock_tick(3));
        ASSERT_EQ(timer_count(window, spectrum_timer), 0) << "no timer before the message";

        if (c.message == next_message::size) SetWindowPos(window, nullptr, 0, 0, 320, 64, SWP_NOZORDER | SWP_NOMOVE);
        if (c.message == next_message::paint) SendMessageW(window, WM_PAINT, 0, 0);
        if (c.timer_runs) {
            EXPECT_TRUE(pump_until([&] { return timer_count(window, spectrum_timer) >= 3; }))
                << timer_count(window, spectrum_timer) << " ticks";
        } else {
            ASSERT_TRUE(let_clock_tick(20));
            EXPECT_EQ(timer_count(window, spectrum_timer), 0);
        }
        panel.destroy_window();
    }
}
