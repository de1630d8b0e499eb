/*
 * Serves reads from and appends writes to in-memory buffers, with failures that a test can place
 * exactly. The reader's three operations share one position, which never passes the end of the
 * data, so the subtraction that gives the bytes left cannot wrap. Each operation counts its call
 * before it can raise.
 */
#include "standins/byte_streams.h"

#include <algorithm>
#include <cstring>

#include "host/exceptions.h"
#include "standins/host_code_hook.h"

const stream_raises cpp_stream_raises = {
    [] { throw exception_io(); },
    [] { throw exception_io_data(); },
    [] { throw exception_io_data_truncation(); },
};

size_t byte_reader::read(void* buffer, size_t bytes, abort_token&) {
    host_code scope("read");
    ++reads;
    // Raised before the position moves, so the failing read consumes nothing.
    if (raise_on_read && *raise_on_read == reads) raises_->io_data();
    const size_t count = std::min(bytes, bytes_.size() - position_);
    if (count) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

void byte_reader::read_exact(void* buffer, size_t bytes, abort_token&) {
    host_code scope("read_exact");
    ++exact_reads;
    const size_t count = std::min(bytes, bytes_.size() - position_);
    if (count) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    if (count < bytes) raises_->truncation();
}

void byte_reader::skip_exact(uint64_t bytes, abort_token&) {
    host_code scope("skip_exact");
    ++skips;
    const uint64_t left = bytes_.size() - position_;
    // Compared in 64 bits, before the count is narrowed to size_t. A skip too long still uses up
    // the data before it raises.
    if (bytes > left) {
        position_ = bytes_.size();
        raises_->truncation();
    }
    position_ += size_t(bytes);
}

void byte_writer::write(const void* buffer, size_t count, abort_token&) {
    host_code scope("write");
    ++writes;
    // Raises before anything is appended: with a limit of 10 and 8 bytes held, a write of 2
    // passes, while one of 3 raises and leaves the 8.
    if (fail_after && bytes.size() + count > *fail_after) raises_->io();
    const auto* from = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), from, from + count);
}
