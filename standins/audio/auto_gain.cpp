/*
 * Tracks a decaying peak and derives the gain from it.
 */
#include "standins/audio/auto_gain.h"

#include <algorithm>
#include <cmath>

void auto_gain::observe(float loudest, double time) {
    if (seen_ && time > last_time_)
        held_ *= std::pow(10.0, -fall_db_per_second * std::min(time - last_time_, 60.0) / 20.0);
    if (std::isfinite(loudest)) held_ = std::max(held_, double(loudest));
    last_time_ = time;
    seen_ = true;
}

// Comparing by multiplication avoids dividing by a held 0; held 0.5 gives gain 5.
float auto_gain::gain() const { return held_ * highest > held_goal ? float(held_goal / held_) : highest; }
