#!/usr/bin/env python3
"""Reads a headless frame of one panel drawn with no edge, no tick marks and bars of any
colour on black, inside the frame window's margin of another colour, the panel's window as
wide as its bitmap (one column per pixel), and prints how
many of the twelve 2 kHz zones show a bar at least one bitmap row high, and the tallest bar
as a percentage of the window's height. The zones' columns follow the layout rule for the
sample rate given (default 44100 Hz) from its table of fractions.
Usage: zone_bars.py frame.png [rate]"""
import struct
import sys

from png_pixels import read_png

FRACTION_BITS = [0x3E62AFFC, 0x3E8BBF07, 0x3EB884F9, 0x3EC9F0E7, 0x3EC81437, 0x3EC50CFB,
                 0x3EC033C9, 0x3EB8A184, 0x3ECA21C2, 0x3EE9CA3A, 0x3F169697, 0x3F800000]
FRACTIONS = [struct.unpack("<f", struct.pack("<I", bits))[0] for bits in FRACTION_BITS]


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def zone_columns(width, rate):
    fft_size = 128
    while fft_size < rate / 32:
        fft_size *= 2
    half_fft, half_rate = fft_size // 2, rate // 2
    bins_cap = int(float32((2000 / half_rate) * half_fft))
    remaining, columns = max(width, 32), []
    for fraction in FRACTIONS:
        n = min(int(remaining * fraction), bins_cap)
        columns.append(n)
        remaining -= n
    return columns


# The layout's own example: 1000 columns at 44100 Hz.
assert zone_columns(1000, 44100) == [92] * 9 + [78, 55, 39], zone_columns(1000, 44100)


def main():
    frame_width, frame_height, frame_rows = read_png(sys.argv[1])
    rate = int(sys.argv[2]) if len(sys.argv) > 2 else 44100
    margin = frame_rows[0][0:3]
    middle = frame_rows[frame_height // 2]
    inside = [x for x in range(frame_width) if middle[x * 3:x * 3 + 3] != margin]
    left, right = inside[0], inside[-1] + 1
    inside = [y for y in range(frame_height) if frame_rows[y][left * 3:left * 3 + 3] != margin]
    top, bottom = inside[0], inside[-1] + 1
    width, height = right - left, bottom - top
    rows = [line[left * 3:right * 3] for line in frame_rows[top:bottom]]
    row_height = height // 64 if height > 64 else 1  # the bitmap has at most 64 rows, stretched

    def bar(x):  # lit pixels from the bottom edge up
        lit = 0
        while lit < height and any(rows[height - 1 - lit][x * 3:x * 3 + 3]):
            lit += 1
        return lit

    bars, first, lit_zones = [bar(x) for x in range(width)], 0, 0
    for n in zone_columns(width, rate):
        if n and max(bars[first:first + n]) >= row_height:
            lit_zones += 1
        first += n
    print(f"{lit_zones} {100 * max(bars) / height:.1f}")


main()
