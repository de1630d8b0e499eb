"""Numbered stereo frames: each frame carries its own number n, (n mod 16384) + 1 in the left
channel and n // 16384 + 1 in the right, so that no frame is silent and every sample stays
below the level where the preview's float round trip could change it.
  numbered_frames.py write <file.wav> <rate> <seconds>: a 16-bit WAV file of such frames.
  numbered_frames.py last <recording>: the number of the last such frame in a raw 16-bit
    stereo recording (the sink's silence, all 0, is skipped), or "none"."""
import struct
import sys
from array import array

low_span = 16384

if sys.argv[1] == "write":
    path, rate, seconds = sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    frames = array("h")
    for n in range(int(rate * seconds)):
        frames.extend((n % low_span + 1, n // low_span + 1))
    if sys.byteorder != "little":
        frames.byteswap()
    data = frames.tobytes()
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 2, rate, rate * 4, 4,
                         16, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)
else:
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    samples = array("h")
    samples.frombytes(data[: len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    last = None
    for i in range(len(samples) // 2 - 1, -1, -1):
        left, right = samples[2 * i], samples[2 * i + 1]
        if left or right:
            last = (right - 1) * low_span + left - 1
            break
    print("none" if last is None else last)
