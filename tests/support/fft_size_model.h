#pragma once
// The FFT size a sample rate calls for, worked out from its definition rather than by
// doubling: the smallest power of two that is at least 128 and not below rate / 32.
#include <algorithm>
#include <bit>
#include <cstdint>

constexpr uint64_t model_fft_size(uint32_t rate) { return std::max<uint64_t>(128, std::bit_ceil(uint64_t(rate / 32))); }
