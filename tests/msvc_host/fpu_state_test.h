#pragma once
// The library in floating-point states other modules leave in the player's thread, driven by
// this host: "fpu state <state>: <step>: pass|FAIL why".
#include "exception_crossing.h"

void test_fpu_states(const crossing_setup& setup);
