#pragma once
// What the player reaches through the library's entry point: the client object, the
// registration list and the component version record.
#include <cstdint>

#include "host/counted.h"
#include "host/player_api.h"

// One static record per registered class. The host reads `next` and `class_guid` directly,
// so the table pointer and the two fields stay in this order.
class registration_entry {
public:
    virtual void create_instance(counted_ptr<counted_object>& holder) = 0;                  // 1

    registration_entry* next;
    const guid* class_guid;

protected:
    registration_entry(registration_entry* next_entry, const guid* guid_of_class)
        : next(next_entry), class_guid(guid_of_class) {}
    ~registration_entry() = default;
};

class client_object {
public:
    virtual uint32_t client_version() = 0;                                                  // 1
    virtual registration_entry* service_list() = 0;                                         // 2
    virtual void write_config(config_writer& writer, abort_token& abort) = 0;               // 3
    virtual void read_config(config_reader& reader, abort_token& abort) = 0;                // 4
    virtual void set_library_path(const char* path, const char* file_name) = 0;             // 5
    virtual void services_init(bool initialised) = 0;                                       // 6
    virtual bool is_debug() = 0;                                                            // 7

protected:
    ~client_object() = default;
};

// The table of a component version record.
class version_info : public counted_object {
public:
    virtual void file_name(host_string& text) = 0;                                          // 4
    virtual void component_name(host_string& text) = 0;                                     // 5
    virtual void component_version(host_string& text) = 0;                                  // 6
    virtual void about_text(host_string& text) = 0;                                         // 7

protected:
    ~version_info() = default;
};

// {10BB3EBD-DDF7-4975-A3CC-23084829453E}: the class of component version records.
constexpr guid version_class = {0x10BB3EBD, 0xDDF7, 0x4975, {0xA3, 0xCC, 0x23, 0x08, 0x48, 0x29, 0x45, 0x3E}};

// The library's one export, foobar2000_get_interface(host_api, module instance), C linkage.
using get_interface_function = client_object* (*)(host_api* api, void* instance);
