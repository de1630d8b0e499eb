#pragma once
// Draws one frame of bars, background and tick marks into a bottom-up 32-bit pixel span.
// Pure arithmetic, no platform calls.
#include <cstdint>

#include "engine/colors.h"
#include "engine/column_layout.h"

struct spectrum_values {
    const float* values;    // interleaved by channel: bin b of channel ch at b * channels + ch
    uint32_t channels;
    uint32_t data_size;     // number of floats in values
};

constexpr uint32_t bar_scratch_per_column = 3;

struct frame_target {
    pixel_value* pixels;             // rows of width pixels, the bottom row first
    uint32_t width;
    uint32_t height;
    const uint32_t* column_end_bins; // width entries
    const int32_t* zone_last_column; // zone_count entries
    // bar_scratch_per_column * width entries of scratch owned with the column map: each
    // column's bar pixel (its peak before, a row's pixel after), bar height and a link between
    // columns, as plain arrays.
    uint32_t* bar_scratch;
    float* peak_scratch;             // width entries of scratch: each column's peak, for SSE2
};

struct frame_colors {
    color_value max_color;
    color_value display_color;
    uint32_t show_ticks;             // ticks only when exactly 1
};

// level_scale: rows * 0.8, both as 32-bit floats.
float level_scale_for_rows(uint32_t rows);

// A spectrum is drawn only when it holds exactly channels * half_fft values.
bool spectrum_fits(const spectrum_values& spectrum, uint32_t half_fft);

// Three drawings of the same frame, pixel for pixel: a plain one in integer arithmetic that
// runs on any x86 processor, one on MMX registers and one on SSE2 vectors. None touches the
// floating-point control word or MXCSR, and their pixels do not depend on either.
using frame_drawer = void (*)(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                              const frame_colors& colors);

void draw_frame_plain(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                      const frame_colors& colors);

#if defined(__i386__) || defined(__x86_64__)
#define NELK_HAS_MMX_DRAWING 1
#define NELK_HAS_SSE2_DRAWING 1
// Only for processors with MMX; it leaves the x87 registers empty.
void draw_frame_mmx(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                    const frame_colors& colors);
// Only for processors with SSE2, on a system that saves the XMM registers.
void draw_frame_sse2(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                     const frame_colors& colors);
#endif

// The drawing for the processor this runs on, chosen by the platform back end.
frame_drawer processor_frame_drawer();
