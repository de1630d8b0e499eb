#!/usr/bin/env python3
"""Prints the size of a PNG written by the preview (8-bit RGB) and how many of its pixels are
red, the colour the tests give the panel's bars (on black, with a window frame of greys)."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, "expected 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up, corner = previous[i], previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def panel_area(path):
    """The pixels of the one panel in a headless frame: the rectangle inside the frame
    window's margin (the colour of the top left pixel). Answers width, height and rows of
    RGB bytes."""
    frame_width, frame_height, frame_rows = read_png(path)
    margin = frame_rows[0][0:3]
    middle = frame_rows[frame_height // 2]
    inside = [x for x in range(frame_width) if middle[x * 3:x * 3 + 3] != margin]
    left, right = inside[0], inside[-1] + 1
    inside = [y for y in range(frame_height) if frame_rows[y][left * 3:left * 3 + 3] != margin]
    top, bottom = inside[0], inside[-1] + 1
    return right - left, bottom - top, [line[left * 3:right * 3] for line in frame_rows[top:bottom]]


def bar_heights(width, height, rows, bitmap_width):
    """Per bitmap column, the lit pixels from the bottom edge up in the window column that the
    stretch maps its middle to (any colour but black counts as lit)."""
    heights = []
    for column in range(bitmap_width):
        x = int((column + 0.5) * width / bitmap_width)
        lit = 0
        while lit < height and any(rows[height - 1 - lit][x * 3:x * 3 + 3]):
            lit += 1
        heights.append(lit)
    return heights


def main():
    width, height, rows = read_png(sys.argv[1])
    red = sum(1 for line in rows for x in range(width)
              if line[x * 3] > 0x20 and line[x * 3 + 1] < 0x10 and line[x * 3 + 2] < 0x10)
    print(f"{width} {height} {red}")


if __name__ == "__main__":
    main()
