#pragma once
// The player's side of loading the component: LoadLibrary, the entry point, the client
// object and the registration list, and panels made through the panel factory.
#include <string>

#include "host/component_api.h"
#include "host/panel_api.h"

class component_loader {
public:
    // Loads the library at `path` and calls its entry point with `api`. `loaded()` tells
    // whether all of that worked.
    component_loader(const std::wstring& path, host_api* api);
    ~component_loader();
    component_loader(const component_loader&) = delete;
    component_loader& operator=(const component_loader&) = delete;

    bool loaded() const { return client != nullptr; }
    void* module() const { return module_; }

    // The registration entry of `class_guid`, or null.
    registration_entry* find_entry(const guid& class_guid) const;

    // A new panel from the panel factory (empty when there is none).
    counted_ptr<panel_interface> create_panel() const;

    client_object* client = nullptr;
    get_interface_function entry_point = nullptr;

private:
    void* module_ = nullptr;
};

// The DLL next to the running program, or where NELK_COMPONENT_DLL points.
std::wstring component_path_beside_program();
