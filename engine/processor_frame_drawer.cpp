// Natively the build runs on x86-64, where SSE2 is always there; elsewhere the plain drawing.
#include "engine/frame_draw.h"

frame_drawer processor_frame_drawer() {
#if NELK_HAS_SSE2_DRAWING && defined(__SSE2__)
    return draw_frame_sse2;
#else
    return draw_frame_plain;
#endif
}
