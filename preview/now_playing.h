#pragma once
// What the window's title and the console say of the audio that plays.
#include <cstdint>
#include <string>

#include "standins/audio/audio_vis.h"
#include "standins/audio/playback_clock.h"

// The program's name, which begins the title.
extern const wchar_t program_title[];

struct playing_file {
    std::string name;    // as given; the title shows it without its folders
    std::string format;  // "WAV, 16-bit PCM", "OGG Vorbis"
    uint32_t rate = 0, channels = 0;
    double length = 0;   // seconds of one pass; 0: not known
};

// "WAV, 16-bit PCM", "WAV, 32-bit float" for a WAV format code and its bits per sample.
std::string wav_format_text(uint16_t code, uint32_t bits);

// The console's first line: "tone.ogg: OGG Vorbis, 44100 Hz, 2 channels, 0:04".
std::string start_line(const playing_file& file);

// The gain in decibels: "automatic gain +8.0 dB" or "fixed gain -3.0 dB".
std::string gain_text(const spectrum_level& level);

// The frame window's title: the program, the file's name, playing, paused or stopped at the
// position within the pass and the length ("playing 0:12 / 3:45"), the gain and the loudest
// magnitude of the last spectrum in dB (none while stopped, nor before a spectrum is taken).
std::wstring title_text(const playing_file& file, playback_state state, double position, const spectrum_level& level);
