#include "panel/panel_factory.h"

#include <new>

#include "host/barrier.h"
#include "host/panel_api.h"
#include "panel/spectrum_panel.h"

panel_factory::panel_factory(registration_entry* next_entry) : registration_entry(next_entry, &panel_class) {}

void panel_factory::create_instance(counted_ptr<counted_object>& holder) {
    spectrum_panel* panel = new (std::nothrow) spectrum_panel();
    if (!panel) {
        barrier([&] { holder.reset(); });
        return;
    }
    barrier([&] { holder.assign(panel); });
}
