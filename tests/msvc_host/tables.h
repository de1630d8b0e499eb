/*
 * Describes, as abstract classes, the virtual tables through which the host and the panel library
 * call each other. A call goes through a slot number, so the order of declaration is the
 * interface: adding, removing or moving a virtual function shifts the later slots, those of
 * derived classes included. Classes derived from `counted` begin with its three slots, so their
 * own numbering starts at 4. Control enters through `get_interface_function`, whose
 * `client_object` leads to the registration entries, and these create the service objects.
 */
#pragma once
// The player's and the panel framework's tables as an MSVC-built host declares them. Places
// the library never calls are placeholder slots. Overloads are avoided: MSVC orders
// overloaded virtual functions in its own way, and each place must be where the host has it.
#include "runtime.h"

struct guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
// A byte comparison is enough because the fields take 4 + 2 + 2 + 8 = 16 bytes and leave no
// padding whose content could differ.
inline bool same_guid(const guid& a, const guid& b) { return memcmp(&a, &b, sizeof(guid)) == 0; }

constexpr guid panel_class_guid = {0xF84C1030, 0x4407, 0x496C, {0xB0, 0x9A, 0x14, 0xE5, 0xEC, 0x5C, 0xA1, 0xC3}};
constexpr guid panel_guid = {0x4F85A6C3, 0xD107, 0x4FEE, {0x9D, 0x70, 0xFB, 0xD3, 0xA3, 0x41, 0xD5, 0x52}};
constexpr guid version_class_guid = {0x10BB3EBD, 0xDDF7, 0x4975, {0xA3, 0xCC, 0x23, 0x08, 0x48, 0x29, 0x45, 0x3E}};
constexpr guid vis_class_guid = {0x98B00B13, 0x8C0E, 0x49FF, {0xB1, 0x7C, 0x5E, 0x53, 0x7D, 0x3A, 0xE4, 0xB7}};

struct HWND__;
using HWND = HWND__*;

// Has no data and no virtual functions, so a callee gets an address but can call nothing through
// this declaration.
class abort_token {};

// The order differs from COM's IUnknown, which has query, add and release in that order, so the
// two cannot be exchanged. The functions name no calling convention and therefore use thiscall in
// a 32-bit build.
class counted {
public:
    virtual int release() = 0;                                       // 1
    // `refs_of` relies on the result being the count after the addition.
    virtual int add_ref() = 0;                                       // 2
    virtual bool query(counted** holder, const guid& class_guid) = 0;  // 3
};

// The library's sample block.
class audio_block {
public:
    virtual float* data_writable() = 0;                              // 1
    virtual const float* data_readonly() const = 0;                  // 2
    virtual uint32_t data_size() const = 0;                          // 3
    virtual void set_data_size(uint32_t size) = 0;                   // 4
    virtual uint32_t sample_rate() const = 0;                        // 5
    virtual void set_sample_rate(uint32_t rate) = 0;                 // 6
    virtual uint32_t channel_count() const = 0;                      // 7
    virtual uint32_t channel_mask() const = 0;                       // 8
    virtual void set_channels(uint32_t count, uint32_t mask) = 0;    // 9
    virtual uint32_t sample_count() const = 0;                       // 10
    virtual void set_sample_count(uint32_t count) = 0;               // 11
};

class host_api {
public:
    virtual uint32_t find_service_class(const guid& class_guid) = 0;                      // 1
    virtual bool create_service(counted** holder, uint32_t class_handle, uint32_t index) = 0;  // 2
    virtual uint32_t count_services(uint32_t class_handle) = 0;                            // 3
};

class vis_stream;
class vis_service : public counted {
public:
    virtual void open_stream(vis_stream** holder, uint32_t flags) = 0;  // 4
};

class vis_stream : public counted {
public:
    virtual bool get_playback_time(double& time) = 0;                                // 4
    // Holds the fifth place, so that `get_spectrum` is called through the sixth.
    virtual void unused_5() = 0;                                                     // 5
    virtual bool get_spectrum(audio_block& block, double time, uint32_t fft_size) = 0;  // 6
};

class host_string {
public:
    // These two hold places 1 and 2; without them `set_text` would be called through the wrong
    // slot.
    virtual void unused_1() = 0;
    virtual void unused_2() = 0;
    virtual void set_text(const char* text, size_t length) = 0;  // 3
};

class config_reader {
public:
    // Answers a byte count, which can be less than was asked for. `read_exact` returns void and so
    // has no result in which to report a shortage.
    virtual size_t read(void* buffer, size_t bytes, abort_token& abort) = 0;      // 1
    virtual void read_exact(void* buffer, size_t bytes, abort_token& abort) = 0;  // 2
    virtual void unused_3() = 0;                                                 // 3
    virtual void skip_exact(uint64_t bytes, abort_token& abort) = 0;              // 4
};

class config_writer {
public:
    virtual void write(const void* buffer, size_t bytes, abort_token& abort) = 0;  // 1
};

// Nine placeholders, 4 to 12, stand between the inherited slots and `release_window` at 13.
class panel_host : public counted {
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
    virtual void release_window(HWND window) = 0;  // 13
};

class menu_node {
public:
    // Has the shape of MSVC's deleting destructor, a flags argument and a pointer result, but is
    // written as a plain function so that the slot can be called by name. In that convention bit 0
    // of the flags asks for the memory to be freed too.
    virtual menu_node* delete_node(uint32_t flags) = 0;                     // 1
    virtual uint32_t get_node_kind() = 0;                                   // 2
    virtual uint32_t get_child_count() = 0;                                 // 3
    virtual void get_child(uint32_t index, menu_node** holder) = 0;         // 4
    virtual bool get_display_text(host_string& text, uint32_t& flags) = 0;  // 5
    virtual bool get_description(host_string& text) = 0;                    // 6
    virtual void execute() = 0;                                             // 7

    // Follows the virtual table pointer directly, at offset 4 in a 32-bit build. Its place is as
    // fixed as the slots are, so no member may be put before it.
    volatile long ref_count;  // changed with interlocked operations by whoever holds the node
};

class menu_hook {
public:
    virtual void add_menu_node(menu_node** holder) = 0;  // 1
};

// Holds a size, not a second corner as RECT does: a RECT from left 10 to right 110 becomes x 10
// and width 100.
struct window_position {
    int32_t x, y, width, height;
};

// Height comes before width here, the reverse of `window_position`, so an initialiser list cannot
// be carried from one to the other.
struct size_bounds {
    int32_t min_height, max_height, min_width, max_width;
};

class panel_interface : public counted {
public:
    virtual const guid& get_panel_guid() = 0;                                                 // 4
    virtual void get_panel_name(host_string& name) = 0;                                       // 5
    // `size` is the number of settings bytes the reader holds for the panel; `apply_test_style`
    // passes 13 for its block of 13 bytes.
    virtual void read_settings(config_reader& reader, size_t size, abort_token& abort) = 0;    // 6
    virtual void write_settings(config_writer& writer, abort_token& abort) = 0;               // 7
    virtual void import_settings(config_reader& reader, size_t size, abort_token& abort) = 0;  // 8
    virtual void export_settings(config_writer& writer, abort_token& abort) = 0;              // 9
    virtual bool unnamed_10() = 0;                                                            // 10
    virtual bool show_settings_dialog(HWND owner) = 0;                                        // 11
    virtual void add_menu_items(menu_hook& hook) = 0;                                         // 12
    virtual bool unnamed_13() = 0;                                                            // 13
    virtual void get_panel_category(host_string& category) = 0;                               // 14
    // The argument must stay declared even though its value is ignored: under thiscall the callee
    // pops its four bytes, and a call without it would leave the stack unbalanced.
    virtual bool unnamed_15(uint32_t ignored) = 0;                                            // 15
    virtual bool unnamed_16(uint32_t ignored) = 0;                                            // 16
    virtual uint32_t get_panel_type() = 0;                                                    // 17
    virtual bool unnamed_18() = 0;                                                            // 18
    virtual bool unnamed_19(uint32_t ignored) = 0;                                            // 19
    // `host` is a reference to a pointer, so the stack carries the address of the caller's pointer
    // variable and not the `panel_host` address itself. Passing the plain pointer would have the
    // panel read one level too deep.
    virtual HWND create_or_move_window(HWND parent, panel_host* const& host, const window_position& position) = 0;  // 20
    virtual void destroy_window() = 0;                                                        // 21
    virtual HWND get_window() = 0;                                                            // 22
    // Sixteen bytes do not fit the return registers, so the caller passes a hidden pointer to
    // storage for the result, and the callee pops that argument as well.
    virtual size_bounds get_size_bounds() = 0;                                                // 23, by value
};

// Each entry is its own list node. The two data members follow the table pointer, at offsets 4 and
// 8 in a 32-bit build, and the class identifier is pointed to, not embedded.
class registration_entry {
public:
    virtual void create_instance(counted** holder) = 0;  // 1

    registration_entry* next;
    const guid* class_guid;
};

class client_object {
public:
    virtual uint32_t client_version() = 0;                                     // 1
    // Gives an entry of the list; the others are reached from it through `next`.
    virtual registration_entry* service_list() = 0;                            // 2
    virtual void write_config(config_writer& writer, abort_token& abort) = 0;  // 3
    virtual void read_config(config_reader& reader, abort_token& abort) = 0;   // 4
    virtual void set_library_path(const char* path, const char* file_name) = 0;  // 5
    virtual void services_init(bool initialised) = 0;                          // 6
    virtual bool is_debug() = 0;                                               // 7
};

// The four texts come back through the `host_string` argument, as the functions themselves return
// nothing.
class version_record : public counted {
public:
    virtual void file_name(host_string& text) = 0;          // 4
    virtual void component_name(host_string& text) = 0;     // 5
    virtual void component_version(host_string& text) = 0;  // 6
    virtual void about_text(host_string& text) = 0;         // 7
};

using get_interface_function = client_object*(__cdecl*)(host_api* api, void* instance);
