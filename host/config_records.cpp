#include "host/config_records.h"

#include <cstdint>

void skip_config_records(config_reader& reader, abort_token& abort) {
    for (;;) {
        uint8_t identifier[16];
        if (reader.read(identifier, sizeof identifier, abort) < sizeof identifier) return;
        uint8_t length[4];
        reader.read_exact(length, sizeof length, abort);
        const uint32_t payload = uint32_t(length[0]) | uint32_t(length[1]) << 8 | uint32_t(length[2]) << 16 |
                                 uint32_t(length[3]) << 24;
        reader.skip_exact(uint64_t(payload), abort);
    }
}
