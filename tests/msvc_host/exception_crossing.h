#pragma once
// Exceptions across the boundary between this host and the library, both ways: host
// operations raising MSVC C++ exceptions into the library, and the library's bad_alloc
// raised to this host's catch blocks.
#include "host_objects.h"
#include "win32.h"

struct crossing_setup {
    HMODULE library;
    client_object* client;
    registration_entry* panel_entry;
    registration_entry* version_entry;
    scripted_vis_service* service;  // reached through the entry point's host_api
    scripted_stream* stream;
};

// Every host call raising, at once and after good calls: "raise <operation>: pass|FAIL why".
void test_host_raising(const crossing_setup& setup);

// The library's four bad_alloc operations caught here: "catch <operation> <how>: pass|FAIL why".
void test_caller_catching(const crossing_setup& setup);
