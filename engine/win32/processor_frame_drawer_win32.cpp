// The SSE2 drawing only where Windows reports SSE2 (and saves its registers on thread switches).
#include <windows.h>

#include "engine/frame_draw.h"

frame_drawer processor_frame_drawer() {
    return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? draw_frame_sse2 : draw_frame_plain;
}
