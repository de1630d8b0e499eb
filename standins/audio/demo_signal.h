#pragma once
// The built-in demo: 20 s of stereo at 44100 Hz, the same on every run, computed once when the
// source is made (about 7 MB of floats). A tune of 40 notes, one every half second from 0.25 s
// on (so whole seconds fall mid-note):
//  - left, the lead: a round tone (the fundamental and a sixth of its third harmonic), fading
//    to 80 % over each note; its fundamental gives the tallest bar, in the first zone;
//  - right, bells: for each zone from 2 to 22 kHz one harmonic of the note, at a level that
//    changes from note to note and fades within it, over a bass note that changes every 2 s.
//  - on both, a brushed cymbal on every note: white noise fading over a fifth of a second.
// Every tone lies on a bin of the analyser at 2048 points (44100 / 2048 Hz apart), so each
// reads its full amplitude. Each channel is scaled so that its loudest sample is 0.5 (-6 dBFS).
#include "standins/audio/audio_source.h"

constexpr uint32_t demo_rate = 44100;
constexpr uint32_t demo_channels = 2;
constexpr uint64_t demo_frames = uint64_t(20) * demo_rate;
constexpr double demo_peak = 0.5;

pcm_audio make_demo_audio();

class demo_source : public pcm_source {
public:
    demo_source() : pcm_source(make_demo_audio()) {}
};
