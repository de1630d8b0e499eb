#include "standins/audio/audio_vis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "standins/audio/level_scale.h"

audio_vis_stream::audio_vis_stream(audio_playback playback)
    : playback_(std::move(playback)), looped_(playback_.source) {}

bool audio_vis_stream::get_playback_time(double& time) {
    const playback_clock& clock = *playback_.clock;
    if (clock.state() == playback_state::stopped) return false;
    const audio_source& source = *playback_.source;
    const double length = double(source.frames()) / source.sample_rate();
    const double position = clock.position();
    // A source that loops by itself and has not yet told its length plays on unwrapped.
    const double unwrapped = source.loops_itself() && std::isfinite(position) ? position : 0.0;
    time = length > 0.0 && std::isfinite(position) ? std::fmod(position, length) : unwrapped;
    if (time < 0.0) time += length;
    return true;
}

bool audio_vis_stream::get_spectrum(audio_block& block, double time, uint32_t fft_size) {
    if (playback_.level) playback_.level->fft_size = fft_size;
    if (!std::isfinite(time)) return false;
    double frame = std::floor(time * looped_.sample_rate() + 0.5);
    // Beyond this the frame no longer fits; no clock gets there.
    if (std::fabs(frame) > 9.0e18) return false;
    // The time is within a pass of the loop: the frame is taken in the pass nearest the
    // clock, as a source that loops by itself numbers its frames across the passes.
    const double length = double(looped_.frames());
    const double position = playback_.clock->position() * looped_.sample_rate();
    if (length > 0.0 && std::fabs(position) < 9.0e18) frame += std::round((position - frame) / length) * length;
    if (!analyser_.analyse(looped_, int64_t(frame), fft_size, block)) return false;
    if (spectrum_level* level = playback_.level.get()) {
        float* values = block.data();
        const uint32_t count = block.data_size();
        float loudest = std::accumulate(values, values + count, 0.0f, [](float a, float b) { return std::max(a, b); });
        level->loudest_magnitude = loudest;
        if (level->automatic) {
            level->follower.observe(loudest, time);
            level->gain = level->follower.gain();
        }
        scale_to_levels(values, count, level->gain);
        scale_to_levels(&loudest, 1, level->gain);  // the scale keeps the order of magnitudes
        level->loudest = loudest;
    }
    ++spectra;
    return true;
}

void audio_vis_service::open_stream(counted_ptr<vis_stream>& holder, uint32_t) {
    holder.attach(audio_vis_stream::make(playback_).detach());
}

void register_audio_vis(service_registry& registry, const audio_playback& playback) {
    registry.add(vis_service_class, [playback]() -> counted_object* { return audio_vis_service::make(playback).detach(); });
}
