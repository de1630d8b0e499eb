#pragma once
// The player's tables that the component calls. Every table lists its operations in the
// host's order; places the component never calls are kept as placeholder slots so that the
// listed places land where the host has them.
#include <cstddef>
#include <cstdint>
#include "host/counted.h"

class audio_block;

// Handed on unchanged as the last argument of every stream operation; never inspected.
class abort_token {
protected:
    abort_token() = default;
    ~abort_token() = default;
};

class host_api {
public:
    virtual uint32_t find_service_class(const guid& class_guid) = 0;                        // 1
    virtual bool create_service(counted_ptr<counted_object>& holder, uint32_t class_handle,
                                uint32_t index) = 0;                                        // 2
    virtual uint32_t count_services(uint32_t class_handle) = 0;                              // 3

protected:
    ~host_api() = default;
};

class vis_stream;

class vis_service : public counted_object {
public:
    virtual void open_stream(counted_ptr<vis_stream>& holder, uint32_t flags) = 0;          // 4

protected:
    ~vis_service() = default;
};

class vis_stream : public counted_object {
public:
    virtual bool get_playback_time(double& time) = 0;                                       // 4
    virtual void unused_5() = 0;                                                            // 5
    virtual bool get_spectrum(audio_block& block, double time, uint32_t fft_size) = 0;      // 6

protected:
    ~vis_stream() = default;
};

class host_string {
public:
    static constexpr size_t whole_text = ~size_t(0);  // length meaning "up to the terminator"

    virtual void unused_1() = 0;                                                            // 1
    virtual void unused_2() = 0;                                                            // 2
    virtual void set_text(const char* text, size_t length) = 0;                             // 3

protected:
    ~host_string() = default;
};

class config_reader {
public:
    virtual size_t read(void* buffer, size_t bytes, abort_token& abort) = 0;                 // 1
    virtual void read_exact(void* buffer, size_t bytes, abort_token& abort) = 0;             // 2
    virtual void unused_3() = 0;                                                            // 3
    virtual void skip_exact(uint64_t bytes, abort_token& abort) = 0;                         // 4

protected:
    ~config_reader() = default;
};

class config_writer {
public:
    virtual void write(const void* buffer, size_t bytes, abort_token& abort) = 0;            // 1

protected:
    ~config_writer() = default;
};

// {98B00B13-8C0E-49FF-B17C-5E537D3AE4B7}
constexpr guid vis_service_class = {0x98B00B13, 0x8C0E, 0x49FF, {0xB1, 0x7C, 0x5E, 0x53, 0x7D, 0x3A, 0xE4, 0xB7}};
