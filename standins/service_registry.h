#pragma once
// A stand-in player's service registry: services registered under class GUIDs, handed out
// through the host_api table as the player does.
#include <functional>
#include <vector>

#include "host/player_api.h"

class service_registry : public host_api {
public:
    using factory = std::function<counted_object*()>;  // answers a new object with one reference

    void add(const guid& class_guid, factory make);
    void clear();
    void fail_create(bool fail) { fail_create_ = fail; }

    uint32_t find_service_class(const guid& class_guid) override;
    bool create_service(counted_ptr<counted_object>& holder, uint32_t class_handle, uint32_t index) override;
    uint32_t count_services(uint32_t class_handle) override;

    int create_calls = 0;

private:
    struct entry {
        guid class_guid;
        factory make;
    };
    std::vector<entry> entries_;
    std::vector<guid> classes_;  // class handle n stands for classes_[n - 1]
    bool fail_create_ = false;

    const guid* class_of(uint32_t handle) const;
};
