#pragma once
// Column layout over the twelve 2000 Hz zones: how many bars each zone gets, the bitmap size,
// and the FFT bin at which each bar ends. Pure arithmetic, no platform calls.
#include <cstdint>

constexpr int zone_count = 12;

// The share of the still unassigned columns that each zone takes, as exact 32-bit floats.
extern const float zone_fractions[zone_count];

// Smallest power of two that is at least 128 and not below rate / 32.
uint32_t fft_size_for_rate(uint32_t rate);

struct zone_plan {
    int32_t zone_columns[zone_count];
    int32_t zone_last_column[zone_count];
    float bins_per_zone;
    uint32_t columns;  // bitmap width
    uint32_t rows;     // bitmap height
};

// Requires layout_rate >= 2: below that there are no bins per zone to speak of.
zone_plan plan_zones(int32_t width, int32_t height, uint32_t layout_rate, uint32_t fft_size);

// Writes plan.columns exclusive end bins, non-decreasing, none above fft_size / 2 - 1.
void fill_column_end_bins(const zone_plan& plan, uint32_t layout_rate, uint32_t fft_size, uint32_t* end_bins);
