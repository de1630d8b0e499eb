#!/usr/bin/env python3
"""Whether headless frames of one panel look alive, as a person watching would judge it.
The frames are of a panel drawn with no edge, no tick marks and bars of any colour on black,
taken at playback times 2 s apart, in order. Per frame, counting only the bitmap columns that
show at least one FFT bin at the signal's sample rate (from the layout rules, worked out here
for the panel's width), and reading each column's bar where the stretch puts the column:
  - at least 40 % of them hold a bar of at least 10 % of the height (the picture is full, not
    a few needles),
  - at most 10 % of them reach the full height (it does not sit at the top),
  - the tallest bar reaches at least 70 % of the height;
and each frame differs from the one 2 s before in at least 5 % of the panel's pixels (it
moves with the music). Prints the figures of every frame; the exit code is 1 when one fails.
Usage: liveliness.py rate frame.png..."""
import sys

from panel_layout import covering_columns, zone_columns
from png_pixels import bar_heights, panel_area


def main():
    rate, frames = int(sys.argv[1]), sys.argv[2:]
    failed, before = False, None
    for frame in frames:
        width, height, rows = panel_area(frame)
        bitmap_width = sum(zone_columns(width, rate))
        bars = bar_heights(width, height, rows, bitmap_width)
        covering = [bars[c] for c in covering_columns(width, rate)]
        lit = 100 * sum(1 for h in covering if h >= 0.1 * height) / len(covering)
        full = 100 * sum(1 for h in covering if h >= height) / len(covering)
        tallest = 100 * max(bars) / height
        good = lit >= 40 and full <= 10 and tallest >= 70
        changed = ""
        if before is not None:
            moved = 100 * sum(1 for a, b in zip(rows, before) for x in range(0, len(a), 3) if a[x:x + 3] != b[x:x + 3])
            moved /= width * height
            changed = f", {moved:.1f} % of the pixels changed (5 or more)"
            good = good and moved >= 5
        print(f"{frame}: {lit:.1f} % of {len(covering)} columns with a bar of 10 % or more (40 or more), "
              f"{full:.1f} % full (10 or less), the tallest at {tallest:.0f} % (70 or more){changed}"
              f"{'' if good else ' FAILED'}")
        failed = failed or not good
        before = rows
    sys.exit(1 if failed else 0)


main()
