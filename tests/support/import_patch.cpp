/*
 * Finds a module's import slot by walking the PE headers in its loaded image, and swaps the
 * address held there. The constructor saves the old address and the destructor writes it back, so
 * the module must stay loaded for the patch's lifetime. Patches on the same slot must be destroyed
 * in reverse order, or an outdated address is restored.
 */
#include "tests/support/import_patch.h"

#include <cstdint>
#include <cstring>

namespace {
void write_slot(void** slot, void* value) {
    // Import tables are often read-only once loaded, so the page is made writable just for the
    // store.
    DWORD old_protection;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old_protection);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), old_protection, &old_protection);
    FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
}

// The import table entry through which `module` calls `function` of `dll`, found by name.
void** find_slot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return nullptr;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
        if (!entry->OriginalFirstThunk) continue;  // names are needed to tell the entries apart
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        // The two arrays run in parallel: the loader overwrites slots with addresses, while names
        // keeps the names. Imports by ordinal have no name to compare.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}
}  // namespace

import_patch::import_patch(HMODULE module, const char* dll, const char* function, void* replacement) {
    if (!module) return;
    slot_ = find_slot(module, dll, function);
    if (!slot_) return;
    // Saved before the write, as the slot is the only source of this address.
    original_ = *slot_;
    write_slot(slot_, replacement);
}

import_patch::~import_patch() {
    if (slot_) write_slot(slot_, original_);
}
