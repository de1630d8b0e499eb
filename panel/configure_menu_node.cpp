/*
 * Implements the menu command that opens a panel's settings dialog, with its calls into the panel
 * kept behind a barrier.
 */
#include "panel/configure_menu_node.h"

#include "host/barrier.h"
#include "host/give_text.h"

configure_menu_node::configure_menu_node(panel_interface* panel) : panel_(panel) {
    if (panel_) panel_->add_ref();
}

menu_node* configure_menu_node::delete_node(uint32_t flags) {
    barrier([&] {
        // The pointer is cleared first, so the node no longer names a panel that this release may
        // destroy.
        panel_interface* panel = panel_;
        panel_ = nullptr;
        if (panel) panel->release();
    });
    if (flags & 1) delete this;
    return this;
}

bool configure_menu_node::get_display_text(host_string& text, uint32_t& flags) {
    give_text(text, "Configure...");
    flags = 0;
    return true;
}

void configure_menu_node::execute() {
    barrier([&] {
        if (panel_) panel_->show_settings_dialog(panel_->get_window());
    });
}
