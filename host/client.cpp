/*
 * Answers the player's calls through one static client object. the_client stores the head of the
 * registration list in it before handing it out, and service_list returns that same pointer.
 * Stored config is skipped and none is written.
 */
#include "host/client.h"

#include "host/caller_bad_alloc.h"
#include "host/config_records.h"
#include "host/version_record.h"

namespace {
constexpr uint32_t implemented_client_version = 72;

class component_client final : public client_object {
public:
    registration_entry* services = nullptr;

    uint32_t client_version() override { return implemented_client_version; }
    registration_entry* service_list() override { return services; }
    void write_config(config_writer&, abort_token&) override {}  // no global variables
    // Passes the stored records over; a stream that ends inside one raises to the player.
    void read_config(config_reader& reader, abort_token& abort) override { skip_config_records(reader, abort); }
    void set_library_path(const char* path, const char* file_name) override {
        // Running out of memory reaches the player as bad_alloc; other exceptions end in the
        // barrier, and the call returns normally.
        barrier_raising_bad_alloc([&] { keep_library_path(path, file_name); });
    }
    void services_init(bool) override {}
    bool is_debug() override { return false; }
};
}  // namespace

client_object& the_client(registration_entry* services) {
    static component_client client;
    // Set on each call, so a later head replaces the earlier one.
    client.services = services;
    return client;
}
