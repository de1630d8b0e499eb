#include "host/audio_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/caller_bad_alloc.h"

audio_block::~audio_block() { std::free(data_); }

float* audio_block::data() { return data_; }
const float* audio_block::data() const { return data_; }
uint32_t audio_block::data_size() const { return data_size_; }

void audio_block::set_data_size(uint32_t size) {
    // The player calls this inside get_spectrum: its bad_alloc goes back in the player's form.
    barrier_raising_bad_alloc([&] { resize(size); });
}

void audio_block::resize(uint32_t size) {
    if (size == data_size_) return;
    if (size == 0) {
        std::free(data_);
        data_ = nullptr;
        data_size_ = 0;
        return;
    }
    if (size > UINT32_MAX / sizeof(float)) throw std::bad_alloc();
    // realloc keeps the first min(old, new) values and leaves the block as it was on failure.
    void* grown = std::realloc(data_, size_t(size) * sizeof(float));
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<float*>(grown);
    data_size_ = size;
}

uint32_t audio_block::sample_rate() const { return sample_rate_; }
void audio_block::set_sample_rate(uint32_t rate) { sample_rate_ = rate; }
uint32_t audio_block::channel_count() const { return channel_count_; }
uint32_t audio_block::channel_mask() const { return channel_mask_; }
void audio_block::set_channels(uint32_t count, uint32_t mask) { channel_count_ = count; channel_mask_ = mask; }
uint32_t audio_block::sample_count() const { return sample_count_; }
void audio_block::set_sample_count(uint32_t count) { sample_count_ = count; }
