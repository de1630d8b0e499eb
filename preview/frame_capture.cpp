/*
 * Copies a window's client area into a 32-bit bitmap in memory, repacks its pixels as RGB bytes
 * and hands them to stb_image_write, whose implementation is compiled into this source file and so
 * must not be defined in another.
 */
#include "preview/frame_capture.h"

#include <cstdint>
#include <vector>

#include "engine/win32/dib_info.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_FREOPEN
#define STBIW_WINDOWS_UTF8  // the path is UTF-8, opened with _wfopen
#include <stb_image_write.h>

bool capture_window_png(HWND window, const std::string& path) {
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return false;
    const int width = client.right, height = client.bottom;

    const BITMAPINFO info = rgb32_dib_info(width, -height);  // top-down rows, as PNG stores them
    void* bits = nullptr;
    HDC window_dc = GetDC(window);
    HDC memory_dc = CreateCompatibleDC(window_dc);
    HBITMAP dib = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memory_dc && dib) {
        HGDIOBJ old = SelectObject(memory_dc, dib);
        copied = BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY) != 0;
        // GDI may batch the blit: the flush completes it before the bitmap's memory is read
        // directly below.
        GdiFlush();
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(memory_dc, old);
    }
    std::vector<uint8_t> rgb;
    if (copied) {
        const auto* pixels = static_cast<const uint32_t*>(bits);
        rgb.resize(size_t(width) * height * 3);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            // Red is in bits 16 to 23: 0x00FF8040 becomes the bytes 255, 128, 64.
            rgb[i * 3] = uint8_t(pixels[i] >> 16);
            rgb[i * 3 + 1] = uint8_t(pixels[i] >> 8);
            rgb[i * 3 + 2] = uint8_t(pixels[i]);
        }
    }
    if (dib) DeleteObject(dib);
    if (memory_dc) DeleteDC(memory_dc);
    ReleaseDC(window, window_dc);
    return copied && stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}
