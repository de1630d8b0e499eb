#pragma once
// A stand-in visualisation service and stream whose answers a test scripts: playback time,
// spectra of a given rate, channel count and size, false answers and raised exceptions.
#include <functional>
#include <optional>
#include <vector>

#include "host/audio_block.h"
#include "host/player_api.h"
#include "standins/counted_impl.h"

struct spectrum_script {
    uint32_t sample_rate = 44100;
    uint32_t channels = 2;
    // Value of one bin of one channel; all zero when empty.
    std::function<float(uint32_t bin, uint32_t channel)> value;
    bool answer = true;                   // false: get_spectrum answers false, block untouched
    std::optional<uint32_t> data_size;    // a size other than channels * fft_size / 2
    bool raise = false;                   // get_spectrum raises exception_io
    uint32_t largest_fft = UINT32_MAX;    // larger FFT sizes are answered with a block of this size
};

class scripted_vis_stream : public counted_impl<scripted_vis_stream, vis_stream> {
public:
    std::optional<double> time;  // empty: get_playback_time answers false
    bool raise_on_time = false;
    spectrum_script spectrum;

    int time_calls = 0;
    std::vector<uint32_t> fft_sizes_asked;
    std::vector<double> times_asked;

    bool get_playback_time(double& now) override;
    void unused_5() override {}
    bool get_spectrum(audio_block& block, double at, uint32_t fft_size) override;
};

class scripted_vis_service : public counted_impl<scripted_vis_service, vis_service> {
public:
    explicit scripted_vis_service(counted_ptr<scripted_vis_stream> stream) : stream_(std::move(stream)) { ++alive; }
    ~scripted_vis_service() override { --alive; }
    static inline int alive = 0;  // services not yet released by everyone
    bool raise_on_open = false;
    int opens = 0;

    void open_stream(counted_ptr<vis_stream>& holder, uint32_t flags) override;
    uint32_t last_flags = 0;

private:
    counted_ptr<scripted_vis_stream> stream_;
};

// Fills `block` as the player's get_spectrum does for `script` and `fft_size`.
void fill_scripted_spectrum(audio_block& block, const spectrum_script& script, uint32_t fft_size);
