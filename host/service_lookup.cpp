/*
 * Resolves a class identifier to a handle, insists on exactly one service of that class, and
 * creates it at index 0.
 */
#include "host/service_lookup.h"

#include "host/exceptions.h"
#include "host/host_call.h"

namespace {
host_api* kept_host_api = nullptr;
}

host_api* current_host_api() { return kept_host_api; }
void set_current_host_api(host_api* api) { kept_host_api = api; }

void get_single_service(host_api& api, const guid& class_guid, counted_ptr<counted_object>& holder) {
    const uint32_t handle = host_call([&] { return api.find_service_class(class_guid); });
    const uint32_t count = host_call([&] { return api.count_services(handle); });
    if (count == 0) throw exception_service_not_found();
    if (count != 1) throw exception_service_duplicated();

    // The service is created into a local, so `holder` is still untouched when any of the
    // exceptions here is raised.
    counted_ptr<counted_object> local;
    if (!host_call([&] { return api.create_service(local, handle, 0); })) {
        local.reset();
        throw exception_bug_check();
    }
    holder.attach(local.detach());
}
