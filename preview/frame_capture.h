#pragma once
// Copies what a window shows into a PNG file.
#include <windows.h>

#include <string>

// Answers false when the window could not be read or the file not written.
bool capture_window_png(HWND window, const std::string& path);
