#pragma once
// The sample block the component owns and hands to the player's get_spectrum. Its table is
// the player's: eleven operations in this order, no base operations.
#include <cstdint>

class audio_block {
public:
    audio_block() = default;
    audio_block(const audio_block&) = delete;
    audio_block& operator=(const audio_block&) = delete;
    ~audio_block();

    virtual float* data();                                             // 1
    virtual const float* data() const;                                 // 2
    virtual uint32_t data_size() const;                                // 3
    virtual void set_data_size(uint32_t size);                         // 4
    virtual uint32_t sample_rate() const;                              // 5
    virtual void set_sample_rate(uint32_t rate);                       // 6
    virtual uint32_t channel_count() const;                            // 7
    virtual uint32_t channel_mask() const;                             // 8
    virtual void set_channels(uint32_t count, uint32_t mask);          // 9
    virtual uint32_t sample_count() const;                             // 10
    virtual void set_sample_count(uint32_t count);                     // 11

private:
    void resize(uint32_t size);  // raises std::bad_alloc

    float* data_ = nullptr;
    uint32_t data_size_ = 0;
    uint32_t sample_rate_ = 0;
    uint32_t channel_count_ = 0;
    uint32_t channel_mask_ = 0;
    uint32_t sample_count_ = 0;
};
