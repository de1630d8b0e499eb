#include "engine/column_layout.h"

#include <bit>

#include "engine/float_conversions.h"
#include "engine/soft_double.h"

// The double steps run in soft_double, so the layout does not follow the x87 unit's settings.
// Every value stays far inside the normal double and float ranges, as soft_double requires:
// half_rate is 1 to 2^31 and half_fft 0 to 2^31, so 2000 / half_rate lies in [2^-21, 2000] and
// bins_per_zone and start are 0 or in [2^-21, 2^46]; a step is bins_per_zone over at most 2^31
// columns, a product p * step at most 2^31 steps, and a zone's share at most 2^31.
namespace {
constexpr int zone_hz = 2000;
constexpr uint32_t min_columns = 32;
constexpr uint32_t max_rows = 64;
constexpr uint32_t narrow_rows = 8;
constexpr int32_t narrow_width = 8;

// Writes the end bins of the columns that lie below the half rate; answers how many it
// wrote that are below half_fft (the column that reaches half_fft is overwritten later).
uint32_t fill_zone_end_bins(const zone_plan& plan, uint32_t half_rate, uint32_t half_fft, uint32_t* end_bins) {
    uint32_t col = 0;
    for (int zone = 0; zone < zone_count; ++zone) {
        const int32_t columns = plan.zone_columns[zone];
        if (columns == 0) continue;
        const soft_double step = soft_div(soft_from_float(plan.bins_per_zone), uint32_t(columns));
        const soft_double start = soft_mul(soft_div(soft_from_int(zone_hz * zone), half_rate), soft_from_int(half_fft));
        for (int32_t p = 1; p <= columns; ++p) {
            const uint32_t end = truncate_bits_to_uint32(soft_bits(soft_add(soft_mul(soft_from_int(p), step), start)));
            end_bins[col] = end;
            if (end >= half_fft) return col;
            ++col;
        }
    }
    return col;
}
}  // namespace

const float zone_fractions[zone_count] = {
    std::bit_cast<float>(0x3E62AFFCu), std::bit_cast<float>(0x3E8BBF07u), std::bit_cast<float>(0x3EB884F9u),
    std::bit_cast<float>(0x3EC9F0E7u), std::bit_cast<float>(0x3EC81437u), std::bit_cast<float>(0x3EC50CFBu),
    std::bit_cast<float>(0x3EC033C9u), std::bit_cast<float>(0x3EB8A184u), std::bit_cast<float>(0x3ECA21C2u),
    std::bit_cast<float>(0x3EE9CA3Au), std::bit_cast<float>(0x3F169697u), std::bit_cast<float>(0x3F800000u),
};

uint32_t fft_size_for_rate(uint32_t rate) {
    uint32_t size = 128;
    while (size < rate / 32) size *= 2;
    return size;
}

zone_plan plan_zones(int32_t width, int32_t height, uint32_t layout_rate, uint32_t fft_size) {
    zone_plan plan{};
    const uint32_t half_rate = layout_rate / 2;
    const uint32_t half_fft = fft_size / 2;
    plan.bins_per_zone = soft_to_float(soft_mul(soft_div(soft_from_int(zone_hz), half_rate), soft_from_int(half_fft)));
    const int32_t bins_cap = truncate_bits_to_int32(soft_bits(soft_from_float(plan.bins_per_zone)));

    int32_t remaining = width > int32_t(min_columns) ? width : int32_t(min_columns);
    int32_t last = -1;
    for (int i = 0; i < zone_count; ++i) {
        int32_t columns = truncate_bits_to_int32(soft_bits(soft_mul(soft_from_int(remaining), soft_from_float(zone_fractions[i]))));
        if (columns > bins_cap) columns = bins_cap;
        remaining -= columns;
        last += columns;
        plan.zone_columns[i] = columns;
        plan.zone_last_column[i] = last;
    }
    plan.columns = uint32_t(last + 1);
    if (width <= narrow_width) plan.rows = narrow_rows;
    else plan.rows = height < int32_t(max_rows) ? uint32_t(height) : max_rows;
    return plan;
}

void fill_column_end_bins(const zone_plan& plan, uint32_t layout_rate, uint32_t fft_size, uint32_t* end_bins) {
    const uint32_t half_fft = fft_size / 2;
    for (uint32_t col = fill_zone_end_bins(plan, layout_rate / 2, half_fft, end_bins); col < plan.columns; ++col)
        end_bins[col] = half_fft - 1;
}
