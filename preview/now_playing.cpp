#include "preview/now_playing.h"

#include <cstdio>
#include <cwchar>
#include <iterator>

const wchar_t program_title[] = L"Nelk Spectrum analyser preview";

std::string gain_text(const spectrum_level& level) {
    char text[64];
    std::snprintf(text, sizeof text, "%s gain %.3g", level.automatic ? "automatic" : "fixed", double(level.gain));
    return text;
}

std::wstring title_text(const spectrum_level& level) {
    wchar_t title[160];
    std::swprintf(title, std::size(title), L"%ls - %hs - loudest %.3f", program_title, gain_text(level).c_str(),
                  double(level.loudest));
    return title;
}
