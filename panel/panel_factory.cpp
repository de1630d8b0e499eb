#include "panel/panel_factory.h"

#include "host/caller_bad_alloc.h"
#include "host/panel_api.h"
#include "panel/spectrum_panel.h"

panel_factory::panel_factory(registration_entry* next_entry) : registration_entry(next_entry, &panel_class) {}

void panel_factory::create_instance(counted_ptr<counted_object>& holder) {
    // The panel is made before the holder is touched: out of memory, the holder stays as it
    // was and bad_alloc goes to the caller.
    barrier_raising_bad_alloc([&] {
        spectrum_panel* panel = new spectrum_panel();
        holder.assign(panel);
    });
}
