#pragma once
// Allocation that fails on demand. The test program is linked with malloc, calloc and realloc
// wrapped, so every call of them from its own code (the component's included) passes here:
// while failures are armed, each such call that asks for memory answers null instead.
#include <cstddef>

// The next `count` allocations answer null.
void fail_next_allocations(int count);
// How many allocations answered null since the program started.
int failed_allocations();
