#pragma once
// A visualisation stream for benchmarks: it answers a ready spectrum (the same values every
// time, copied into the block only when the block does not hold them yet), so that a frame
// costs the component's work and nearly nothing of the player's.
#include <vector>

#include "host/player_api.h"
#include "standins/counted_impl.h"

class ready_spectrum_stream : public counted_impl<ready_spectrum_stream, vis_stream> {
public:
    // The playback time moves on by `step` seconds with every get_playback_time.
    ready_spectrum_stream(uint32_t rate, uint32_t channels, double step) : rate_(rate), channels_(channels), step_(step) {}

    double now = 0.0;

    bool get_playback_time(double& time) override;
    void unused_5() override {}
    bool get_spectrum(audio_block& block, double time, uint32_t fft_size) override;

private:
    uint32_t rate_, channels_;
    double step_;
    std::vector<float> values_;
};

class ready_spectrum_service : public counted_impl<ready_spectrum_service, vis_service> {
public:
    explicit ready_spectrum_service(counted_ptr<ready_spectrum_stream> stream) : stream_(std::move(stream)) {}
    void open_stream(counted_ptr<vis_stream>& holder, uint32_t) override { holder.assign(stream_.get()); }

private:
    counted_ptr<ready_spectrum_stream> stream_;
};
