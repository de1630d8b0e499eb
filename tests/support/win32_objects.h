#pragma once
// Counts of live GDI and USER objects of this process, for leak tests under Wine, where
// GetGuiResources answers 0. GDI: every handle value from 1 to 0xFFFF whose short form
// GetObjectType accepts. USER: the windows of this thread and all their descendants.
#include <windows.h>

#include <cstddef>

size_t count_gdi_objects();
size_t count_thread_windows();
