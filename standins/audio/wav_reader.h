#pragma once
// RIFF/WAVE decoding into interleaved floats: PCM of 8 (unsigned), 16, 24 and 32 bits, IEEE
// float of 32 and 64 bits, plain or WAVE_FORMAT_EXTENSIBLE, 1 to 8 channels, any non-zero
// rate. Integer samples map to [-1, 1); float samples keep their values, except that
// non-finite ones become 0 and those beyond +-2^40 are clamped to it.
// Read as a stream from the first byte on: unknown chunks before the data chunk are passed
// over (with their pad byte); a data chunk that claims more bytes than the input holds ends
// with the last whole frame there. Nothing is read past the data chunk's claim, unless the
// claim is to be ignored (a decoder writing to a pipe cannot know the length it writes).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "standins/audio/audio_source.h"
#include "standins/audio/byte_input.h"

struct wav_stream_format {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    uint32_t channel_mask = 0;
    uint16_t code = 0;  // 1 PCM, 3 IEEE float (an extensible file's sub-format)
    uint32_t bits = 0;  // container bits per sample
};

class wav_stream_reader {
public:
    // `until_end`: read the data until the input ends, whatever its chunk claims.
    wav_stream_reader(byte_input& input, bool until_end) : input_(input), until_end_(until_end) {}

    // Reads the header up to the data chunk's first byte. Answers an error text, or "" when
    // the data can be read.
    std::string start();
    const wav_stream_format& format() const { return format_; }
    // The frames the data chunk claims to hold.
    uint64_t claimed_frames() const { return claimed_bytes_ / block_align_; }

    // Decodes up to `count` frames into `out` (count * channels floats); answers how many,
    // 0 at the end of the data.
    size_t read_frames(float* out, size_t count);

private:
    bool read_exact(uint8_t* into, size_t size);

    byte_input& input_;
    bool until_end_;
    wav_stream_format format_;
    uint16_t code_ = 0;
    uint32_t bits_ = 0;
    uint32_t block_align_ = 1;
    uint64_t claimed_bytes_ = 0;
    uint64_t data_left_ = 0;
    std::vector<uint8_t> frame_bytes_;
};

// A whole WAV file in memory, decoded at once.
struct wav_result {
    pcm_audio audio;
    std::string error;  // empty when the file was read

    bool ok() const { return error.empty(); }
};

wav_result read_wav(std::span<const uint8_t> bytes);
