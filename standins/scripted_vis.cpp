/*
 * Answers visualisation requests from a script and records what was asked. Requests are recorded
 * before a scripted exception or refusal, so failed calls show up too.
 */
#include "standins/scripted_vis.h"

#include "host/exceptions.h"

bool scripted_vis_stream::get_playback_time(double& now) {
    host_code scope("get_playback_time");
    ++time_calls;
    if (raise_on_time) throw exception_io();
    if (!time) return false;
    now = *time;
    return true;
}

bool scripted_vis_stream::get_spectrum(audio_block& block, double at, uint32_t fft_size) {
    host_code scope("get_spectrum");
    times_asked.push_back(at);
    fft_sizes_asked.push_back(fft_size);
    if (spectrum.raise) throw exception_io();
    if (!spectrum.answer) return false;
    // The size is capped, not refused: a request for 8192 with a largest size of 4096 gets a 4096
    // spectrum, though 8192 is what was recorded.
    fill_scripted_spectrum(block, spectrum, fft_size < spectrum.largest_fft ? fft_size : spectrum.largest_fft);
    return true;
}

void scripted_vis_service::open_stream(counted_ptr<vis_stream>& holder, uint32_t flags) {
    host_code scope("open_stream");
    ++opens;
    last_flags = flags;
    if (raise_on_open) throw exception_io();
    holder.assign(stream_.get());
}

void fill_scripted_spectrum(audio_block& block, const spectrum_script& script, uint32_t fft_size) {
    const uint32_t half = fft_size / 2;
    const uint64_t natural = uint64_t(script.channels) * half;
    // A scripted data size replaces the natural one, so a block can disagree with its own channels
    // and sample count.
    const uint32_t size = script.data_size ? *script.data_size : uint32_t(natural);
    block.set_sample_rate(script.sample_rate);
    block.set_channels(script.channels, 0);
    block.set_sample_count(half);
    block.set_data_size(size);
    float* data = block.data();
    for (uint32_t i = 0; i < size; ++i) {
        // Values are interleaved by channel: with 2 channels, index 5 is bin 2 of channel 1. Zero
        // channels would divide by zero, so each index then counts as a bin of channel 0.
        const uint32_t channel = script.channels ? i % script.channels : 0;
        const uint32_t bin = script.channels ? i / script.channels : i;
        data[i] = script.value ? script.value(bin, channel) : 0.0f;
    }
}
