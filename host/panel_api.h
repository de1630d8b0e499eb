#pragma once
// The panel framework's tables: what it calls on a panel, and the host objects the panel
// calls back. Places not used by the component are placeholder slots, so that every listed
// operation sits at its place in the table.
#include <atomic>
#include <cstdint>

#include "host/counted.h"
#include "host/player_api.h"
#include "host/window_handle.h"

struct window_position {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct size_bounds {
    int32_t min_height;
    int32_t max_height;
    int32_t min_width;
    int32_t max_width;
};

// The object that owns a panel's window now.
class panel_host : public counted_object {
public:
    virtual void unused_4() = 0;
    virtual void unused_5() = 0;
    virtual void unused_6() = 0;
    virtual void unused_7() = 0;
    virtual void unused_8() = 0;
    virtual void unused_9() = 0;
    virtual void unused_10() = 0;
    virtual void unused_11() = 0;
    virtual void unused_12() = 0;
    virtual void release_window(window_handle window) = 0;                                 // 13

protected:
    ~panel_host() = default;
};

// A context-menu node. Its count is a field right after the table pointer, which whoever
// holds the node changes directly (atomically); the one who brings it to 0 calls
// delete_node(1).
class menu_node {
public:
    virtual menu_node* delete_node(uint32_t flags) = 0;                                     // 1
    virtual uint32_t get_node_kind() = 0;                                                   // 2
    virtual uint32_t get_child_count() = 0;                                                 // 3
    virtual void get_child(uint32_t index, menu_node*& holder) = 0;                         // 4
    virtual bool get_display_text(host_string& text, uint32_t& flags) = 0;                  // 5
    virtual bool get_description(host_string& text) = 0;                                    // 6
    virtual void execute() = 0;                                                             // 7

    std::atomic<int32_t> ref_count{0};

protected:
    ~menu_node() = default;
};
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t));

// A slot holding one reference on a menu node; a holder is the address of such a slot.
class menu_node_ptr {
public:
    menu_node_ptr() = default;
    explicit menu_node_ptr(menu_node* node) : node_(node) { if (node_) ++node_->ref_count; }
    menu_node_ptr(const menu_node_ptr& other) : menu_node_ptr(other.node_) {}
    menu_node_ptr& operator=(const menu_node_ptr& other) {
        menu_node_ptr copy(other);
        std::swap(node_, copy.node_);
        return *this;
    }
    ~menu_node_ptr() { reset(); }
    void reset() {
        menu_node* node = node_;
        node_ = nullptr;
        if (node && --node->ref_count == 0) node->delete_node(1);
    }
    menu_node* get() const { return node_; }
    menu_node* operator->() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }

private:
    menu_node* node_ = nullptr;
};

class menu_hook {
public:
    virtual void add_menu_node(menu_node_ptr& node) = 0;                                    // 1

protected:
    ~menu_hook() = default;
};

class panel_interface : public counted_object {
public:
    virtual const guid& get_panel_guid() = 0;                                               // 4
    virtual void get_panel_name(host_string& name) = 0;                                     // 5
    virtual void read_settings(config_reader& reader, size_t size, abort_token& abort) = 0;  // 6
    virtual void write_settings(config_writer& writer, abort_token& abort) = 0;             // 7
    virtual void import_settings(config_reader& reader, size_t size, abort_token& abort) = 0;  // 8
    virtual void export_settings(config_writer& writer, abort_token& abort) = 0;            // 9
    virtual bool unnamed_10() = 0;                                                          // 10
    virtual bool show_settings_dialog(window_handle owner) = 0;                             // 11
    virtual void add_menu_items(menu_hook& hook) = 0;                                       // 12
    virtual bool unnamed_13() = 0;                                                          // 13
    virtual void get_panel_category(host_string& category) = 0;                             // 14
    virtual bool unnamed_15(uint32_t ignored) = 0;                                          // 15
    virtual bool unnamed_16(uint32_t ignored) = 0;                                          // 16
    virtual uint32_t get_panel_type() = 0;                                                  // 17
    virtual bool unnamed_18() = 0;                                                          // 18
    virtual bool unnamed_19(uint32_t ignored) = 0;                                          // 19
    virtual window_handle create_or_move_window(window_handle parent, const counted_ptr<panel_host>& host,
                                                const window_position& position) = 0;      // 20
    virtual void destroy_window() = 0;                                                      // 21
    virtual window_handle get_window() = 0;                                                 // 22
    // Answers a struct by value in the MSVC form: the caller passes the result's address.
    virtual size_bounds* get_size_bounds(size_bounds* result) = 0;                          // 23

protected:
    ~panel_interface() = default;
};

// {F84C1030-4407-496C-B09A-14E5EC5CA1C3}: the panel framework's panel class.
constexpr guid panel_class = {0xF84C1030, 0x4407, 0x496C, {0xB0, 0x9A, 0x14, 0xE5, 0xEC, 0x5C, 0xA1, 0xC3}};
