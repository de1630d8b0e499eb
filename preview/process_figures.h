#pragma once
// What a running process holds, for the soak to watch over time: GDI objects, USER objects
// (its thread's windows), kernel handles and the bytes of its live heap blocks. Under Wine
// GetGuiResources answers 0, so GDI objects are counted by asking each handle value; that
// count also sees the objects of other programs that run meanwhile.
#include <array>
#include <cstddef>
#include <string>

struct process_figures {
    size_t gdi_objects = 0;
    size_t user_objects = 0;
    size_t handles = 0;
    size_t heap_bytes = 0;  // of the blocks in use in every heap of the process
    // The GDI objects by GetObjectType's answer (OBJ_PEN 1 to OBJ_COLORSPACE 14), to say
    // which kind grew.
    std::array<size_t, 16> gdi_kinds = {};
};

process_figures measure_process_figures();

// The figures as the soak prints them; with `since`, each with its change since then, and the
// kinds of GDI objects whose number changed.
std::string figures_text(const process_figures& now, const process_figures* since = nullptr);
