/*
 * Checks that C++ exceptions pass between the library and its host in both directions without
 * harm. In the first direction the scripted host raises inside one planned call, and the library
 * must swallow it, keep its reference counts right and work again on the next call. In the second
 * the library raises bad_alloc and the code here catches it in several ways, while a vectored
 * handler follows the raised object to its destruction. Both entry points set the shared setup
 * pointer before running a case, since the helpers reach the library, stream and service through
 * it. Results come from differences in global counters, so a case takes its snapshot just before
 * the step it measures.
 */
#include "exception_crossing.h"

#include "test_panel.h"
#include "window_helpers.h"

namespace {

abort_token abort_here;

// Points to the caller's object, which must stay alive while a test function runs. Its stream and
// service are shared by all cases, so a case that changes their settings has to put them back.
const crossing_setup* setup = nullptr;

// The caller owns the one reference that create_instance leaves in the holder and must release it.
// run_raise_case and live_block do so after destroying the window.
panel_interface* styled_panel() {
    counted* holder = nullptr;
    setup->panel_entry->create_instance(&holder);
    auto* panel = static_cast<panel_interface*>(holder);
    apply_test_style(panel, abort_here);
    return panel;
}

// SendMessageW returns after the window procedure has handled the message, so the caller can check
// pixels and counters at once, without waiting for a real timer.
void tick(HWND window) { SendMessageW(window, WM_TIMER, panel_timer_id, 0); }
// Samples the bottom row of the 64-pixel-high window on the left and a point near the top on the
// right. Both must have the bar colour, so a half-drawn frame does not pass.
bool shows_bars(HWND window) { return pixel_at(window, 90, 63) == styled_bar && pixel_at(window, 200, 13) == styled_bar; }
// Not the opposite of shows_bars: a frame with a bar at one point and background at the other
// satisfies neither.
bool shows_background(HWND window) {
    return pixel_at(window, 90, 63) == styled_background && pixel_at(window, 200, 13) == styled_background;
}

// --- host calls raising ------------------------------------------------------------------

// What one use of the raising operation needs, kept across the rounds of a case.
struct fixture {
    // Holds the reference from styled_panel; released at the end of run_raise_case or by the
    // destructor of live_block.
    panel_interface* panel = nullptr;
    HWND parent = nullptr;
    HWND parent2 = nullptr;
    HWND window = nullptr;
    recording_panel_host host;
    recording_panel_host host2;
    // Says which parent and host the window is on now: false for parent and host, true for parent2
    // and host2. move_round flips it.
    bool on_second = false;
    recording_menu_hook hook;
    // The panel's reference count once the setup is done; menu_round compares against it to find a
    // reference kept or lost.
    int panel_refs = 0;
};

// One round: a use of the operation. `raising`: the host raises in it. Answers the outcome;
// `why` says what was wrong.
using round_function = bool (*)(fixture& f, host_op op, bool raising, char* why);

// The sampled pixels of shows_bars and shows_background lie inside this 256 by 64 area, so a
// change of size means choosing new points.
const window_position place = {0, 0, 256, 64};

// Keeps two results apart: the return value may be null, which some rounds expect, while
// `balanced` tells whether the stack pointer came back unchanged from the call.
HWND open_window(fixture& f, bool& balanced) {
    panel_host* slot = &f.host;
    HWND window = nullptr;
    balanced = BALANCED(window = f.panel->create_or_move_window(f.parent, slot, place));
    if (window) {
        ShowWindow(window, SW_SHOW);
        // Lets messages from showing the window be handled now, so that they do not mix with the
        // tick that follows.
        pump(0);
    }
    return window;
}

// The window's life: lookup, opening the stream, holding the host, a tick, destruction.
bool window_round(fixture& f, host_op op, bool raising, char* why) {
    // The same round serves eight operations, so what it expects depends on which one raises.
    // Release operations raise too, but they fall under the normal expectations: the stream is
    // open, the bars show and the counts come out right.
    scripted_stream& stream = *setup->stream;
    stream.playing = true;
    stream.moving = false;
    stream.value = 1.0f;
    // Moves the time on so that the next tick sees a new playback position.
    stream.time += 1.0;
    // Failure of any of these four steps leaves the panel without a stream. The window must still
    // be made and must draw just its background.
    const bool lookup_fails = raising && (op == host_op::find_service_class || op == host_op::count_services ||
                                          op == host_op::create_service || op == host_op::open_stream);
    const bool refused_host = raising && op == host_op::panel_host_add_ref;
    bool balanced = false;
    f.window = open_window(f, balanced);
    if (!balanced) return sprintf(why, "stack moved in create_or_move_window"), false;
    if (refused_host) {
        // A host that refuses a reference cannot hold the window: none is made.
        if (f.window) return sprintf(why, "a window was made for a host that refused its reference"), false;
        if (f.host.refs != 0) return sprintf(why, "host refs %d", f.host.refs), false;
        // Called with no window made: this must be harmless and leaves the panel ready for the
        // following round.
        f.panel->destroy_window();
        return true;
    }
    if (!f.window) return sprintf(why, "no window"), false;
    if (f.host.refs != 1) return sprintf(why, "host refs %d with the window", f.host.refs), false;
    // The service is needed just to open the stream, so its reference must already be gone while
    // the window is still there.
    if (setup->service->refs != 0) return sprintf(why, "service refs %d after opening", setup->service->refs), false;
    // Read after the window is open, so that the comparison below covers the tick alone.
    const int time_calls = stream.time_calls;
    tick(f.window);
    if (lookup_fails) {
        if (stream.refs != 0) return sprintf(why, "stream refs %d without a stream", stream.refs), false;
        if (stream.time_calls != time_calls) return sprintf(why, "a tick asked a stream it does not hold"), false;
        if (!shows_background(f.window)) return sprintf(why, "not the background: %08x", pixel_at(f.window, 90, 63)), false;
    } else {
        if (stream.refs != 1) return sprintf(why, "stream refs %d with the window", stream.refs), false;
        if (!shows_bars(f.window)) return sprintf(why, "no bars: %08x", pixel_at(f.window, 90, 63)), false;
    }
    // Keeps the handle to ask, after destroy_window, whether that very window is gone.
    HWND window = f.window;
    if (!BALANCED(f.panel->destroy_window())) return sprintf(why, "stack moved in destroy_window"), false;
    if (IsWindow(window)) return sprintf(why, "window left after destroy_window"), false;
    // Destroying the window must give up the stream and the host, also when the release of one of
    // them raised on the way.
    if (stream.refs != 0 || f.host.refs != 0 || setup->service->refs != 0)
        return sprintf(why, "refs after destroy: stream %d host %d service %d", stream.refs, f.host.refs, setup->service->refs),
               false;
    return true;
}

// Prepares the cases that need a drawn frame before the raise. Nothing is checked here: tick_round
// and move_round report a missing window, and tick_round also missing bars.
void open_live_window(fixture& f) {
    bool balanced = false;
    setup->stream->playing = true;
    setup->stream->value = 1.0f;
    setup->stream->time += 1.0;
    f.window = open_window(f, balanced);
    if (f.window) tick(f.window);
}

// One tick: playback time, then the spectrum at the new time.
bool tick_round(fixture& f, host_op op, bool raising, char* why) {
    scripted_stream& stream = *setup->stream;
    if (!f.window) return sprintf(why, "no window"), false;
    if (!shows_bars(f.window)) return sprintf(why, "no bars before the tick"), false;
    stream.time += 1.0;
    // A raised tick must not draw what the block got: a spectrum of 0 would clear the bars.
    stream.value = raising ? 0.0f : 1.0f;
    // Taken before the tick: one more call is expected in a good round, and none when the playback
    // time raised first.
    const int spectra = stream.spectrum_calls;
    tick(f.window);
    // The block the stream was last given. When the time call raises, this is still the block of
    // an earlier tick, and it must have been emptied all the same.
    audio_block* block = stream.last_block;
    // Two things must hold after a raise: the old picture stays on screen and the block holds no
    // values, so half-delivered data cannot be taken for a spectrum.
    if (raising) {
        if (op == host_op::get_playback_time && stream.spectrum_calls != spectra)
            return sprintf(why, "a spectrum asked after the time raised"), false;
        if (!shows_bars(f.window)) return sprintf(why, "last frame not kept: %08x", pixel_at(f.window, 90, 63)), false;
        if (!block || block->data_size() != 0) return sprintf(why, "block not emptied: %u", block ? block->data_size() : 0), false;
    } else {
        if (stream.spectrum_calls != spectra + 1 || stream.last_spectrum_time != stream.time)
            return sprintf(why, "no spectrum at the new time"), false;
        if (!shows_bars(f.window)) return sprintf(why, "no bars: %08x", pixel_at(f.window, 90, 63)), false;
        if (!block || block->data_size() != 1024) return sprintf(why, "block of %u", block ? block->data_size() : 0), false;
    }
    return true;
}

// A move to the other parent and host.
bool move_round(fixture& f, host_op, bool raising, char* why) {
    // Successive rounds move the window back and forth. The first goes from host to host2, the
    // second from host2 to host, so any number of rounds can follow one another.
    if (!f.window) return sprintf(why, "no window"), false;
    recording_panel_host& from = f.on_second ? f.host2 : f.host;
    recording_panel_host& to = f.on_second ? f.host : f.host2;
    panel_host* slot = &to;
    const int released = from.release_window_calls;
    HWND got = nullptr;
    if (!BALANCED(got = f.panel->create_or_move_window(f.on_second ? f.parent : f.parent2, slot, place)))
        return sprintf(why, "stack moved"), false;
    // Flipped before the checks, so from here on on_second describes the new place: the parent
    // test below expects parent2 when it is true.
    f.on_second = !f.on_second;
    if (got != f.window) return sprintf(why, "the move answered %p", static_cast<void*>(got)), false;
    // The references must have changed hands completely even when the old host's release_window
    // raised.
    if (from.refs != 0 || to.refs != 1) return sprintf(why, "refs old %d new %d", from.refs, to.refs), false;
    if (GetParent(f.window) != (f.on_second ? f.parent2 : f.parent)) return sprintf(why, "not on the new parent"), false;
    // The call count is asked for in good rounds; in a raising round the result of the move is
    // what counts.
    if (!raising && from.release_window_calls != released + 1) return sprintf(why, "release_window not called"), false;
    return true;
}

bool menu_round(fixture& f, host_op, bool raising, char* why) {
    // Cleared so that a node left from an earlier round cannot be taken for a new one.
    f.hook.node = nullptr;
    const int calls = f.hook.calls;
    if (!BALANCED(f.panel->add_menu_items(f.hook))) return sprintf(why, "stack moved"), false;
    if (raising) {
        if (f.hook.calls != calls) return sprintf(why, "the hook took a node"), false;
    } else {
        if (f.hook.calls != calls + 1 || !f.hook.node || f.hook.count_on_arrival != 1)
            return sprintf(why, "no node with one reference"), false;
        // The hook received the node with one reference, which is dropped here by hand. At zero
        // the node must be deleted by its own delete_node, so that its memory goes back to the
        // allocator it came from.
        if (__atomic_sub_fetch(&f.hook.node->ref_count, 1, __ATOMIC_SEQ_CST) == 0) f.hook.node->delete_node(1);
    }
    // With the node gone, the panel's count must be back at its starting value, whether the node
    // was handed over or the hook raised.
    if (refs_of(f.panel) != f.panel_refs) return sprintf(why, "panel refs %d, not %d", refs_of(f.panel), f.panel_refs), false;
    return true;
}

bool panel_text_round(fixture& f, host_op, bool raising, char* why) {
    text_receiver text;
    text.clear();
    if (!BALANCED(f.panel->get_panel_name(text))) return sprintf(why, "stack moved"), false;
    // In a raising round the receiver must have recorded no text; otherwise the name must match
    // exactly.
    if (raising ? text.calls != 0 : !same_text(text.text, "Nelk Spectrum analyser"))
        return sprintf(why, "%d texts, \"%s\"", text.calls, text.text), false;
    return true;
}

bool version_text_round(fixture&, host_op, bool raising, char* why) {
    counted* holder = nullptr;
    // A version record comes from its own entry and not from the panel, so this round needs
    // nothing from the fixture.
    setup->version_entry->create_instance(&holder);
    auto* record = static_cast<version_record*>(holder);
    text_receiver text;
    text.clear();
    if (!BALANCED(record->component_name(text))) return sprintf(why, "stack moved"), false;
    if (raising ? text.calls != 0 : !same_text(text.text, "Nelk Spectrum analyser (uie)"))
        return sprintf(why, "%d texts, \"%s\"", text.calls, text.text), false;
    return true;
}

// A holder handed to create_instance with an object of ours in it, whose release raises.
bool holder_round(fixture&, host_op, bool, char* why) {
    // Lives on the stack and counts its references itself, so that its count can still be read
    // after the library has released it.
    plain_counted old;
    old.refs = 1;
    old.release_op = host_op::holder_release;
    counted* holder = &old;
    // The expectations are the same with and without a raise: the old object's reference is given
    // up and the holder ends with a new panel.
    if (!BALANCED(setup->panel_entry->create_instance(&holder))) return sprintf(why, "stack moved"), false;
    if (holder == &old || !holder || old.refs != 0) return sprintf(why, "holder %p, old refs %d", static_cast<void*>(holder), old.refs), false;
    // The holder had the new panel's one reference, so this release must answer zero; anything
    // else means create_instance took an extra one.
    const int left = holder->release();
    if (left != 0) return sprintf(why, "the new panel has %d references left", left), false;
    return true;
}

// `panel` gives a styled panel without a window; `live_window` also opens the window and draws one
// frame before the first round.
enum class setup_kind { panel, live_window };

struct raise_case {
    const char* operation;
    host_op op;
    setup_kind kind;
    round_function round;
};

// The two set_text rows raise in the same operation but reach it through different rounds, one by
// the panel's name and one by the version record's.
const raise_case raise_cases[] = {
    {"find_service_class", host_op::find_service_class, setup_kind::panel, window_round},
    {"count_services", host_op::count_services, setup_kind::panel, window_round},
    {"create_service", host_op::create_service, setup_kind::panel, window_round},
    {"open_stream", host_op::open_stream, setup_kind::panel, window_round},
    {"release of the service", host_op::service_release, setup_kind::panel, window_round},
    {"release of the stream", host_op::stream_release, setup_kind::panel, window_round},
    {"add_ref of the panel host", host_op::panel_host_add_ref, setup_kind::panel, window_round},
    {"release of the panel host", host_op::panel_host_release, setup_kind::panel, window_round},
    {"get_playback_time", host_op::get_playback_time, setup_kind::live_window, tick_round},
    {"get_spectrum", host_op::get_spectrum, setup_kind::live_window, tick_round},
    {"release_window", host_op::release_window, setup_kind::live_window, move_round},
    {"add_menu_node", host_op::add_menu_node, setup_kind::panel, menu_round},
    {"set_text (panel name)", host_op::set_text, setup_kind::panel, panel_text_round},
    {"set_text (component name)", host_op::set_text, setup_kind::panel, version_text_round},
    {"release of a holder's old object", host_op::holder_release, setup_kind::panel, holder_round},
};

const char* kind_name(host_raise kind) {
    switch (kind) {
    case host_raise::bad_alloc: return "bad_alloc";
    case host_raise::hand_throw: return "a hand-raised throw";
    case host_raise::hand_rethrow: return "a raw rethrow record";
    case host_raise::rethrow_in_catch: return "catch (...) { throw; }";
    default: return "exception_io_data_truncation";
    }
}

// Runs one case in four steps: the good rounds, one round in which the host raises, one more good
// round to show that nothing was left broken, and the teardown. The first failure ends the rounds
// and is the one reported, but the teardown runs in any case.
void run_raise_case(const raise_case& c, host_raise kind, int good_rounds, int id) {
    char name[160];
    sprintf(name, "raise %s (%s, %s)", c.operation, kind_name(kind), good_rounds ? "after 2 good calls" : "at once");
    // A raw rethrow makes no object; the library destroys none. After a compiler-built
    // rethrow, Wine's msvcrt destroys the object too (see the reader's cases).
    const int made = kind == host_raise::hand_rethrow ? 0 : 1;
    char why[200] = "";
    fixture f;
    f.parent = make_parent(0);
    f.parent2 = make_parent(420);
    f.panel = styled_panel();
    // Names the operation that each release or add_ref counts as, so that a plan can pick it.
    // Naming alone raises nothing; that takes a plan.
    setup->stream->release_op = host_op::stream_release;
    setup->service->release_op = host_op::service_release;
    f.host.add_ref_op = f.host2.add_ref_op = host_op::panel_host_add_ref;
    f.host.release_op = f.host2.release_op = host_op::panel_host_release;
    if (c.kind == setup_kind::live_window) open_live_window(f);
    // Taken after the live window is open, so that references held on behalf of the window are
    // part of the expected count.
    f.panel_refs = refs_of(f.panel);

    bool ok = true;
    for (int i = 0; ok && i < good_rounds; ++i) {
        ok = c.round(f, c.op, false, why);
        if (!ok) {
            char good_why[200];
            // Built in a second buffer because `why` is also an argument: sprintf must not read
            // from the buffer it writes to.
            sprintf(good_why, "good call %d: %s", i + 1, why);
            copy_text(why, sizeof why, good_why);
        }
    }
    // The log counts over the whole run, so the checks below use differences from this copy.
    const exception_log before = eh_log;
    if (ok) {
        planned = raise_plan();
        planned.op = c.op;
        // Aims at the very next call of the operation. After 3 earlier calls `at` is 4, so it must
        // be computed after the good rounds and right before the raising one.
        planned.at = op_calls[int(c.op)] + 1;
        planned.kind = kind;
        planned.id = id;
        ok = c.round(f, c.op, true, why);
        // Disarmed before the next round and the teardown, which must run without a raise.
        // planned.raised stays readable for the check below.
        planned.op = host_op::none;
        // Without this check a round that never reached the operation would pass although nothing
        // was tested.
        if (ok && planned.raised != 1) ok = false, sprintf(why, "the host raised %d times", planned.raised);
        const int destroyed = eh_log.destroyed - before.destroyed;
        // An exception object made must also be destroyed, and the last one destroyed must carry
        // this case's id. With hand_rethrow both counts must be 0; with rethrow_in_catch one
        // destruction or more is accepted.
        if (ok && (eh_log.constructed != before.constructed + made ||
                   (kind == host_raise::rethrow_in_catch ? destroyed < 1 : destroyed != made) ||
                   (made && eh_log.last_destroyed_id != id)))
            ok = false, sprintf(why, "host object made %d, destroyed %d times", eh_log.constructed - before.constructed,
                                eh_log.destroyed - before.destroyed);
        // The host's frame that raised must have been unwound once, so its destructors ran
        // although the exception was caught on the library's side.
        if (ok && eh_log.frames_unwound != before.frames_unwound + 1)
            ok = false, sprintf(why, "host frames unwound %d", eh_log.frames_unwound - before.frames_unwound);
        if (kind == host_raise::rethrow_in_catch)
            printf("  %s: host object made %d, destroyed %d\n", name, eh_log.constructed - before.constructed, destroyed);
    }
    if (ok) {
        ok = c.round(f, c.op, false, why);
        if (!ok) {
            char next_why[200];
            sprintf(next_why, "next call: %s", why);
            copy_text(why, sizeof why, next_why);
        }
    }
    planned.op = host_op::none;
    // The window goes before the last panel reference, and the parents go after both, so that
    // destroy_window still finds a live panel and parent.
    f.panel->destroy_window();
    const int left = f.panel->release();
    // Reported only when the rounds passed; otherwise the earlier message in `why` is kept.
    if (ok && (left != 0 || setup->stream->refs != 0 || setup->service->refs != 0 || f.host.refs != 0 || f.host2.refs != 0))
        ok = false, sprintf(why, "left: panel %d, stream %d, service %d, hosts %d %d", left, setup->stream->refs,
                            setup->service->refs, f.host.refs, f.host2.refs);
    // The stream and service outlive this fixture, so their release operations are reset for the
    // next user. The hosts go with the fixture and need no reset.
    setup->stream->release_op = setup->service->release_op = host_op::none;
    DestroyWindow(f.parent);
    DestroyWindow(f.parent2);
    pump(0);
    report_case(ok, name, "%s", why);
}

// --- the library's bad_alloc caught here ---------------------------------------------------

// The library's exceptions are seen first by a vectored handler, which puts a copy of the
// throw-info in the record whose destructor counts its calls before destroying the object.
struct throw_info_view {
    // Follows the layout of the 32-bit Microsoft C++ runtime's throw-info. The order and size of
    // the fields matter, because the runtime reads a copy of this struct as if it were the real
    // one.
    uint32_t attributes;
    const void* destructor;
    const void* forward_compat;
    const void* catchable_types;
};
using thiscall_destructor = void(__attribute__((thiscall)) *)(void*);

// The two counts grow over the whole run; the other fields describe the latest raise or
// destruction. Cases copy the struct before a step and compare afterwards.
struct library_raises {
    int raised;
    int destroyed;
    uintptr_t raised_object;
    uintptr_t destroyed_object;
    uint32_t flags;
    throw_info_view info;
};
library_raises seen_raises;

// Tells the library's raises from the host's by where the throw-info lies. The range is half open:
// the image base belongs to it, the first address past the image does not.
bool in_library(uintptr_t address) {
    const auto* base = static_cast<const uint8_t*>(setup->library);
    // The word at 0x3C is the offset of the PE header, and 0x50 beyond that header is the size of
    // the loaded image.
    const uint32_t size = le32(base + le32(base + 0x3C) + 0x50);  // SizeOfImage
    return address >= uintptr_t(base) && address < uintptr_t(base) + size;
}

// Runs in place of the exception's own destructor and must have the same calling convention, as
// the runtime passes the object in a register. It then calls the original, so the object is really
// destroyed.
void __attribute__((thiscall)) counting_destructor(void* object) {
    ++seen_raises.destroyed;
    seen_raises.destroyed_object = uintptr_t(object);
    reinterpret_cast<thiscall_destructor>(const_cast<void*>(seen_raises.info.destructor))(object);
}

// Has static storage because the exception record points at it until the catch has ended. It
// describes one library raise at a time.
throw_info_view interposed_info;

int32_t __stdcall see_library_raise(void* pointers) {
    exception_record_view* record = static_cast<exception_pointers_view*>(pointers)->record;
    // Accepts just a Microsoft C++ exception whose throw-info lies in the library. Here parameter
    // 1 is the raised object and parameter 2 its throw-info.
    if (record->code == msvc_cxx_exception_code && record->parameter_count == 3 && record->parameters[0] == msvc_cxx_magic &&
        in_library(record->parameters[2])) {
        ++seen_raises.raised;
        seen_raises.raised_object = record->parameters[1];
        seen_raises.flags = record->flags;
        seen_raises.info = *reinterpret_cast<const throw_info_view*>(record->parameters[2]);
        // The copy differs from the original in its destructor alone. The list of catchable types
        // stays the same, so the choice of a matching catch is not affected.
        interposed_info = seen_raises.info;
        interposed_info.destructor = reinterpret_cast<const void*>(&counting_destructor);
        record->parameters[2] = uintptr_t(&interposed_info);
    }
    return 0;  // EXCEPTION_CONTINUE_SEARCH
}

// The library's allocation imports, replaced so that they fail on demand.
// After `allocations_left` more allocations (-1: no limit), the next `failures_left` fail.
int allocations_left = -1;
// Has an effect only once allocations_left has reached 0.
int failures_left = 0;
// With allocations_left 1 and failures_left 1, the first call counts down to 0 and succeeds, the
// second uses up the failure and fails, and the third succeeds again. At -1 nothing is counted.
bool allocation_fails() {
    if (allocations_left < 0) return false;
    if (allocations_left > 0) {
        --allocations_left;
        return false;
    }
    if (failures_left == 0) return false;
    --failures_left;
    return true;
}
// Plans a single failure: 0 makes the next allocation fail, 1 lets one through first. Call
// stop_failing afterwards, or a plan not used up would hit a later allocation.
void fail_allocation_after(int good) {
    allocations_left = good;
    failures_left = 1;
}
void stop_failing() {
    allocations_left = -1;
    failures_left = 0;
}
using malloc_function = void*(__cdecl*)(size_t);
using realloc_function = void*(__cdecl*)(void*, size_t);
using calloc_function = void*(__cdecl*)(size_t, size_t);
// Filled by patch_allocation_imports before the matching import slot is replaced; the functions
// below depend on that.
malloc_function real_malloc = nullptr;
realloc_function real_realloc = nullptr;
calloc_function real_calloc = nullptr;

void* __cdecl failing_malloc(size_t n) { return allocation_fails() ? nullptr : real_malloc(n); }
// On a planned failure the old block is not touched, which is what realloc promises when it
// returns null.
void* __cdecl failing_realloc(void* p, size_t n) { return allocation_fails() ? nullptr : real_realloc(p, n); }
void* __cdecl failing_calloc(size_t n, size_t m) { return allocation_fails() ? nullptr : real_calloc(n, m); }

// Folds ASCII letters only. Both strings must end together: "ab" and "abc" differ at the third
// character, where one is already zero.
bool same_name_nocase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

// Answers how many of the three imports were replaced.
int patch_allocation_imports() {
    // Works on the loaded image, where the offsets in the import tables are relative to the image
    // base.
    uint8_t* base = static_cast<uint8_t*>(setup->library);
    const uint32_t nt = le32(base + 0x3C);
    const uint32_t imports = le32(base + nt + 0x80);  // data directory 1
    int patched = 0;
    // Import descriptors are 20 bytes each, and one with a zero name offset ends the list.
    for (uint8_t* descriptor = base + imports; le32(descriptor + 12); descriptor += 20) {
        if (!same_name_nocase(reinterpret_cast<const char*>(base + le32(descriptor + 12)), "msvcrt.dll")) continue;
        // The name table at offset 0 still holds the names, while the loader has put the function
        // addresses into the slots at offset 16. Entry i of one belongs to entry i of the other.
        const uint8_t* names = base + le32(descriptor + 0);
        uint8_t* slots = base + le32(descriptor + 16);
        for (int i = 0; le32(names + 4 * i); ++i) {
            const uint32_t entry = le32(names + 4 * i);
            if (entry & 0x80000000u) continue;  // by ordinal
            // A two-byte hint stands before each imported name and is skipped.
            const char* name = reinterpret_cast<const char*>(base + entry + 2);
            void** slot = reinterpret_cast<void**>(slots + 4 * i);
            void* replacement = nullptr;
            // The real address is saved before the slot is overwritten. Read afterwards, it would
            // be the replacement itself, and that function would call itself without end.
            if (same_text(name, "malloc")) real_malloc = reinterpret_cast<malloc_function>(*slot), replacement = reinterpret_cast<void*>(&failing_malloc);
            else if (same_text(name, "realloc")) real_realloc = reinterpret_cast<realloc_function>(*slot), replacement = reinterpret_cast<void*>(&failing_realloc);
            else if (same_text(name, "calloc")) real_calloc = reinterpret_cast<calloc_function>(*slot), replacement = reinterpret_cast<void*>(&failing_calloc);
            if (!replacement) continue;
            uint32_t old_protection = 0;
            // The import slots may lie on a read-only page, so it is made writable for the one
            // store and then gets its old protection back.
            VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old_protection);
            *slot = replacement;
            VirtualProtect(slot, sizeof(void*), old_protection, &old_protection);
            ++patched;
        }
    }
    return patched;
}

// How one library bad_alloc was caught.
struct caught_bad_alloc {
    // Set by note_caught alone. If it is false and `fault` is 0, no catch of the requested type
    // matched.
    bool caught = false;
    char what[64] = "";
    uintptr_t object = 0;
    bool copied = false;    // caught by value: `object` is the copy
    int free_flag = -1;     // std::exception's flag word in the caught object
    int texts_freed = 0;    // texts the host's destructors freed, up to the end of the catch
    char type_name[64] = "";  // typeid(e).name(), where caught by reference
    bool cast = false;        // dynamic_cast<const std::bad_alloc*>(&e) gave the object itself
    uint32_t fault = 0;       // the code of a system exception (no C++ one) that came instead
};

// A system exception in place of the raise (a write through the null of a failed allocation,
// say) ends the case with its code instead of the whole run.
uint32_t fault_seen = 0;
// C++ exceptions are passed on, so that the catch clauses under test get to see them; any other
// code is noted and ends the guarded call.
int take_fault(const exception_pointers_view* pointers) {
    if (pointers->record->code == msvc_cxx_exception_code) return 0;  // EXCEPTION_CONTINUE_SEARCH
    fault_seen = pointers->record->code;
    return 1;  // EXCEPTION_EXECUTE_HANDLER
}
// Answers 0 when the call ended without a system exception. It takes a plain function pointer, so
// a lambda with captures has to travel through `context`.
uint32_t fault_of(void (*call)(void*), void* context) {
    fault_seen = 0;
    __try {
        call(context);
    } __except (take_fault(reinterpret_cast<const exception_pointers_view*>(__exception_info()))) {
    }
    return fault_seen;
}

enum class catch_how { bad_alloc, exception, bad_alloc_by_value, exception_by_value, global_exception };
const char* how_name(catch_how how) {
    switch (how) {
    case catch_how::bad_alloc: return "by std::bad_alloc&";
    case catch_how::exception: return "by std::exception&";
    case catch_how::bad_alloc_by_value: return "by std::bad_alloc (a copy made with the throw-info's copy function)";
    case catch_how::exception_by_value: return "by std::exception (a copy made with the throw-info's copy function)";
    default: return "by ::exception& (.?AVexception@@, as VC6 to VC2003 declare it)";
    }
}

// What a catch of std::exception& can ask of the object through the run-time type records.
// Without those records the runtime raises; that is noted as the type's name.
void note_type(caught_bad_alloc& seen, const std::exception& e) {
    try {
        copy_text(seen.type_name, sizeof seen.type_name, typeid(e).name());
        // Compares addresses as well: the cast must lead back to the very object that was caught.
        seen.cast = dynamic_cast<const std::bad_alloc*>(&e) == &e;
    } catch (...) {
        copy_text(seen.type_name, sizeof seen.type_name, "(the runtime raised)");
    }
}

template <class Exception>
void note_caught(caught_bad_alloc& seen, const Exception& e, bool copied) {
    // Copies the text now, because the string behind what() may go with the exception object when
    // the catch ends. The address is kept as a number for comparison and is not followed later.
    seen.caught = true;
    copy_text(seen.what, sizeof seen.what, e.what());
    seen.object = uintptr_t(&e);
    seen.copied = copied;
    seen.free_flag = e.free_flag();
}

// Runs `body` under a catch of `Caught`; `copied`: a catch by value; `typed`: e is a
// std::exception whose type is asked for.
template <class Caught, bool copied, bool typed = !copied, class Body>
void catch_as(caught_bad_alloc& seen, Body& body) {
    try {
        body();
    } catch (Caught e) {
        note_caught(seen, e, copied);
        // Asking for the type needs a std::exception, so this is compiled out for ::exception and,
        // by default, for catches by value.
        if constexpr (typed) note_type(seen, e);
    }
}

// Runs `body` under a real catch of the given type.
template <class Body>
caught_bad_alloc catch_from(catch_how how, Body&& body) {
    // Collects the outcome of one attempt. An empty result, with neither `caught` nor `fault` set,
    // means that `body` returned or that the ::exception catch did not match.
    caught_bad_alloc seen;
    const int freed_before = eh_log.texts_freed;
    auto catching = [&] {
        switch (how) {
        case catch_how::bad_alloc: catch_as<std::bad_alloc&, false>(seen, body); break;
        case catch_how::bad_alloc_by_value: catch_as<std::bad_alloc, true>(seen, body); break;
        case catch_how::exception: catch_as<std::exception&, false>(seen, body); break;
        case catch_how::exception_by_value: catch_as<std::exception, true>(seen, body); break;
        case catch_how::global_exception:
            try {
                catch_as<::exception&, false, false>(seen, body);
            } catch (...) {  // missed by that catch: "nothing caught"
            }
            break;
        }
    };
    // The lambda passed here captures nothing and so converts to a function pointer; it gets back
    // to `catching` through the context argument.
    seen.fault = fault_of([](void* context) { (*static_cast<decltype(catching)*>(context))(); }, &catching);
    // Read after the catch has ended, so that texts freed while destroying the caught object or
    // its copy are counted too.
    seen.texts_freed = eh_log.texts_freed - freed_before;
    return seen;
}

// The common part of every catch case: one raise from the library, caught here with the text
// "bad allocation", and that very object destroyed once.
bool caught_once(const caught_bad_alloc& seen, const library_raises& before, char* why) {
    // Tested first because after a system exception the other fields have nothing to say.
    if (seen.fault) return sprintf(why, "a system exception %08x in place of bad_alloc", unsigned(seen.fault)), false;
    if (!seen.caught) return sprintf(why, "nothing caught"), false;
    if (!same_text(seen.what, "bad allocation")) return sprintf(why, "what() \"%s\"", seen.what), false;
    if (seen.free_flag != 0) return sprintf(why, "the free flag reads %08x", unsigned(seen.free_flag)), false;
    if (seen.texts_freed != 0) return sprintf(why, "the host freed %d texts", seen.texts_freed), false;
    // The name is empty when the type was not asked for, as in catches by value; those cases skip
    // this check and the next.
    if (seen.type_name[0] && !same_text(seen.type_name, "class std::bad_alloc"))
        return sprintf(why, "typeid(e).name() \"%s\"", seen.type_name), false;
    if (seen.type_name[0] && !seen.cast) return sprintf(why, "dynamic_cast to std::bad_alloc failed"), false;
    if (seen_raises.raised != before.raised + 1) return sprintf(why, "%d raises", seen_raises.raised - before.raised), false;
    // Bit 0 is the noncontinuable flag, which a C++ throw must carry.
    if (!(seen_raises.flags & 1)) return sprintf(why, "raised continuable"), false;
    if (seen_raises.destroyed != before.destroyed + 1) return sprintf(why, "destroyed %d times", seen_raises.destroyed - before.destroyed), false;
    // The object destroyed must be the one raised. A catch by reference must see that same
    // address, a catch by value a different one, so equal addresses fail when `copied` is true and
    // pass when it is false.
    if (seen_raises.destroyed_object != seen_raises.raised_object || (seen.object == seen_raises.raised_object) == seen.copied)
        return sprintf(why, "caught %x, raised %x, destroyed %x", unsigned(seen.object), unsigned(seen_raises.raised_object),
                       unsigned(seen_raises.destroyed_object)),
               false;
    return true;
}

void report_catch(const char* operation, const char* how, bool ok, const char* why) {
    char name[160];
    sprintf(name, "catch %s %s", operation, how);
    report_case(ok, name, "%s", why);
}

// A live panel whose block holds a spectrum of 1024 values after one tick.
struct live_block {
    fixture f;
    // Borrowed from the stream's record of its last call and not released here. It is null if no
    // spectrum was asked for, so the cases test it first.
    audio_block* block = nullptr;
    live_block() {
        f.parent = make_parent(0);
        f.panel = styled_panel();
        open_live_window(f);
        block = setup->stream->last_block;
    }
    ~live_block() {
        // Removes the callback first, so that a case that stopped early leaves nothing behind in
        // the shared stream.
        setup->stream->inside_get_spectrum = nullptr;
        f.panel->destroy_window();
        f.panel->release();
        DestroyWindow(f.parent);
        pump(0);
    }
};

void catch_set_data_size(catch_how how) {
    char why[200] = "";
    live_block live;
    bool ok = live.block != nullptr;
    if (!ok) sprintf(why, "no block after a tick");
    if (ok) {
        // Gives the block a known size and first value, to be compared after the failed growth.
        live.block->set_data_size(1024);
        live.block->data_writable()[0] = 0.5f;
        const float* data = live.block->data_readonly();
        const float first = data[0];
        const library_raises before = seen_raises;
        // 0x40000000 floats of 4 bytes are 0x100000000 bytes, one more than 32 bits can hold. The
        // size has to be refused; a product cut to 32 bits would be 0.
        const caught_bad_alloc seen = catch_from(how, [&] { live.block->set_data_size(0x40000000); });
        ok = caught_once(seen, before, why);
        // A failed growth must change nothing: size, address and first value are all compared.
        if (ok && (live.block->data_size() != 1024 || live.block->data_readonly() != data || data[0] != first))
            ok = false, sprintf(why, "block changed: %u values", live.block->data_size());
    }
    report_catch("set_data_size", how_name(how), ok, why);
}

// Inside get_spectrum, as the player calls it.
caught_bad_alloc inside_seen;
// These globals carry the request into grow_and_catch and its results out again, since the
// callback receives nothing but the block.
catch_how inside_how;
uint32_t inside_size_after = 0;
// Runs inside get_spectrum and catches there, so the exception crosses from the library into the
// host's frame and goes no further. The size of 1024 set first is what must remain.
void grow_and_catch(audio_block& block) {
    block.set_data_size(1024);
    inside_seen = catch_from(inside_how, [&] { block.set_data_size(0x40000000); });
    inside_size_after = block.data_size();
}
// Lets the exception leave through the host's frame and back into the library. The guard counts
// the unwinding of this frame, which uncaught_set_data_size_inside checks.
void grow_uncaught(audio_block& block) {
    frame_guard unwound_with_this_frame;
    block.set_data_size(0x40000000);
}

void catch_set_data_size_inside(catch_how how) {
    char why[200] = "";
    live_block live;
    bool ok = live.block && shows_bars(live.f.window);
    if (!ok) sprintf(why, "no live frame");
    if (ok) {
        inside_how = how;
        setup->stream->inside_get_spectrum = grow_and_catch;
        // A new playback time, so that the tick asks for a spectrum and the callback runs.
        setup->stream->time += 1.0;
        const library_raises before = seen_raises;
        tick(live.f.window);
        // Removed before the later tick, which must get an ordinary spectrum.
        setup->stream->inside_get_spectrum = nullptr;
        ok = caught_once(inside_seen, before, why);
        if (ok && inside_size_after != 1024) ok = false, sprintf(why, "block changed inside: %u values", inside_size_after);
        // get_spectrum answered false: no new spectrum, the frame stays.
        if (ok && !shows_bars(live.f.window)) ok = false, sprintf(why, "frame lost");
    }
    if (ok) {
        // Shows that the panel recovers: with the callback gone, one more tick must fill the block
        // with 1024 values and draw the bars.
        setup->stream->time += 1.0;
        tick(live.f.window);
        if (!shows_bars(live.f.window) || live.block->data_size() != 1024) ok = false, sprintf(why, "next tick draws nothing");
    }
    char how_text[160];
    sprintf(how_text, "inside get_spectrum %s", how_name(how));
    report_catch("set_data_size", how_text, ok, why);
}

void uncaught_set_data_size_inside() {
    char why[200] = "";
    live_block live;
    bool ok = live.block && shows_bars(live.f.window);
    if (!ok) sprintf(why, "no live frame");
    if (ok) {
        setup->stream->inside_get_spectrum = grow_uncaught;
        setup->stream->time += 1.0;
        const library_raises before = seen_raises;
        // Two logs are needed: seen_raises follows the library's exception object, eh_log the
        // host's frame it passes through.
        const exception_log host_before = eh_log;
        tick(live.f.window);
        setup->stream->inside_get_spectrum = nullptr;
        if (seen_raises.raised != before.raised + 1 || seen_raises.destroyed != before.destroyed + 1 ||
            seen_raises.destroyed_object != seen_raises.raised_object)
            ok = false, sprintf(why, "raised %d, destroyed %d", seen_raises.raised - before.raised,
                                seen_raises.destroyed - before.destroyed);
        if (ok && eh_log.frames_unwound != host_before.frames_unwound + 1)
            ok = false, sprintf(why, "get_spectrum's frame unwound %d times", eh_log.frames_unwound - host_before.frames_unwound);
        // The library's get_spectrum call took it back like any host exception.
        if (ok && (!shows_bars(live.f.window) || live.block->data_size() != 0))
            ok = false, sprintf(why, "frame kept %d, block of %u", shows_bars(live.f.window), live.block->data_size());
    }
    if (ok) {
        setup->stream->time += 1.0;
        tick(live.f.window);
        if (!shows_bars(live.f.window) || live.block->data_size() != 1024) ok = false, sprintf(why, "next tick draws nothing");
    }
    report_catch("set_data_size", "inside get_spectrum, not caught there", ok, why);
}

void catch_create_instance(catch_how how) {
    char why[200] = "";
    plain_counted old;
    old.refs = 1;
    counted* holder = &old;
    const library_raises before = seen_raises;
    // Armed right before the call and disarmed right after it. The plan reaches the library's own
    // imports alone, so allocations made by the test program do not use it up.
    fail_allocation_after(0);
    const caught_bad_alloc seen = catch_from(how, [&] { setup->panel_entry->create_instance(&holder); });
    stop_failing();
    bool ok = caught_once(seen, before, why);
    // When the new panel cannot be allocated the holder must still have the old object, with its
    // reference never released.
    if (ok && (holder != &old || old.refs != 1 || old.release_calls != 0))
        ok = false, sprintf(why, "holder %p, old refs %d", static_cast<void*>(holder), old.refs);
    if (ok) {
        // The same call without a failure must now replace the old object and release it, and the
        // new panel must have exactly one reference.
        setup->panel_entry->create_instance(&holder);
        if (holder == &old || old.refs != 0 || holder->release() != 0) ok = false, sprintf(why, "next create_instance");
    }
    report_catch("create_instance", how_name(how), ok, why);
}

void catch_add_menu_items(catch_how how) {
    char why[200] = "";
    panel_interface* panel = styled_panel();
    const int refs = refs_of(panel);
    recording_menu_hook hook;
    const library_raises before = seen_raises;
    // The first allocation made by add_menu_items fails, so the hook must receive no node and the
    // panel's count must not change.
    fail_allocation_after(0);
    const caught_bad_alloc seen = catch_from(how, [&] { panel->add_menu_items(hook); });
    stop_failing();
    bool ok = caught_once(seen, before, why);
    if (ok && (hook.calls != 0 || refs_of(panel) != refs)) ok = false, sprintf(why, "hook got %d nodes, panel refs %d", hook.calls, refs_of(panel));
    if (ok) {
        panel->add_menu_items(hook);
        // The node's reference is dropped before the panel's, so that nothing held by the node can
        // keep the panel's count above zero below.
        if (hook.calls != 1 || !hook.node) ok = false, sprintf(why, "next add_menu_items gave no node");
        else if (__atomic_sub_fetch(&hook.node->ref_count, 1, __ATOMIC_SEQ_CST) == 0) hook.node->delete_node(1);
    }
    if (ok && panel->release() != 0) ok = false, sprintf(why, "panel references left");
    report_catch("add_menu_items", how_name(how), ok, why);
}

void catch_set_library_path(catch_how how, bool file_name_fails) {
    char why[200] = "";
    client_object* client = setup->client;
    // Texts longer than a string's inner buffer and than any given before, so that every
    // copy allocates.
    static const char longer_path[] = "C:\\Program Files\\a player with a long name\\components\\another_component.dll";
    static const char longer_file_name[] = "another_component_with_a_long_file_name.dll";
    // Sets a known pair first, because the client is shared and may still hold the texts of an
    // earlier case. This file name must be read back after the failure.
    client->set_library_path("C:\\kept\\components\\foo_uie_vis_nelk.dll", "foo_uie_vis_nelk.dll");
    const library_raises before = seen_raises;
    // With one allocation left the path is copied and the file name is not: the old pair
    // must stay as a whole.
    fail_allocation_after(file_name_fails ? 1 : 0);
    const caught_bad_alloc seen =
        catch_from(how, [&] { client->set_library_path(longer_path, longer_file_name); });
    stop_failing();
    bool ok = caught_once(seen, before, why);
    counted* holder = nullptr;
    // The file name is read back through a version record, the way a host sees it.
    setup->version_entry->create_instance(&holder);
    text_receiver text;
    text.clear();
    static_cast<version_record*>(holder)->file_name(text);
    if (ok && !same_text(text.text, "foo_uie_vis_nelk.dll")) ok = false, sprintf(why, "file name now \"%s\"", text.text);
    report_catch("set_library_path", file_name_fails ? (how == catch_how::bad_alloc ? "by std::bad_alloc&, second copy failing"
                                                                                  : "by std::exception&, second copy failing")
                                                     : how_name(how),
                 ok, why);
}

}  // namespace

// Makes 72 runs: 15 operations with 2 kinds of exception, each at once and after 2 good calls,
// give 60, and the three further forms for the two stream calls give 12. The ids run from 300 to
// 371, so a destroyed object can be matched to its case.
void test_host_raising(const crossing_setup& s) {
    setup = &s;
    int id = 300;
    for (const raise_case& c : raise_cases) {
        const host_raise kinds[2] = {host_raise::io_data_truncation, host_raise::bad_alloc};
        for (host_raise kind : kinds)
            for (int good = 0; good <= 2; good += 2) run_raise_case(c, kind, good, id++);
        // The stream's calls also raise in the forms of Microsoft's runtime, and rethrow.
        if (c.op == host_op::get_playback_time || c.op == host_op::get_spectrum) {
            const host_raise raised_forms[3] = {host_raise::hand_throw, host_raise::hand_rethrow, host_raise::rethrow_in_catch};
            for (host_raise kind : raised_forms)
                for (int good = 0; good <= 2; good += 2) run_raise_case(c, kind, good, id++);
        }
    }
}

// The handler and the replaced imports must be in place before the first case, since the cases
// count through the one and fail allocations through the other.
void test_caller_catching(const crossing_setup& s) {
    setup = &s;
    // The argument 1 puts the handler at the front of the vectored handlers, which run before any
    // frame's own. The throw-info is thus exchanged before a catch is looked for.
    void* handler = AddVectoredExceptionHandler(1, &see_library_raise);
    check(handler != nullptr, "a vectored handler sees the library's raises");
    // The replacements stay after this function returns. With no failure planned they pass each
    // call on to the real functions.
    check(patch_allocation_imports() == 3, "the library's malloc, realloc and calloc imports replaced");
    const catch_how hows[2] = {catch_how::bad_alloc, catch_how::exception};
    const catch_how every_how[5] = {catch_how::bad_alloc, catch_how::exception, catch_how::bad_alloc_by_value,
                                    catch_how::exception_by_value, catch_how::global_exception};
    for (catch_how how : every_how) catch_set_data_size(how);
    for (catch_how how : every_how) catch_set_data_size_inside(how);
    uncaught_set_data_size_inside();
    for (catch_how how : every_how) catch_create_instance(how);
    for (catch_how how : every_how) catch_add_menu_items(how);
    // The path cases use two of the five ways to catch: first with the copy of the path failing,
    // then with that of the file name.
    for (catch_how how : hows) catch_set_library_path(how, false);
    for (catch_how how : hows) catch_set_library_path(how, true);
    RemoveVectoredExceptionHandler(handler);
}
