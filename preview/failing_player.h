#pragma once
// The stand-in player failing its calls as a misbehaving player does, for the preview's soak:
// a visualisation service whose streams answer false or raise, and the raises of its config
// streams.
// They raise C++ exceptions in the player's own form, MSVC's, as the real player does (one of
// g++'s would not cross into the DLL, whose runtime is its own). While no failure is set, every
// call goes to the streams of the audio service as they are.
#include <cstdint>
#include <memory>

#include "host/player_api.h"
#include "standins/audio/audio_vis.h"
#include "standins/byte_streams.h"

enum class player_failure : uint8_t {
    none,
    time_answers_false,
    spectrum_answers_false,
    time_raises_msvc,        // get_playback_time raises an MSVC exception_io (a std::exception)
    spectrum_raises_msvc,    // get_spectrum likewise
    spectrum_rethrows_msvc,  // get_spectrum raises MSVC's `throw;` record, which carries no object
    open_raises_msvc,        // open_stream raises an MSVC exception_io: the panel gets no stream
};
constexpr int player_failure_count = 7;

const char* player_failure_name(player_failure failure);

struct player_failures {
    player_failure now = player_failure::none;
    long raised = 0;  // every raise and false answer made so far
    // For settling: the open streams, and how many of them answered a spectrum since the
    // round began. A panel empties its block when a call fails and fills it again at its
    // next spectrum, so only then do its heap bytes compare with an earlier settled state.
    long open_streams = 0;
    long answer_round = 0;
    long answered_in_round = 0;
};

// The MSVC exception objects raised so far, and how many of them the catcher destroyed. Each
// owns a text on the heap (as MSVC's std::exception does when it copies its message), freed
// by its destructor.
long msvc_objects_raised();
long msvc_objects_destroyed();

// Registers a service under the visualisation class whose streams read `playback` as the
// audio service's do and fail as `failures` says at the time of each call.
void register_failing_audio_vis(service_registry& registry, const audio_playback& playback,
                                std::shared_ptr<player_failures> failures);

// The MSVC-form exceptions of the player's streams, for byte_reader and byte_writer:
// exception_io for a failed read or write, exception_io_data_truncation when the bytes end.
extern const stream_raises msvc_stream_raises;
