#!/usr/bin/env python3
"""Reads a headless frame of one panel drawn with no edge, no tick marks and bars of any
colour on black, inside the frame window's margin of another colour, the panel's window as
wide as its bitmap (one column per pixel), and prints how
many of the twelve 2 kHz zones show a bar at least one bitmap row high, and the tallest bar
as a percentage of the window's height. The zones' columns follow the layout rule for the
sample rate given (default 44100 Hz) from its table of fractions.
Usage: zone_bars.py frame.png [rate]"""
import sys

from panel_layout import zone_columns
from png_pixels import bar_heights, panel_area


def main():
    width, height, rows = panel_area(sys.argv[1])
    rate = int(sys.argv[2]) if len(sys.argv) > 2 else 44100
    row_height = height // 64 if height > 64 else 1  # the bitmap has at most 64 rows, stretched
    bars, first, lit_zones = bar_heights(width, height, rows, width), 0, 0
    for n in zone_columns(width, rate):
        if n and max(bars[first:first + n]) >= row_height:
            lit_zones += 1
        first += n
    print(f"{lit_zones} {100 * max(bars) / height:.1f}")


main()
