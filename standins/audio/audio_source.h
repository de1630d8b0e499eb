#pragma once
// Audio as the stand-in player plays it: interleaved float frames at one rate, read for any
// frame range on demand.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class audio_source {
public:
    virtual ~audio_source() = default;

    virtual uint32_t sample_rate() const = 0;
    virtual uint32_t channels() const = 0;
    virtual uint32_t channel_mask() const = 0;
    virtual uint64_t frames() const = 0;  // length of one pass
    // True for a source that plays in a loop by itself: its frames are numbered across the
    // passes, and frames() is 0 while the length of a pass is not yet known.
    virtual bool loops_itself() const { return false; }

    // Writes `count` interleaved frames starting at frame `first` into `out`
    // (count * channels() floats). Frames outside [0, frames()) are silence.
    virtual void read(int64_t first, size_t count, float* out) const = 0;
};

// The usual speaker mask for a channel count (front left and right for stereo, 5.1 for six,
// 7.1 for eight); 0 for counts outside 1 to 8.
uint32_t default_channel_mask(uint32_t channels);

// Decoded audio held in memory.
struct pcm_audio {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    uint32_t channel_mask = 0;
    std::vector<float> samples;  // interleaved, frames * channels

    uint64_t frames() const { return channels ? samples.size() / channels : 0; }
};

class pcm_source : public audio_source {
public:
    explicit pcm_source(pcm_audio audio) : audio_(std::move(audio)) {}

    uint32_t sample_rate() const override { return audio_.sample_rate; }
    uint32_t channels() const override { return audio_.channels; }
    uint32_t channel_mask() const override { return audio_.channel_mask; }
    uint64_t frames() const override { return audio_.frames(); }
    void read(int64_t first, size_t count, float* out) const override;

private:
    pcm_audio audio_;
};

// Plays `inner` over and over: frame n is frame n mod length of the inner source, negative
// frames included, so a window across the loop point sees the end followed by the start.
// frames() is the inner length (one pass). An empty inner source gives silence. A source
// that loops by itself is read as it is.
class looping_source : public audio_source {
public:
    explicit looping_source(std::shared_ptr<const audio_source> inner) : inner_(std::move(inner)) {}

    uint32_t sample_rate() const override { return inner_->sample_rate(); }
    uint32_t channels() const override { return inner_->channels(); }
    uint32_t channel_mask() const override { return inner_->channel_mask(); }
    uint64_t frames() const override { return inner_->frames(); }
    void read(int64_t first, size_t count, float* out) const override;

private:
    std::shared_ptr<const audio_source> inner_;
};
