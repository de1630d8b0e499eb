#include "standins/audio/level_scale.h"

#include <algorithm>
#include <cmath>

void scale_to_levels(float* values, unsigned count, float gain) {
    // Below this the level is 0: m g <= 10^(-range / 20).
    const float floor = float(std::pow(10.0, -level_range_db / 20.0)) / gain;
    const float per_log2 = float(20.0 * std::log10(2.0) / level_range_db);
    const float offset = float(1.0 + 20.0 * std::log10(double(gain)) / level_range_db);
    for (unsigned i = 0; i < count; ++i) {
        const float m = values[i];
        values[i] = m > floor ? std::max(0.0f, offset + per_log2 * std::log2(m)) : 0.0f;
    }
}
