#pragma once
// What the host's tests share about the panels they drive: the panel's timer, the style they
// give a panel and the pixels it then shows, a panel's reference count, and the little-endian
// words of settings blocks and PE headers.
#include "host_objects.h"

constexpr uint32_t panel_timer_id = 0x8931123A;  // the panel's spectrum timer

// Frame none, bars 0x00FF8040 on 0x00102030, no ticks: a bar of 1.0 in 64 rows then shows the
// half blend 0x00875038 (51 rows) on the background 0x00102030.
void apply_test_style(panel_interface* panel, abort_token& abort);
constexpr uint32_t styled_bar = 0x00875038;
constexpr uint32_t styled_background = 0x00102030;

// The panel's references, not counting the one this asks with.
int refs_of(panel_interface* panel);

inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
