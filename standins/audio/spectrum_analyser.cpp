#include "standins/audio/spectrum_analyser.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <numbers>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif

namespace {
float sq(float x) { return x * x; }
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
        window_[n] = float(0.5 - 0.5 * std::cos(step * n));
        sum += window_[n];
    }
    scale_ = 2.0 / sum;
    // The twiddles of each pass side by side: the pass over blocks of `length` uses
    // exp(-2 pi i k / length) for k < length / 2, at twiddle_re_/im_[length / 2 - 1 + k].
    twiddle_re_.resize(fft_size - 1);
    twiddle_im_.resize(fft_size - 1);
    for (uint32_t half = 1; half < fft_size; half *= 2)
        for (uint32_t k = 0; k < half; ++k) {
            twiddle_re_[half - 1 + k] = float(std::cos(std::numbers::pi * k / half));
            twiddle_im_[half - 1 + k] = float(-std::sin(std::numbers::pi * k / half));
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
    // Blocks of 2 need no twiddle; each longer pass runs over contiguous twiddles and halves.
    for (uint32_t a = 0; a + 1 < n; a += 2) {
        const float tr = re_[a + 1], ti = im_[a + 1];
        re_[a + 1] = re_[a] - tr;
        im_[a + 1] = im_[a] - ti;
        re_[a] += tr;
        im_[a] += ti;
    }
    for (uint32_t half = 2; half < n; half *= 2) {
        const float* wr = &twiddle_re_[half - 1];
        const float* wi = &twiddle_im_[half - 1];
        for (uint32_t start = 0; start < n; start += 2 * half) {
            float* ar = &re_[start];
            float* ai = &im_[start];
            float* br = ar + half;
            float* bi = ai + half;
            uint32_t k = 0;
#ifdef __SSE2__
            for (; k + 4 <= half; k += 4) {  // four butterflies at a time
                const __m128 w_re = _mm_loadu_ps(wr + k), w_im = _mm_loadu_ps(wi + k);
                const __m128 b_re = _mm_loadu_ps(br + k), b_im = _mm_loadu_ps(bi + k);
                const __m128 a_re = _mm_loadu_ps(ar + k), a_im = _mm_loadu_ps(ai + k);
                const __m128 tr = _mm_sub_ps(_mm_mul_ps(b_re, w_re), _mm_mul_ps(b_im, w_im));
                const __m128 ti = _mm_add_ps(_mm_mul_ps(b_re, w_im), _mm_mul_ps(b_im, w_re));
                _mm_storeu_ps(br + k, _mm_sub_ps(a_re, tr));
                _mm_storeu_ps(bi + k, _mm_sub_ps(a_im, ti));
                _mm_storeu_ps(ar + k, _mm_add_ps(a_re, tr));
                _mm_storeu_ps(ai + k, _mm_add_ps(a_im, ti));
            }
#endif
            for (; k < half; ++k) {
                const float tr = br[k] * wr[k] - bi[k] * wi[k];
                const float ti = br[k] * wi[k] + bi[k] * wr[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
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

    auto store = [&](uint32_t bin, uint32_t channel, float magnitude) {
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
            im_[n] = pair ? window_[n] * frame[c + 1] : 0.0f;
        }
        transform();
        for (uint32_t k = 0; k < half; ++k) {
            const uint32_t m = (fft_size - k) & (fft_size - 1);
            // First channel: (Z[k] + conj Z[m]) / 2; second: (Z[k] - conj Z[m]) / 2i.
            store(k, c, std::sqrt(sq(re_[k] + re_[m]) + sq(im_[k] - im_[m])) * 0.5f);
            if (pair) store(k, c + 1, std::sqrt(sq(im_[k] + im_[m]) + sq(re_[k] - re_[m])) * 0.5f);
        }
    }

    block.set_sample_rate(source.sample_rate());
    block.set_channels(channels, source.channel_mask());
    block.set_sample_count(half);
    block.set_data_size(half * channels);
    std::copy(magnitudes_.begin(), magnitudes_.end(), block.data());
    return true;
}
