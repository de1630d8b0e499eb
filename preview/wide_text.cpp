/*
 * Converts text between UTF-8 and UTF-16 by calling Windows twice, first to measure the result,
 * then to fill a string of that size.
 */
#include "preview/wide_text.h"

#include <windows.h>

std::wstring wide_from_utf8(const std::string& text) {
    // The Windows call fails on a length of 0, so empty text returns early.
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string utf8_from_wide(const std::wstring& text) {
    if (text.empty()) return {};
    // Counts bytes, with no terminator because the input size is explicit: one L'é' gives 2.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}
