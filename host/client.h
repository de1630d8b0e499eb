#pragma once
// The client object the entry point hands to the player, and the registration list it
// gives out.
#include "host/component_api.h"

// The one client object; `services` is the head of the registration list.
client_object& the_client(registration_entry* services);
