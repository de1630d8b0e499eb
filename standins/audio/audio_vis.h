#pragma once
// The stand-in player's visualisation service over real audio: each stream reports the
// clock's position within the looped source and computes spectra of the source there.
#include <memory>

#include "host/player_api.h"
#include "standins/audio/audio_source.h"
#include "standins/audio/auto_gain.h"
#include "standins/audio/playback_clock.h"
#include "standins/audio/spectrum_analyser.h"
#include "standins/counted_impl.h"
#include "standins/service_registry.h"

// The level of the spectra, shared by the streams and whoever shows or changes it.
struct spectrum_level {
    // Of a fixed gain: from -80 dB, where a full-scale signal reads 0, to +60 dB.
    static constexpr float lowest_gain = 1.0e-4f, highest_gain = 1000.0f;
    bool automatic = true;  // the gain follows `follower`; otherwise it stays as set
    float gain = 1.0f;      // magnitudes are multiplied by this before the level scale
    auto_gain follower;
    float loudest = 0.0f;   // the largest level of the last spectrum
    // The largest magnitude of the last spectrum before the gain (a full-scale sine reads 1);
    // below 0 when there is none to show (none taken yet, or playback stopped since).
    float loudest_magnitude = -1.0f;
    uint32_t fft_size = 0;  // the size the last spectrum was asked for at
};

struct audio_playback {
    std::shared_ptr<const audio_source> source;  // played in a loop
    std::shared_ptr<const playback_clock> clock;
    std::shared_ptr<spectrum_level> level;       // none: magnitudes as the analyser gives them
};

class audio_vis_stream : public counted_impl<audio_vis_stream, vis_stream> {
public:
    explicit audio_vis_stream(audio_playback playback);

    // False while stopped. Otherwise the clock's position wrapped round the source's length
    // (a source of no frames stays at 0); a paused clock gives the same time again.
    bool get_playback_time(double& time) override;
    void unused_5() override {}
    // The spectrum centred on the frame nearest `time` in the looped source, on the level
    // scale at the level's gain (an automatic gain first takes in the spectrum's loudest
    // magnitude). False for an FFT size the analyser refuses and for a time that is not finite.
    bool get_spectrum(audio_block& block, double time, uint32_t fft_size) override;

    int spectra = 0;  // true answers of get_spectrum

private:
    audio_playback playback_;
    looping_source looped_;
    spectrum_analyser analyser_;
};

class audio_vis_service : public counted_impl<audio_vis_service, vis_service> {
public:
    explicit audio_vis_service(audio_playback playback) : playback_(std::move(playback)) {}

    // Each call opens a stream of its own (own analyser), over the same source and clock.
    void open_stream(counted_ptr<vis_stream>& holder, uint32_t flags) override;

private:
    audio_playback playback_;
};

// Registers one audio_vis_service under the visualisation class.
void register_audio_vis(service_registry& registry, const audio_playback& playback);
