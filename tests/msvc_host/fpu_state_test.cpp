// The library in the floating-point states other modules leave in the player's thread:
// Delphi's defaults (invalid operation, division by zero and overflow unmasked in both units),
// and every exception but precision unmasked with other roundings, flush-to-zero and
// denormals-are-zero. The precision flag is set in both units, as this host's own arithmetic
// sets it. After every call into the library the state reads back exactly as set, every host
// operation the library calls finds it, and the library's bad_alloc reaches this host's SEH
// filter and then its catch in it.
#include "fpu_state_test.h"

#include "runtime.h"
#include "test_panel.h"
#include "window_helpers.h"

namespace {
struct named_state {
    const char* name;
    fpu_state state;
};
const named_state states[] = {
    {"Delphi's defaults", {0x1332, 0x0020, 0x1920}},
    {"all but precision unmasked, rounding up, SSE down with FTZ and DAZ", {0x0A20, 0x0020, 0xB060}},
};

struct saved_environment {
    uint16_t x87[14];  // the 28-byte environment of 32-bit protected mode
    uint32_t mxcsr;
};

__attribute__((noinline)) void save_environment(saved_environment& saved) {
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "=m"(saved.x87));  // fnstenv masks; fldenv undoes that
    __asm__ volatile("stmxcsr %0" : "=m"(saved.mxcsr));
}

__attribute__((noinline)) void load_environment(const saved_environment& saved) {
    __asm__ volatile("fnclex\n\tfldenv %0" : : "m"(saved.x87));
    __asm__ volatile("ldmxcsr %0" : : "m"(saved.mxcsr));
}

__attribute__((noinline)) void load_state(const fpu_state& state) {
    saved_environment environment;
    save_environment(environment);
    environment.x87[0] = state.control;
    environment.x87[2] = state.status;
    environment.x87[4] = 0xFFFF;
    environment.mxcsr = state.mxcsr;
    load_environment(environment);
}

bool same(const fpu_state& a, const fpu_state& b) {
    return a.control == b.control && a.status == b.status && a.mxcsr == b.mxcsr;
}

// The state an SEH filter of this host's finds the library's bad_alloc in, as it looks on for
// the C++ catch further out.
fpu_state in_filter = {};
bool filtered = false;
int read_state_in_filter() {
    in_filter = current_fpu_state();
    filtered = true;
    return 0;  // EXCEPTION_CONTINUE_SEARCH
}
void grow_under_filter(audio_block* block) {
    __try {
        block->set_data_size(0x40000000);
    } __except (read_state_in_filter()) {
    }
}

// One state: this host's own saved, the state loaded for the steps, the first step that left
// another.
struct state_run {
    saved_environment own;
    char first_wrong[128] = "";
    int wrong = 0;

    explicit state_run(const fpu_state& state) {
        save_environment(own);
        load_state(state);
        fpu_seen.expected = current_fpu_state();  // as held: the control word's bit 6 reads as set
        fpu_seen.watching = true;
        fpu_seen.observed = 0;
        fpu_seen.wrong = 0;
    }
    ~state_run() {
        fpu_seen.watching = false;
        load_environment(own);
    }
    // After a step into the library: the state as set.
    void after(const char* step) {
        const fpu_state found = current_fpu_state();
        if (same(found, fpu_seen.expected)) return;
        if (wrong++ == 0)
            sprintf(first_wrong, "after %s: x87 %04x/%04x, MXCSR %04x", step, found.control, found.status, found.mxcsr);
    }
};

void run_state(const crossing_setup& setup, const named_state& named) {
    scripted_stream& stream = *setup.stream;
    abort_token abort;
    HWND parent = make_parent(0);
    recording_panel_host host;
    panel_host* host_slot = &host;
    bool caught_bad_alloc = false;
    fpu_state in_catch = {};
    fpu_state expected = {};
    int observed = 0, seen_wrong = 0;
    char seen_first_wrong[128] = "";
    int spectra = 0;
    char why[160] = "";
    {
        state_run run(named.state);
        expected = fpu_seen.expected;
        counted* holder = nullptr;
        setup.panel_entry->create_instance(&holder);
        run.after("create_instance");
        auto* panel = static_cast<panel_interface*>(holder);
        HWND window = panel->create_or_move_window(parent, host_slot, {0, 0, 256, 64});
        run.after("create_or_move_window");
        ShowWindow(window, SW_SHOW);
        run.after("ShowWindow");

        // Ticks over NaN, infinities and huge values, at NaN and infinite times. (Denormals are
        // the Windows tests' part: this host's own x87 copy of one would raise in the state.)
        const float values[] = {__builtin_nanf(""), __builtin_inff(), -__builtin_inff(), -0.0f, 3e38f, -2.0f, 1.0f};
        const double times[] = {2.5, __builtin_nan(""), __builtin_inf(), -__builtin_inf(), 3.5, 4.5, 5.5};
        stream.playing = true;
        stream.moving = false;
        const int spectra_before = stream.spectrum_calls;
        for (int i = 0; i < 7; ++i) {
            stream.value = values[i];
            stream.time = times[i];
            SendMessageW(window, WM_TIMER, panel_timer_id, 0);
            run.after("a tick");
            SendMessageW(window, WM_PAINT, 0, 0);
            run.after("a paint");
        }
        // The window's own 10 ms timer, with moving time.
        stream.moving = true;
        const int timed_before = stream.spectrum_calls;
        pump_until([&] { return stream.spectrum_calls - timed_before >= 5; }, 60000);
        run.after("the window's own timer");
        stream.moving = false;
        spectra = stream.spectrum_calls - spectra_before;

        const size_bounds bounds = panel->get_size_bounds();
        (void)bounds;
        run.after("get_size_bounds");
        block_writer writer;
        writer.reset(&abort);
        panel->write_settings(writer, abort);
        run.after("write_settings");
        text_receiver name;
        panel->get_panel_name(name);
        run.after("get_panel_name");
        panel->create_or_move_window(parent, host_slot, {5, 5, 300, 50});
        run.after("a move");

        // The library's bad_alloc, raised to this host's catch.
        if (audio_block* block = stream.last_block) {
            filtered = false;
            try {
                grow_under_filter(block);
            } catch (...) {
                in_catch = current_fpu_state();
                caught_bad_alloc = true;
            }
            run.after("set_data_size raising bad_alloc");
        }
        panel->destroy_window();
        run.after("destroy_window");
        panel->release();
        run.after("release");
        observed = fpu_seen.observed;
        seen_wrong = fpu_seen.wrong;
        copy_text(seen_first_wrong, sizeof seen_first_wrong, fpu_seen.first_wrong);
        if (run.wrong) sprintf(why, "%d steps, first %s", run.wrong, run.first_wrong);
    }
    DestroyWindow(parent);
    pump(0);

    char name[200];
    sprintf(name, "fpu state %s: every call leaves it as set", named.name);
    report_case(why[0] == 0, name, "%s", why);
    sprintf(name, "fpu state %s: every host operation finds it", named.name);
    report_case(seen_wrong == 0 && observed >= 20 && spectra >= 12, name, "%d of %d wrong (%s), %d spectra", seen_wrong,
                observed, seen_first_wrong, spectra);
    sprintf(name, "fpu state %s: the library's bad_alloc reaches this host's SEH filter in it", named.name);
    report_case(filtered && same(in_filter, expected), name, "filtered %d, x87 %04x/%04x, MXCSR %04x", filtered,
                in_filter.control, in_filter.status, in_filter.mxcsr);
    sprintf(name, "fpu state %s: the library's bad_alloc is caught in it", named.name);
    report_case(caught_bad_alloc && same(in_catch, expected), name, "caught %d, x87 %04x/%04x, MXCSR %04x",
                caught_bad_alloc, in_catch.control, in_catch.status, in_catch.mxcsr);
}
}  // namespace

void test_fpu_states(const crossing_setup& setup) {
    for (const named_state& named : states) run_state(setup, named);
}
