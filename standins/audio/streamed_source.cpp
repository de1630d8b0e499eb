#include "standins/audio/streamed_source.h"

#include <algorithm>
#include <cstdio>

namespace {
// About 6 s at 44.1 kHz: the sound output's lead and the analyser's window both fit.
constexpr size_t default_window_frames = size_t(1) << 18;
constexpr size_t chunk_frames = 4096;
}  // namespace

std::string minutes_and_seconds(double seconds) {
    const long long whole = seconds > 0 ? (long long)(seconds) : 0;
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

streamed_source::streamed_source(std::unique_ptr<byte_input> input, stream_options options)
    : input_(std::move(input)), options_(std::move(options)) {
    reader_.emplace(*input_, options_.length_estimated);
}

std::shared_ptr<streamed_source> streamed_source::open(std::unique_ptr<byte_input> input, stream_options options,
                                                       std::string& error) {
    std::shared_ptr<streamed_source> source(new streamed_source(std::move(input), std::move(options)));
    error = source->reader_->start();
    if (!error.empty()) return nullptr;
    source->format_ = source->reader_->format();
    source->claimed_frames_ = source->reader_->claimed_frames();
    source->window_.assign(default_window_frames * source->format_.channels, 0.0f);
    std::lock_guard hold(source->lock_);
    source->decode_more(1);
    if (source->decoded_end_ == 0) {
        error = "no audio could be decoded from it";
        return nullptr;
    }
    return source;
}

uint64_t streamed_source::frames() const { return pass_frames_; }

size_t streamed_source::window_frames() const {
    std::lock_guard hold(lock_);
    return window_.size() / format_.channels;
}

bool streamed_source::restart_input() const {
    // A decoder's pipe opened again while the decoder of the pass before has not yet gone
    // may give the rest of that pass first: it is no WAV header, and the input starts again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!input_->restart()) return false;
        reader_.emplace(*input_, options_.length_estimated);
        if (reader_->start().empty()) return true;
    }
    return false;
}

void streamed_source::decode_more(size_t wanted) const {
    const size_t channels = format_.channels;
    const int64_t ring = int64_t(window_.size() / channels);
    while (wanted > 0 && !dead_) {
        chunk_.resize(chunk_frames * channels);
        const size_t got = reader_->read_frames(chunk_.data(), std::min(wanted, chunk_frames));
        if (got == 0) {
            // The end of a pass: the first one fixes the length of every pass.
            if (pass_frames_ == 0) {
                pass_frames_ = uint64_t(decoded_end_ - pass_start_);
                const uint64_t claimed = reader_->claimed_frames();
                // A decoder's claim is an estimate: a shortfall under a second or 2 % is no fault.
                const uint64_t slack =
                    options_.length_estimated ? std::max<uint64_t>(format_.sample_rate, claimed / 50) : 0;
                if (claimed > pass_frames_ + slack && options_.notice)
                    options_.notice("ends early at " + minutes_and_seconds(double(pass_frames_.load()) / format_.sample_rate));
            }
            if (pass_frames_ == 0 || !restart_input()) {
                dead_ = true;
                break;
            }
            pass_start_ = decoded_end_;
            continue;
        }
        for (size_t f = 0; f < got; ++f) {
            const size_t slot = size_t((decoded_end_ + int64_t(f)) % ring) * channels;
            std::copy_n(chunk_.data() + f * channels, channels, window_.data() + slot);
        }
        decoded_end_ += int64_t(got);
        held_ = std::min(held_ + int64_t(got), ring);
        wanted -= got;
    }
}

void streamed_source::read(int64_t first, size_t count, float* out) const {
    const size_t channels = format_.channels;
    std::fill(out, out + count * channels, 0.0f);
    const int64_t end = first + int64_t(count);
    if (end <= 0) return;
    const int64_t from = std::max<int64_t>(first, 0);
    std::lock_guard hold(lock_);
    if (int64_t(window_.size() / channels) < int64_t(count) + int64_t(chunk_frames)) {
        // A read longer than the ring: a ring that holds it, with the frames held so far.
        const int64_t old_ring = int64_t(window_.size() / channels);
        const int64_t new_ring = int64_t(count + chunk_frames);
        std::vector<float> larger(size_t(new_ring) * channels, 0.0f);
        for (int64_t frame = decoded_end_ - held_; frame < decoded_end_; ++frame)
            std::copy_n(window_.data() + size_t(frame % old_ring) * channels, channels,
                        larger.data() + size_t(frame % new_ring) * channels);
        window_.swap(larger);
    }
    const int64_t ring = int64_t(window_.size() / channels);
    // Each pass holds the same frames: a read behind what is held, or in a later pass than
    // the input's, starts the input at that pass.
    const int64_t length = int64_t(pass_frames_);
    const int64_t target_pass = length > 0 ? from / length * length : 0;
    const bool behind = from < decoded_end_ - held_;
    const bool later_pass = length > 0 && target_pass > pass_start_ && from > decoded_end_ + ring;
    if ((behind || later_pass) && !dead_) {
        if (restart_input()) {
            decoded_end_ = pass_start_ = target_pass;
            held_ = 0;
        } else {
            dead_ = true;
        }
    }
    // Frames before `from` that would not stay in the ring are decoded and let go.
    while (!dead_ && decoded_end_ < from - ring) decode_more(size_t(std::min<int64_t>(from - ring - decoded_end_, ring)));
    if (decoded_end_ < end) decode_more(size_t(end - decoded_end_));
    const int64_t held_from = std::max(from, decoded_end_ - held_);
    for (int64_t frame = held_from; frame < std::min(end, decoded_end_); ++frame)
        std::copy_n(window_.data() + size_t(frame % ring) * channels, channels, out + size_t(frame - first) * channels);
}
