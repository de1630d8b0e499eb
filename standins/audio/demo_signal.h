#pragma once
// The built-in demo: 20 s of stereo at 44100 Hz, computed frame by frame on demand (nothing is
// held in memory), the same on every run. Each channel carries
//  - a logarithmic sweep over the loop, from 20 Hz up to 20 kHz on the left and from 20 kHz
//    down to 20 Hz on the right (amplitude 0.5);
//  - an A major chord, 220, 277.18 and 329.63 Hz (0.09 each);
//  - a 0.3 s burst of white noise every 2.5 s, a different noise per channel (0.2).
// The parts add up to at most 0.97, so the signal never clips. White noise spreads over all
// bins, so on the analyser's scale its bursts show as a low, wide floor.
#include "standins/audio/audio_source.h"

constexpr uint32_t demo_rate = 44100;
constexpr uint32_t demo_channels = 2;
constexpr uint64_t demo_frames = uint64_t(20) * demo_rate;

class demo_source : public audio_source {
public:
    uint32_t sample_rate() const override { return demo_rate; }
    uint32_t channels() const override { return demo_channels; }
    uint32_t channel_mask() const override { return default_channel_mask(demo_channels); }
    uint64_t frames() const override { return demo_frames; }
    void read(int64_t first, size_t count, float* out) const override;
};

// The sweep's frequency in Hz on `channel` at `seconds` into the loop (for tests and docs).
double demo_sweep_frequency(uint32_t channel, double seconds);
