// The library's one export, and the registration list the player walks: the panel factory,
// then the version factory.
#include <windows.h>

#include "component/settings_dialog_wiring.h"
#include "host/client.h"
#include "host/module_state.h"
#include "host/service_lookup.h"
#include "host/version_record.h"
#include "panel/panel_factory.h"

namespace {
class version_factory final : public registration_entry {
public:
    version_factory() : registration_entry(nullptr, &version_class) {}
    void create_instance(counted_ptr<counted_object>& holder) override { holder.assign(&the_version_record()); }
};

// The version factory is linked first, the panel factory put in front of it.
version_factory version_entry;
panel_factory panel_entry(&version_entry);
}  // namespace

extern "C" __declspec(dllexport) client_object* foobar2000_get_interface(host_api* api, HINSTANCE instance) {
    set_current_host_api(api);
    set_module_instance(instance);
    wire_settings_dialog();
    return &the_client(&panel_entry);
}
