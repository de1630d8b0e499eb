// The WAV reader over any bytes, and the analyser over whatever it reads.
#include <cmath>
#include <cstdint>
#include <memory>

#include "check.h"
#include "standins/audio/spectrum_analyser.h"
#include "standins/audio/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wav_result result = read_wav(std::span<const uint8_t>(data, size));
    if (!result.ok()) {
        FUZZ_CHECK(result.audio.samples.empty());
        return 0;
    }
    const pcm_audio& audio = result.audio;
    FUZZ_CHECK(audio.channels >= 1 && audio.channels <= 8);
    FUZZ_CHECK(audio.sample_rate > 0);
    FUZZ_CHECK(audio.samples.size() % audio.channels == 0);
    FUZZ_CHECK(audio.samples.size() <= size);  // at least a byte per sample
    for (float v : audio.samples) FUZZ_CHECK(std::isfinite(v));

    const uint64_t frames = audio.frames();
    // The move empties result.audio, which `audio` refers to, so the frame count is taken before
    // it and later checks ask `source`.
    auto source = std::make_shared<pcm_source>(std::move(result.audio));
    const looping_source looped(source);
    spectrum_analyser analyser;
    audio_block block;
    // The last input byte picks the centre: 200 with 150 frames gives frame 50. Having frames
    // implies size > 0, by the sample count check above.
    const int64_t centre = frames ? int64_t(data[size - 1] % frames) : 0;
    FUZZ_CHECK(analyser.analyse(looped, centre, 128, block));
    // A 128-point transform yields 64 values per channel, so stereo gives 128 in all.
    FUZZ_CHECK(block.data_size() == 64 * source->channels());
    FUZZ_CHECK(block.sample_count() == 64 && block.sample_rate() == source->sample_rate());
    // Infinity passes here; negative values and NaN do not.
    for (uint32_t i = 0; i < block.data_size(); ++i) FUZZ_CHECK(block.data()[i] >= 0.0f && !std::isnan(block.data()[i]));
    return 0;
}
