/*
 * Ticks, forced updates and resizes that change the size run through update: fetch decides whether
 * to redraw and which spectrum is served, then draw rebuilds the whole frame from that. When the
 * sample rate changes, fetch calls lay_out first, so draw works with the new column ends. start
 * has to come before the others, since it sizes the frame and end_bins_.
 */
#include "tests/soak/reference_panel.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "tests/support/fft_size_model.h"
#include "tests/support/pixel_model.h"

namespace {
// Float bit patterns, each a share of the columns still left, not of the full width; the last is
// 1.0, so the final zone takes what remains, up to its cap.
const uint32_t fraction_bits[12] = {0x3E62AFFC, 0x3E8BBF07, 0x3EB884F9, 0x3EC9F0E7, 0x3EC81437, 0x3EC50CFB,
                                    0x3EC033C9, 0x3EB8A184, 0x3ECA21C2, 0x3EE9CA3A, 0x3F169697, 0x3F800000};
}  // namespace

void reference_panel::start(int32_t client_width, int32_t client_height) {
    width_ = std::max(client_width, 8);
    height_ = std::max(client_height, 8);
    lay_out();
    draw({});
}

void reference_panel::resize(const scripted_vis_stream& stream, int32_t width, int32_t height) {
    width = std::max(width, 8);
    height = std::max(height, 8);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    lay_out();
    update(stream, true);
}

void reference_panel::update(const scripted_vis_stream& stream, bool force) {
    served_spectrum served;
    try {
        if (!fetch(stream, force, served)) return;
    } catch (const std::exception&) {
        return;
    }
    draw(served);
}

bool reference_panel::fetch(const scripted_vis_stream& stream, bool force, served_spectrum& served) {
    if (stream.raise_on_time) throw std::runtime_error("time");
    if (!stream.time) {
        // The first call after the time disappears redraws once without a spectrum; later ones
        // redraw only when forced.
        if (last_time_ >= 0) {
            last_time_ = -1.0;
            return true;
        }
        return force;
    }
    const double time = *stream.time;
    // served is still empty here, so a forced call at an unchanged time draws no bars.
    if (time == last_time_) return force;
    const spectrum_script& s = stream.spectrum;
    if (s.raise) throw std::runtime_error("spectrum");
    if (!s.answer) return force;
    last_time_ = time;
    if (s.sample_rate < 2) return true;
    // The request uses the FFT size from before a rate change. Going from 48000 to 96000 with 2
    // channels and no scripted data_size serves at most 2 * 1024 values while fft_size_ becomes
    // 4096, so the size test in draw fails and this frame has no bars.
    const uint32_t asked = std::min(fft_size_, s.largest_fft);
    served = {true, s.channels, s.data_size ? *s.data_size : uint32_t(uint64_t(s.channels) * (asked / 2)), &s};
    if (s.sample_rate != layout_rate_) {
        layout_rate_ = s.sample_rate;
        fft_size_ = uint32_t(model_fft_size(layout_rate_));
        lay_out();
    }
    return true;
}

void reference_panel::lay_out() {
    const uint32_t half_rate = layout_rate_ / 2, half_fft = fft_size_ / 2;
    const float bins_per_zone = float(2000.0 / half_rate * half_fft);
    const int32_t bins_cap = int32_t(bins_per_zone);
    int32_t remaining = std::max(width_, 32), zone_columns[12], last = -1;
    for (int zone = 0; zone < 12; ++zone) {
        // At 48000 Hz and FFT size 2048 a zone spans 85.33 bins, so it gets at most 85 columns and
        // step stays above one bin.
        zone_columns[zone] = std::min(int32_t(remaining * double(std::bit_cast<float>(fraction_bits[zone]))), bins_cap);
        remaining -= zone_columns[zone];
        last += zone_columns[zone];
        zone_last_[zone] = last;
    }
    const uint32_t new_columns = uint32_t(last + 1), new_rows = width_ <= 8 ? 8 : uint32_t(std::min(height_, 64));
    if (new_columns != columns || new_rows != rows) {
        columns = new_columns;
        rows = new_rows;
        frame.assign(size_t(columns) * rows, 0);  // a new DIB section's memory starts zeroed
    }
    end_bins_.assign(columns, half_fft - 1);
    uint32_t column = 0;
    for (int zone = 0; zone < 12; ++zone) {
        if (zone_columns[zone] == 0) continue;
        const double step = double(bins_per_zone) / zone_columns[zone];
        const double start = double(2000 * zone) / half_rate * half_fft;
        for (int32_t p = 1; p <= zone_columns[zone]; ++p) {
            const uint32_t end = uint32_t(p * step + start);
            if (end >= half_fft) return;  // this column and all later ones end at half_fft - 1
            end_bins_[column++] = end;
        }
    }
}

void reference_panel::draw(const served_spectrum& served) {
    const uint32_t half_fft = fft_size_ / 2, background = model_pixel(display_color);
    std::fill(frame.begin(), frame.end(), background);
    if (served.present && uint64_t(served.channels) * half_fft == served.data_size) {
        const float level_scale = float(double(rows) * double(std::bit_cast<float>(0x3F4CCCCDu)));
        const uint32_t channels = served.channels;
        uint64_t position = 0;
        for (uint32_t c = 0; c < columns; ++c) {
            float peak = 0;
            // position carries on from the previous column, so no value is read twice and
            // end_bins_ is exclusive. Of the columns ending at half_fft - 1, those after the first
            // read nothing and stay empty.
            for (const uint64_t end = uint64_t(channels) * end_bins_[c]; position < end; ++position) {
                const float value = served.script->value ? served.script->value(uint32_t(position / channels),
                                                                                uint32_t(position % channels))
                                                         : 0.0f;
                if (value > peak) peak = value;
            }
            // A peak of 1 gives weight 0.5, so white over black becomes 127 per channel; full
            // colour needs a peak of 2.
            const double weight = std::min(peak * 0.5, 1.0);
            auto blend = [&](int shift) {
                const double full = max_color >> shift & 0xFF, back = display_color >> shift & 0xFF;
                return uint32_t(full * weight + back * (1 - weight));
            };
            const uint32_t bar = model_pixel(blend(0) | blend(8) << 8 | blend(16) << 16);
            const double height = double(peak) * double(level_scale);
            // Compared before the cast, so a huge peak cannot overflow it. With 64 rows the scale
            // is 51.2, and a peak of 1 fills 51 rows.
            const uint32_t bar_rows = height > rows ? rows : uint32_t(height);
            for (uint32_t row = 0; row < bar_rows; ++row) frame[size_t(row) * columns + c] = bar;
        }
    }
    if (show_ticks != 1) return;
    const uint32_t pixel = model_pixel(max_color);
    // Painted after the bars, so the ticks cover them.
    for (uint32_t row = 0; row < std::min(rows, 2u); ++row) {
        frame[size_t(row) * columns] = pixel;
        for (int32_t column : zone_last_)
            if (column >= 0) frame[size_t(row) * columns + uint32_t(column)] = pixel;
    }
}
