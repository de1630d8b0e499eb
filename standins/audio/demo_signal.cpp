#include "standins/audio/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double loop_seconds = double(demo_frames) / demo_rate;
constexpr double sweep_low = 20.0;
constexpr double sweep_high = 20000.0;
constexpr double sweep_level = 0.5;
constexpr double chord_level = 0.09;
constexpr double chord[3] = {220.0, 277.18, 329.63};
constexpr double noise_level = 0.2;
constexpr double burst_period = 2.5;
constexpr double burst_length = 0.3;
constexpr double burst_fade = 0.01;  // raised-cosine edges, so a burst does not click
constexpr double two_pi = 2 * std::numbers::pi;

// Phase in cycles of an exponential sweep from `from` Hz, reaching `to` Hz after one loop,
// `t` seconds in.
double sweep_cycles(double from, double to, double t) {
    const double k = std::log(to / from) / loop_seconds;
    return from * (std::exp(k * t) - 1.0) / k;
}

// Uniform in [-1, 1), from a hash of the frame and channel (splitmix64).
double noise(uint64_t frame, uint32_t channel) {
    uint64_t z = frame * 2 + channel + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) / double(uint64_t(1) << 52) - 1.0;
}

double burst_envelope(double t) {
    const double in_burst = std::fmod(t, burst_period);
    if (in_burst >= burst_length) return 0.0;
    const double edge = std::min(in_burst, burst_length - in_burst);
    if (edge >= burst_fade) return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * edge / burst_fade);
}

double sample_at(uint64_t frame, uint32_t channel) {
    const double t = double(frame) / demo_rate;
    const double cycles = channel == 0 ? sweep_cycles(sweep_low, sweep_high, t) : sweep_cycles(sweep_high, sweep_low, t);
    double value = sweep_level * std::sin(two_pi * (cycles - std::floor(cycles)));
    for (double f : chord) value += chord_level * std::sin(two_pi * f * t);
    const double envelope = burst_envelope(t);
    if (envelope > 0.0) value += noise_level * envelope * noise(frame, channel);
    return value;
}
}  // namespace

double demo_sweep_frequency(uint32_t channel, double seconds) {
    const double ratio = std::pow(sweep_high / sweep_low, seconds / loop_seconds);
    return channel == 0 ? sweep_low * ratio : sweep_high / ratio;
}

void demo_source::read(int64_t first, size_t count, float* out) const {
    for (size_t i = 0; i < count; ++i) {
        const int64_t frame = first + int64_t(i);
        const bool inside = frame >= 0 && uint64_t(frame) < demo_frames;
        for (uint32_t c = 0; c < demo_channels; ++c)
            *out++ = inside ? float(sample_at(uint64_t(frame), c)) : 0.0f;
    }
}
