// The real DLL in the floating-point states a player's thread may carry: Delphi's defaults,
// every exception but precision unmasked in both units under each of the twelve x87 precisions
// and roundings (with MXCSR's roundings, flush-to-zero and denormals-are-zero), and everything
// masked with every flag set. In each, on each drawing: nothing raises, the frames and the
// column layout are those drawn in this program's own state, the state reads back exactly as set
// (control, status with its flags, MXCSR) after every call into the DLL, and every stand-in
// host object and every message the DLL sends (seen by a hook of the thread's) finds it too;
// also with the panel's own timer under this program's message loop, and around loading and
// unloading the DLL. User32 passes over an exception in a window procedure it calls back while a
// message hook is set, so exceptions are counted where they are raised.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cfloat>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "dialog/dialog_ids.h"
#include "panel/spectrum_panel.h"
#include "standins/byte_streams.h"
#include "standins/framework_objects.h"
#include "standins/host_code_hook.h"
#include "tests/windows/live_component.h"

namespace {
struct fpu_state {
    uint16_t x87_control;
    uint16_t x87_status;
    uint32_t mxcsr;
    bool operator==(const fpu_state&) const = default;
};

// The flags the host's own code may add while it runs: the precision flag, which the controls'
// arithmetic in user32 and comctl32 (host code as much as the player's) sets in the dialog.
uint16_t host_raised_flags = 0;

// `seen` as `expected`, but for the flags host code may have added.
fpu_state without_host_raised(fpu_state seen, const fpu_state& expected, uint16_t raised) {
    seen.x87_status = uint16_t((seen.x87_status & ~raised) | (expected.x87_status & raised));
    return seen;
}

std::string describe(const fpu_state& s) {
    char text[80];
    std::snprintf(text, sizeof text, "x87 control 0x%04X status 0x%04X, MXCSR 0x%04X", s.x87_control, s.x87_status,
                  unsigned(s.mxcsr));
    return text;
}

// Read without waiting: a pending exception stays pending.
[[gnu::noinline]] fpu_state read_state() {
    fpu_state s;
    __asm__ volatile("fnstcw %0" : "=m"(s.x87_control));
    __asm__ volatile("fnstsw %0" : "=m"(s.x87_status));
    __asm__ volatile("stmxcsr %0" : "=m"(s.mxcsr));
    return s;
}

struct saved_environment {
    uint16_t x87[14];  // the 28-byte environment of 32-bit protected mode
    uint32_t mxcsr;
};

[[gnu::noinline]] void save_environment(saved_environment& saved) {
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "=m"(saved.x87));  // fnstenv masks; fldenv undoes that
    __asm__ volatile("stmxcsr %0" : "=m"(saved.mxcsr));
}

[[gnu::noinline]] void load_environment(const saved_environment& saved) {
    __asm__ volatile("fnclex\n\tfldenv %0" : : "m"(saved.x87));
    __asm__ volatile("ldmxcsr %0" : : "m"(saved.mxcsr));
}

// `state` loaded whole: control word, status word with its flags, empty registers.
[[gnu::noinline]] void load_state(const fpu_state& state) {
    saved_environment environment;
    save_environment(environment);
    environment.x87[0] = state.x87_control;
    environment.x87[2] = state.x87_status;
    environment.x87[4] = 0xFFFF;
    environment.mxcsr = state.mxcsr;
    load_environment(environment);
}

// This program's own work in the host's code: every exception masked.
[[gnu::noinline]] void load_masked() {
    const uint16_t control = 0x037F;
    const uint32_t mxcsr = 0x1F80;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(control));
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
}

// The state the stand-ins' code finds when the DLL calls it, and around it the stand-ins' own
// work masked, the state found loaded back as it leaves. Nested host code (the stand-ins' own
// calls of each other) is the host's business and is not recorded.
class state_recorder final : public host_code_hook {
public:
    struct seen {
        std::string operation;
        fpu_state state;
        uint16_t host_raised;  // host_raised_flags when it was seen
    };

    void enter(const char* operation) override {
        const fpu_state found = read_state();
        frames_.push_back({recording && frames_.empty(), {}});
        if (!frames_.back().active) return;
        seen_.push_back({operation, found, host_raised_flags});
        save_environment(frames_.back().environment);
        load_masked();
    }
    void leave() override {
        const frame left = frames_.back();
        frames_.pop_back();
        if (left.active) load_environment(left.environment);
    }

    std::vector<seen> take() { return std::exchange(seen_, {}); }
    bool recording = false;

private:
    struct frame {
        bool active;
        saved_environment environment;
    };
    std::vector<frame> frames_;
    std::vector<seen> seen_;
};

state_recorder recorder;

// Floating-point exceptions raised anywhere in the program, seen first-hand: user32 passes over
// those of a window procedure that it calls back.
LONG floating_point_exceptions = 0;
LONG CALLBACK exception_seen(EXCEPTION_POINTERS* pointers) {
    switch (pointers->ExceptionRecord->ExceptionCode) {
    case STATUS_FLOAT_DENORMAL_OPERAND:
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
    case STATUS_FLOAT_INEXACT_RESULT:
    case STATUS_FLOAT_INVALID_OPERATION:
    case STATUS_FLOAT_OVERFLOW:
    case STATUS_FLOAT_STACK_CHECK:
    case STATUS_FLOAT_UNDERFLOW:
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS: ++floating_point_exceptions; break;
    default: break;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// Every message sent in this thread, as host code: the DLL's sends, and those user32 makes for
// the DLL's calls.
LRESULT CALLBACK message_seen(int code, WPARAM wparam, LPARAM lparam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
    char name[32];
    host_code scope(code == HC_ACTION && message ? (std::snprintf(name, sizeof name, "message 0x%04X", message->message), name)
                                                 : "message");
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// `state` as the processor holds it: the x87 control word's reserved bit 6 reads as set.
fpu_state as_held(const fpu_state& state) {
    saved_environment own;
    save_environment(own);
    load_state(state);
    const fpu_state held = read_state();
    load_environment(own);
    return held;
}

// Runs `call` with the thread in `state`, and answers the state it left.
template <class Call>
fpu_state run_in_state(const fpu_state& state, Call&& call) {
    saved_environment own;
    save_environment(own);
    recorder.recording = true;
    load_state(state);
    call();
    const fpu_state left = read_state();
    load_environment(own);
    recorder.recording = false;
    return left;
}

struct named_state {
    const char* name;
    fpu_state state;
};

// x87: PM 0x20, UM 0x10, OM 0x08, ZM 0x04, DM 0x02, IM 0x01 masks, precision bits 8-9,
// rounding 10-11; the status word's flags in the same places. MXCSR: masks bits 7-12, flags
// 0-5, rounding 13-14, FTZ 15, DAZ 6.
std::vector<named_state> every_state() {
    std::vector<named_state> states = {
        {"Delphi", {0x1332, 0x0000, 0x1900}},
        {"DelphiWithFlags", {0x1332, 0x0032, 0x193F}},
        {"MaskedEveryFlag", {0x037F, 0x003F, 0xBFFF}},
    };
    static const char* const names[12] = {"Unmasked24Nearest", "Unmasked24Down", "Unmasked24Up", "Unmasked24Zero",
                                           "Unmasked53Nearest", "Unmasked53Down", "Unmasked53Up", "Unmasked53Zero",
                                           "Unmasked64Nearest", "Unmasked64Down", "Unmasked64Up", "Unmasked64Zero"};
    const uint16_t precisions[3] = {0x000, 0x200, 0x300};
    for (int p = 0; p < 3; ++p)
        for (int r = 0; r < 4; ++r) {
            const int i = p * 4 + r;
            // Every exception but precision unmasked; its flag set, as any inexact result leaves it.
            const uint16_t x87 = uint16_t(0x0020 | precisions[p] | r << 10);
            const uint32_t sse_rounding = uint32_t((i + 1) % 4) << 13;
            const uint32_t flush = i % 2 ? 0x8040 : 0;
            states.push_back({names[i], {x87, 0x0020, 0x1000 | sse_rounding | flush | 0x20}});
        }
    return states;
}

// The DLL's three drawings, found by their symbols in its link map.
enum class drawing { plain, mmx, sse2 };
const char* drawing_name(drawing d) { return d == drawing::plain ? "Plain" : d == drawing::mmx ? "Mmx" : "Sse2"; }

struct drawing_addresses {
    uintptr_t image_base = 0;
    uintptr_t of[3] = {};
};
drawing_addresses read_drawings(const char* map_path) {
    drawing_addresses found;
    std::ifstream in(map_path);
    const std::regex base_line(R"(^\s+0x([0-9a-f]+)\s+__image_base__ = )");
    const std::regex symbol_line(R"(^\s+0x([0-9a-f]+)\s+draw_frame_(plain|mmx|sse2)\()");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, base_line)) found.image_base = std::stoul(m[1], nullptr, 16);
        else if (std::regex_search(line, m, symbol_line))
            found.of[m[2] == "plain" ? 0 : m[2] == "mmx" ? 1 : 2] = std::stoul(m[1], nullptr, 16);
    }
    return found;
}

const float special_values[] = {0.0f, -0.0f, 0.3f, 1.7f, 2.0f, 1e30f, FLT_MAX, -5.0f, -FLT_MAX,
                                std::numeric_limits<float>::denorm_min(), 1e-40f, -1e-40f, 1.5e-38f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};

// What the panel shows after one step: its bitmap and its columns' end bins.
struct frame_seen {
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> end_bins;
    bool operator==(const frame_seen&) const = default;
};

frame_seen frame_of(const spectrum_panel& panel) {
    const spectrum_renderer& r = panel.renderer;
    frame_seen seen;
    if (r.pixels) seen.pixels.assign(r.pixels, r.pixels + size_t(r.bitmap_width) * uint32_t(r.bitmap_height));
    if (r.column_end_bins) seen.end_bins.assign(r.column_end_bins.get(), r.column_end_bins.get() + r.bitmap_width);
    return seen;
}

// The colour editor's six channels (red, green, blue, hue, saturation, brightness) as shown.
std::vector<UINT> channels_shown(HWND dialog) {
    std::vector<UINT> values;
    for (int id = IDC_EDIT_RED; id <= IDC_EDIT_BRIGHTNESS; ++id) values.push_back(GetDlgItemInt(dialog, id, nullptr, FALSE));
    return values;
}

// Everything one run of the panel showed, to compare with the run in this program's own state.
struct run_record {
    std::vector<frame_seen> frames;
    std::vector<std::vector<UINT>> channels;
};

// The recorder, the message hook and the exception counter, for the whole program.
bool observing_the_thread() {
    static const bool installed = [] {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        current_host_code_hook = &recorder;
        return SetWindowsHookExW(WH_CALLWNDPROC, message_seen, nullptr, GetCurrentThreadId()) != nullptr &&
               AddVectoredExceptionHandler(1, exception_seen) != nullptr;
    }();
    return installed;
}

class HostFpuStateTest : public ::testing::TestWithParam<std::tuple<named_state, drawing>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
        ASSERT_TRUE(observing_the_thread());
        ASSERT_TRUE(component.loader->loaded());
        addresses = read_drawings(NELK_DLL_MAP);
        ASSERT_NE(addresses.image_base, 0u);
        for (uintptr_t address : addresses.of) ASSERT_NE(address, 0u);
    }

    frame_drawer drawer_of(drawing d) const {
        const auto module = reinterpret_cast<uintptr_t>(component.loader->module());
        return reinterpret_cast<frame_drawer>(addresses.of[int(d)] - addresses.image_base + module);
    }

    // Runs `call` in `state` (none: this program's own, unrecorded), expecting the state back.
    template <class Call>
    void step(const std::optional<fpu_state>& state, const char* what, Call&& call) {
        if (!state) {
            call();
            return;
        }
        const fpu_state left = run_in_state(*state, call);
        const fpu_state expected = as_held(*state);
        EXPECT_EQ(describe(without_host_raised(left, expected, host_raised_flags)), describe(expected)) << "after " << what;
    }

    // Every operation of a panel, its window, its timer's ticks over every kind of value and
    // playback time, and its settings dialog.
    run_record run_panel(const std::optional<fpu_state>& state, drawing d) {
        run_record record;
        scripted_vis_stream& stream = *component.player->stream;
        counted_ptr<panel_interface> panel;
        step(state, "create_instance", [&] { panel = component.loader->create_panel(); });
        auto* own = static_cast<spectrum_panel*>(panel.get());
        const HWND parent = shared_parent();
        HWND window = nullptr;
        step(state, "creating the window", [&] { window = panel->create_or_move_window(parent, component.host, {0, 0, 400, 70}); });
        if (!window) {
            ADD_FAILURE() << "no window";
            return record;
        }
        own->renderer.draw_frame = drawer_of(d);
        step(state, "showing the window", [&] {
            ShowWindow(window, SW_SHOW);
            UpdateWindow(window);
        });
        // No playback time after a NaN one: the last time, NaN, is compared with 0.
        const std::optional<double> times[] = {1.0, 1.25, std::numeric_limits<double>::quiet_NaN(), std::nullopt, 2.5,
                                               std::numeric_limits<double>::infinity(), 3.0,
                                               -std::numeric_limits<double>::infinity()};
        for (int frame = 0; frame < 24; ++frame) {
            stream.time = times[frame % std::size(times)];
            // A new rate lays the columns out anew for the next spectrum, which is drawn.
            const uint32_t rates[4] = {44100, 192000, 8000, 48000};
            stream.spectrum.sample_rate = rates[frame / 6];
            stream.spectrum.channels = 1 + uint32_t(frame / 2) % 3;
            // Bars of every height, and the special values among them.
            stream.spectrum.value = [frame](uint32_t bin, uint32_t channel) {
                const uint32_t n = bin * 5 + channel + uint32_t(frame);
                if (n % 9 == 0) return special_values[n / 9 % std::size(special_values)];
                return float((bin * 37 + channel * 11 + uint32_t(frame) * 5) % 29) / 16.0f;
            };
            step(state, "a tick", [&] { tick(window); });
            record.frames.push_back(frame_of(*own));
            step(state, "a paint", [&] { SendMessageW(window, WM_PAINT, 0, 0); });
            if (frame % 8 == 7) {
                const int32_t width = 300 + 11 * frame, height = 40 + frame;
                step(state, "moving the window",
                     [&] { panel->create_or_move_window(parent, component.host, {0, 0, width, height}); });
                record.frames.push_back(frame_of(*own));
            }
        }
        size_bounds bounds{};
        step(state, "get_size_bounds", [&] { panel->get_size_bounds(&bounds); });
        kept_string name;
        step(state, "get_panel_name", [&] { panel->get_panel_name(name); });
        kept_menu menu;
        step(state, "add_menu_items", [&] { panel->add_menu_items(menu); });
        EXPECT_EQ(menu.nodes.size(), 1u);
        uint32_t flags = 0;
        for (menu_node_ptr& node : menu.nodes) step(state, "get_display_text", [&] { node->get_display_text(name, flags); });
        never_abort abort;
        byte_writer writer;
        step(state, "write_settings", [&] { panel->write_settings(writer, abort); });
        byte_reader reader(writer.bytes);
        step(state, "read_settings", [&] { panel->read_settings(reader, writer.bytes.size(), abort); });

        host_raised_flags = 0x0020;
        step(state, "show_settings_dialog", [&] { panel->show_settings_dialog(parent); });
        if (own->settings_dialogs.size() == 1) {
            const HWND dialog = own->settings_dialogs.front();
            // Channels moved on their trackbars, red to brightness in turn: the editor converts
            // between RGB and HSB and applies the colour to the panel, which draws it.
            for (int i = 0; i < 12; ++i) {
                const int track = IDC_TRACK_RED + i % 6;
                const LPARAM position = (i * 97 + 13) % (track == IDC_TRACK_HUE ? 360 : 256);
                const HWND trackbar = GetDlgItem(dialog, track);
                // The editor reads back only the box with the focus, and Wine moves the focus
                // when its display's events come, in their own time: each move is made, as a
                // person makes it, on the focused trackbar.
                SetFocus(trackbar);
                EXPECT_EQ(GetFocus(), trackbar) << "the trackbar of move " << i << " focused";
                SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
                step(state, "a trackbar's move", [&] {
                    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(trackbar));
                });
                record.channels.push_back(channels_shown(dialog));
                // The change reaches the panel through a posted command.
                step(state, "the colour's command", [&] {
                    MSG message;
                    while (PeekMessageW(&message, dialog, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
                });
                record.frames.push_back(frame_of(*own));
            }
            step(state, "closing the dialog", [&] { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
        } else {
            ADD_FAILURE() << own->settings_dialogs.size() << " settings dialogs";
        }
        host_raised_flags = 0;
        step(state, "destroy_window", [&] { panel->destroy_window(); });
        step(state, "the last release", [&] { panel.reset(); });
        return record;
    }

    static const run_record& reference(HostFpuStateTest& test, drawing d) {
        static std::optional<run_record> records[3];
        if (!records[int(d)]) records[int(d)] = test.run_panel(std::nullopt, d);
        return *records[int(d)];
    }

    live_component component;
    drawing_addresses addresses;
};
}  // namespace

TEST_P(HostFpuStateTest, EveryCallLeavesTheHostsStateAndDrawsAsInOurOwn) {
    const auto& [named, d] = GetParam();
    const run_record& expected = reference(*this, d);
    recorder.take();
    const LONG exceptions_before = floating_point_exceptions;
    const run_record seen = run_panel(named.state, d);
    const std::vector<state_recorder::seen> calls = recorder.take();
    EXPECT_EQ(floating_point_exceptions, exceptions_before) << "floating-point exceptions raised";

    ASSERT_EQ(seen.frames.size(), expected.frames.size());
    for (size_t i = 0; i < seen.frames.size(); ++i) {
        EXPECT_EQ(seen.frames[i].end_bins, expected.frames[i].end_bins) << "the layout of step " << i;
        EXPECT_TRUE(seen.frames[i].pixels == expected.frames[i].pixels) << "the pixels of step " << i;
    }
    EXPECT_EQ(seen.channels, expected.channels) << "the colour editor's conversions";

    // Host code the DLL called: each operation found the state as set.
    bool found[6] = {};
    const char* const operations[6] = {"get_playback_time", "get_spectrum", "release_window", "add_menu_node", "set_text",
                                       "write"};
    for (const state_recorder::seen& call : calls) {
        const fpu_state expected = as_held(named.state);
        EXPECT_EQ(describe(without_host_raised(call.state, expected, call.host_raised)), describe(expected))
            << "in " << call.operation;
        for (int i = 0; i < 6; ++i) found[i] |= call.operation == operations[i];
    }
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(found[i]) << operations[i] << " never called";
    size_t messages = 0;
    for (const state_recorder::seen& call : calls) messages += call.operation.rfind("message", 0) == 0;
    EXPECT_GT(messages, 100u);
}

TEST_P(HostFpuStateTest, ThePanelsOwnTimerDrawsInTheHostsState) {
    const auto& [named, d] = GetParam();
    const fpu_state expected = as_held(named.state);
    scripted_vis_stream& stream = *component.player->stream;
    counted_ptr<panel_interface> panel = component.loader->create_panel();
    auto* own = static_cast<spectrum_panel*>(panel.get());
    HWND window = component.open_window(*panel, shared_parent(), {0, 0, 400, 70});
    ASSERT_NE(window, nullptr);
    own->renderer.draw_frame = drawer_of(d);
    stream.spectrum.sample_rate = 44100;
    stream.spectrum.channels = 2;
    stream.spectrum.value = [](uint32_t bin, uint32_t channel) {
        const uint32_t n = bin * 5 + channel;
        if (n % 9 == 0) return special_values[n / 9 % std::size(special_values)];
        return float((bin * 37 + channel * 11) % 29) / 16.0f;
    };
    // Times the host's code moves on to between the timer's ticks; a NaN and infinities among them.
    std::vector<double> times;
    for (int i = 0; i < 12; ++i) times.push_back(1.0 + 0.25 * i);
    times[4] = std::numeric_limits<double>::quiet_NaN();
    times[6] = std::numeric_limits<double>::infinity();
    times[8] = -std::numeric_limits<double>::infinity();
    stream.time = times[0];
    stream.times_asked.clear();

    recorder.take();
    const LONG exceptions_before = floating_point_exceptions;
    size_t next = 1;
    const DWORD start = GetTickCount();
    const fpu_state left = run_in_state(named.state, [&] {
        // The host's message loop, until the timer has drawn every time (or a generous deadline).
        while (stream.times_asked.size() < times.size() && GetTickCount() - start < 30000) {
            MSG message;
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            else MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            if (stream.times_asked.size() == next && next < times.size()) {
                host_code scope("moving the time");
                stream.time = times[next++];
            }
        }
    });
    const std::vector<state_recorder::seen> calls = recorder.take();
    EXPECT_EQ(stream.times_asked.size(), times.size()) << "spectra the timer fetched";
    EXPECT_EQ(floating_point_exceptions, exceptions_before) << "floating-point exceptions raised";
    EXPECT_EQ(describe(left), describe(expected)) << "after the message loop";
    size_t spectra = 0;
    for (const state_recorder::seen& call : calls) {
        if (call.operation == "moving the time") continue;
        EXPECT_EQ(describe(call.state), describe(expected)) << "in " << call.operation;
        spectra += call.operation == "get_spectrum";
    }
    EXPECT_EQ(spectra, times.size());

    // The last frame as our own state draws it.
    const frame_seen drawn = frame_of(*own);
    stream.time = 100.0;
    tick(window);
    EXPECT_TRUE(frame_of(*own) == drawn) << "the timer's last frame";
    panel->destroy_window();
}

class HostFpuStateLoadingTest : public ::testing::TestWithParam<named_state> {};

TEST_P(HostFpuStateLoadingTest, LoadingAndUnloadingLeaveTheHostsState) {
    ASSERT_TRUE(observing_the_thread());
    const named_state& named = GetParam();
    const fpu_state expected = as_held(named.state);
    recorder.take();
    const LONG exceptions_before = floating_point_exceptions;
    std::unique_ptr<live_component> loaded;
    fpu_state left = run_in_state(named.state, [&] { loaded = std::make_unique<live_component>(); });
    EXPECT_EQ(describe(left), describe(expected)) << "after loading";
    ASSERT_TRUE(loaded->loader->loaded());
    left = run_in_state(named.state, [&] { loaded.reset(); });
    EXPECT_EQ(describe(left), describe(expected)) << "after unloading";
    EXPECT_EQ(floating_point_exceptions, exceptions_before) << "floating-point exceptions raised";
    for (const state_recorder::seen& call : recorder.take())
        EXPECT_EQ(describe(call.state), describe(expected)) << "in " << call.operation;
}

INSTANTIATE_TEST_SUITE_P(States, HostFpuStateTest,
                         ::testing::Combine(::testing::ValuesIn(every_state()),
                                            ::testing::Values(drawing::plain, drawing::mmx, drawing::sse2)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + drawing_name(std::get<1>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(States, HostFpuStateLoadingTest, ::testing::ValuesIn(every_state()),
                         [](const auto& info) { return std::string(info.param.name); });
