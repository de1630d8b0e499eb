// The renderer's GDI calls on real GDI.
#include <windows.h>

#include "engine/gdi_surface.h"
#include "engine/win32/dib_info.h"

namespace gdi {
namespace {
HDC to_hdc(dc context) { return reinterpret_cast<HDC>(context); }
HGDIOBJ to_hgdiobj(object item) { return reinterpret_cast<HGDIOBJ>(item); }
object to_object(HGDIOBJ item) { return reinterpret_cast<object>(item); }
}  // namespace

// A null reference DC makes the new one compatible with the screen. It starts with a 1x1
// monochrome bitmap, so a DIB must be selected before drawing.
dc create_memory_dc() { return reinterpret_cast<dc>(CreateCompatibleDC(nullptr)); }

object create_dib(int32_t width, int32_t height, pixel_value** pixels) {
    const BITMAPINFO info = rgb32_dib_info(width, height);  // positive height: bottom-up rows
    void* bits = nullptr;
    // With no section handle given, the system allocates the pixel memory, and it lives exactly as
    // long as the bitmap: the pointer stored in `pixels` dies with delete_object.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        *pixels = nullptr;
        return nullptr;
    }
    *pixels = static_cast<pixel_value*>(bits);
    return to_object(bitmap);
}

// Returns the object that was selected before. Keep it and select it back before deleting `item`,
// since GDI does not delete a bitmap still selected into a DC.
object select_object(dc context, object item) { return to_object(SelectObject(to_hdc(context), to_hgdiobj(item))); }
void delete_dc(dc context) { DeleteDC(to_hdc(context)); }
void delete_object(object item) { DeleteObject(to_hgdiobj(item)); }

void stretch_blit(dc target, int32_t x, int32_t y, int32_t width, int32_t height, dc source,
                  int32_t source_width, int32_t source_height) {
    StretchBlt(to_hdc(target), x, y, width, height, to_hdc(source), 0, 0, source_width, source_height, SRCCOPY);
}
}  // namespace gdi
