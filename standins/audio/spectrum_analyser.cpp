#include "standins/audio/spectrum_analyser.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {
double sq(double x) { return x * x; }
}  // namespace

bool valid_fft_size(uint32_t fft_size) {
    return fft_size >= min_fft_size && fft_size <= max_fft_size && std::has_single_bit(fft_size);
}

void spectrum_analyser::prepare(uint32_t fft_size) {
    if (fft_size == size_) return;
    const double step = 2 * std::numbers::pi / fft_size;
    window_.resize(fft_size);
    double sum = 0.0;
    for (uint32_t n = 0; n < fft_size; ++n) {
        window_[n] = 0.5 - 0.5 * std::cos(step * n);
        sum += window_[n];
    }
    scale_ = 2.0 / sum;
    cos_.resize(fft_size / 2);
    sin_.resize(fft_size / 2);
    for (uint32_t k = 0; k < fft_size / 2; ++k) {
        cos_[k] = std::cos(step * k);
        sin_[k] = -std::sin(step * k);
    }
    const int bits = std::countr_zero(fft_size);
    reversed_.resize(fft_size);
    for (uint32_t n = 0; n < fft_size; ++n) {
        uint32_t r = 0;
        for (int b = 0; b < bits; ++b) r |= ((n >> b) & 1u) << (bits - 1 - b);
        reversed_[n] = r;
    }
    re_.resize(fft_size);
    im_.resize(fft_size);
    size_ = fft_size;
}

// In place over re_/im_, which hold the input in natural order.
void spectrum_analyser::transform() {
    const uint32_t n = size_;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = reversed_[i];
        if (i < j) {
            std::swap(re_[i], re_[j]);
            std::swap(im_[i], im_[j]);
        }
    }
    for (uint32_t length = 2; length <= n; length *= 2) {
        const uint32_t half = length / 2;
        const uint32_t stride = n / length;
        for (uint32_t start = 0; start < n; start += length) {
            for (uint32_t k = 0; k < half; ++k) {
                const double wr = cos_[k * stride], wi = sin_[k * stride];
                const uint32_t a = start + k, b = a + half;
                const double tr = re_[b] * wr - im_[b] * wi;
                const double ti = re_[b] * wi + im_[b] * wr;
                re_[b] = re_[a] - tr;
                im_[b] = im_[a] - ti;
                re_[a] += tr;
                im_[a] += ti;
            }
        }
    }
}

bool spectrum_analyser::analyse(const audio_source& source, int64_t centre_frame, uint32_t fft_size,
                                audio_block& block) {
    const uint32_t channels = source.channels();
    if (!valid_fft_size(fft_size) || channels == 0) return false;
    prepare(fft_size);
    const uint32_t half = fft_size / 2;
    frames_.resize(size_t(fft_size) * channels);
    source.read(centre_frame - int64_t(half), fft_size, frames_.data());
    magnitudes_.assign(size_t(half) * channels, 0.0f);

    auto store = [&](uint32_t bin, uint32_t channel, double magnitude) {
        double value = magnitude * scale_;
        if (bin == 0) value *= 0.5;
        magnitudes_[size_t(bin) * channels + channel] = float(std::min(value, double(FLT_MAX)));
    };
    // Two real channels per complex transform: one as the real part, the next as the
    // imaginary part, parted again by the symmetry of real spectra.
    for (uint32_t c = 0; c < channels; c += 2) {
        const bool pair = c + 1 < channels;
        for (uint32_t n = 0; n < fft_size; ++n) {
            const float* frame = &frames_[size_t(n) * channels];
            re_[n] = window_[n] * frame[c];
            im_[n] = pair ? window_[n] * frame[c + 1] : 0.0;
        }
        transform();
        for (uint32_t k = 0; k < half; ++k) {
            const uint32_t m = (fft_size - k) & (fft_size - 1);
            // First channel: (Z[k] + conj Z[m]) / 2; second: (Z[k] - conj Z[m]) / 2i.
            store(k, c, std::sqrt(sq(re_[k] + re_[m]) + sq(im_[k] - im_[m])) * 0.5);
            if (pair) store(k, c + 1, std::sqrt(sq(im_[k] + im_[m]) + sq(re_[k] - re_[m])) * 0.5);
        }
    }

    block.set_sample_rate(source.sample_rate());
    block.set_channels(channels, source.channel_mask());
    block.set_sample_count(half);
    block.set_data_size(half * channels);
    std::copy(magnitudes_.begin(), magnitudes_.end(), block.data());
    return true;
}
