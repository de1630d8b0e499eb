#pragma once
// The few GDI calls the renderer makes, behind opaque handles so that the renderer itself
// needs no platform header. The Windows build implements them on GDI; the native test build
// links a recording stand-in.
#include <cstdint>

#include "engine/colors.h"

namespace gdi {
struct dc_tag;
struct object_tag;
using dc = dc_tag*;          // HDC
using object = object_tag*;  // HGDIOBJ (an HBITMAP for the DIB)

// A memory device context compatible with the screen; null on failure.
dc create_memory_dc();
// A bottom-up 32-bit DIB section of width x height pixels with no colour table; on failure
// answers null and sets *pixels to null.
object create_dib(int32_t width, int32_t height, pixel_value** pixels);
object select_object(dc context, object item);
void delete_dc(dc context);
void delete_object(object item);
// StretchBlt with SRCCOPY, the stretch mode of `target` left as it is.
void stretch_blit(dc target, int32_t x, int32_t y, int32_t width, int32_t height, dc source,
                  int32_t source_width, int32_t source_height);
}  // namespace gdi
