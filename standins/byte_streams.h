#pragma once
// Config readers and writers over byte buffers that behave like the player's: `read` gives
// a short count at the end of the data; `read_exact` and `skip_exact` raise
// exception_io_data_truncation when the data ends first (read_exact after copying what
// there was); a writer can be made to raise once it has taken a given number of bytes.
// They raise this program's own C++ exceptions, or, for a host of another runtime, its raises.
#include <cstdint>
#include <optional>
#include <vector>

#include "host/player_api.h"

struct stream_raises {
    void (*io)();          // a write that fails
    void (*io_data)();     // the read numbered raise_on_read
    void (*truncation)();  // the data ends first
};
extern const stream_raises cpp_stream_raises;

class byte_reader : public config_reader {
public:
    explicit byte_reader(std::vector<uint8_t> bytes, const stream_raises& raises = cpp_stream_raises)
        : bytes_(std::move(bytes)), raises_(&raises) {}

    size_t read(void* buffer, size_t bytes, abort_token& abort) override;
    void read_exact(void* buffer, size_t bytes, abort_token& abort) override;
    void unused_3() override {}
    void skip_exact(uint64_t bytes, abort_token& abort) override;

    size_t position() const { return position_; }
    int reads = 0, exact_reads = 0, skips = 0;
    std::optional<int> raise_on_read;  // the n-th read (from 1) raises exception_io_data

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    const stream_raises* raises_;
};

class byte_writer : public config_writer {
public:
    explicit byte_writer(const stream_raises& raises = cpp_stream_raises) : raises_(&raises) {}
    void write(const void* buffer, size_t bytes, abort_token& abort) override;

    std::vector<uint8_t> bytes;
    int writes = 0;
    std::optional<size_t> fail_after;  // a write that would go past this many bytes raises

private:
    const stream_raises* raises_;
};

// The abort token the stand-ins pass; never inspected.
class never_abort : public abort_token {};
