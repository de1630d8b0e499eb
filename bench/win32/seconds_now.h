/*
 * Gives benchmarks a clock whose readings matter only as differences between two calls.
 */
#pragma once
// The performance counter in seconds.
#include <windows.h>

inline double seconds_now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}
