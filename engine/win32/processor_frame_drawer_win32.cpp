// The drawing chosen from what Windows reports and what CPUID reports.
#include <windows.h>

#include <cpuid.h>

#include "engine/frame_drawer_choice.h"

frame_drawer processor_frame_drawer() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) edx = 0;  // a processor without CPUID leaf 1
    const processor_report report = {IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) != FALSE,
                                     IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != FALSE,
                                     IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE, edx};
    return drawer_of(drawing_for(report));
}
