/*
 * Serves a clock that advances per query and a fixed sine pattern between 0 and 1. The pattern is
 * rebuilt only when the requested size changes.
 */
#include "standins/ready_spectrum.h"

#include <cmath>
#include <cstring>

#include "host/audio_block.h"

bool ready_spectrum_stream::get_playback_time(double& time) {
    now += step_;
    time = now;
    return true;
}

bool ready_spectrum_stream::get_spectrum(audio_block& block, double, uint32_t fft_size) {
    const uint32_t size = channels_ * (fft_size / 2);
    if (values_.size() != size) {
        values_.resize(size);
        for (uint32_t i = 0; i < size; ++i) values_[i] = float(0.5 + 0.5 * std::sin(i * 0.37));
    }
    block.set_sample_rate(rate_);
    block.set_channels(channels_, 0);
    block.set_sample_count(fft_size / 2);
    // Size is the sole test: a block that already has it keeps its contents, whatever they are.
    if (block.data_size() != size) {
        block.set_data_size(size);
        std::memcpy(block.data(), values_.data(), size * sizeof(float));
    }
    return true;
}
