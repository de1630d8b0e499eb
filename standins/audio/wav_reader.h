#pragma once
// RIFF/WAVE decoding into interleaved floats: PCM of 8 (unsigned), 16, 24 and 32 bits, IEEE
// float of 32 and 64 bits, plain or WAVE_FORMAT_EXTENSIBLE, 1 to 8 channels, any non-zero
// rate. Integer samples map to [-1, 1); float samples keep their values, except that
// non-finite ones become 0 and doubles beyond float range are clamped to it.
// Unknown chunks are passed over (with their pad byte); a data chunk that claims more bytes
// than the file holds is cut to what is there. Nothing is read past the input.
#include <cstdint>
#include <span>
#include <string>

#include "standins/audio/audio_source.h"

struct wav_result {
    pcm_audio audio;
    std::string error;  // empty when the file was read

    bool ok() const { return error.empty(); }
};

wav_result read_wav(std::span<const uint8_t> bytes);
wav_result read_wav_file(const std::string& path);
