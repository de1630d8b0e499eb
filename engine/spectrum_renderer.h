#pragma once
// The renderer record inside every panel: the connection to the player's visualisation
// stream, the sample block, the off-screen bitmap with one column per bar, and the column map.
#include <cstdint>
#include <memory>

#include "engine/colors.h"
#include "engine/column_layout.h"
#include "engine/frame_draw.h"
#include "engine/gdi_surface.h"
#include "host/audio_block.h"
#include "host/player_api.h"

struct spectrum_renderer {
    counted_ptr<vis_stream> stream;
    audio_block block;
    int32_t dest_x;  // with dest_y, always 0: the blit starts at the window's corner
    int32_t dest_y;
    int32_t width;
    int32_t height;
    int32_t bitmap_width;   // used as an unsigned count
    int32_t bitmap_height;  // used as an unsigned count
    color_value max_color;
    color_value display_color;
    uint32_t show_ticks;
    gdi::dc memory_dc;
    gdi::object old_bitmap;
    gdi::object dib;
    pixel_value* pixels;
    std::unique_ptr<uint32_t[]> column_end_bins;
    int32_t zone_last_column[zone_count];
    uint32_t layout_rate;
    uint32_t fft_size;
    double last_time;
    std::unique_ptr<uint32_t[]> bar_scratch;  // drawing scratch, bar_scratch_per_column per column
    std::unique_ptr<float[]> peak_scratch;    // drawing scratch, 1 entry per column
    frame_drawer draw_frame;                  // the drawing this processor runs
};

void renderer_set_defaults(spectrum_renderer& renderer);
void renderer_init(spectrum_renderer& renderer);
void renderer_resize(spectrum_renderer& renderer, int32_t width, int32_t height);
void renderer_layout(spectrum_renderer& renderer);
bool renderer_fetch(spectrum_renderer& renderer, bool force);
bool renderer_update(spectrum_renderer& renderer, bool force);
void renderer_blit(const spectrum_renderer& renderer, gdi::dc target);
// Makes again what a failed creation left out, for a renderer that init has set up: the
// memory DC, and the bitmap and column map of the current layout. Answers whether anything
// was missing; the caller then redraws with a forced update.
bool renderer_restore_surface(spectrum_renderer& renderer);
void renderer_free(spectrum_renderer& renderer);
