/*
 * Loads a DLL, hands its entry point the host api and keeps the client object that comes back.
 * Lookups then walk the client's linked entries, and a panel is made by the entry found for
 * panel_class. When a loading step fails, client stays null, and lookups and panel creation answer
 * empty. Panels run the library's code, so they must be released before the loader is destroyed.
 */
#include "standins/component_loader.h"

#include <windows.h>

#include <cstdlib>

component_loader::component_loader(const std::wstring& path, host_api* api) {
    HMODULE module = LoadLibraryW(path.c_str());
    module_ = module;
    if (!module) return;
    entry_point = reinterpret_cast<get_interface_function>(
        reinterpret_cast<void*>(GetProcAddress(module, "foobar2000_get_interface")));
    if (entry_point) client = entry_point(api, module);
}

component_loader::~component_loader() {
    if (module_) FreeLibrary(static_cast<HMODULE>(module_));
}

registration_entry* component_loader::find_entry(const guid& class_guid) const {
    if (!client) return nullptr;
    for (registration_entry* entry = client->service_list(); entry; entry = entry->next)
        if (*entry->class_guid == class_guid) return entry;
    return nullptr;
}

counted_ptr<panel_interface> component_loader::create_panel() const {
    counted_ptr<panel_interface> panel;
    registration_entry* factory = find_entry(panel_class);
    if (!factory) return panel;
    counted_ptr<counted_object> made;
    factory->create_instance(made);
    // The factory's object is the panel's table itself.
    panel.assign(static_cast<panel_interface*>(made.get()));
    return panel;
}

std::wstring component_path_beside_program() {
    if (const wchar_t* configured = _wgetenv(L"NELK_COMPONENT_DLL")) return configured;
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring path(program, length);
    const size_t slash = path.find_last_of(L"\\/");
    // Keeps the last separator: for C:\a\b.exe it is at index 4, so 5 characters stay.
    return path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"foo_uie_vis_nelk.dll";
}
