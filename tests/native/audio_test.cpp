/*
 * Tests the audio path that feeds the panel, from file bytes to drawn bars: WAV decoding, streamed
 * reading through a bounded window, the windowed transform, playback clocks and automatic gain.
 * Helpers build WAV files in memory, so that a test can state exact bytes and the exact floats
 * they must give. `made_input` and `function_source` compute their signal from the frame number,
 * which lets a test check distant frames without stored data. `AudioVisTest` joins the parts: a
 * manual clock sets the time, the stream answers it with a spectrum, and the renderer's pixels are
 * examined.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/spectrum_renderer.h"
#include "host/service_lookup.h"
#include "standins/audio/audio_vis.h"
#include "standins/audio/auto_gain.h"
#include "standins/audio/demo_signal.h"
#include "standins/audio/spectrum_analyser.h"
#include "standins/audio/streamed_source.h"
#include "standins/audio/wav_reader.h"
#include "tests/support/pixel_model.h"
#include "tests/support/recording_gdi.h"

namespace {
using bytes = std::vector<uint8_t>;

// RIFF is little-endian, so 0x1234 is appended as 34 12; bits above the sixteenth are dropped.
void put16(bytes& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void put32(bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
// Copies exactly four characters and no terminator, so a shorter name needs its space, as in "fmt
// ".
void put_tag(bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// `claimed` replaces just the size field, which lets a chunk announce more than it holds. The pad
// byte after an odd body is not counted in the size: a body of 1, 2, 3 is written with size 3 and
// takes four bytes.
void put_chunk(bytes& b, const char* tag, const bytes& body, std::optional<uint32_t> claimed = {}) {
    put_tag(b, tag);
    put32(b, claimed ? *claimed : uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);
}

// The defaults describe 16-bit mono PCM at 44100 Hz, and the constructor lets a brace list leave
// out trailing values. `code` is 1 for integer PCM and 3 for floating point.
struct wav_format {
    wav_format(uint16_t code_ = 1, uint16_t channels_ = 1, uint32_t rate_ = 44100, uint16_t bits_ = 16,
               bool extensible_ = false, uint32_t mask_ = 0, std::optional<uint16_t> block_align_ = {})
        : code(code_), channels(channels_), rate(rate_), bits(bits_), extensible(extensible_), mask(mask_),
          block_align(block_align_) {}
    uint16_t code;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    bool extensible;
    uint32_t mask;
    // Empty means that frames are packed, at channels * bits / 8 bytes each. A larger value makes
    // frames with filler behind the samples.
    std::optional<uint16_t> block_align;
};

bytes fmt_body(const wav_format& f) {
    bytes body;
    const uint16_t align = f.block_align ? *f.block_align : uint16_t(f.channels * f.bits / 8);
    put16(body, f.extensible ? 0xFFFE : f.code);
    put16(body, f.channels);
    put32(body, f.rate);
    // The product is unsigned and wraps at very high rates: 4294967295 Hz with an align of 24
    // writes 4294967272. A row of the format table has this rate and must still decode.
    put32(body, f.rate * align);
    put16(body, align);
    put16(body, f.bits);
    if (f.extensible) {
        // Counts the extension bytes that follow: 2 + 4 + 2 + 14 = 22. With the 16 bytes before it
        // and this field itself, the body comes to 40 bytes.
        put16(body, 22);
        put16(body, f.bits);
        put32(body, f.mask);
        // The true format code forms the first two bytes of the sub-format GUID, at offset 24 of
        // the body, since the code field at the front already holds 0xFFFE. The fixed tail
        // completes the GUID.
        put16(body, f.code);
        const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        body.insert(body.end(), tail, tail + 14);
    }
    return body;
}

// The RIFF size counts what follows the size field, so the four bytes of "WAVE" are added to the
// chunks. With no chunks the field says 4 and the file is 12 bytes long.
bytes riff(const bytes& chunks) {
    bytes b;
    put_tag(b, "RIFF");
    put32(b, uint32_t(chunks.size() + 4));
    put_tag(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

bytes wav(const wav_format& f, const bytes& data) {
    bytes chunks;
    put_chunk(chunks, "fmt ", fmt_body(f));
    put_chunk(chunks, "data", data);
    return riff(chunks);
}

// Copies the values in the machine's own byte order, which matches the file's on a little-endian
// machine.
template <class T>
bytes raw(std::initializer_list<T> values) {
    bytes b(values.size() * sizeof(T));
    std::memcpy(b.data(), std::data(values), b.size());
    return b;
}

// Keeps the low three bytes of the two's complement value: -8388608 is 0xFF800000 and is written
// as 00 00 80.
bytes pcm24(std::initializer_list<int32_t> values) {
    bytes b;
    for (int32_t v : values) for (int i = 0; i < 3; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
}
}  // namespace

TEST(WavReader, DecodesEveryFormat) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct format_case {
        const char* name;
        wav_format format;
        bytes data;
        std::vector<float> expected;
        uint32_t mask;
    };
    // Integer samples are divided by half their range: 8-bit data is centred on 128, so 255 gives
    // 127 / 128, and the 16-bit 16384 gives 0.5. INT32_MAX / 2^31 rounds to 1.0 as a float. NaN
    // and infinity become 0, while finite values stop at 2^40. Where the file gives no mask, one
    // follows from the channel count: 0x4 for one channel, 0x3 for two, 0x3F for six and 0x63F for
    // eight. In the padded rows the 7s are filler and must not show up as samples.
    const format_case cases[] = {
        {"pcm8", {1, 1, 8000, 8}, {0, 128, 255, 64}, {-1.0f, 0.0f, 127.0f / 128, -0.5f}, 0x4},
        {"pcm16 stereo", {1, 2, 44100, 16}, raw<int16_t>({-32768, 0, 32767, 16384}), {-1.0f, 0.0f, 32767.0f / 32768, 0.5f}, 0x3},
        {"pcm24", {1, 1, 96000, 24}, pcm24({-8388608, 0, 8388607, -4194304}), {-1.0f, 0.0f, float(8388607 / 8388608.0), -0.5f}, 0x4},
        {"pcm32", {1, 2, 192000, 32}, raw<int32_t>({INT32_MIN, 0, INT32_MAX, 0x40000000}), {-1.0f, 0.0f, 1.0f, 0.5f}, 0x3},
        {"float32, non-finite to 0", {3, 1, 1, 32}, raw<float>({-1.0f, 0.25f, 1.5f, nan}), {-1.0f, 0.25f, 1.5f, 0.0f}, 0x4},
        {"float32, beyond 2^40 clamped", {3, 1, 8000, 32}, raw<float>({FLT_MAX, -3e38f, 0x1p40f, -0x1p41f}),
         {0x1p40f, -0x1p40f, 0x1p40f, -0x1p40f}, 0x4},
        {"float64, clamped", {3, 1, 22050, 64}, raw<double>({0.125, -0.75, inf, -1e300}), {0.125f, -0.75f, 0.0f, -0x1p40f}, 0x4},
        {"extensible pcm16 with mask", {1, 2, 48000, 16, true, 0x600}, raw<int16_t>({16384, -16384}), {0.5f, -0.5f}, 0x600},
        {"extensible float, no mask", {3, 6, 48000, 32, true, 0}, raw<float>({1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}, 0x3F},
        {"extensible pcm24, 8 channels", {1, 8, 4294967295u, 24, true, 0},
         pcm24({0, 4194304, 0, 0, 0, 0, 0, -8388608}), {0, 0.5f, 0, 0, 0, 0, 0, -1.0f}, 0x63F},
        {"padded frames", {1, 1, 8000, 16, false, 0, 4}, raw<int16_t>({16384, 7, -16384, 7}), {0.5f, -0.5f}, 0x4},
        {"padded stereo frames", {1, 2, 8000, 16, false, 0, 6}, raw<int16_t>({16384, -16384, 7, 8192, 0, 7}), {0.5f, -0.5f, 0.25f, 0.0f}, 0x3},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        const wav_result result = read_wav(wav(c.format, c.data));
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.audio.sample_rate, c.format.rate);
        EXPECT_EQ(result.audio.channels, c.format.channels);
        EXPECT_EQ(result.audio.channel_mask, c.mask);
        // Exact equality is possible because the scaling divides by powers of two and the expected
        // values are rounded to float in the same way.
        EXPECT_EQ(result.audio.samples, c.expected);
    }
}

// The size fields of the 3-byte and 5-byte chunks leave out their pad bytes. A reader that stepped
// on by the size alone would look for the next tag one byte too early.
TEST(WavReader, PassesOverOtherChunksAndTheirPadding) {
    const bytes samples = raw<int16_t>({100, -100, 200});
    bytes chunks;
    put_chunk(chunks, "JUNK", {1, 2, 3});  // odd: one pad byte follows
    put_chunk(chunks, "fmt ", fmt_body({1, 1, 8000, 16}));
    put_chunk(chunks, "LIST", {'I', 'N', 'F', 'O', 'x'});
    put_chunk(chunks, "data", samples);
    const wav_result result = read_wav(riff(chunks));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.audio.samples, (std::vector<float>{100 / 32768.0f, -100 / 32768.0f, 200 / 32768.0f}));
}

TEST(WavReader, EveryTruncationIsAnErrorOrTheWholeFramesPresent) {
    // A data chunk that claims more than the file holds, and every prefix of the file.
    bytes chunks;
    // Two channels of 24 bits make frames of 6 bytes, so the 30 data bytes below hold 5 frames.
    put_chunk(chunks, "fmt ", fmt_body({1, 2, 8000, 24}));
    bytes data;
    for (int i = 0; i < 30; ++i) data.push_back(uint8_t(i * 7));
    // The claim is close to 4 GiB, so the frame count has to come from the bytes present and not
    // from the size field.
    put_chunk(chunks, "data", data, 0xFFFFFFF0u);
    const bytes file = riff(chunks);
    // The data has an even length and gets no pad byte, so it is the very end of the file. It
    // starts at 12 + 24 + 8 = 44, behind the RIFF header, the fmt chunk and the data chunk's own
    // header.
    const size_t data_start = file.size() - data.size();
    const wav_result whole = read_wav(file);
    ASSERT_TRUE(whole.ok()) << whole.error;
    EXPECT_EQ(whole.audio.frames(), 5u);
    for (size_t length = 0; length <= file.size(); ++length) {
        const bytes prefix(file.begin(), file.begin() + length);
        const wav_result result = read_wav(prefix);
        // A prefix of 43 bytes cuts the data chunk's header and is an error; 44 bytes hold the
        // whole header and read as a valid file of 0 frames.
        if (length < data_start) {
            EXPECT_FALSE(result.ok()) << length;
            EXPECT_FALSE(result.error.empty());
        } else {
            ASSERT_TRUE(result.ok()) << length << ": " << result.error;
            // Division rounds down, so a frame cut in the middle is dropped: 49 bytes give 0
            // frames and 50 bytes give 1.
            const size_t frames = (length - data_start) / 6;
            ASSERT_EQ(result.audio.frames(), frames) << length;
            EXPECT_TRUE(std::equal(result.audio.samples.begin(), result.audio.samples.end(), whole.audio.samples.begin()));
        }
    }
}

TEST(WavReader, RefusesWhatItCannotPlayWithAReason) {
    // Puts a data chunk behind the given fmt body, so that a refusal is due to the fmt chunk and
    // not to absent data.
    auto fmt_only = [](const bytes& fmt) {
        bytes chunks;
        put_chunk(chunks, "fmt ", fmt);
        put_chunk(chunks, "data", {0, 0, 0, 0});
        return riff(chunks);
    };
    const bytes plain_fmt = fmt_body({});
    const bytes extensible_fmt = fmt_body({1, 1, 8000, 16, true});
    bytes bad_guid = extensible_fmt;
    // Offset 30 lies in the GUID's fixed tail, behind the format code at 24 and 25. The code still
    // says PCM, so a reader that looked at nothing but the code would accept the file.
    bad_guid[30] ^= 1;
    bytes data_first;
    put_chunk(data_first, "data", {0, 0});
    put_chunk(data_first, "fmt ", fmt_body({}));
    bytes no_data;
    put_chunk(no_data, "fmt ", fmt_body({}));
    bytes fmt_cut;
    // Claims 40 bytes while 16 are present and nothing follows, so the file ends inside the chunk.
    put_chunk(fmt_cut, "fmt ", fmt_body({}), 40);
    bytes rifx = wav({}, {0, 0});
    // RIFX is the big-endian form of RIFF; the rest of the file stays as it was, which leaves the
    // tag as the sole reason to refuse it.
    rifx[3] = 'X';
    struct error_case {
        const char* name;
        bytes file;
        const char* says;
    };
    // `says` is a fragment that must occur in the message, so the words around it are free to
    // change. The last row claims 2 bytes per frame where two 16-bit channels need 4. The row with
    // 14 bytes falls two short of the smallest fmt body.
    const error_case cases[] = {
        {"empty", {}, "not a WAVE file"},
        {"RIFX", rifx, "no RIFF/WAVE header"},
        {"header only", riff({}), "no fmt chunk"},
        {"no data", riff(no_data), "no data chunk"},
        {"data before fmt", riff(data_first), "before the fmt chunk"},
        {"fmt cut by the end", riff(fmt_cut), "cut short"},
        {"fmt of 14 bytes", fmt_only(bytes(plain_fmt.begin(), plain_fmt.begin() + 14)), "at least 16"},
        {"0 channels", fmt_only(fmt_body({1, 0, 8000, 16})), "0 channels"},
        {"9 channels", fmt_only(fmt_body({1, 9, 8000, 16})), "9 channels; at most 8"},
        {"rate 0", fmt_only(fmt_body({1, 1, 0, 16})), "0 Hz"},
        {"12-bit pcm", fmt_only(fmt_body({1, 1, 8000, 12})), "12-bit PCM"},
        {"16-bit float", fmt_only(fmt_body({3, 1, 8000, 16})), "16-bit float"},
        {"ADPCM", fmt_only(fmt_body({2, 1, 8000, 4})), "unsupported sample format 2"},
        {"extensible too short", fmt_only(bytes(extensible_fmt.begin(), extensible_fmt.begin() + 24)), "40 are needed"},
        {"extensible, unknown GUID", fmt_only(bad_guid), "unknown sub-format"},
        {"block align below a frame", fmt_only(fmt_body({1, 2, 8000, 16, false, 0, 2})), "block align of 2"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.name);
        const wav_result result = read_wav(c.file);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    }
}

// A WAV stream made as it is read: 16-bit mono, sample n of the data is n % 32768, and the
// data chunk claims `claimed` frames while `present` follow. Counts its restarts.
class made_input : public byte_input {
public:
    made_input(uint32_t rate, uint64_t claimed, uint64_t present) : present_(present) {
        // With no chunks passed in, `riff` gives the bare 12-byte header, whose size field stays 4
        // whatever is appended afterwards.
        header_ = riff({});
        bytes chunks;
        put_chunk(chunks, "fmt ", fmt_body({1, 1, rate, 16}));
        put_tag(chunks, "data");
        // Two bytes per 16-bit mono frame. The field has 32 bits, so `claimed` must stay below
        // 2^31 to be written as given.
        put32(chunks, uint32_t(claimed * 2));
        header_.insert(header_.end(), chunks.begin(), chunks.end());
    }
    // Fills the whole request unless the made stream ends first, so a result below `size` means
    // the end. A request may start or stop in the middle of a sample, as the position is kept in
    // bytes.
    size_t read(uint8_t* into, size_t size) override {
        size_t n = 0;
        for (; n < size && at_ < header_.size() + present_ * 2; ++n, ++at_) {
            if (at_ < header_.size()) {
                into[n] = header_[at_];
            } else {
                const uint64_t byte = at_ - header_.size();
                // Frame n occupies bytes 2n and 2n + 1, low byte first: frame 300 is 0x012C and
                // reads as 2C 01. The remainder stays below 32768, so no value turns negative as a
                // signed 16-bit sample.
                const uint16_t value = uint16_t(byte / 2 % 32768);
                into[n] = uint8_t(byte % 2 ? value >> 8 : value);
            }
        }
        return n;
    }
    bool restart() override {
        // Goes back to the header and not to the first sample, so whoever restarts the input meets
        // the header again.
        at_ = 0;
        ++restarts;
        return true;
    }
    int restarts = 0;

private:
    bytes header_;
    uint64_t present_;
    uint64_t at_ = 0;
};

// Mirrors `made_input` after the reader's division by 32768, exactly, since 15-bit values fit a
// float. `frame` must not be negative, because the remainder would keep its sign.
float made_sample(int64_t frame) { return float(frame % 32768) / 32768.0f; }

struct opened_stream {
    std::shared_ptr<streamed_source> source;
    // Borrowed: the object itself is handed to `streamed_source::open`, so use this pointer only
    // while `source` is set.
    made_input* input;
    std::vector<std::string> notices;
    std::string error;
};

std::unique_ptr<opened_stream> open_made(uint32_t rate, uint64_t claimed, uint64_t present, bool estimated = false) {
    auto opened = std::make_unique<opened_stream>();
    auto input = std::make_unique<made_input>(rate, claimed, present);
    opened->input = input.get();
    stream_options options;
    options.length_estimated = estimated;
    // The callback keeps the address of `notices`. It stays valid after the return because the
    // struct lives on the heap and just its owning pointer moves; an `opened_stream` returned by
    // value could leave the callback with a stale address.
    options.notice = [notices = &opened->notices](const std::string& text) { notices->push_back(text); };
    opened->source = streamed_source::open(std::move(input), std::move(options), opened->error);
    return opened;
}

TEST(StreamedSource, LoopsByStartingTheInputAgainAndLearnsTheLength) {
    auto s = open_made(8000, 10, 10);
    ASSERT_TRUE(s->source) << s->error;
    EXPECT_TRUE(s->source->loops_itself());
    EXPECT_EQ(s->source->frames(), 0u);  // not yet read to the end
    // The 9s cannot occur in the made signal, so an element that `read` failed to write would
    // show.
    std::vector<float> out(5, 9.0f);
    s->source->read(8, 5, out.data());  // frames 8, 9, then the next pass: 0, 1, 2
    EXPECT_EQ(out, (std::vector<float>{made_sample(8), made_sample(9), 0, made_sample(1), made_sample(2)}));
    // Crossing the end during the read above is what taught the source its length; before that it
    // answered 0.
    EXPECT_EQ(s->source->frames(), 10u);
    EXPECT_EQ(s->input->restarts, 1);
    s->source->read(-2, 3, out.data());  // before the start: silence
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(s->notices.empty());
}

TEST(StreamedSource, ATrackLongerThanItsWindowIsReadForwardAndBackInTheSameMemory) {
    // Two minutes at 8 kHz, four times the window: any frame reads as the made signal.
    const uint64_t length = 8000 * 120;
    auto s = open_made(8000, length, length);
    ASSERT_TRUE(s->source) << s->error;
    const size_t window = s->source->window_frames();
    // The track must be well over the window, or the reads below could be served without moving
    // it.
    ASSERT_LT(window * 3, length);
    std::vector<float> out(4);
    // The order matters: forward, across the end, back to the middle, back to the start, then far
    // ahead. From length - 2 the four frames are the last two and then 0 and 1; length * 5 + 3 is
    // frame 3 of the sixth pass.
    for (const int64_t first : {int64_t(1000), int64_t(length) - 2, int64_t(500000), int64_t(7), int64_t(length) * 5 + 3}) {
        SCOPED_TRACE(first);
        s->source->read(first, 4, out.data());
        for (int64_t i = 0; i < 4; ++i) EXPECT_EQ(out[size_t(i)], made_sample((first + i) % int64_t(length)));
    }
    EXPECT_EQ(s->source->frames(), length);
    EXPECT_EQ(s->source->window_frames(), window);
    // A read longer than the window widens it and still answers the signal.
    std::vector<float> wide(window * 2);
    s->source->read(100, wide.size(), wide.data());
    // The last frame is 100 + 2 * window - 1. With the window below a third of the track this
    // stays short of the end, so the expected value needs no wrapping.
    EXPECT_EQ(wide.back(), made_sample(100 + int64_t(wide.size()) - 1));
    EXPECT_EQ(wide.front(), made_sample(100));
}

TEST(StreamedSource, AShortDataChunkEndsEarlyOnceAndEmptyDataIsRefused) {
    struct stream_case {
        const char* name;
        uint64_t claimed, present;
        bool estimated;
        uint64_t length;
        std::vector<std::string> notices;
    };
    // An exact claim limits the track: 10 claimed and 40 present give 10 frames. An estimate does
    // not, and the same numbers give 40. A stream that ends before its claim gives one notice with
    // the time reached, 600000 frames at 8000 Hz being 1:15. An estimate may miss by a little
    // without a notice: 8000 of 8100 passes, while 16000 of 80000 is reported.
    const stream_case cases[] = {
        {"whole", 100, 100, false, 100, {}},
        {"cut", 100000, 40, false, 40, {"ends early at 0:00"}},
        {"cut after 75 s", 8000 * 200, 8000 * 75, false, 8000 * 75, {"ends early at 1:15"}},
        {"trailing bytes past the claim", 10, 40, false, 10, {}},
        {"a decoder's estimate, a little long", 8100, 8000, true, 8000, {}},
        {"a decoder's estimate, short", 10, 40, true, 40, {}},
        {"a decoder's stream cut", 8000 * 10, 8000 * 2, true, 8000 * 2, {"ends early at 0:02"}},
    };
    for (const stream_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = open_made(8000, c.claimed, c.present, c.estimated);
        ASSERT_TRUE(s->source) << s->error;
        std::vector<float> out(16);
        // Each read starts 8 frames before an end and takes 16, so it crosses the loop point.
        // Three passes show that a notice is not repeated when the same end is met again.
        for (int pass = 0; pass < 3; ++pass) s->source->read(int64_t(c.length) * pass + int64_t(c.length) - 8, 16, out.data());
        EXPECT_EQ(s->source->frames(), c.length);
        EXPECT_EQ(s->notices, c.notices);
        EXPECT_EQ(out[8], made_sample(0));  // the frame after the end is the first again
    }
    auto empty = open_made(8000, 0, 0);
    EXPECT_FALSE(empty->source);
    EXPECT_EQ(empty->error, "no audio could be decoded from it");
    // A claim of 100 frames does not help when no sample follows it: a source that loops needs at
    // least one frame.
    auto cut_in_frame = open_made(8000, 100, 0);
    EXPECT_FALSE(cut_in_frame->source);
}

// Seconds are cut and not rounded, so 75.5 reads 1:15. The hour field appears when it is needed:
// 10861 seconds are 3 h, 1 min and 1 s, and the minutes then take two digits.
TEST(StreamedSource, TimesAsAPlayerShowsThem) {
    EXPECT_EQ(minutes_and_seconds(0.99), "0:00");
    EXPECT_EQ(minutes_and_seconds(75.5), "1:15");
    EXPECT_EQ(minutes_and_seconds(3 * 3600 + 61), "3:01:01");
}

namespace {
// A source whose every channel is a function of the frame, silent outside [0, frames).
class function_source : public audio_source {
public:
    // `f` is kept and called at each read, so whatever it captures by reference must outlive the
    // source.
    function_source(uint32_t rate, uint32_t channels, uint64_t frames, std::function<double(int64_t, uint32_t)> f)
        : rate_(rate), channels_(channels), frames_(frames), f_(std::move(f)) {}
    uint32_t sample_rate() const override { return rate_; }
    uint32_t channels() const override { return channels_; }
    // A mask that does not follow from any channel count used here, so a test can tell that it was
    // passed on and not worked out anew.
    uint32_t channel_mask() const override { return 0x1234; }
    uint64_t frames() const override { return frames_; }
    // Writes whole frames, the channels side by side, so `out` needs room for count * channels
    // values. `first` may be negative; outside the track `f_` is not called.
    void read(int64_t first, size_t count, float* out) const override {
        for (size_t i = 0; i < count; ++i) {
            const int64_t frame = first + int64_t(i);
            for (uint32_t c = 0; c < channels_; ++c)
                *out++ = frame >= 0 && uint64_t(frame) < frames_ ? float(f_(frame, c)) : 0.0f;
        }
    }

private:
    uint32_t rate_, channels_;
    uint64_t frames_;
    std::function<double(int64_t, uint32_t)> f_;
};

float at(const audio_block& block, uint32_t bin, uint32_t channel) {
    // Values are interleaved by channel: with 3 channels, bin 5 of channel 1 is value 5 * 3 + 1 =
    // 16.
    return block.data()[bin * block.channel_count() + channel];
}
}  // namespace

TEST(SpectrumAnalyser, SineOnABinReadsItsAmplitudeThereOnEachChannel) {
    // Channel c carries a sine on bin first_bin + 7c of amplitude 1 / (c + 1).
    struct sine_case {
        uint32_t fft;
        uint32_t rate;
        uint32_t channels;
        uint32_t first_bin;
    };
    // The bins must stay below fft / 2 for the last channel too: in the 8-channel row that is 100
    // + 49 = 149 of 512.
    for (const sine_case& s : {sine_case{128, 8000, 1, 5}, sine_case{2048, 44100, 2, 46}, sine_case{4096, 96000, 3, 300},
                               sine_case{1024, 48000, 8, 100}, sine_case{65536, 192000, 2, 1000}}) {
        SCOPED_TRACE(testing::Message() << "fft " << s.fft << ", " << s.channels << " channels");
        // The frequency makes a whole number of turns in `fft` frames, which puts it exactly on
        // its bin. The phase of 0.3 per channel shows that the magnitude does not depend on where
        // the sine starts.
        const function_source source(s.rate, s.channels, 1 << 20, [&](int64_t n, uint32_t c) {
            return std::sin(2 * std::numbers::pi * (s.first_bin + 7.0 * c) * double(n) / s.fft + 0.3 * c) / (c + 1);
        });
        spectrum_analyser analyser;
        audio_block block;
        // The centre lies 2^19 frames from both ends of the source, more than half of the largest
        // transform, so no window reaches into the silence outside.
        ASSERT_TRUE(analyser.analyse(source, 1 << 19, s.fft, block));
        for (uint32_t c = 0; c < s.channels; ++c) {
            const uint32_t bin = s.first_bin + 7 * c;
            EXPECT_NEAR(at(block, bin, c), 1.0 / (c + 1), 1e-4) << "channel " << c;
            uint32_t peak = 0;
            for (uint32_t k = 0; k < s.fft / 2; ++k) if (at(block, k, c) > at(block, peak, c)) peak = k;
            EXPECT_EQ(peak, bin);
            // A Hann window leaks into the two neighbours only.
            for (uint32_t k = 0; k < s.fft / 2; ++k)
                if (k + 1 < bin || k > bin + 1) {
                    ASSERT_LT(at(block, k, c), 1e-4) << "bin " << k << " channel " << c;
                }
        }
    }
}

TEST(SpectrumAnalyser, SineBetweenBinsAndConstantOffset) {
    // 40.5 turns in 1024 frames lie midway between bins 40 and 41, so both must read the same: 8 /
    // (3 * pi) = 0.8488 of the amplitude.
    const function_source half_bin(44100, 1, 8192, [](int64_t n, uint32_t) { return std::sin(2 * std::numbers::pi * 40.5 * double(n) / 1024); });
    const function_source offset(44100, 2, 8192, [](int64_t, uint32_t c) { return c ? -0.25 : 0.5; });
    spectrum_analyser analyser;
    audio_block block;
    ASSERT_TRUE(analyser.analyse(half_bin, 4096, 1024, block));
    EXPECT_NEAR(at(block, 40, 0), 0.8488, 1e-3) << "the Hann window's scalloping loss";
    EXPECT_NEAR(at(block, 41, 0), 0.8488, 1e-3);
    ASSERT_TRUE(analyser.analyse(offset, 4096, 1024, block));
    // Bin 0 has no mirror image and is not doubled, so a constant 0.5 reads 0.5. Magnitudes have
    // no sign, hence 0.25 for the channel held at -0.25.
    EXPECT_NEAR(at(block, 0, 0), 0.5, 1e-6);
    EXPECT_NEAR(at(block, 0, 1), 0.25, 1e-6);
    // Bin 1 is passed over because the window spreads the constant into it; bin 2 is the first
    // that should be empty.
    EXPECT_NEAR(at(block, 2, 0), 0.0, 1e-6);
}

TEST(SpectrumAnalyser, MatchesADirectTransform) {
    // One, two and three channels: a lone channel, a pair, and a pair with one left over.
    for (uint32_t channels : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        // The fixed seed gives the same signal on each run, so a failure can be repeated.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::vector<double> signal(channels * 256);
        for (double& v : signal) v = value(random);
        const function_source source(8000, channels, 256,
                                     [&](int64_t n, uint32_t c) { return double(float(signal[size_t(n) * channels + c])); });
        spectrum_analyser analyser;
        audio_block block;
        // Centre 128 with 256 points covers frames 0 to 255, the whole signal and nothing outside
        // it.
        ASSERT_TRUE(analyser.analyse(source, 128, 256, block));
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t k = 0; k < 128; ++k) {
                double re = 0, im = 0;
                for (uint32_t n = 0; n < 256; ++n) {
                    // Dividing by 256 and not 255 makes the window periodic: the weight is 0 at n
                    // = 0 and 1 at n = 128, and the weights sum to 128.
                    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / 256);
                    // Rounded to float first, because that is what the source hands to the
                    // analyser; otherwise the two sums would start from different input.
                    const double x = w * double(float(signal[n * channels + c]));
                    re += x * std::cos(2 * std::numbers::pi * k * n / 256);
                    im -= x * std::sin(2 * std::numbers::pi * k * n / 256);
                }
                // Dividing by 128, the sum of the window's weights, undoes the window. The factor
                // 2 brings in the mirrored negative frequency, which bin 0 lacks, so it is halved
                // back there.
                const double expected = std::sqrt(re * re + im * im) * 2 / 128 * (k == 0 ? 0.5 : 1.0);
                ASSERT_NEAR(at(block, k, c), expected, 1e-5) << "bin " << k << " channel " << c;
            }
        }
    }
}

TEST(SpectrumAnalyser, WindowCoversTheFramesAroundTheCentre) {
    // An impulse at frame p: seen only for p in [centre - F/2 + 1, centre + F/2 - 1] (the
    // first frame has weight 0), and then flat at w * 2 / sum.
    const int64_t centre = 1000;
    const uint32_t fft = 128;
    struct impulse_case {
        int64_t frame;
        bool seen;
    };
    // The window runs from frame 936 to 1063. Frame 936 is inside it but has weight 0, and 1064 is
    // the first frame past its end, so the rows stand on both sides of each edge.
    for (const impulse_case& c : {impulse_case{centre - 64, false}, impulse_case{centre - 63, true},
                                  impulse_case{centre, true}, impulse_case{centre + 63, true}, impulse_case{centre + 64, false}}) {
        const function_source source(8000, 1, 4000, [&](int64_t n, uint32_t) { return n == c.frame ? 1.0 : 0.0; });
        spectrum_analyser analyser;
        audio_block block;
        ASSERT_TRUE(analyser.analyse(source, centre, fft, block));
        // The impulse's offset in the window is frame - 936. At the centre that is 64 of 128,
        // where the cosine is -1 and the weight is 1.
        const double weight = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(c.frame - centre + 64) / fft);
        // 64 is the sum of the weights for 128 points. A single impulse has the same magnitude in
        // all bins apart from bin 0, so checking bin 10 is enough.
        const double expected = c.seen ? weight * 2 / 64 : 0.0;
        EXPECT_NEAR(at(block, 10, 0), expected, 1e-7) << c.frame;
        if (c.frame == centre) {
            EXPECT_NEAR(at(block, 10, 0), 2.0 / 64, 1e-9) << "full weight at the centre";
        }
    }
}

TEST(SpectrumAnalyser, FillsTheBlockAsTheContractSaysOrLeavesIt) {
    const function_source source(44100, 3, 10000, [](int64_t, uint32_t) { return 0.0; });
    spectrum_analyser analyser;
    audio_block block;
    // Runs from the smallest accepted size to the largest, 2^20. With the centre at frame 0 half
    // of each window lies before the track, which must not be an error.
    for (uint32_t fft : {128u, 256u, 2048u, 1u << 20}) {
        ASSERT_TRUE(analyser.analyse(source, 0, fft, block));
        EXPECT_EQ(block.sample_rate(), 44100u);
        EXPECT_EQ(block.channel_count(), 3u);
        EXPECT_EQ(block.channel_mask(), 0x1234u);
        EXPECT_EQ(block.sample_count(), fft / 2);
        EXPECT_EQ(block.data_size(), 3 * fft / 2);
    }
    analyser.analyse(source, 0, 256, block);
    // A mark that a refused call must leave alone. The block then holds 3 channels * 128 bins =
    // 384 values, and that size must not change either.
    block.data()[5] = 42.0f;
    // The sizes are below 128, above 2^20 or no power of two. 129 and 3000 are within the range,
    // so the range check alone would let them through.
    for (uint32_t fft : {0u, 1u, 64u, 100u, 129u, 3000u, 1u << 21, 1u << 31, 0xFFFFFFFFu}) {
        EXPECT_FALSE(analyser.analyse(source, 0, fft, block)) << fft;
        EXPECT_EQ(block.data_size(), 384u);
        EXPECT_EQ(block.data()[5], 42.0f);
    }
    // No channels means no values to compute, so this is refused although the size is valid.
    const function_source silent(44100, 0, 10, [](int64_t, uint32_t) { return 0.0; });
    EXPECT_FALSE(analyser.analyse(silent, 0, 256, block));
}

// The loudest samples a file can give (the reader clamps floats to +-2^40) in every shape the
// transform sums most: constant, alternating, and one channel against the other.
TEST(SpectrumAnalyser, TheLoudestSamplesGiveFiniteMagnitudes) {
    const double loudest = 0x1p40;
    spectrum_analyser analyser;
    audio_block block;
    for (uint32_t channels : {1u, 2u, 3u}) {
        // Channel 0 is constant; channels 1 and 2 alternate from frame to frame with opposite
        // signs. This puts the sums at their greatest in bin 0 and near the top of the spectrum.
        const function_source source(44100, channels, 1 << 21, [&](int64_t frame, uint32_t channel) {
            return channel == 0 ? loudest : (frame + channel) % 2 ? loudest : -loudest;
        });
        for (uint32_t fft : {128u, 8192u, 1u << 20}) {
            ASSERT_TRUE(analyser.analyse(source, 1 << 20, fft, block));
            // At 2^20 points the weights sum to 2^19, so a constant 2^40 adds up to 2^59. Its
            // square, 2^118, is still below the float limit of about 2^128.
            for (uint32_t i = 0; i < block.data_size(); ++i) {
                ASSERT_TRUE(std::isfinite(block.data()[i]) && block.data()[i] >= 0.0f)
                    << channels << " channels, fft " << fft << ", value " << i << ": " << block.data()[i];
            }
        }
    }
}

TEST(AudioSources, SilenceOutsideAndLoopingWraps) {
    pcm_audio audio;
    audio.sample_rate = 8000;
    audio.channels = 2;
    audio.samples = {1, -1, 2, -2, 3, -3};
    auto pcm = std::make_shared<pcm_source>(audio);
    std::vector<float> out(10, 9.0f);
    // The count is in frames, so 5 frames of two channels fill the 10 values.
    pcm->read(-2, 5, out.data());
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 1, -1, 2, -2, 3, -3}));
    // Frame 2 is the last of the track, so the two frames after it must be silent and not wrap
    // round; wrapping is the task of `looping_source`.
    pcm->read(2, 3, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 6), (std::vector<float>{3, -3, 0, 0, 0, 0}));

    const looping_source looped(pcm);
    looped.read(-4, 5, out.data());  // frames -4..0: 2, 0, 1, 2, 0
    EXPECT_EQ(out, (std::vector<float>{3, -3, 1, -1, 2, -2, 3, -3, 1, -1}));
    // 3000000002 is 3 * 1000000000 + 2, so this is frame 2 again, at a position beyond the signed
    // 32-bit range.
    looped.read(3000000002, 2, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{3, -3, 1, -1}));

    // A track of 0 frames has no remainder to take, so looping over it has to answer silence.
    const looping_source empty(std::make_shared<pcm_source>(pcm_audio{8000, 2, 0, {}}));
    empty.read(5, 2, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), std::vector<float>(4, 0.0f));
}

TEST(DemoSignal, RepeatablePeaksAtMinus6dBFSAndChangesOverTime) {
    const auto demo = std::make_shared<demo_source>();
    // A second, separate object: equal output shows that the signal depends on the frame number
    // and not on state carried between reads.
    const demo_source again;
    std::vector<float> all(2 * demo_frames), other(2 * demo_frames);
    demo->read(0, demo_frames, all.data());
    again.read(0, demo_frames, other.data());
    EXPECT_EQ(all, other) << "the same on every run";

    // -6 dBFS is an amplitude of 10^(-6/20) = 0.501; each channel reaches it within 1 %.
    for (uint32_t c = 0; c < 2; ++c) {
        float largest = 0.0f;
        for (size_t i = c; i < all.size(); i += 2) largest = std::max(largest, std::fabs(all[i]));
        EXPECT_LE(largest, 0.5012f) << "channel " << c;
        EXPECT_GE(largest, 0.495f) << "channel " << c;
    }

    // Per 2 kHz zone, the largest magnitude over both channels; the spectra a second apart
    // differ in most zones.
    spectrum_analyser analyser;
    audio_block block;
    auto zone_peaks = [&](double seconds) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // vector.
        EXPECT_TRUE(analyser.analyse(*demo, int64_t(seconds * demo_rate), 2048, block));
        std::vector<float> peaks(12, 0.0f);
        for (uint32_t k = 0; k < 1024; ++k)
            for (uint32_t c = 0; c < 2; ++c) {
                // Bin k lies at k * rate / 2048 Hz, and dividing by 2000 gives its zone. The 12
                // zones are enough for rates up to 48 kHz; a higher rate would index past the end
                // of `peaks`.
                float& peak = peaks[size_t(k * double(demo_rate) / 2048 / 2000)];
                peak = std::max(peak, at(block, k, c));
            }
        return peaks;
    };
    for (double seconds : {2.0, 6.0, 10.0, 14.0}) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        const std::vector<float> now = zone_peaks(seconds), later = zone_peaks(seconds + 1.0);
        int changed = 0;
        // A zone has changed when its two peaks differ by more than a tenth of the louder one. The
        // test is relative, so quiet zones count as much as loud ones; two silent zones count as
        // unchanged.
        for (size_t z = 0; z < 11; ++z) changed += std::fabs(now[z] - later[z]) > 0.1f * std::max(now[z], later[z]);
        EXPECT_GE(changed, 6);
        EXPECT_EQ(std::max_element(now.begin(), now.end()) - now.begin(), 0) << "the lead stands tallest";
        EXPECT_GT(now[0], 0.45f);
    }
}

TEST(PlaybackClock, PausesHoldsAndStopsFromZero) {
    // The clock asks the lambda for the time, so `advance` moves it without any waiting.
    realtime_clock::time_point now{};
    realtime_clock clock([&] { return now; });
    // The cast is needed because seconds held as a double do not convert implicitly to the clock's
    // integer ticks.
    auto advance = [&](double s) { now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s)); };
    EXPECT_EQ(clock.state(), playback_state::playing);
    advance(1.5);
    EXPECT_NEAR(clock.position(), 1.5, 1e-6);
    clock.pause();
    advance(2.0);
    EXPECT_EQ(clock.state(), playback_state::paused);
    EXPECT_NEAR(clock.position(), 1.5, 1e-6);
    // A second pause must change nothing. If it acted as a toggle, the next line would pause again
    // and the position would stay at 1.5 instead of reaching 2.5.
    clock.pause();
    clock.toggle_pause();
    advance(1.0);
    EXPECT_NEAR(clock.position(), 2.5, 1e-6);
    clock.stop();
    // Time passing while stopped must not count: the position below is still 0, and after the
    // restart 0.25 s give 0.25.
    advance(1.0);
    EXPECT_EQ(clock.state(), playback_state::stopped);
    EXPECT_EQ(clock.position(), 0.0);
    clock.toggle_pause();
    advance(0.25);
    EXPECT_EQ(clock.state(), playback_state::playing);
    EXPECT_NEAR(clock.position(), 0.25, 1e-6);
    clock.play();
    EXPECT_NEAR(clock.position(), 0.25, 1e-6) << "play while playing changes nothing";
}

namespace {
// A sound output whose position the test sets, recording what the clock asks of it.
struct stand_in_output : audio_output {
    double played = 0.0;
    // One entry per call with a space behind it, so a single comparison checks the kind, number
    // and order of the calls.
    std::string calls;
    double played_seconds() const override { return played; }
    void pause() override { calls += "pause "; }
    void resume() override { calls += "resume "; }
    // Sets the position back as well, so that the clock finds 0 when it plays again.
    void restart() override {
        calls += "restart ";
        played = 0.0;
    }
};
}  // namespace

TEST(PlaybackClock, OutputClockFollowsTheOutputAndDrivesIt) {
    stand_in_output output;
    output_clock clock(output);
    EXPECT_EQ(clock.state(), playback_state::playing);
    output.played = 1.25;
    EXPECT_EQ(clock.position(), 1.25) << "the position is what the output has played";
    clock.toggle_pause();
    EXPECT_EQ(clock.state(), playback_state::paused);
    EXPECT_EQ(output.calls, "pause ");
    clock.pause();
    // The log is compared as a whole, so an extra call would show at once.
    EXPECT_EQ(output.calls, "pause ") << "pausing twice pauses the output once";
    EXPECT_EQ(clock.position(), 1.25);
    clock.toggle_pause();
    EXPECT_EQ(clock.state(), playback_state::playing);
    output.played = 2.5;
    EXPECT_EQ(clock.position(), 2.5);
    clock.play();
    EXPECT_EQ(output.calls, "pause resume ") << "play while playing changes nothing";
    clock.stop();
    EXPECT_EQ(clock.state(), playback_state::stopped);
    EXPECT_EQ(clock.position(), 0.0);
    // A second stop must not reach the output, so the log below holds one restart.
    clock.stop();
    EXPECT_EQ(output.calls, "pause resume restart ");
    // Playing from stopped sends resume and not another restart, because `stop` has already put
    // the output back to its beginning.
    clock.play();
    output.played = 0.5;
    EXPECT_EQ(clock.state(), playback_state::playing);
    EXPECT_EQ(clock.position(), 0.5) << "from stopped the output starts again at 0";
    EXPECT_EQ(output.calls, "pause resume restart resume ");
}

namespace {
// Gives each test its own registry, clock, level and renderer. The service keeps shared ownership
// of the source, the clock and the level, so what a test changes in them is what the next spectrum
// uses.
class AudioVisTest : public ::testing::Test {
protected:
    void SetUp() override {
        recording_gdi::reset();
        renderer_set_defaults(r);
        register_audio_vis(registry, {source, clock, level});
        // The host interface is process-wide, so it has to be set before a test starts the
        // renderer.
        set_current_host_api(&registry);
    }
    void TearDown() override {
        renderer_free(r);
        // The registry is a member and goes away with the fixture, so the process-wide pointer
        // must not be left on it.
        set_current_host_api(nullptr);
        // Counted after `renderer_free`, so a bitmap still alive at this point has leaked.
        EXPECT_EQ(recording_gdi::live_dibs(), 0u);
    }
    // The service reference ends with this function, so the returned stream has to work without
    // the caller holding the service.
    counted_ptr<vis_stream> open_stream() {
        counted_ptr<vis_service> service;
        get_single_service(registry, vis_service_class, service);
        counted_ptr<vis_stream> stream;
        service->open_stream(stream, 0);
        return stream;
    }
    // The analyser's own magnitudes of the frames the stream takes at 1 s, before gain and scale.
    std::vector<float> magnitudes_at_one_second() const {
        spectrum_analyser analyser;
        audio_block raw;
        // Frame 48000 is 1 s at 48 kHz, and the size equals the one the tests ask of the stream,
        // so the values can be compared one by one.
        EXPECT_TRUE(analyser.analyse(*source, 48000, 2048, raw));
        return std::vector<float>(raw.data(), raw.data() + raw.data_size());
    }
    bool all_background_above_ticks() const {
        const uint32_t w = uint32_t(r.bitmap_width), h = uint32_t(r.bitmap_height);
        // Rows are stored from the bottom up, so starting at 2 * w skips the two lowest rows,
        // where the ticks are drawn.
        for (uint32_t i = 2 * w; i < w * h; ++i) if (r.pixels[i] != model_pixel(r.display_color)) return false;
        return true;
    }

    // 10 s of a full-scale 1 kHz sine at 48 kHz, then silence to the loop point at 12 s.
    std::shared_ptr<const audio_source> source = std::make_shared<function_source>(
        48000, 2, 12 * 48000, [](int64_t n, uint32_t) { return n < 480000 ? std::sin(2 * std::numbers::pi * 1000 * double(n) / 48000) : 0.0; });
    std::shared_ptr<manual_clock> clock = std::make_shared<manual_clock>();
    std::shared_ptr<spectrum_level> level = std::make_shared<spectrum_level>();
    service_registry registry;
    spectrum_renderer r;
};
}  // namespace

// The level scale by its own definition: 80 dB shown, a magnitude m at gain g reads
// 1 + 20 log10(m g) / 80, at least 0; the analyser's magnitudes of the same frames are the input.
float expected_level(float magnitude, float gain) {
    // Magnitude 1 at gain 1 gives 1, and 0.1 gives 1 - 20 / 80 = 0.75. Zero has a logarithm of
    // minus infinity, which `max` turns into 0. There is no upper limit, so a gain can lift a
    // level above 1.
    return float(std::max(0.0, 1.0 + 20.0 * std::log10(double(magnitude) * gain) / 80.0));
}

TEST_F(AudioVisTest, StreamTimeFollowsTheClockRoundTheLoop) {
    counted_ptr<vis_stream> stream = open_stream();
    ASSERT_TRUE(stream);
    struct time_case {
        playback_state state;
        double position;
        bool answer;
        double time;
    };
    // The track lasts 12 s: 27.5 - 24 = 3.5, and 12.0 wraps to 0. While paused the stream still
    // answers a time; while stopped it answers false, and `time` is then not examined.
    for (const time_case& c : {time_case{playback_state::playing, 3.25, true, 3.25}, time_case{playback_state::playing, 27.5, true, 3.5},
                               time_case{playback_state::paused, 12.0, true, 0.0}, time_case{playback_state::stopped, 5.0, false, 0.0}}) {
        clock->set(c.state, c.position);
        double time = -1.0;
        EXPECT_EQ(stream->get_playback_time(time), c.answer) << c.position;
        if (c.answer) {
            EXPECT_NEAR(time, c.time, 1e-12) << c.position;
        }
    }
    audio_block block;
    // 1e300 is finite, but no 64-bit frame number can hold it, so a test for infinity and NaN
    // alone would not catch it.
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300}) EXPECT_FALSE(stream->get_spectrum(block, bad, 2048));
    EXPECT_FALSE(stream->get_spectrum(block, 1.0, 1000));
    ASSERT_TRUE(stream->get_spectrum(block, 1.0, 2048));
    // 1000 Hz lies between bins 42 and 43: a magnitude of 0.84 +- 0.16 at the gain of that spectrum.
    EXPECT_NEAR(at(block, 1000 * 2048 / 48000, 1), expected_level(0.84f, level->gain), 0.02);
}

TEST_F(AudioVisTest, PanelShowsTheSineHoldsWhilePausedAndClearsOnStop) {
    clock->set(playback_state::playing, 1.0);
    renderer_init(r);
    renderer_resize(r, 400, 64);
    // The time must move on after the start, because an update at an unchanged time leaves the
    // frame as it is.
    clock->set_position(1.01);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_EQ(r.layout_rate, 48000u);
    // 1000 Hz lies in the first zone: the tallest bar is there and nearly full height.
    uint32_t tallest_column = 0, tallest = 0;
    for (uint32_t c = 0; c < uint32_t(r.bitmap_width); ++c) {
        // Counts upward from the bottom row until the background colour appears, which gives the
        // height of the bar in this column.
        uint32_t h = 0;
        while (h < uint32_t(r.bitmap_height) && r.pixels[h * uint32_t(r.bitmap_width) + c] != model_pixel(r.display_color)) ++h;
        if (h > tallest) { tallest = h; tallest_column = c; }
    }
    EXPECT_LE(tallest_column, uint32_t(r.zone_last_column[0]));
    // The bound comes to 43 of the 64 rows.
    EXPECT_GE(tallest, uint32_t(0.8 * 64 * 0.84));

    clock->set(playback_state::paused, 1.01);
    EXPECT_FALSE(renderer_update(r, false)) << "paused: the time stands, the frame stays";
    // 11 s falls into the silent part between 10 s and the loop point at 12 s.
    clock->set(playback_state::playing, 11.0);
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_TRUE(all_background_above_ticks()) << "silence after the sine";
    clock->set(playback_state::playing, 13.0);  // looped back into the sine
    ASSERT_TRUE(renderer_update(r, false));
    EXPECT_FALSE(all_background_above_ticks());
    clock->set(playback_state::stopped, 0.0);
    EXPECT_TRUE(renderer_update(r, false)) << "one update clears the bars";
    EXPECT_TRUE(all_background_above_ticks());
    // With the bars already cleared, a further update while stopped has nothing to draw.
    EXPECT_FALSE(renderer_update(r, false));
}

TEST_F(AudioVisTest, FixedGainShowsMagnitudesInDecibelsLiveAndTheLoudestLevelIsKept) {
    counted_ptr<vis_stream> stream = open_stream();
    const std::vector<float> raw = magnitudes_at_one_second();
    audio_block block;
    level->automatic = false;
    // A gain of 4 adds 12 dB and can push levels past 1. A gain of 0.001 takes away 60 dB, so
    // magnitudes of 0.1 and below read 0. The three values thus cover the open top and the floor
    // of the scale.
    for (float gain : {1.0f, 4.0f, 0.001f}) {
        SCOPED_TRACE(gain);
        level->gain = gain;
        ASSERT_TRUE(stream->get_spectrum(block, 1.0, 2048));
        ASSERT_EQ(block.data_size(), raw.size());
        float loudest = 0.0f;
        for (uint32_t i = 0; i < block.data_size(); ++i) {
            const float want = expected_level(raw[i], gain);
            EXPECT_NEAR(block.data()[i], want, 1e-5f) << "value " << i << " of magnitude " << raw[i];
            loudest = std::max(loudest, want);
        }
        // `loudest` is the highest level over both channels after the gain, and not the highest
        // raw magnitude.
        EXPECT_NEAR(level->loudest, loudest, 1e-5f);
        EXPECT_EQ(level->gain, gain) << "a fixed gain stays";
    }
    // The full-scale sine lies between bins (0.85 to 1.0): -1.4 to 0 dB, read 0.98 to 1.0.
    level->gain = 1.0f;
    ASSERT_TRUE(stream->get_spectrum(block, 1.0, 2048));
    EXPECT_GE(level->loudest, 0.98f);
    EXPECT_LE(level->loudest, 1.0f);
    ASSERT_TRUE(stream->get_spectrum(block, 11.0, 2048));
    EXPECT_EQ(level->loudest, 0.0f) << "silence";
    EXPECT_EQ(*std::max_element(block.data(), block.data() + block.data_size()), 0.0f);
}

TEST_F(AudioVisTest, AutomaticGainBringsTheLoudestOfTheLastSecondsToSevenEighths) {
    counted_ptr<vis_stream> stream = open_stream();
    const std::vector<float> raw = magnitudes_at_one_second();
    // The largest magnitude over both channels, which is what the automatic gain is measured
    // against.
    const float sine = *std::max_element(raw.begin(), raw.end());
    audio_block block;
    ASSERT_TRUE(level->automatic) << "the default";
    ASSERT_TRUE(stream->get_spectrum(block, 1.0, 2048));
    // The held magnitude is the sine's: +8 dB (gain 2.5 / m) reads 1.1.
    EXPECT_NEAR(level->gain, 2.5f / sine, 1e-3f);
    // A factor of 2.5 is 7.96 dB, and 1 + 7.96 / 80 = 1.0995.
    EXPECT_NEAR(level->loudest, 1.1f, 1e-3f);
    ASSERT_TRUE(stream->get_spectrum(block, 11.0, 2048));
    // Ten seconds on, in silence: the held magnitude has fallen 30 dB.
    EXPECT_NEAR(level->gain, 2.5f / sine * std::pow(10.0f, 1.5f), 0.05f);
    // Silence times any gain is still silence, so the raised gain does not lift the level.
    EXPECT_EQ(level->loudest, 0.0f);
}

TEST(AutoGain, RisesAtOnceFallsThreeDecibelsASecondAndStopsAtSixtyDecibels) {
    struct step {
        float loudest;
        double time;
        double held;  // by the rule: the louder of the new magnitude and the last held one fallen 3 dB/s
    };
    // 3 dB down is a factor of 10^(-0.15), about 0.708.
    const double fall_1s = std::pow(10.0, -3.0 / 20);
    // The steps run on one object and each builds on the one before, so their order matters. In
    // the second, 0.5 has fallen to 0.354, still above the new 0.25, so 0.354 is held. Going back
    // to 0.5 s costs nothing but does move the reference time, so the next step at 2.5 s counts
    // two seconds of fall: 0.9 * 0.501 = 0.451.
    const step steps[] = {
        {0.5f, 1.0, 0.5},                           // the first spectrum sets it
        {0.25f, 2.0, 0.5 * fall_1s},                // one second later: fallen 3 dB, above the new one
        {0.9f, 2.5, 0.9},                           // a louder one: at once
        {0.1f, 2.5, 0.9},                           // the same time: nothing falls
        {0.1f, 0.5, 0.9},                           // back round the loop: nothing falls
        {0.0f, 2.5, 0.9 * fall_1s * fall_1s},       // two seconds of silence after the loop point
        {std::nanf(""), 2.5, 0.9 * fall_1s * fall_1s},  // a NaN holds nothing
    };
    auto_gain gain;
    for (const step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.loudest << " at " << s.time);
        gain.observe(s.loudest, s.time);
        EXPECT_NEAR(gain.held(), s.held, 1e-6);
        // The gain is 2.5 over the held magnitude: 0.5 gives 5 and 0.9 gives 2.78. The tolerance
        // grows with the expected value, so each step is checked to the same relative accuracy.
        EXPECT_NEAR(gain.gain(), 2.5 / s.held, 1e-4 * 2.5 / s.held);
    }
    // Nearly 1000 s at 3 dB a second would take the held magnitude down by almost 3000 dB and the
    // quotient far past any useful gain, so the limit decides the result.
    gain.observe(0.0f, 1000.0);
    EXPECT_EQ(gain.gain(), 1000.0f) << "silence is raised by 60 dB at most";
    // Before any observation nothing is held, and the gain starts at the same limit instead of
    // dividing by zero.
    auto_gain fresh;
    EXPECT_EQ(fresh.gain(), 1000.0f);
}
