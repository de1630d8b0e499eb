/*
 * Turns a file's description, the clock's state and position and the spectrum's gain into console
 * and title text; nothing is kept between calls, and both outputs share the gain and decibel
 * wording.
 */
#include "preview/now_playing.h"

#include <cmath>
#include <cstdio>

#include "preview/wide_text.h"
#include "standins/audio/streamed_source.h"

const wchar_t program_title[] = L"Nelk Spectrum analyser preview";

namespace {
// The ratio is one of magnitudes and must be above 0: 2 gives "+6.0 dB", 1 gives "+0.0 dB".
std::string decibels(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", 20.0 * std::log10(ratio));
    return text;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::string wav_format_text(uint16_t code, uint32_t bits) {
    return "WAV, " + std::to_string(bits) + (code == 3 ? "-bit float" : "-bit PCM");
}

std::string start_line(const playing_file& file) {
    std::string line = file.name + ": " + file.format + ", " + std::to_string(file.rate) + " Hz, " +
                       std::to_string(file.channels) + (file.channels == 1 ? " channel, " : " channels, ");
    return line + (file.length > 0 ? minutes_and_seconds(file.length) : "length not known");
}

std::string gain_text(const spectrum_level& level) {
    return std::string(level.automatic ? "automatic" : "fixed") + " gain " + decibels(level.gain);
}

std::wstring title_text(const playing_file& file, playback_state state, double position, const spectrum_level& level) {
    const char* doing = state == playback_state::playing ? "playing" : state == playback_state::paused ? "paused" : "stopped";
    // A position beyond one pass is folded back into it: 250 s of a 225 s file shows as 25 s. An
    // unknown length of 0 would make fmod return NaN.
    const double within = file.length > 0 ? std::fmod(position, file.length) : position;
    std::string text = " - " + base_name(file.name) + " - " + doing + " " + minutes_and_seconds(within);
    if (file.length > 0) text += " / " + minutes_and_seconds(file.length);
    text += " - " + gain_text(level);
    // A negative magnitude means that no spectrum has been taken. The 1e-6 limit, -120 dB, also
    // keeps zero away from the logarithm.
    if (state != playback_state::stopped && level.loudest_magnitude >= 0)
        text += level.loudest_magnitude > 1e-6f ? " - loudest " + decibels(level.loudest_magnitude) : " - silence";
    return program_title + wide_from_utf8(text);
}
