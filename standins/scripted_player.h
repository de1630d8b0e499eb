#pragma once
// The player as the renderer sees it: a service registry holding one scripted visualisation
// service, installed as the component's host_api for the lifetime of this object.
#include "standins/scripted_vis.h"
#include "standins/service_registry.h"

class scripted_player {
public:
    // services: how many visualisation services to register (0, 1 or more).
    explicit scripted_player(int services = 1);
    ~scripted_player();
    scripted_player(const scripted_player&) = delete;
    scripted_player& operator=(const scripted_player&) = delete;

    service_registry registry;
    counted_ptr<scripted_vis_stream> stream;
    bool raise_on_open = false;
};
