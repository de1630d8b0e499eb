/*
 * Answers queries for the component's file name, name, version and about text from one static
 * record, handing each text over through give_text, so a receiver that raises does not disturb the
 * caller. The file name is whatever keep_library_path stored last; the other texts are fixed at
 * build time.
 */
#include "host/version_record.h"

#include <string>

#include "host/give_text.h"

const char component_about_text[] =
    "Nelk Spectrum analyser\n"
    "  Columns-UI extension. (uie)\n"
    "  Version " NELK_VERSION "\n"
    "  " NELK_MAKER_URL "\n"
    "\n"
    "\n"
    "foobar2000 v0.9.4.2\n"
    "Columns UI v0.1.3 beta1v7 (SDK v6.1)\n";

namespace {
std::string library_path, library_file_name;
}  // namespace

void keep_library_path(const char* path, const char* file_name) {
    // Both copies are made before either replaces the old one.
    std::string new_path = path ? path : "";
    std::string new_file_name = file_name ? file_name : "";
    // Swapping allocates nothing, so path and file name change together or not at all.
    library_path.swap(new_path);
    library_file_name.swap(new_file_name);
}

component_version_record& the_version_record() {
    static component_version_record record;
    return record;
}

bool component_version_record::query(counted_ptr<counted_object>& holder, const guid& class_guid) {
    if (class_guid != version_class) return false;
    // Holders may add and release references freely: both operations just return 1, so the static
    // record is never destroyed through them.
    holder.assign(this);
    return true;
}

void component_version_record::file_name(host_string& text) { give_text(text, library_file_name.c_str()); }
void component_version_record::component_name(host_string& text) { give_text(text, "Nelk Spectrum analyser (uie)"); }
void component_version_record::component_version(host_string& text) { give_text(text, NELK_VERSION); }
void component_version_record::about_text(host_string& text) { give_text(text, component_about_text); }
