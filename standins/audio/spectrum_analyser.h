#pragma once
// The player's spectrum as the stand-in computes it: F frames of the source centred on a
// frame (frames centre - F/2 to centre + F/2 - 1), weighted by a periodic Hann window, through
// a radix-2 FFT; F/2 magnitudes per channel for bins 0 to F/2 - 1, bin i at
// i * rate / F Hz.
//
// Scale: bin k > 0 holds |X[k]| * 2 / sum(window), so a sine of amplitude A centred on a bin
// reads A there (a full-scale sine reads 1.0; one between two bins down to 0.85 A, the Hann
// window's scalloping). Bin 0 holds half of that, so a constant offset A reads A as well.
#include <cstdint>
#include <vector>

#include "host/audio_block.h"
#include "standins/audio/audio_source.h"

constexpr uint32_t min_fft_size = 128;
// Larger sizes would come only from rates above 16 MHz; answering false spares the memory.
constexpr uint32_t max_fft_size = uint32_t(1) << 20;

bool valid_fft_size(uint32_t fft_size);

class spectrum_analyser {
public:
    // Fills `block` as a true get_spectrum does: sample rate, channels and mask, sample count
    // F/2, data size channels * F/2, the magnitudes interleaved (point i of channel c at
    // i * channels + c). Answers false, leaving the block as it was, for an FFT size that
    // valid_fft_size refuses or a source without channels.
    bool analyse(const audio_source& source, int64_t centre_frame, uint32_t fft_size, audio_block& block);

private:
    void prepare(uint32_t fft_size);
    void transform();

    uint32_t size_ = 0;
    // In floats: their rounding lies some 120 dB below the loudest bin, far under what shows,
    // and the transform runs four butterflies at a time.
    std::vector<float> window_;
    double scale_ = 0.0;
    std::vector<float> twiddle_re_, twiddle_im_;  // of every pass, in pass order
    std::vector<uint32_t> reversed_;
    std::vector<float> frames_;
    std::vector<float> re_, im_;
};
