#pragma once
// What the window's title and the console say of the audio that plays.
#include <string>

#include "standins/audio/audio_vis.h"

// The program's name, which begins the title.
extern const wchar_t program_title[];

// The gain in words: "automatic gain 2.51" or "fixed gain 8".
std::string gain_text(const spectrum_level& level);

// The frame window's title: the program, the gain and the loudest level of the last spectrum.
std::wstring title_text(const spectrum_level& level);
