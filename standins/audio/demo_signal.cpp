#include "standins/audio/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr double two_pi = 2 * std::numbers::pi;
constexpr double bin_hz = double(demo_rate) / 2048;  // the analyser's bin at this rate
constexpr double note_seconds = 0.5;
constexpr double first_note = 0.25;  // notes begin at 0.25 s, 0.75 s, ...: whole seconds fall mid-note
constexpr double bass_seconds = 2.0;
// Lead notes as bins of bin_hz (20 is 430.7 Hz, near A4): a tune of 40 notes.
constexpr int melody[] = {20, 24, 27, 30, 27, 24, 20, 18, 20, 24, 30, 32, 30, 27, 24, 27,
                          30, 32, 36, 40, 36, 32, 30, 27, 24, 27, 30, 24, 20, 18, 16, 18,
                          20, 24, 27, 32, 30, 27, 24, 20};
constexpr int bass[] = {5, 4, 6, 5, 4, 6, 5, 4, 6, 5};  // 107.7, 86.1 and 129.2 Hz
constexpr int bell_zones = 10;                           // one partial in each zone, 1 to 10
constexpr double bass_level = 0.15;

// Rises over 5 ms at both ends of a note, so that notes do not click.
double edges(double t) { return std::clamp(std::min(t, note_seconds - t) / 0.005, 0.0, 1.0); }

// The lead on the left: a round tone (the fundamental and a sixth of its third harmonic, which
// flattens the waveform's crest) that fades to 80 % over the note.
double lead(double hz, double t) {
    const double phase = two_pi * hz * t;
    return edges(t) * (1.0 - 0.4 * t) * (std::sin(phase) + std::sin(3 * phase) / 6);
}

// The bells on the right: for each zone from 2 to 22 kHz the harmonic of the lead note nearest
// the zone's middle, at a level that changes from note to note, fading within the note.
struct bell {
    double hz, level, fade, phase;
};
using bell_chord = std::vector<bell>;

// The phases are the best of a few fixed tries: the lowest crest over one period of the note
// (every bell is a harmonic of it), so the bells can be loud in the spectrum and still quiet.
bell_chord make_bells(int note_bin, size_t note) {
    bell_chord chord;
    for (int z = 1; z <= bell_zones; ++z) {
        const int harmonic = std::max(1, int(std::lround((z * 2000.0 + 1000.0) / (note_bin * bin_hz))));
        const double hz = harmonic * note_bin * bin_hz;
        if (hz >= demo_rate / 2.0) continue;
        chord.push_back({hz, 0.11 + 0.05 * std::sin(0.9 * double(note) + 1.7 * z), 0.6 + 0.1 * z, 0.0});
    }
    // One period of the note, finely enough to see the peaks between samples, which at these
    // frequencies stand far above the samples of any one period.
    const int points = 4 * (2048 / note_bin + 1);
    uint32_t seed = 12345;
    auto random_phase = [&] {
        seed = seed * 1664525u + 1013904223u;
        return two_pi * (seed >> 8) / double(1 << 24);
    };
    std::vector<double> best(chord.size(), 0.0), trial(chord.size());
    double best_peak = 1e9;
    for (int attempt = 0; attempt < 48; ++attempt) {
        for (double& p : trial) p = random_phase();
        double peak = 0.0;
        for (int n = 0; n < points && peak < best_peak; ++n) {
            double value = 0.0;
            for (size_t b = 0; b < chord.size(); ++b)
                value += chord[b].level * std::sin(two_pi * chord[b].hz * n / (4.0 * demo_rate) + trial[b]);
            peak = std::max(peak, std::fabs(value));
        }
        if (peak < best_peak) {
            best_peak = peak;
            best = trial;
        }
    }
    for (size_t b = 0; b < chord.size(); ++b) chord[b].phase = best[b];
    return chord;
}

// A brushed cymbal on every note: white noise, the same on every run, fading over a fifth of
// a second. It fills the spectrum between the partials, as the noise of real instruments does.
class brush {
public:
    explicit brush(uint32_t seed) : seed_(seed) {}

    // The next sample, `in_note` seconds into the note.
    double next(double in_note) {
        seed_ = seed_ * 1664525u + 1013904223u;
        const double noise = double(int32_t(seed_)) / 2147483648.0;
        return level * std::exp(-in_note / fade_seconds) * noise;
    }

private:
    static constexpr double level = 0.12, fade_seconds = 0.2;
    uint32_t seed_;
};

double bells(const bell_chord& chord, double t) {
    double value = 0.0;
    for (const bell& b : chord) value += b.level * std::exp(-t * b.fade) * std::sin(two_pi * b.hz * t + b.phase);
    return edges(t) * value;
}
}  // namespace

pcm_audio make_demo_audio() {
    pcm_audio audio{demo_rate, demo_channels, default_channel_mask(demo_channels), {}};
    audio.samples.resize(size_t(demo_frames) * demo_channels);
    std::vector<bell_chord> chords;
    for (size_t note = 0; note < std::size(melody); ++note) chords.push_back(make_bells(melody[note], note));
    brush left_brush(1), right_brush(2);
    for (uint64_t frame = 0; frame < demo_frames; ++frame) {
        const double t = double(frame) / demo_rate;
        const double from_first = t + note_seconds - first_note;  // the last note runs over the loop point
        const size_t note = size_t(from_first / note_seconds);
        const double in_note = from_first - double(note) * note_seconds;
        const int note_bin = melody[note % std::size(melody)];
        const double bass_hz = bass[size_t(t / bass_seconds) % std::size(bass)] * bin_hz;
        audio.samples[frame * 2] = float(lead(note_bin * bin_hz, in_note) + left_brush.next(in_note));
        audio.samples[frame * 2 + 1] = float(bells(chords[note % std::size(melody)], in_note) + bass_level * std::sin(two_pi * bass_hz * t) +
                                             right_brush.next(in_note));
    }
    for (uint32_t c = 0; c < demo_channels; ++c) {
        float loudest = 0.0f;
        for (size_t i = c; i < audio.samples.size(); i += demo_channels) loudest = std::max(loudest, std::fabs(audio.samples[i]));
        const float scale = float(demo_peak / loudest);
        for (size_t i = c; i < audio.samples.size(); i += demo_channels) audio.samples[i] *= scale;
    }
    return audio;
}
