/*
 * Takes a snapshot of what the process holds and puts it into words. measure_process_figures asks
 * each source anew and keeps nothing between calls, so a caller compares two moments by handing
 * both snapshots to figures_text. The heaps and the handle table are read into buffers whose size
 * is found by trial, and a handle query that fails shows as 0 rather than as an error.
 */
#include "preview/process_figures.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/win32_objects.h"

namespace {
// Adds up the busy blocks of the heaps; free ranges do not carry the busy flag. A heap that cannot
// be locked is left out of the sum.
size_t heap_bytes_in_use() {
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(DWORD(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        // GetProcessHeaps answers the number of heaps even when the array is too short: 70 heaps
        // give an array of 86, with room for some made between the two calls.
        heaps.resize(count + 16);
        count = GetProcessHeaps(DWORD(heaps.size()), heaps.data());
    }
    size_t bytes = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!HeapLock(heaps[i])) continue;
        // HeapWalk starts at the first block only when given a zeroed entry. The lock keeps other
        // threads from changing the heap during the walk.
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

// The handle table of the whole system, as NtQuerySystemInformation answers for its class 16
// (GetProcessHandleCount answers 0 under Wine).
constexpr SYSTEM_INFORMATION_CLASS system_handle_information = SYSTEM_INFORMATION_CLASS(16);
struct system_handle_entry {
    ULONG owner_process;
    BYTE object_type;
    BYTE flags;
    USHORT value;
    void* object;
    ACCESS_MASK access;
};
struct system_handles {
    ULONG count;
    system_handle_entry entries[1];
};

size_t process_handle_count() {
    std::vector<uint8_t> buffer(1 << 16);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const NTSTATUS status =
            NtQuerySystemInformation(system_handle_information, buffer.data(), ULONG(buffer.size()), &needed);
        if (status == NTSTATUS(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
            // The table can grow between two calls, hence the 4096 bytes over: with 200000 needed
            // the next try has 204096, and with 0 reported the first 65536 double to 131072.
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (status < 0) return 0;
        const auto* table = reinterpret_cast<const system_handles*>(buffer.data());
        const ULONG process = GetCurrentProcessId();
        size_t count = 0;
        for (ULONG i = 0; i < table->count; ++i)
            if (table->entries[i].owner_process == process) ++count;
        return count;
    }
    return 0;
}

std::array<size_t, 16> count_gdi_kinds() {
    std::array<size_t, 16> kinds = {};
    for (uintptr_t value = 1; value <= 0xFFFF; ++value) {
        const DWORD kind = GetObjectType(reinterpret_cast<HGDIOBJ>(value));
        // An answer past the array is counted in slot 0, "other".
        if (kind != 0) ++kinds[kind < kinds.size() ? kind : 0];
    }
    return kinds;
}

const char* const gdi_kind_names[16] = {"other",     "pens",     "brushes",     "DCs",          "metafile DCs",
                                        "palettes",  "fonts",    "bitmaps",     "regions",      "metafiles",
                                        "memory DCs", "extended pens", "enhanced metafile DCs", "enhanced metafiles",
                                        "colour spaces", "other"};

// Subtracts the smaller from the larger, since size_t would wrap below zero: 5 now and 8 then give
// "-3", equal values "+0".
std::string signed_change(size_t now, size_t then) {
    char text[32];
    if (now >= then) std::snprintf(text, sizeof text, "+%zu", now - then);
    else std::snprintf(text, sizeof text, "-%zu", then - now);
    return text;
}
}  // namespace

process_figures measure_process_figures() {
    process_figures figures;
    figures.gdi_objects = count_gdi_objects();
    figures.gdi_kinds = count_gdi_kinds();
    figures.user_objects = count_thread_windows();
    figures.handles = process_handle_count();
    figures.heap_bytes = heap_bytes_in_use();
    return figures;
}

std::string figures_text(const process_figures& now, const process_figures* since) {
    auto figure = [&](const char* name, size_t value, size_t then, const char* unit) {
        std::string text = std::string(name) + " " + std::to_string(value) + unit;
        if (since) text += " (" + signed_change(value, then) + ")";
        return text;
    };
    const process_figures zero;
    const process_figures& base = since ? *since : zero;
    std::string kinds;
    // Pens going from 12 to 14 and fonts from 5 to 4 add " (pens +2, fonts -1)" behind the total,
    // which by itself would show only +1.
    for (size_t kind = 0; since && kind < now.gdi_kinds.size(); ++kind)
        if (now.gdi_kinds[kind] != since->gdi_kinds[kind])
            kinds += std::string(kinds.empty() ? " (" : ", ") + gdi_kind_names[kind] + " " +
                     signed_change(now.gdi_kinds[kind], since->gdi_kinds[kind]);
    if (!kinds.empty()) kinds += ")";
    return figure("GDI objects", now.gdi_objects, base.gdi_objects, "") + kinds + ", " +
           figure("USER objects", now.user_objects, base.user_objects, "") + ", " +
           figure("handles", now.handles, base.handles, "") + ", " +
           figure("heap", now.heap_bytes, base.heap_bytes, " bytes");
}
