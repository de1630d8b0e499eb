#include "panel/settings_block.h"

#include <cstring>

#include "host/little_endian.h"
#include "host/stream_calls.h"

namespace {
// Fills `bytes` of `field` from the reader. False at the end of the block or when the reader
// raised; a field that the block ends inside keeps its value.
bool read_field(config_reader& reader, abort_token& abort, void* field, size_t bytes) {
    uint8_t read_bytes[4];
    size_t got = 0;
    // A short count is the end of the block.
    if (!guarded_read(reader, read_bytes, bytes, abort, got) || got < bytes) return false;
    std::memcpy(field, read_bytes, bytes);
    return true;
}
}  // namespace

void read_settings_block(config_reader& reader, abort_token& abort, panel_settings& settings) {
    uint8_t frame[4], full[4], background[4];
    store_le32(frame, uint32_t(reading_defaults.frame_style));
    store_le32(full, reading_defaults.max_color);
    store_le32(background, reading_defaults.display_color);
    uint8_t tick = uint8_t(reading_defaults.show_ticks);

    // Each field is read only when all before it were complete.
    read_field(reader, abort, frame, 4) && read_field(reader, abort, full, 4) &&
        read_field(reader, abort, background, 4) && read_field(reader, abort, &tick, 1);

    settings.frame_style = int32_t(load_le32(frame));
    settings.max_color = load_le32(full);
    settings.display_color = load_le32(background);
    settings.show_ticks = tick;
}

void write_settings_block(config_writer& writer, abort_token& abort, const panel_settings& settings) {
    const uint32_t fields[4] = {uint32_t(settings.frame_style), settings.max_color, settings.display_color,
                                settings.show_ticks};
    for (uint32_t field : fields) {
        uint8_t bytes[4];
        store_le32(bytes, field);
        if (!guarded_write(writer, bytes, sizeof bytes, abort)) return;
    }
}
