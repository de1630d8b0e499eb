#pragma once
// The plain drawing's colour blend, on its own for its test: one channel of a bar,
// trunc(full * w + back * (1 - w)) in double with w = min(peak / 2, 1), from the peak's bits
// (a float of +0 up to +infinity).
#include <cstdint>

uint32_t plain_blend(uint32_t full, uint32_t back, uint32_t peak_bits);
