#pragma once
// The registration entry under which the panel framework finds the panel class.
#include "host/component_api.h"

class panel_factory final : public registration_entry {
public:
    explicit panel_factory(registration_entry* next_entry);
    // A new panel with one reference in `holder`. Out of memory, bad_alloc goes to the
    // caller and the holder is as it was.
    void create_instance(counted_ptr<counted_object>& holder) override;
};
