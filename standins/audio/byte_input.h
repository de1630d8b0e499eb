#pragma once
// A forward-only source of bytes that audio is decoded from: a file, a decoder's pipe, or
// bytes in memory.
#include <cstddef>
#include <cstdint>
#include <span>

class byte_input {
public:
    virtual ~byte_input() = default;
    // Reads up to `size` bytes into `into`; answers how many, 0 only at the end.
    virtual size_t read(uint8_t* into, size_t size) = 0;
    // Starts again from the first byte. False when the input cannot.
    virtual bool restart() = 0;
};

// Bytes held by someone else, read in place.
class memory_input : public byte_input {
public:
    explicit memory_input(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t read(uint8_t* into, size_t size) override;
    bool restart() override {
        at_ = 0;
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};
