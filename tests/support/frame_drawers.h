#pragma once
// Every frame drawing this build has, for tests that run each of them.
#include <gtest/gtest.h>

#include <string>

#include "engine/frame_draw.h"

struct named_frame_drawer {
    const char* name;
    frame_drawer draw;
};

inline const named_frame_drawer every_frame_drawer[] = {
    {"Plain", draw_frame_plain},
#if NELK_HAS_MMX_DRAWING
    {"Mmx", draw_frame_mmx},
#endif
#if NELK_HAS_SSE2_DRAWING
    {"Sse2", draw_frame_sse2},
#endif
};

inline std::string frame_drawer_name(const ::testing::TestParamInfo<named_frame_drawer>& info) {
    return info.param.name;
}
