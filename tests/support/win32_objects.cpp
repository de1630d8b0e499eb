/*
 * Counts GDI objects by probing handle values one at a time, and windows by enumeration callbacks
 * that add to a counter whose address travels in the LPARAM.
 */
#include "tests/support/win32_objects.h"

size_t count_gdi_objects() {
    size_t count = 0;
    for (uintptr_t value = 1; value <= 0xFFFF; ++value)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(value)) != 0) ++count;
    return count;
}

namespace {
BOOL CALLBACK count_child(HWND, LPARAM counter) {
    ++*reinterpret_cast<size_t*>(counter);
    return TRUE;
}

BOOL CALLBACK count_top_level(HWND window, LPARAM counter) {
    ++*reinterpret_cast<size_t*>(counter);
    EnumChildWindows(window, count_child, counter);  // all descendants, not only direct children
    // Returning FALSE would end the enumeration here and leave later windows uncounted.
    return TRUE;
}
}  // namespace

size_t count_thread_windows() {
    size_t count = 0;
    EnumThreadWindows(GetCurrentThreadId(), count_top_level, reinterpret_cast<LPARAM>(&count));
    return count;
}
