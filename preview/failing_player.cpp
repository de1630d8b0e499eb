/*
 * Wraps the audio visualisation service and its streams so that a call fails when the shared
 * player_failures record says so and otherwise passes through. The service hands the record to
 * each stream it opens, and the streams keep its counts of failures, open streams and answered
 * spectra. Raises are built by hand from 32-bit MSVC throw records and go through RaiseException;
 * the catcher finds the destructor in those records, so objects raised and destroyed can be
 * compared.
 */
#include "preview/failing_player.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "host/win32/msvc_throw_info.h"

namespace {
std::atomic<long> objects_raised{0}, objects_destroyed{0};

// MSVC's 32-bit std::exception: its table, its text, and the flag that has the destructor free
// the text.
struct msvc_exception_object {
    const void* table;
    char* text;
    int32_t free_text;
};
static_assert(sizeof(msvc_exception_object) == 12);

// Called by the catcher through the throw-info with the object in ecx, as MSVC calls a member
// function. It frees only the text, since the object itself lies on the raiser's stack.
void __attribute__((thiscall)) destroy_exception_object(void* object) {
    auto* raised = static_cast<msvc_exception_object*>(object);
    if (raised->free_text) std::free(raised->text);
    raised->text = nullptr;
    ++objects_destroyed;
}

// Catchers compare the decorated names only; no type_info table stands behind them. The
// player's names are longer than those the component's own descriptors hold.
struct type_descriptor {
    const void* type_info_table;
    void* cached_name;
    // Room for the longest name here, 34 characters and its terminator.
    char name[48];
};
const uint32_t no_table[2] = {0, 0};
type_descriptor truncation_type = {no_table, nullptr, ".?AVexception_io_data_truncation@@"};
type_descriptor data_type = {no_table, nullptr, ".?AVexception_io_data@@"};
type_descriptor io_type = {no_table, nullptr, ".?AVexception_io@@"};
type_descriptor exception_type = {no_table, nullptr, ".?AVexception@std@@"};

// The displacements {0, -1, 0} mean no offset and no virtual base, so a handler for any of these
// types gets the object's own address.
msvc_catchable_type catchable(const type_descriptor& type) {
    return {0, reinterpret_cast<const msvc_type_descriptor*>(&type), {0, -1, 0}, sizeof(msvc_exception_object),
            nullptr};
}
const msvc_catchable_type truncation_catchable = catchable(truncation_type), data_catchable = catchable(data_type),
                          io_catchable = catchable(io_type), exception_catchable = catchable(exception_type);
// The component's array holds three types; the player's longer one is read past the count.
struct truncation_type_array {
    int32_t count;
    const msvc_catchable_type* types[4];
};
const msvc_catchable_type_array io_types = {2, {&io_catchable, &exception_catchable, nullptr}};
// From the raised type up to its bases: a handler for exception_io or std::exception takes a
// truncation as well.
const truncation_type_array truncation_types = {
    4, {&truncation_catchable, &data_catchable, &io_catchable, &exception_catchable}};
const msvc_throw_info io_throw_info = {0, &destroy_exception_object, nullptr, &io_types};
const msvc_throw_info truncation_throw_info = {
    0, &destroy_exception_object, nullptr, reinterpret_cast<const msvc_catchable_type_array*>(&truncation_types)};

// As MSVC code raises: the object built in the raising frame, whoever catches it destroys it.
// Nothing here needs unwinding: the catcher leaves these frames without running them down.
[[noreturn]] __attribute__((noinline)) void raise_msvc(const msvc_throw_info& info, const char* text) {
    // The text is a heap copy, so the flag is 1 and the destructor must run once for each raise to
    // give it back.
    msvc_exception_object object = {no_table, _strdup(text), 1};
    ++objects_raised;
    const ULONG_PTR arguments[3] = {msvc_cxx_magic, reinterpret_cast<ULONG_PTR>(&object),
                                    reinterpret_cast<ULONG_PTR>(&info)};
    RaiseException(msvc_cxx_exception, EXCEPTION_NONCONTINUABLE, 3, arguments);
    std::abort();
}

[[noreturn]] void raise_msvc_exception_io() { raise_msvc(io_throw_info, "I/O error"); }
[[noreturn]] void raise_msvc_truncation() {
    raise_msvc(truncation_throw_info, "Unsupported format or corrupted file (truncated)");
}

// `throw;` as Microsoft's runtimes raise it: no object and no throw-info.
[[noreturn]] __attribute__((noinline)) void raise_msvc_rethrow() {
    // Zero for object and throw-info asks the catcher's runtime for the exception it is already
    // handling. objects_raised stays as it is, as there is nothing to destroy.
    const ULONG_PTR arguments[3] = {msvc_cxx_magic, 0, 0};
    RaiseException(msvc_cxx_exception, EXCEPTION_NONCONTINUABLE, 3, arguments);
    std::abort();
}

class failing_vis_stream : public counted_impl<failing_vis_stream, vis_stream> {
public:
    failing_vis_stream(counted_ptr<vis_stream> inner, std::shared_ptr<player_failures> failures)
        : inner_(std::move(inner)), failures_(std::move(failures)) {
        ++failures_->open_streams;
    }
    // A stream closed in the round it answered in takes its answer back, so that closed streams do
    // not count as answered: with two open and both answered, closing one leaves 1 and 1.
    ~failing_vis_stream() override {
        --failures_->open_streams;
        if (answered_round_ == failures_->answer_round) --failures_->answered_in_round;
    }

    bool get_playback_time(double& time) override {
        player_failures& failures = *failures_;
        // The record is read at each call, so a failure set later also hits streams already open.
        // The count goes up before the raise, as no statement after it runs.
        switch (failures.now) {
        case player_failure::time_answers_false: ++failures.raised; return false;
        case player_failure::time_raises_msvc: ++failures.raised; raise_msvc_exception_io();
        default: return inner_->get_playback_time(time);
        }
    }
    void unused_5() override {}
    bool get_spectrum(audio_block& block, double time, uint32_t fft_size) override {
        player_failures& failures = *failures_;
        switch (failures.now) {
        case player_failure::spectrum_answers_false: ++failures.raised; return false;
        case player_failure::spectrum_raises_msvc: ++failures.raised; raise_msvc_exception_io();
        case player_failure::spectrum_rethrows_msvc: ++failures.raised; raise_msvc_rethrow();
        default: break;
        }
        if (!inner_->get_spectrum(block, time, fft_size)) return false;
        // Counts a stream once a round. In round 0 the first spectrum finds -1 and adds one, the
        // second finds 0 and adds nothing; once answer_round is 1 the next spectrum counts again.
        if (answered_round_ != failures.answer_round) {
            answered_round_ = failures.answer_round;
            ++failures.answered_in_round;
        }
        return true;
    }

private:
    counted_ptr<vis_stream> inner_;
    std::shared_ptr<player_failures> failures_;
    long answered_round_ = -1;  // the round of the last spectrum answered
};

class failing_vis_service : public counted_impl<failing_vis_service, vis_service> {
public:
    failing_vis_service(const audio_playback& playback, std::shared_ptr<player_failures> failures)
        : inner_(audio_vis_service::make(playback)), failures_(std::move(failures)) {}

    void open_stream(counted_ptr<vis_stream>& holder, uint32_t flags) override {
        // Raised before the inner service is asked, so no stream is opened and holder is left as
        // it was.
        if (failures_->now == player_failure::open_raises_msvc) {
            ++failures_->raised;
            raise_msvc_exception_io();
        }
        counted_ptr<vis_stream> inner;
        inner_->open_stream(inner, flags);
        holder.attach(failing_vis_stream::make(std::move(inner), failures_).detach());
    }

private:
    counted_ptr<audio_vis_service> inner_;
    std::shared_ptr<player_failures> failures_;
};
}  // namespace

const char* player_failure_name(player_failure failure) {
    switch (failure) {
    case player_failure::none: return "none";
    case player_failure::time_answers_false: return "time answers false";
    case player_failure::spectrum_answers_false: return "spectrum answers false";
    case player_failure::time_raises_msvc: return "time raises (MSVC)";
    case player_failure::spectrum_raises_msvc: return "spectrum raises (MSVC)";
    case player_failure::spectrum_rethrows_msvc: return "spectrum rethrows (MSVC)";
    case player_failure::open_raises_msvc: return "open_stream raises (MSVC)";
    }
    return "?";
}

long msvc_objects_raised() { return objects_raised; }
long msvc_objects_destroyed() { return objects_destroyed; }

void register_failing_audio_vis(service_registry& registry, const audio_playback& playback,
                                std::shared_ptr<player_failures> failures) {
    // The factory keeps its own copy of playback and a share of the record, so both outlast this
    // call, and every service it makes follows the same record.
    registry.add(vis_service_class, [playback, failures]() -> counted_object* {
        return failing_vis_service::make(playback, failures).detach();
    });
}

const stream_raises msvc_stream_raises = {raise_msvc_exception_io, raise_msvc_exception_io, raise_msvc_truncation};
