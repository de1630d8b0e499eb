/*
 * Turns a stretch of audio into one magnitude per bin and channel. analyse() has prepare() build
 * the window, twiddles and bit-reversal table for the requested size, loads windowed frames in
 * bit-reversed order into re_/im_, runs transform() over them in place and splits the result into
 * the magnitudes of two channels. The tables are kept until the size changes. The work buffers are
 * members that each call overwrites, so one analyser can't serve two analyse() calls at once.
 */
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
    // A periodic Hann window sums to half its length, so 128 points give 64 and a scale of 1/32.
    // The 2 makes up for a sine's amplitude being split between bin k and its mirror.
    scale_ = 2.0 / sum;
    // The twiddles of each pass side by side: the pass that joins halves of `half` points uses
    // exp(-pi i k / half) for k < half, at twiddle_re_/im_[half - 1 + k].
    twiddle_re_.resize(fft_size - 1);
    twiddle_im_.resize(fft_size - 1);
    // Passes of 1, 2, 4 and so on up to fft_size / 2 twiddles add up to fft_size - 1 entries; the
    // pass with half = 4 lies at indices 3 to 6.
    for (uint32_t half = 1; half < fft_size; half *= 2)
        for (uint32_t k = 0; k < half; ++k) {
            twiddle_re_[half - 1 + k] = float(std::cos(std::numbers::pi * k / half));
            twiddle_im_[half - 1 + k] = float(-std::sin(std::numbers::pi * k / half));
        }
    const int bits = std::countr_zero(fft_size);
    reversed_.resize(fft_size);
    for (uint32_t n = 0; n < fft_size; ++n) {
        uint32_t r = 0;
        // Mirrors the low `bits` bits: with 128 points (7 bits), 1 becomes 64 and 3 becomes 96.
        for (int b = 0; b < bits; ++b) r |= ((n >> b) & 1u) << (bits - 1 - b);
        reversed_[n] = r;
    }
    re_.resize(fft_size);
    im_.resize(fft_size);
    size_ = fft_size;
}

// In place over re_/im_, which hold the input in bit-reversed order.
void spectrum_analyser::transform() {
    const uint32_t n = size_;
    // The passes over blocks of 2 and of 4 at once: their twiddles are 1 and -i, no products.
    for (uint32_t a = 0; a + 3 < n; a += 4) {
        float* r = &re_[a];
        float* i = &im_[a];
        const float r0 = r[0] + r[1], i0 = i[0] + i[1], r1 = r[0] - r[1], i1 = i[0] - i[1];
        const float r2 = r[2] + r[3], i2 = i[2] + i[3], r3 = r[2] - r[3], i3 = i[2] - i[3];
        r[0] = r0 + r2;
        i[0] = i0 + i2;
        r[2] = r0 - r2;
        i[2] = i0 - i2;
        r[1] = r1 + i3;  // + (-i) (r3 + i i3)
        i[1] = i1 - r3;
        r[3] = r1 - i3;
        i[3] = i1 + r3;
    }
    // The first two passes are done, so blocks of 8 come next. Each block's second half is
    // multiplied by its twiddles, then added to the first half for the lower outputs and
    // subtracted from it for the upper ones.
    for (uint32_t half = 4; half < n; half *= 2) {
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
            // Does the whole block without SSE2; with it nothing is left over, as half is a
            // multiple of 4 here.
            for (; k < half; ++k) {
                const float tr = br[k] * wr[k] - bi[k] * wi[k];
                const float ti = br[k] * wi[k] + bi[k] * wr[k];
                // The b outputs are written first because they need the old values of a.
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
    // The bit reversal and the mirror index below hold only for powers of two, so the size is
    // checked before anything else.
    if (!valid_fft_size(fft_size) || channels == 0) return false;
    prepare(fft_size);
    const uint32_t half = fft_size / 2;
    frames_.resize(size_t(fft_size) * channels);
    source.read(centre_frame - int64_t(half), fft_size, frames_.data());
    block.set_sample_rate(source.sample_rate());
    block.set_channels(channels, source.channel_mask());
    block.set_sample_count(half);
    block.set_data_size(half * channels);
    float* magnitudes = block.data();  // every value is written below

    auto store = [&](uint32_t bin, uint32_t channel, float magnitude) {
        double value = magnitude * scale_;
        // Bin 0 is its own mirror, so the doubling in scale_ must not apply to it.
        if (bin == 0) value *= 0.5;
        magnitudes[size_t(bin) * channels + channel] = float(std::min(value, double(FLT_MAX)));
    };
    // Two real channels per complex transform: one as the real part, the next as the
    // imaginary part, parted again by the symmetry of real spectra.
    for (uint32_t c = 0; c < channels; c += 2) {
        const bool pair = c + 1 < channels;
        for (uint32_t n = 0; n < fft_size; ++n) {
            const float* frame = &frames_[size_t(n) * channels];
            const uint32_t to = reversed_[n];
            re_[to] = window_[n] * frame[c];
            // An odd last channel goes through alone. Its imaginary part must be written as 0,
            // since the buffer still holds the output of the transform before.
            im_[to] = pair ? window_[n] * frame[c + 1] : 0.0f;
        }
        transform();
        uint32_t k = 0;
#ifdef __SSE2__
        if (pair && channels == 2) {  // stereo, four bins at a time, from bin 1 (bin 0 has no mirror)
            // Folds the 0.5 of the channel split into the scale. Bin 0 needs half of that again
            // and goes through store() instead.
            const __m128 scale = _mm_set1_ps(float(scale_ * 0.5)), largest = _mm_set1_ps(FLT_MAX);
            store(0, 0, std::sqrt(sq(re_[0] + re_[0]) + sq(im_[0] - im_[0])) * 0.5f);
            store(0, 1, std::sqrt(sq(im_[0] + im_[0]) + sq(re_[0] - re_[0])) * 0.5f);
            // With 128 points this covers bins 1 to 60 and leaves 61 to 63 to the scalar loop
            // below.
            for (k = 1; k + 4 <= half; k += 4) {
                const __m128 re_k = _mm_loadu_ps(&re_[k]), im_k = _mm_loadu_ps(&im_[k]);
                // bins fft_size - k - 3 to fft_size - k, turned round to pair with k to k + 3
                const __m128 re_m = _mm_shuffle_ps(_mm_loadu_ps(&re_[fft_size - k - 3]), _mm_loadu_ps(&re_[fft_size - k - 3]), _MM_SHUFFLE(0, 1, 2, 3));
                // For k = 1 at 128 points the load takes bins 124 to 127 and the shuffle reverses
                // them, so 127 meets 1 and 124 meets 4.
                const __m128 im_m = _mm_shuffle_ps(_mm_loadu_ps(&im_[fft_size - k - 3]), _mm_loadu_ps(&im_[fft_size - k - 3]), _MM_SHUFFLE(0, 1, 2, 3));
                const __m128 a = _mm_add_ps(re_k, re_m), b = _mm_sub_ps(im_k, im_m);
                const __m128 c2 = _mm_add_ps(im_k, im_m), d = _mm_sub_ps(re_k, re_m);
                const __m128 first = _mm_min_ps(_mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b))), scale), largest);
                const __m128 second = _mm_min_ps(_mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(c2, c2), _mm_mul_ps(d, d))), scale), largest);
                _mm_storeu_ps(&magnitudes[size_t(k) * 2], _mm_unpacklo_ps(first, second));
                _mm_storeu_ps(&magnitudes[size_t(k) * 2 + 4], _mm_unpackhi_ps(first, second));
            }
        }
#endif
        for (; k < half; ++k) {
            // The mask matters for bin 0 alone, where it turns fft_size into 0; at 128 points bin
            // 5 pairs with 123.
            const uint32_t m = (fft_size - k) & (fft_size - 1);
            // First channel: (Z[k] + conj Z[m]) / 2; second: (Z[k] - conj Z[m]) / 2i.
            store(k, c, std::sqrt(sq(re_[k] + re_[m]) + sq(im_[k] - im_[m])) * 0.5f);
            if (pair) store(k, c + 1, std::sqrt(sq(im_[k] + im_[m]) + sq(re_[k] - re_[m])) * 0.5f);
        }
    }
    return true;
}
