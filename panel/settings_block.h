#pragma once
// A panel's four settings and their stored block: 16 bytes written (frame style, full-level
// colour, background colour, tick flag, each 32-bit little-endian); 13 read, the tick flag as
// its one low byte. Fields a short block does not supply keep the reading defaults.
#include <cstdint>

#include "engine/colors.h"
#include "host/player_api.h"

struct panel_settings {
    int32_t frame_style;
    color_value max_color;
    color_value display_color;
    uint32_t show_ticks;
};

constexpr int32_t frame_none = 0;
constexpr int32_t frame_sunken = 1;
constexpr int32_t frame_grey = 2;

constexpr panel_settings reading_defaults = {frame_grey, 0x00B1B1FF, 0x00000048, 1};
constexpr uint32_t written_block_size = 16;

// Reads a block into `settings`. The end of the block, and a reader that raises one of the
// std::exception family, both end reading at that field: what was read so far stays, every
// later field keeps its reading default, and nothing leaves this function.
void read_settings_block(config_reader& reader, abort_token& abort, panel_settings& settings);

// Writes the 16-byte block. A writer that raises ends writing there; the host keeps what
// was written before.
void write_settings_block(config_writer& writer, abort_token& abort, const panel_settings& settings);
