#pragma once
// The BITMAPINFO of a 32-bit RGB DIB section: rows bottom-up for a positive height, top-down
// for a negative one.
#include <windows.h>

#include <cstdint>

inline BITMAPINFO rgb32_dib_info(int32_t width, int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
