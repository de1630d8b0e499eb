"""The panel's column layout, worked out here from the layout rules alone (FFT size from the
sample rate, the twelve zones' shares of the columns, each column's end bin), for reading
headless frames."""
import struct

FRACTION_BITS = [0x3E62AFFC, 0x3E8BBF07, 0x3EB884F9, 0x3EC9F0E7, 0x3EC81437, 0x3EC50CFB,
                 0x3EC033C9, 0x3EB8A184, 0x3ECA21C2, 0x3EE9CA3A, 0x3F169697, 0x3F800000]
FRACTIONS = [struct.unpack("<f", struct.pack("<I", bits))[0] for bits in FRACTION_BITS]


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def fft_size(rate):
    size = 128
    while size < rate // 32:
        size *= 2
    return size


def bins_per_zone(rate):
    return float32((2000 / (rate // 2)) * (fft_size(rate) // 2))


def zone_columns(width, rate):
    bins_cap = int(bins_per_zone(rate))
    remaining, columns = max(width, 32), []
    for fraction in FRACTIONS:
        n = min(int(remaining * fraction), bins_cap)
        columns.append(n)
        remaining -= n
    return columns


def column_end_bins(width, rate):
    half_fft, half_rate, per_zone = fft_size(rate) // 2, rate // 2, bins_per_zone(rate)
    zones = zone_columns(width, rate)
    ends = []
    for z, n in enumerate(zones):
        if n == 0:
            continue
        step, start = per_zone / n, (2000 * z / half_rate) * half_fft
        for p in range(1, n + 1):
            end = int(p * step + start)
            if end >= half_fft:
                return ends + [half_fft - 1] * (sum(zones) - len(ends))
            ends.append(end)
    return ends


def covering_columns(width, rate):
    """The columns that show at least one bin: each goes on from where the one before ended."""
    covering, scanned = [], 0
    for column, end in enumerate(column_end_bins(width, rate)):
        if end > scanned:
            covering.append(column)
            scanned = end
    return covering


# The layout's own examples: 1000 columns at 44100 Hz, and the ends of 256 columns at 48000 Hz.
assert zone_columns(1000, 44100) == [92] * 9 + [78, 55, 39], zone_columns(1000, 44100)
assert column_end_bins(256, 48000)[:8] == [1, 3, 4, 6, 7, 9, 10, 12]
assert column_end_bins(256, 48000)[-3:] == [938, 981, 1023]
assert column_end_bins(256, 44100)[-4:] == [975, 1021, 1023, 1023]
