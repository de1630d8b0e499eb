/*
 * Serves any requested frame range from audio of finite length: pcm_source pads with silence
 * outside its samples, and looping_source cuts a range at the loop points into reads that stay
 * within one pass.
 */
#include "standins/audio/audio_source.h"

#include <algorithm>

uint32_t default_channel_mask(uint32_t channels) {
    static const uint32_t masks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
    return channels <= 8 ? masks[channels] : 0;
}

void pcm_source::read(int64_t first, size_t count, float* out) const {
    const size_t channels = audio_.channels;
    std::fill(out, out + count * channels, 0.0f);
    const int64_t length = int64_t(audio_.frames());
    const int64_t end = first + int64_t(count);
    // With 10 frames, first -2 and count 5 copy frames 0 to 2, placed two frames into `out`.
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min(end, length);
    if (from >= to) return;
    std::copy(audio_.samples.begin() + from * int64_t(channels), audio_.samples.begin() + to * int64_t(channels),
              out + (from - first) * int64_t(channels));
}

void looping_source::read(int64_t first, size_t count, float* out) const {
    if (inner_->loops_itself()) return inner_->read(first, count, out);
    const uint64_t length = inner_->frames();
    const size_t channels = inner_->channels();
    if (length == 0) {
        std::fill(out, out + count * channels, 0.0f);
        return;
    }
    const int64_t span = int64_t(length);
    int64_t at = first % span;
    // The remainder keeps the sign of `first`: for length 10, frame -1 gives -1 and becomes 9.
    if (at < 0) at += span;
    while (count > 0) {
        const size_t run = size_t(std::min<uint64_t>(count, uint64_t(span - at)));
        inner_->read(at, run, out);
        out += run * channels;
        count -= run;
        at = 0;
    }
}
