// The frame drawing for any x86 processor, in integer arithmetic alone. Its bars are those of
// the double-precision arithmetic a drawing with SSE2 does, bit for bit: the blend and the
// height are worked out on the floats' bits, each rounding of a double operation done as IEEE
// rounding to nearest even does it. So the drawing is the same whatever the x87 unit is set to
// (precision, rounding), and it converts nothing to an integer through the x87 unit, which
// truncates only after a change of its control word.
#include "engine/frame_draw.h"
#include "engine/frame_draw_plain.h"

#include <algorithm>
#include <bit>

#include "engine/bar_arithmetic.h"
#include "engine/frame_draw_steps.h"
#include "engine/integer_rounding.h"

namespace {
using bar_arithmetic::float_parts;
using bar_arithmetic::parts_of;
using bar_arithmetic::two_bits;
}  // namespace

uint32_t plain_blend(uint32_t full, uint32_t back, uint32_t peak) {
    if (peak == 0) return back;
    if (peak >= two_bits) return full;  // w is 1, or the peak is infinite
    const float_parts p = parts_of(peak);
    const uint64_t m = p.count;          // w = m * 2^e, 0 < w < 1
    const int32_t e = p.exponent - 1;    // at most -24
    if (e >= -45) {
        // 1 - w, back * (1 - w) and the sum are all exact in double: the sum counts 2^e steps
        // below 255 * 2^45 < 2^53.
        const int32_t shift = -e;
        return uint32_t((full * m + back * ((uint64_t(1) << shift) - m)) >> shift);
    }
    // w below 2^-21: each step rounds. Counted in steps of 2^-53 and then 2^-55. (Bars this low
    // show only in bitmaps of more than 2^29 rows, but the bar word is the double one anyway.)
    if (back == 0) return 0;  // full * w alone, below 1
    const uint64_t rest = (uint64_t(1) << 53) - round_shifted(m, -(e + 53));  // 1 - w, in [2^52, 2^53]
    const uint64_t back_part = round_to_bits(back * rest, 53) << 2;              // back * (1 - w), at least 2^54
    // full * w, its part below one step kept as a sticky flag.
    const uint64_t full_count = full * m;
    const int32_t down = -(e + 55);
    uint64_t full_part;
    bool below_step;
    if (down <= 0) {
        full_part = full_count << -down;
        below_step = false;
    } else if (down >= 64) {
        full_part = 0;
        below_step = full_count != 0;
    } else {
        full_part = full_count >> down;
        below_step = (full_count & ((uint64_t(1) << down) - 1)) != 0;
    }
    // The sum rounded to 53 significant bits: at least 2 steps lost, so the part below one step
    // decides only a tie.
    const uint64_t sum = back_part + full_part;
    const int32_t shift = std::bit_width(sum) - 53;
    uint64_t kept = sum >> shift;
    const uint64_t lost = sum & ((uint64_t(1) << shift) - 1), half = uint64_t(1) << (shift - 1);
    if (lost > half || (lost == half && (below_step || (kept & 1)))) ++kept;
    return uint32_t(kept >> (55 - shift));
}

namespace {

void draw_bars(const frame_target& target, const spectrum_values& spectrum, const frame_colors& colors) {
    bar_arithmetic::find_peaks(target, spectrum, bar_arithmetic::range_peak);
    bar_arithmetic::draw_bars_from_peaks(target, colors);
}
}  // namespace

void draw_frame_plain(const frame_target& target, const spectrum_values& spectrum, uint32_t half_fft,
                      const frame_colors& colors) {
    frame_draw_steps::draw_frame_with(draw_bars, target, spectrum, half_fft, colors);
}
