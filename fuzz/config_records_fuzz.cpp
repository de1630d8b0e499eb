// The config record skipper over any stored data: it ends, raising exactly when the data
// ends inside a length or a payload, and passes over exactly the records there are.
#include <cstdint>

#include "check.h"
#include "host/config_records.h"
#include "host/exceptions.h"
#include "standins/byte_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The records as they lie: a 16-byte identifier, a 32-bit length, the payload.
    int records = 0;
    bool truncated = false;
    for (size_t at = 0; size - at >= 16;) {
        at += 16;
        if (size - at < 4) { truncated = true; break; }
        const uint32_t length = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                                uint32_t(data[at + 3]) << 24;
        at += 4;
        ++records;
        if (length > size - at) { truncated = true; break; }
        at += length;
    }

    byte_reader reader(std::vector<uint8_t>(data, data + size));
    never_abort abort;
    bool raised = false;
    try {
        skip_config_records(reader, abort);
    } catch (const exception_io_data_truncation&) {
        raised = true;
    }
    FUZZ_CHECK(raised == truncated);
    FUZZ_CHECK(reader.position() == size);
    FUZZ_CHECK(reader.skips == records);
    return 0;
}
