#include "panel/panel_factory.h"

#include <new>

#include "host/barrier.h"
#include "host/panel_api.h"
#include "panel/spectrum_panel.h"

panel_factory::panel_factory(registration_entry* next_entry) : registration_entry(next_entry, &panel_class) {}

void panel_factory::create_instance(counted_ptr<counted_object>& holder) {
    barrier([&] {
        spectrum_panel* panel = new spectrum_panel();
        holder.assign(panel);
    });
}
