#pragma once
// Counts heap allocations made through operator new and the malloc family in this process.
#include <cstdint>

uint64_t allocations_so_far();
