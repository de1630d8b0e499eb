#pragma once
// Config readers and writers over byte buffers that behave like the player's: `read` gives
// a short count at the end of the data; `read_exact` and `skip_exact` raise
// exception_io_data_truncation when the data ends first (read_exact after copying what
// there was); a writer can be made to raise once it has taken a given number of bytes.
#include <cstdint>
#include <optional>
#include <vector>

#include "host/player_api.h"

class byte_reader : public config_reader {
public:
    explicit byte_reader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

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
};

class byte_writer : public config_writer {
public:
    void write(const void* buffer, size_t bytes, abort_token& abort) override;

    std::vector<uint8_t> bytes;
    int writes = 0;
    std::optional<size_t> fail_after;  // a write that would go past this many bytes raises
};

// The abort token the stand-ins pass; never inspected.
class never_abort : public abort_token {};
