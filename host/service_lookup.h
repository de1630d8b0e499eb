#pragma once
#include "host/player_api.h"

// The host's entry-point argument, kept for the component's lifetime (never released).
host_api* current_host_api();
void set_current_host_api(host_api* api);

// Yields the one instance of a service class into `holder`. Raises
// exception_service_not_found, exception_service_duplicated or exception_bug_check.
void get_single_service(host_api& api, const guid& class_guid, counted_ptr<counted_object>& holder);

template <class T>
void get_single_service(host_api& api, const guid& class_guid, counted_ptr<T>& holder) {
    counted_ptr<counted_object> found;
    get_single_service(api, class_guid, found);
    holder.attach(static_cast<T*>(found.detach()));
}
