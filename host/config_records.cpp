/*
 * Walks the stored records, using each length only to skip its payload.
 */
#include "host/config_records.h"

#include <cstdint>

#include "host/little_endian.h"

void skip_config_records(config_reader& reader, abort_token& abort) {
    for (;;) {
        uint8_t identifier[16];
        // A partial identifier of 1 to 15 bytes also ends the walk quietly.
        if (reader.read(identifier, sizeof identifier, abort) < sizeof identifier) return;
        uint8_t length[4];
        reader.read_exact(length, sizeof length, abort);
        reader.skip_exact(uint64_t(load_le32(length)), abort);
    }
}
