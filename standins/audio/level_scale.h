#pragma once
// The scale on which the stand-in player reports its spectra: decibels over a range of 80 dB,
// so that the quieter parts of a spectrum show beside its loudest bins (on a linear scale
// music lights only a few bars, its loudest partials). A magnitude m at gain g (m as the
// analyser gives it: a full-scale sine reads 1) reads 1 + 20 log10(m g) / 80, never below 0:
// m g = 1 reads 1.0, -80 dB and less read 0, +20 dB reads 1.25, the panel's full height.
constexpr double level_range_db = 80.0;

// Rewrites `count` magnitudes in place as levels at `gain`.
void scale_to_levels(float* values, unsigned count, float gain);
