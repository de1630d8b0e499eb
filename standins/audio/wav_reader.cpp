#include "standins/audio/wav_reader.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>

#include "host/little_endian.h"

namespace {
constexpr uint16_t format_pcm = 1;
constexpr uint16_t format_float = 3;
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
    uint32_t block_align = 0;
    uint32_t bits = 0;  // container bits per sample
    uint32_t mask = 0;
};

// Parses a fmt chunk body of `size` bytes (all present). Answers an error text or "".
std::string parse_format(const uint8_t* body, uint32_t size, wave_format& format) {
    if (size < 16) return "fmt chunk of " + std::to_string(size) + " bytes; at least 16 are needed";
    uint16_t code = load_le16(body);
    format.channels = load_le16(body + 2);
    format.rate = load_le32(body + 4);
    format.block_align = load_le16(body + 12);
    format.bits = load_le16(body + 14);
    if (code == format_extensible) {
        if (size < 40) return "extensible fmt chunk of " + std::to_string(size) + " bytes; 40 are needed";
        format.mask = load_le32(body + 20);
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
    const uint32_t frame_bytes = format.channels * (format.bits / 8);
    if (format.block_align < frame_bytes)
        return "block align of " + std::to_string(format.block_align) + " bytes is below the " +
               std::to_string(frame_bytes) + " bytes of one frame";
    if (format.mask == 0) format.mask = default_channel_mask(format.channels);
    return "";
}

float from_double(double value) {
    if (!std::isfinite(value)) return 0.0f;
    return float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

float decode_sample(const uint8_t* p, const wave_format& format) {
    if (format.code == format_float) {
        if (format.bits == 32) {
            float value;
            std::memcpy(&value, p, 4);
            return std::isfinite(value) ? value : 0.0f;
        }
        double value;
        std::memcpy(&value, p, 8);
        return from_double(value);
    }
    switch (format.bits) {
    case 8: return float((int(p[0]) - 128) / 128.0);
    case 16: return float(int16_t(load_le16(p)) / 32768.0);
    case 24: {
        int32_t value = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return float(value / 8388608.0);
    }
    default: return float(int32_t(load_le32(p)) / 2147483648.0);
    }
}

wav_result decode(const uint8_t* data, uint64_t bytes, const wave_format& format) {
    const uint64_t frames = bytes / format.block_align;
    if (frames * format.channels > max_samples)
        return failure("the data chunk holds " + std::to_string(frames) + " frames; too long to hold in memory");
    wav_result result;
    pcm_audio& audio = result.audio;
    audio.sample_rate = format.rate;
    audio.channels = format.channels;
    audio.channel_mask = format.mask;
    audio.samples.resize(size_t(frames * format.channels));
    const uint32_t sample_bytes = format.bits / 8;
    float* out = audio.samples.data();
    for (uint64_t f = 0; f < frames; ++f) {
        const uint8_t* frame = data + f * format.block_align;
        for (uint32_t c = 0; c < format.channels; ++c) *out++ = decode_sample(frame + c * sample_bytes, format);
    }
    return result;
}
}  // namespace

wav_result read_wav(std::span<const uint8_t> bytes) {
    const uint8_t* file = bytes.data();
    const uint64_t size = bytes.size();
    if (size < 12) return failure("not a WAVE file: " + std::to_string(size) + " bytes, shorter than a RIFF header");
    if (std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
        return failure("not a WAVE file: no RIFF/WAVE header");

    wave_format format;
    bool have_format = false;
    uint64_t at = 12;
    while (size - at >= 8) {
        const uint8_t* header = file + at;
        const uint32_t chunk_size = load_le32(header + 4);
        const uint64_t body = at + 8;
        const uint64_t present = std::min<uint64_t>(chunk_size, size - body);
        if (std::memcmp(header, "fmt ", 4) == 0 && !have_format) {
            if (present < chunk_size) return failure("fmt chunk cut short by the end of the file");
            const std::string error = parse_format(file + body, chunk_size, format);
            if (!error.empty()) return failure(error);
            have_format = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!have_format) return failure("data chunk before the fmt chunk");
            try {
                return decode(file + body, present, format);
            } catch (const std::exception&) {  // bad_alloc, or length_error on a 32-bit build
                return failure("not enough memory to decode the data chunk");
            }
        }
        // A chunk body of odd size is followed by one pad byte.
        at = body + uint64_t(chunk_size) + (chunk_size & 1u);
        if (at > size) break;
    }
    return failure(have_format ? "no data chunk" : "no fmt chunk");
}

wav_result read_wav_file(const std::string& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        return failure("cannot open " + path + (error ? std::string(": ") + std::strerror(error) : std::string()));
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0 || !in) return failure("cannot read " + path);
    // RIFF sizes are 32-bit: nothing beyond 4 GiB and a header can belong to the file.
    const uint64_t cap = std::min<uint64_t>((uint64_t(1) << 32) + 8, SIZE_MAX);
    const uint64_t wanted = std::min<uint64_t>(uint64_t(length), cap);
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(wanted));
    } catch (const std::exception&) {
        return failure("not enough memory to read " + path);
    }
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (uint64_t(in.gcount()) != wanted) return failure("cannot read " + path);
    wav_result result = read_wav(bytes);
    if (!result.ok()) result.error = path + ": " + result.error;
    return result;
}
