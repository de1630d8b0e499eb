#pragma once
// A WAV stream played in a loop as it is read: decoded on demand into a window of recent
// frames, so that memory stays the same for a track of any length. Frames are numbered from
// the start of playback across the loop's passes; at the end of a pass the input starts
// again. Reading frames behind the window starts the input again and decodes forward.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "standins/audio/audio_source.h"
#include "standins/audio/byte_input.h"
#include "standins/audio/wav_reader.h"

struct stream_options {
    // The input is a decoder's pipe: its data chunk's claim is the decoder's estimate.
    bool length_estimated = false;
    // Told once, when the first pass ends well short of what the data chunk claims:
    // "ends early at m:ss".
    std::function<void(const std::string&)> notice;
};

class streamed_source : public audio_source {
public:
    // Reads the header and the first frames. Answers null, with `error` set, when the input
    // is no WAV stream this reader takes or holds no audio.
    static std::shared_ptr<streamed_source> open(std::unique_ptr<byte_input> input, stream_options options,
                                                 std::string& error);

    uint32_t sample_rate() const override { return format_.sample_rate; }
    uint32_t channels() const override { return format_.channels; }
    uint32_t channel_mask() const override { return format_.channel_mask; }
    // One pass, known once the first pass has been read to its end; 0 until then.
    uint64_t frames() const override;
    bool loops_itself() const override { return true; }
    void read(int64_t first, size_t count, float* out) const override;

    const wav_stream_format& format() const { return format_; }
    // The frames the first pass's data chunk claims (a decoder's estimate for a pipe).
    uint64_t claimed_frames() const { return claimed_frames_; }

    // Frames held in memory at most (grows only for a read longer than that).
    size_t window_frames() const;

private:
    streamed_source(std::unique_ptr<byte_input> input, stream_options options);
    bool restart_input() const;    // with the lock held
    void decode_more(size_t) const;  // with the lock held: up to that many frames

    mutable std::mutex lock_;
    std::unique_ptr<byte_input> input_;
    stream_options options_;
    mutable std::optional<wav_stream_reader> reader_;
    wav_stream_format format_;
    uint64_t claimed_frames_ = 0;
    mutable std::vector<float> window_;  // a ring of window_.size() / channels frames
    mutable int64_t decoded_end_ = 0;    // the frame after the last one decoded
    mutable int64_t held_ = 0;           // frames of the ring in use, ending at decoded_end_
    mutable int64_t pass_start_ = 0;     // the frame where the input's current pass began
    // 0 until the first pass has ended; read without the lock, which a read waiting on its
    // input holds.
    mutable std::atomic<uint64_t> pass_frames_ = 0;
    mutable bool dead_ = false;          // the input cannot go on: silence from here
    mutable std::vector<float> chunk_;
};

// "m:ss" (or "h:mm:ss") of a playback time in seconds, rounded down.
std::string minutes_and_seconds(double seconds);
