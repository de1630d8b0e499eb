#pragma once
// The component's version record, which the player lists: name, version and about text.
#include "host/component_api.h"

extern const char component_about_text[];

class component_version_record final : public version_info {
public:
    int release() override { return 1; }
    int add_ref() override { return 1; }
    bool query(counted_ptr<counted_object>& holder, const guid& class_guid) override;
    void file_name(host_string& text) override;
    void component_name(host_string& text) override;
    void component_version(host_string& text) override;
    void about_text(host_string& text) override;
};

// The one static record.
component_version_record& the_version_record();

// Keeps the library's path and file name as the player gave them with set_library_path
// (empty before). Out of memory it raises std::bad_alloc and the old copies stay.
void keep_library_path(const char* path, const char* file_name);
