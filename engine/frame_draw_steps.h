#pragma once
// The steps both frame drawings share: everything outside the bars.
#include "engine/frame_draw.h"

namespace frame_draw_steps {
constexpr uint32_t tick_rows = 2;

void fill_background(const frame_target& target, pixel_value background);

// Rows from first_row up are all background.
void fill_background_rows(const frame_target& target, uint32_t first_row, pixel_value background);

// The rows of bars are made from the first bar scratch array, which holds row 0: each column's
// bar pixel, or the background where its bar has no rows. A row is made there from the row below
// by setting the columns whose bars end at it to the background, and copied out whole with a
// string copy; a copy from the scratch, far from the row it writes, runs as fast as a fill, one
// from the row below slower.
//
// The columns whose bars end at row r are in two lists, of the even and of the odd columns,
// linked through the third scratch array (next_ending): each list is a chain of dependent loads,
// and two chains run side by side. The tallest bar's height is the highest that has a list; the
// rows are made up to it or to the top, and read no list at row 0 or from there up.
constexpr uint32_t listed_rows = 1024;

class bar_ends {
public:
    static constexpr uint32_t no_column = ~0u;
    // For bitmaps of `rows` rows, at most listed_rows. add() counts a bar taller than the rows as
    // `rows` tall; push() lists heights up to 2 * rows as they are, and the rows show those above
    // `rows` as full bars.
    explicit bar_ends(uint32_t rows);
    void add(uint32_t* next_ending, uint32_t column, uint32_t height) {
        push(next_ending, column, column & 1, height < rows_ ? height : rows_);
    }
    // For a height of at most 2 * rows, by a caller that knows the column's parity.
    void push(uint32_t* next_ending, uint32_t column, uint32_t parity, uint32_t height) {
        uint32_t& first = first_[2 * height + parity];
        next_ending[column] = first;
        first = column;
    }
    uint32_t first(uint32_t row, uint32_t parity) const { return first_[2 * row + parity]; }
    uint32_t tallest() const;  // the tallest bar's height, 0 with none

private:
    uint32_t rows_;
    uint32_t first_[2 * (2 * listed_rows + 1)];  // height h's even list at 2h, its odd one at 2h + 1
};

// The rows of bars whose ends are listed, and the background above.
void fill_listed_rows(const frame_target& target, pixel_value background, const bar_ends& ends);

// The bars' rows and the background above them, from row 0 and each column's height xor
// `height_flip` in the second scratch array: listed there in bitmaps of at most listed_rows,
// else compared pixel by pixel.
void fill_bar_rows(const frame_target& target, uint32_t height_flip, pixel_value background);

// For bitmaps of at most listed_rows rows, whose bar heights (the second bar scratch array)
// are at most the rows: the rows as fill_bar_rows writes them.
void fill_rows_of_heights(const frame_target& target, pixel_value background);

// The whole frame: the bars through draw_bars when the spectrum fits and there are columns,
// else background; then the tick marks.
void draw_frame_with(void (*draw_bars)(const frame_target&, const spectrum_values&, const frame_colors&),
                     const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                     const frame_colors& colors);
}  // namespace frame_draw_steps
