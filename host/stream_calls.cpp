/*
 * Turns a std::exception, including the exception_in_host that host_call raises on Windows, into a
 * false result; other exception types still propagate.
 */
#include "host/stream_calls.h"

#include <exception>

#include "host/host_call.h"

bool guarded_read(config_reader& reader, void* buffer, size_t bytes, abort_token& abort, size_t& got) {
    // Cleared first, because a read that raises never reaches the assignment below.
    got = 0;
    try {
        got = host_call([&] { return reader.read(buffer, bytes, abort); });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool guarded_write(config_writer& writer, const void* buffer, size_t bytes, abort_token& abort) {
    try {
        host_call([&] { writer.write(buffer, bytes, abort); });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
