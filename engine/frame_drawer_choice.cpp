/*
 * Turns a processor report into a drawing kind, and that kind into the function that draws; a
 * build without the SSE2 drawing answers the plain one for every kind.
 */
#include "engine/frame_drawer_choice.h"

frame_drawing drawing_for(const processor_report& report) {
    if (report.xmmi64 || (report.xmmi && (report.cpuid_edx & cpuid_edx_bit::sse2))) return frame_drawing::sse2;
    if (report.mmx || (report.cpuid_edx & cpuid_edx_bit::mmx)) return frame_drawing::mmx;
    return frame_drawing::plain;
}

frame_drawer drawer_of(frame_drawing drawing) {
#if NELK_HAS_SSE2_DRAWING
    switch (drawing) {
    case frame_drawing::sse2: return draw_frame_sse2;
    case frame_drawing::mmx: return draw_frame_mmx;
    case frame_drawing::plain: break;
    }
#else
    (void)drawing;
#endif
    return draw_frame_plain;
}
