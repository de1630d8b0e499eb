/*
 * Wraps a memory DC and its DIB section, so that GDI draws into memory the readers access
 * directly.
 */
#include "tests/support/readback_surface.h"

#include "engine/win32/dib_info.h"

readback_surface::readback_surface(int w, int h) : dc(CreateCompatibleDC(nullptr)), width(w), height(h) {
    const BITMAPINFO info = rgb32_dib_info(w, -h);
    void* memory = nullptr;
    bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    bits_ = static_cast<uint32_t*>(memory);
    previous_ = SelectObject(dc, bitmap_);
}

readback_surface::~readback_surface() {
    // A bitmap can't be deleted while selected, so the original one goes back first.
    SelectObject(dc, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
}

uint32_t readback_surface::at(int x, int y) const {
    // GDI may batch drawing calls; without the flush the bits could be stale.
    GdiFlush();
    return bits_[y * width + x] & 0x00FFFFFF;
}

std::vector<uint32_t> readback_surface::pixels() const {
    GdiFlush();
    std::vector<uint32_t> all(bits_, bits_ + size_t(width) * height);
    for (uint32_t& pixel : all) pixel &= 0x00FFFFFF;
    return all;
}
