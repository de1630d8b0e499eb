#pragma once
// The Windows benchmarks' clock and their median of rounds (the machine is shared).
#include <windows.h>

#include <algorithm>
#include <vector>

inline double seconds_now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
