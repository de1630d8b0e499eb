#pragma once
// A 32-bit top-down DIB selected into a memory DC: something to draw or blit into and read
// back pixel by pixel, as 0x00RRGGBB.
#include <windows.h>

#include <cstdint>
#include <vector>

class readback_surface {
public:
    readback_surface(int width, int height);
    ~readback_surface();
    readback_surface(const readback_surface&) = delete;
    readback_surface& operator=(const readback_surface&) = delete;

    uint32_t at(int x, int y) const;
    std::vector<uint32_t> pixels() const;

    HDC dc = nullptr;
    const int width, height;

private:
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* bits_ = nullptr;
};
