#pragma once
// The steps both frame drawings share: everything outside the bars.
#include "engine/frame_draw.h"

namespace frame_draw_steps {
constexpr uint32_t tick_rows = 2;

void fill_background(const frame_target& target, pixel_value background);

// Rows from first_row up are all background.
void fill_background_rows(const frame_target& target, uint32_t first_row, pixel_value background);

// The bars' rows and the background above them, from each column's bar pixel xor the background
// (bar_xor_background) and its height xor `height_flip` (flipped_heights); the third scratch
// array links the columns whose bars end at the same row. Row 0 is drawn pixel by pixel; each
// row above is the row below copied, with the columns whose bars end there set to the
// background, so that most pixels are written by a string copy.
void fill_bar_rows(const frame_target& target, uint32_t height_flip, pixel_value background, uint32_t tallest);

// The whole frame: the bars through draw_bars when the spectrum fits and there are columns,
// else background; then the tick marks.
void draw_frame_with(void (*draw_bars)(const frame_target&, const spectrum_values&, const frame_colors&),
                     const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                     const frame_colors& colors);
}  // namespace frame_draw_steps
