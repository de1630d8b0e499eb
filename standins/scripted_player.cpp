/*
 * Registers factories whose services share one stream, then installs the registry as host api. The
 * factories capture this object and read raise_on_open at creation.
 */
#include "standins/scripted_player.h"

#include "host/service_lookup.h"

scripted_player::scripted_player(int count) : stream(scripted_vis_stream::make()) {
    for (int i = 0; i < count; ++i) {
        registry.add(vis_service_class, [this]() -> counted_object* {
            counted_ptr<scripted_vis_service> service = scripted_vis_service::make(stream);
            service->raise_on_open = raise_on_open;
            return service.detach();
        });
    }
    set_current_host_api(&registry);
}

scripted_player::~scripted_player() {
    // Leaves a host api installed later in place.
    if (current_host_api() == &registry) set_current_host_api(nullptr);
}
