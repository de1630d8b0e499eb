#pragma once
// Which frame drawing a processor gets, from what the system and the processor report.
#include <cstdint>

#include "engine/frame_draw.h"

// What the system answers for the processor features it knows (IsProcessorFeaturePresent),
// and the feature bits of CPUID leaf 1 (EDX; 0 where CPUID is missing).
struct processor_report {
    bool mmx;      // PF_MMX_INSTRUCTIONS_AVAILABLE
    bool xmmi;     // PF_XMMI_INSTRUCTIONS_AVAILABLE: SSE, and the system saves the XMM registers
    bool xmmi64;   // PF_XMMI64_INSTRUCTIONS_AVAILABLE: SSE2 (Windows 2000 always answers no)
    uint32_t cpuid_edx;
};

namespace cpuid_edx_bit {
constexpr uint32_t mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26;
}

enum class frame_drawing { plain, mmx, sse2 };

// SSE2 where the system reports it, or reports SSE (so saves the XMM registers) on a processor
// whose CPUID reports SSE2; else MMX where either the system or CPUID reports it (the MMX
// registers are the x87 registers, which every system saves); else plain.
frame_drawing drawing_for(const processor_report& report);

frame_drawer drawer_of(frame_drawing drawing);
