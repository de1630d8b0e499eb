#include "host/stream_calls.h"

#include <exception>

bool guarded_read(config_reader& reader, void* buffer, size_t bytes, abort_token& abort, size_t& got) {
    got = 0;
    try {
        got = reader.read(buffer, bytes, abort);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool guarded_write(config_writer& writer, const void* buffer, size_t bytes, abort_token& abort) {
    try {
        writer.write(buffer, bytes, abort);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
