// The drawing each kind of processor gets, from what its system and CPUID report.
#include <gtest/gtest.h>

#include "engine/frame_drawer_choice.h"

namespace {
using namespace cpuid_edx_bit;

struct processor_case {
    const char* processor;
    processor_report report;
    frame_drawing expected;
};

// Windows 2000 answers PF_XMMI64 with FALSE on every processor; Windows NT 4 does not save the
// XMM registers, so answers PF_XMMI (and PF_XMMI64) with FALSE even where CPUID reports them.
const processor_case cases[] = {
    // Processors without CMOV, which every drawing but SSE2's runs on.
    {"Pentium", {false, false, false, 0x000001BF}, frame_drawing::plain},
    {"Pentium MMX", {true, false, false, 0x008001BF}, frame_drawing::mmx},
    {"K6-2", {true, false, false, 0x008021BF}, frame_drawing::mmx},
    {"VIA C3 (Ezra)", {true, false, false, 0x00803035}, frame_drawing::mmx},
    {"Pentium Pro", {false, false, false, 0x0000F9FF}, frame_drawing::plain},
    {"no CPUID", {false, false, false, 0}, frame_drawing::plain},
    {"Pentium II, system silent on MMX", {false, false, false, mmx}, frame_drawing::mmx},
    {"Pentium II", {true, false, false, mmx}, frame_drawing::mmx},
    {"MMX reported, CPUID bit clear", {true, false, false, 0}, frame_drawing::mmx},
    {"Athlon", {true, false, false, mmx}, frame_drawing::mmx},
    {"Pentium III", {true, true, false, mmx | sse}, frame_drawing::mmx},
    {"Pentium III on NT 4", {true, false, false, mmx | sse}, frame_drawing::mmx},
    {"Athlon XP", {true, true, false, mmx | sse}, frame_drawing::mmx},
    {"Pentium 4 on Windows 2000", {true, true, false, mmx | sse | sse2}, frame_drawing::sse2},
    {"Pentium 4 on NT 4", {true, false, false, mmx | sse | sse2}, frame_drawing::mmx},
    {"Pentium 4 on XP", {true, true, true, mmx | sse | sse2}, frame_drawing::sse2},
    {"Athlon 64 on XP", {true, true, true, mmx | sse | sse2}, frame_drawing::sse2},
    {"SSE2 reported, CPUID bit clear", {true, true, true, mmx | sse}, frame_drawing::sse2},
    {"SSE2 in CPUID, SSE not reported", {false, false, false, sse2}, frame_drawing::plain},
};

const char* name_of(frame_drawing drawing) {
    switch (drawing) {
    case frame_drawing::plain: return "plain";
    case frame_drawing::mmx: return "mmx";
    case frame_drawing::sse2: return "sse2";
    }
    return "?";
}
}  // namespace

TEST(FrameDrawerChoice, EachProcessorGetsItsDrawing) {
    for (const processor_case& c : cases)
        EXPECT_STREQ(name_of(drawing_for(c.report)), name_of(c.expected)) << c.processor;
}

TEST(FrameDrawerChoice, EachDrawingIsItsFunction) {
    EXPECT_EQ(drawer_of(frame_drawing::plain), draw_frame_plain);
    EXPECT_EQ(drawer_of(frame_drawing::mmx), draw_frame_mmx);
    EXPECT_EQ(drawer_of(frame_drawing::sse2), draw_frame_sse2);
}
