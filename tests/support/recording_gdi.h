#pragma once
// A stand-in for the renderer's GDI calls in the native build: DIBs are heap buffers, and
// every call is checked against the objects that are alive, so that a handle used after it
// was deleted, a DIB deleted while selected, or a leak shows up in a test.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gdi_surface.h"

namespace recording_gdi {
struct blit_call {
    gdi::dc target;
    int32_t x, y, width, height;
    gdi::dc source;
    int32_t source_width, source_height;
};

void reset();                       // forgets every object (call at the start of a test)
size_t live_dcs();
size_t live_dibs();
size_t dibs_created();
std::vector<std::string>& misuse();  // one line per wrong call; empty when all was well
std::vector<std::string>& calls();   // select_object, delete_dc and delete_object, in call order
std::vector<blit_call>& blits();
bool is_selected(gdi::object dib);   // selected into some live DC
gdi::object selected_in(gdi::dc context);
void fail_next_dibs(int count);      // the next `count` create_dib calls fail
void fail_next_dcs(int count);
}  // namespace recording_gdi
