#pragma once
// The panel's one context-menu command, "Configure...", which opens a settings dialog on
// the panel. The node keeps its panel alive while the host holds the node.
#include "host/panel_api.h"

class configure_menu_node final : public menu_node {
public:
    explicit configure_menu_node(panel_interface* panel);

    menu_node* delete_node(uint32_t flags) override;
    uint32_t get_node_kind() override { return 1; }
    uint32_t get_child_count() override { return 0; }
    void get_child(uint32_t, menu_node*&) override {}
    bool get_display_text(host_string& text, uint32_t& flags) override;
    bool get_description(host_string&) override { return false; }
    void execute() override;

private:
    ~configure_menu_node() = default;

    panel_interface* panel_;  // holds one reference while set
};
