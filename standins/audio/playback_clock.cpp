/*
 * Keeps the position of two clocks that a user drives. One measures the time since a stored start;
 * the other leaves the position to the sound output and passes play, pause and stop on to it.
 * Calls that don't fit the current state change nothing.
 */
#include "standins/audio/playback_clock.h"

namespace {
using seconds = std::chrono::duration<double>;
}

realtime_clock::realtime_clock(time_source now) : now_(std::move(now)), started_(now_()) {}

double realtime_clock::position() const {
    switch (state_) {
    case playback_state::playing: return seconds(now_() - started_).count();
    case playback_state::paused: return held_;
    default: return 0.0;
    }
}

void realtime_clock::play() {
    if (state_ == playback_state::playing) return;
    const double from = state_ == playback_state::paused ? held_ : 0.0;
    // Moves the start back by the time already played: held at 2.5 s and resumed at 10 s, it
    // becomes 7.5 s, so position() goes on from 2.5.
    started_ = now_() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(seconds(from));
    state_ = playback_state::playing;
}

void realtime_clock::pause() {
    if (state_ != playback_state::playing) return;
    // Taken before the state changes, since position() measures time only while playing.
    held_ = position();
    state_ = playback_state::paused;
}

void controlled_clock::toggle_pause() {
    if (state() == playback_state::playing) pause();
    else play();
}

void realtime_clock::stop() {
    state_ = playback_state::stopped;
    held_ = 0.0;
}

void output_clock::play() {
    if (state_ == playback_state::playing) return;
    output_.resume();
    state_ = playback_state::playing;
}

void output_clock::pause() {
    if (state_ != playback_state::playing) return;
    output_.pause();
    state_ = playback_state::paused;
}

void output_clock::stop() {
    if (state_ == playback_state::stopped) return;
    output_.restart();
    state_ = playback_state::stopped;
}
