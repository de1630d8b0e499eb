#pragma once
// An independent drawing of what a panel must show, written from the documented rules for the
// FFT size, the zone layout, the column end bins and the frame (peak, blend, height, ticks),
// and kept in step with a panel by being told the same calls: timer ticks, forced updates and
// resizes. It reads the scripted stream as the player's stream is defined to answer, and keeps
// its own layout and frame; nothing of the component's is used.
//
// Where the rules leave the choice open it follows the component's decisions:
// - a spectrum whose sample rate is below 2 Hz is taken (its time becomes the last time) but
//   drawn as no spectrum, background and ticks, and the layout is kept;
// - the size test compares channels * half_fft with the data size without wrapping the product
//   at 32 bits, so a huge channel count never passes it;
// - a stream that raises in a tick or in a resize leaves the frame as it was (a bitmap that the
//   resize made anew keeps its first, all-zero pixels), and the next tick asks again;
// - a bitmap that cannot be made is never drawn into (no such bitmap arises in the soak: the
//   comparison needs the component's bitmap to exist and have the reference's size).
#include <cstdint>
#include <vector>

#include "standins/scripted_vis.h"

struct reference_panel {
    uint32_t max_color = 0x00FFFFFF;
    uint32_t display_color = 0;
    int32_t show_ticks = 1;

    // The state after the window was created with this client size while nothing played.
    void start(int32_t client_width, int32_t client_height);
    void tick(const scripted_vis_stream& stream) { update(stream, false); }
    void forced_update(const scripted_vis_stream& stream) { update(stream, true); }
    void resize(const scripted_vis_stream& stream, int32_t width, int32_t height);

    uint32_t columns = 0, rows = 0;
    std::vector<uint32_t> frame;  // rows * columns pixels, the bottom row first

private:
    struct served_spectrum {
        bool present = false;
        uint32_t channels = 0, data_size = 0;
        const spectrum_script* script = nullptr;
    };
    void update(const scripted_vis_stream& stream, bool force);
    bool fetch(const scripted_vis_stream& stream, bool force, served_spectrum& served);  // may raise
    void lay_out();
    void draw(const served_spectrum& served);

    int32_t width_ = 0, height_ = 0;
    uint32_t layout_rate_ = 48000, fft_size_ = 2048;
    double last_time_ = -1.0;
    std::vector<uint32_t> end_bins_;
    int32_t zone_last_[12] = {};
};
