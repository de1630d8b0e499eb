/*
 * Turns the bytes of a RIFF/WAVE stream into interleaved floats at a full scale of 1, either piece
 * by piece or as a whole clip in memory. start() must succeed first: it walks the chunks, has
 * parse_format check the format, and leaves the input at the first byte of sample data. After that
 * each read_frames call takes the next whole frames from there and answers 0 at the end. read_wav
 * runs the same reader over a memory_input, so files and streams decode alike. Errors travel as
 * text, and an empty string means success.
 */
#include "standins/audio/wav_reader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "host/little_endian.h"

namespace {
constexpr uint16_t format_pcm = 1;
constexpr uint16_t format_float = 3;
// Says only that the real code lies further on, in the first two bytes of the sub-format GUID.
constexpr uint16_t format_extensible = 0xFFFE;
constexpr uint32_t max_channels = 8;
// A decoded file may not exceed this many samples (4 GiB of floats).
constexpr uint64_t max_samples = uint64_t(1) << 30;

// The fourteen bytes that follow the format code in an extensible sub-format GUID.
constexpr uint8_t subformat_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

wav_result failure(std::string text) {
    wav_result result;
    result.error = std::move(text);
    return result;
}

struct wave_format {
    uint16_t code = 0;  // format_pcm or format_float after resolving the extensible form
    uint32_t channels = 0;
    uint32_t rate = 0;
    // Bytes from one frame to the next, which may exceed channels * bits / 8 when frames are
    // padded.
    uint32_t block_align = 0;
    uint32_t bits = 0;  // container bits per sample
    uint32_t mask = 0;
};

// Parses a fmt chunk body of `size` bytes (all present). Answers an error text or "".
std::string parse_format(const uint8_t* body, uint32_t size, wave_format& format) {
    // Each size check comes before the loads that rely on it, since the caller's buffer is filled
    // only up to the chunk's size.
    if (size < 16) return "fmt chunk of " + std::to_string(size) + " bytes; at least 16 are needed";
    uint16_t code = load_le16(body);
    format.channels = load_le16(body + 2);
    format.rate = load_le32(body + 4);
    format.block_align = load_le16(body + 12);
    format.bits = load_le16(body + 14);
    if (code == format_extensible) {
        if (size < 40) return "extensible fmt chunk of " + std::to_string(size) + " bytes; 40 are needed";
        format.mask = load_le32(body + 20);
        // The GUID fills bytes 24 to 39: its first two are the format code, the other fourteen
        // must match the known tail.
        if (std::memcmp(body + 26, subformat_tail, sizeof subformat_tail) != 0)
            return "extensible format with an unknown sub-format GUID";
        code = load_le16(body + 24);
    }
    if (format.channels == 0) return "the file has 0 channels";
    if (format.channels > max_channels)
        return "the file has " + std::to_string(format.channels) + " channels; at most 8 are supported";
    if (format.rate == 0) return "the file has a sample rate of 0 Hz";
    if (code == format_pcm) {
        if (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32)
            return std::to_string(format.bits) + "-bit PCM is not supported (8, 16, 24 or 32 bits)";
    } else if (code == format_float) {
        if (format.bits != 32 && format.bits != 64)
            return std::to_string(format.bits) + "-bit float is not supported (32 or 64 bits)";
    } else {
        return "unsupported sample format " + std::to_string(code) + " (PCM or IEEE float only)";
    }
    format.code = code;
    // The bits have been checked by now, so this is at least 1 and block_align, never below it, is
    // a safe divisor in read_frames. Two channels of 24 bits need 6 bytes: a block align of 8
    // passes with 2 bytes of padding, 4 is refused.
    const uint32_t frame_bytes = format.channels * (format.bits / 8);
    if (format.block_align < frame_bytes)
        return "block align of " + std::to_string(format.block_align) + " bytes is below the " +
               std::to_string(frame_bytes) + " bytes of one frame";
    if (format.mask == 0) format.mask = default_channel_mask(format.channels);
    return "";
}

// Far beyond any recording (full scale is 1), yet small enough that the analyser's float sums
// over its largest transform (2^20 samples) and their squares stay finite: a louder float
// sample is clamped to it.
constexpr double loudest_float_sample = 0x1p40;

float from_double(double value) {
    // NaN and infinities become silence, as a single one would spoil every sum it enters. The
    // clamp comes before the cast because a 64-bit sample can exceed what a float holds.
    if (!std::isfinite(value)) return 0.0f;
    return float(std::clamp(value, -loudest_float_sample, loudest_float_sample));
}

float decode_sample(const uint8_t* p, const wave_format& format) {
    if (format.code == format_float) {
        if (format.bits == 32) {
            float value;
            std::memcpy(&value, p, 4);
            return from_double(value);
        }
        double value;
        std::memcpy(&value, p, 8);
        return from_double(value);
    }
    switch (format.bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1.0, 255 gives about 0.992.
    case 8: return float((int(p[0]) - 128) / 128.0);
    case 16: return float(int16_t(load_le16(p)) / 32768.0);
    case 24: {
        // The three bytes go to the top of the word so that the shift back down carries the sign:
        // 00 00 80 becomes 0x80000000, then -8388608, which reads -1.0.
        int32_t value = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return float(value / 8388608.0);
    }
    default: return float(int32_t(load_le32(p)) / 2147483648.0);
    }
}

}  // namespace

size_t memory_input::read(uint8_t* into, size_t size) {
    const size_t count = std::min(size, bytes_.size() - at_);
    // An empty buffer may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (count) std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    return count;
}

bool wav_stream_reader::read_exact(uint8_t* into, size_t size) {
    // An input may give fewer bytes than asked for, as a pipe does; only 0 means its end. The
    // bytes taken before a failure are gone.
    while (size > 0) {
        const size_t got = input_.read(into, size);
        if (got == 0) return false;
        into += got;
        size -= got;
    }
    return true;
}

std::string wav_stream_reader::start() {
    uint8_t riff[12];
    size_t have = 0;
    // Counted here rather than through read_exact, so that the error can tell how many bytes there
    // were.
    while (have < sizeof riff) {
        const size_t got = input_.read(riff + have, sizeof riff - have);
        if (got == 0) break;
        have += got;
    }
    if (have < sizeof riff)
        return "not a WAVE file: " + std::to_string(have) + " bytes, shorter than a RIFF header";
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return "not a WAVE file: no RIFF/WAVE header";

    // Skips `size` bytes; false when the input ends first.
    auto skip = [this](uint64_t size) {
        uint8_t scratch[4096];
        while (size > 0) {
            const size_t got = input_.read(scratch, size_t(std::min<uint64_t>(size, sizeof scratch)));
            if (got == 0) return false;
            size -= got;
        }
        return true;
    };
    wave_format format;
    bool have_format = false;
    for (;;) {
        uint8_t header[8];
        if (!read_exact(header, sizeof header)) break;
        const uint32_t chunk_size = load_le32(header + 4);
        // Chunks are padded to an even length. The sum is in 64 bits because a size of 0xFFFFFFFF
        // plus its pad byte would wrap to 0 in 32.
        const uint64_t padded = uint64_t(chunk_size) + (chunk_size & 1u);
        if (std::memcmp(header, "fmt ", 4) == 0 && !have_format) {
            // Everything read from a fmt chunk lies in its first 40 bytes.
            uint8_t body[40];
            // A chunk of 18 bytes is kept whole; of one of 50, 40 are kept and 10 skipped, which
            // leaves the input at the next chunk header.
            const uint32_t kept = std::min<uint32_t>(chunk_size, sizeof body);
            if (!read_exact(body, kept) || !skip(padded - kept)) return "fmt chunk cut short by the end of the file";
            const std::string error = parse_format(body, chunk_size, format);
            if (!error.empty()) return error;
            have_format = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!have_format) return "data chunk before the fmt chunk";
            format_ = {format.rate, format.channels, format.mask, format.code, format.bits};
            code_ = format.code;
            bits_ = format.bits;
            block_align_ = format.block_align;
            claimed_bytes_ = data_left_ = chunk_size;
            return "";
        } else if (!skip(padded)) {
            break;
        }
    }
    return have_format ? "no data chunk" : "no fmt chunk";
}

size_t wav_stream_reader::read_frames(float* out, size_t count) {
    // Only whole frames count: 4410 bytes left at a block align of 4 give at most 1102 frames, and
    // the last 2 bytes are not read.
    if (!until_end_) count = size_t(std::min<uint64_t>(count, data_left_ / block_align_));
    // At most about a megabyte at a time, whatever the block align.
    count = std::min<size_t>(count, std::max<size_t>(1, (size_t(1) << 20) / block_align_));
    // Because of the cap above, a caller may get fewer frames than it asked for before the end, so
    // it must go on until 0.
    if (count == 0) return 0;
    frame_bytes_.resize(count * block_align_);
    size_t got = 0;
    while (got < frame_bytes_.size()) {
        const size_t more = input_.read(frame_bytes_.data() + got, frame_bytes_.size() - got);
        if (more == 0) {
            // Clearing both makes each later call answer 0 without touching the input again.
            data_left_ = 0;  // the input ended: a part frame there is dropped
            until_end_ = false;
            break;
        }
        got += more;
    }
    // Held at 0, since with until_end_ set more bytes may be read than the data chunk claimed.
    if (data_left_) data_left_ -= std::min<uint64_t>(data_left_, got);
    const size_t frames = got / block_align_;
    wave_format format;
    format.code = code_;
    format.bits = bits_;
    const uint32_t sample_bytes = bits_ / 8;
    for (size_t f = 0; f < frames; ++f) {
        // Steps by the block align, not by the samples' own size, so padding after a frame's last
        // channel is passed over.
        const uint8_t* frame = frame_bytes_.data() + f * block_align_;
        for (uint32_t c = 0; c < format_.channels; ++c) *out++ = decode_sample(frame + c * sample_bytes, format);
    }
    return frames;
}

wav_result read_wav(std::span<const uint8_t> bytes) {
    memory_input input(bytes);
    wav_stream_reader reader(input, false);
    const std::string error = reader.start();
    if (!error.empty()) return failure(error);
    wav_result result;
    pcm_audio& audio = result.audio;
    audio.sample_rate = reader.format().sample_rate;
    audio.channels = reader.format().channels;
    audio.channel_mask = reader.format().channel_mask;
    constexpr size_t step = 4096;
    try {
        for (;;) {
            // The buffer grows by one step, then shrinks to what was really read. Memory thus
            // follows the data present, not the header's claim, which may be far larger.
            const size_t at = audio.samples.size();
            if (at + step * audio.channels > max_samples)
                return failure("the data chunk holds more than " + std::to_string(max_samples / audio.channels) +
                               " frames; too long to hold in memory");
            audio.samples.resize(at + step * audio.channels);
            const size_t frames = reader.read_frames(audio.samples.data() + at, step);
            audio.samples.resize(at + frames * audio.channels);
            if (frames == 0) break;
        }
    } catch (const std::exception&) {  // bad_alloc, or length_error on a 32-bit build
        return failure("not enough memory to decode the data chunk");
    }
    // A data chunk without one whole frame also ends here, with no error and no samples.
    return result;
}
