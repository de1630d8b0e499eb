#pragma once
// Small stand-ins for the panel framework's objects: a text receiver that keeps its text, a
// menu hook that keeps the nodes it is given, and a window host that records the windows it
// is told to let go of.
#include <string>
#include <vector>

#include "host/panel_api.h"
#include "standins/counted_impl.h"
#include "standins/host_code_hook.h"

class kept_string : public host_string {
public:
    void unused_1() override {}
    void unused_2() override {}
    // The component hands every text whole, with the length that has all bits set. Any other
    // length is kept as a marker in place of the text, so that a comparison of the text shows it.
    void set_text(const char* new_text, size_t length) override {
        host_code scope("set_text");
        text = length == ~size_t(0) ? std::string(new_text) : "<length " + std::to_string(length) + ">";
        ++calls;
    }
    std::string text;
    int calls = 0;
};

class kept_menu : public menu_hook {
public:
    void add_menu_node(menu_node_ptr& node) override {
        host_code scope("add_menu_node");
        nodes.push_back(node);
    }
    std::vector<menu_node_ptr> nodes;
};

class recording_panel_host : public counted_impl<recording_panel_host, panel_host> {
public:
    void unused_4() override {}
    void unused_5() override {}
    void unused_6() override {}
    void unused_7() override {}
    void unused_8() override {}
    void unused_9() override {}
    void unused_10() override {}
    void unused_11() override {}
    void unused_12() override {}
    void release_window(window_handle window) override {
        host_code scope("release_window");
        released_windows.push_back(window);
    }

    std::vector<window_handle> released_windows;
};
