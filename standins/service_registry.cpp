/*
 * Maps class GUIDs to integer handles, then uses a handle to count the entries registered under
 * its GUID or to run the factory of the one at a given index, in order of registration.
 */
#include "standins/service_registry.h"

#include "standins/host_code_hook.h"

void service_registry::add(const guid& class_guid, factory make) { entries_.push_back({class_guid, std::move(make)}); }

void service_registry::clear() {
    // classes_ is kept, so handles given out earlier still name the same GUIDs.
    entries_.clear();
    fail_create_ = false;
    create_calls = 0;
}

uint32_t service_registry::find_service_class(const guid& class_guid) {
    host_code scope("find_service_class");
    for (size_t i = 0; i < classes_.size(); ++i)
        if (classes_[i] == class_guid) return uint32_t(i + 1);
    // A GUID without any registered service gets a handle too; count_services then answers 0 for
    // it.
    classes_.push_back(class_guid);
    return uint32_t(classes_.size());
}

const guid* service_registry::class_of(uint32_t handle) const {
    if (handle == 0 || handle > classes_.size()) return nullptr;
    return &classes_[handle - 1];
}

uint32_t service_registry::count_services(uint32_t class_handle) {
    host_code scope("count_services");
    const guid* wanted = class_of(class_handle);
    uint32_t count = 0;
    for (const entry& e : entries_)
        if (wanted && e.class_guid == *wanted) ++count;
    return count;
}

bool service_registry::create_service(counted_ptr<counted_object>& holder, uint32_t class_handle, uint32_t index) {
    host_code scope("create_service");
    ++create_calls;
    const guid* wanted = class_of(class_handle);
    uint32_t seen = 0;
    for (const entry& e : entries_) {
        if (!wanted || e.class_guid != *wanted) continue;
        // The index counts matching entries only: with classes A, B, A, index 1 for A picks the
        // third entry.
        if (seen++ != index) continue;
        holder.attach(e.make());
        if (fail_create_) {
            // The real player can answer false after filling the holder; the caller releases.
            return false;
        }
        return true;
    }
    return false;
}
