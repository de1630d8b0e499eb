#pragma once
// The host objects this host hands to the library, each recording how it is called.
#include "msvc_eh.h"
#include "tables.h"

// Calls to places the library must never use.
extern int unlisted_calls;

// The floating-point state: x87 control and status words and MXCSR, read without waiting.
struct fpu_state {
    uint16_t control;
    uint16_t status;
    uint32_t mxcsr;
};
fpu_state current_fpu_state();

// While watching, every host operation the library calls compares the state it finds with the
// state this host set before calling the library.
struct fpu_watch {
    bool watching = false;
    fpu_state expected = {};
    int observed = 0;
    int wrong = 0;
    char first_wrong[128] = "";
    void observe(const char* operation);
};
extern fpu_watch fpu_seen;

// Events whose order matters, as small codes.
enum event_code : int {
    event_release_window = 1,
    event_host_add_ref,
    event_host_release,
};
struct event_log {
    int codes[64];
    int count;
    void add(int code) {
        if (count < 64) codes[count++] = code;
    }
    int index_of(int code, int from = 0) const {
        for (int i = from; i < count; ++i)
            if (codes[i] == code) return i;
        return -1;
    }
};
extern event_log events;

// The host operations that can be made to raise, one at a time.
enum class host_op {
    none,
    find_service_class,
    count_services,
    create_service,
    open_stream,
    get_playback_time,
    get_spectrum,
    stream_release,
    service_release,
    panel_host_add_ref,
    panel_host_release,
    release_window,
    add_menu_node,
    set_text,
    holder_release,
};

// The next call of `op` whose number (counted over all calls of `op`) is `at` raises `kind`.
struct raise_plan {
    host_op op = host_op::none;
    int at = 0;
    host_raise kind = host_raise::io_data_truncation;
    int id = 0;
    int raised = 0;  // raises done under this plan
};
extern raise_plan planned;
extern int op_calls[16];  // calls of each host_op so far
void maybe_raise(host_op op);

template <class Base>
class counted_impl : public Base {
public:
    int refs = 0;
    int add_ref_calls = 0;
    int release_calls = 0;
    host_op release_op = host_op::none;
    host_op add_ref_op = host_op::none;
    // A release that raises has let go first; an add_ref that raises took nothing.
    int release() override {
        fpu_seen.observe("release");
        ++release_calls;
        const int left = --refs;
        maybe_raise(release_op);
        return left;
    }
    int add_ref() override {
        fpu_seen.observe("add_ref");
        ++add_ref_calls;
        maybe_raise(add_ref_op);
        return ++refs;
    }
    bool query(counted**, const guid&) override {
        ++unlisted_calls;
        return false;
    }
};

// An object to be left in a holder, to see that the holder lets go of it.
class plain_counted final : public counted_impl<counted> {};

class text_receiver final : public host_string {
public:
    char text[1024];
    int calls = 0;
    size_t last_length = 0;
    void unused_1() override { ++unlisted_calls; }
    void unused_2() override { ++unlisted_calls; }
    void set_text(const char* source, size_t length) override {
        fpu_seen.observe("set_text");
        maybe_raise(host_op::set_text);
        ++calls;
        last_length = length;
        copy_text(text, sizeof text, source);
    }
    void clear() {
        text[0] = 0;
        calls = 0;
        last_length = 0;
    }
};

// A stored block read by the library, able to raise at a chosen call.
class block_reader final : public config_reader {
public:
    struct call {
        int place;
        uint64_t bytes;
        bool abort_passed;
    };
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    abort_token* expected_abort = nullptr;
    call calls[64];
    int call_count = 0;
    // Raises at this call (counted over read and read_exact from 1); 0 for never.
    int raise_at = 0;
    host_raise raise_kind = host_raise::io_data_truncation;
    int raise_id = 0;

    void reset(const uint8_t* bytes, size_t length, abort_token* abort) {
        data = bytes;
        size = length;
        position = 0;
        expected_abort = abort;
        call_count = 0;
        raise_at = 0;
        data_calls = 0;
    }
    int count_place(int place) const {
        int n = 0;
        for (int i = 0; i < call_count; ++i) n += calls[i].place == place;
        return n;
    }
    bool all_aborts_passed() const {
        for (int i = 0; i < call_count; ++i)
            if (!calls[i].abort_passed) return false;
        return true;
    }

    size_t read(void* buffer, size_t bytes, abort_token& abort) override;
    void read_exact(void* buffer, size_t bytes, abort_token& abort) override;
    void unused_3() override { ++unlisted_calls; }
    void skip_exact(uint64_t bytes, abort_token& abort) override;

private:
    int data_calls = 0;
    void note(int place, uint64_t bytes, abort_token& abort);
    void maybe_raise();
};

class block_writer final : public config_writer {
public:
    uint8_t bytes[256];
    size_t size = 0;
    int calls = 0;
    bool aborts_passed = true;
    abort_token* expected_abort = nullptr;
    int raise_at = 0;  // raises at this call of write, counted from 1; 0 for never
    host_raise raise_kind = host_raise::io_data_truncation;
    int raise_id = 0;

    void reset(abort_token* abort) {
        size = 0;
        calls = 0;
        aborts_passed = true;
        expected_abort = abort;
        raise_at = 0;
    }
    void write(const void* buffer, size_t length, abort_token& abort) override;
};

class recording_panel_host final : public counted_impl<panel_host> {
public:
    HWND released_window = nullptr;
    int release_window_calls = 0;
    int add_ref() override {
        events.add(event_host_add_ref);
        return counted_impl<panel_host>::add_ref();
    }
    int release() override {
        events.add(event_host_release);
        return counted_impl<panel_host>::release();
    }
    void unused_4() override { ++unlisted_calls; }
    void unused_5() override { ++unlisted_calls; }
    void unused_6() override { ++unlisted_calls; }
    void unused_7() override { ++unlisted_calls; }
    void unused_8() override { ++unlisted_calls; }
    void unused_9() override { ++unlisted_calls; }
    void unused_10() override { ++unlisted_calls; }
    void unused_11() override { ++unlisted_calls; }
    void unused_12() override { ++unlisted_calls; }
    void release_window(HWND window) override {
        fpu_seen.observe("release_window");
        maybe_raise(host_op::release_window);
        ++release_window_calls;
        released_window = window;
        events.add(event_release_window);
    }
};

class recording_menu_hook final : public menu_hook {
public:
    menu_node* node = nullptr;
    int calls = 0;
    long count_on_arrival = 0;
    void add_menu_node(menu_node** holder) override {
        fpu_seen.observe("add_menu_node");
        maybe_raise(host_op::add_menu_node);
        ++calls;
        node = *holder;
        if (node) {
            count_on_arrival = node->ref_count;
            __atomic_add_fetch(&node->ref_count, 1, __ATOMIC_SEQ_CST);
        }
    }
};

// The player's visualisation stream: a spectrum of `value` in every point while playing.
class scripted_stream final : public counted_impl<vis_stream> {
public:
    bool playing = false;
    bool moving = false;  // the time moves on by 10 ms at every query
    double time = 0;
    float value = 1.0f;
    uint32_t rate = 48000;
    uint32_t channels = 1;
    int time_calls = 0;
    int spectrum_calls = 0;
    double last_spectrum_time = -1;
    uint32_t last_fft = 0;
    audio_block* last_block = nullptr;
    // What the block's own getters answered after filling it.
    bool block_read_back = true;
    // Called inside get_spectrum with the block, instead of filling it, when set.
    void (*inside_get_spectrum)(audio_block& block) = nullptr;

    bool get_playback_time(double& out) override;
    void unused_5() override { ++unlisted_calls; }
    bool get_spectrum(audio_block& block, double at, uint32_t fft_size) override;
};

class scripted_vis_service final : public counted_impl<vis_service> {
public:
    scripted_stream* stream = nullptr;
    int open_calls = 0;
    uint32_t last_flags = 0xFFFFFFFF;
    void open_stream(vis_stream** holder, uint32_t flags) override;
};

class scripted_host_api final : public host_api {
public:
    scripted_vis_service* service = nullptr;
    uint32_t service_count = 1;
    int find_calls = 0;
    int count_calls = 0;
    int create_calls = 0;
    bool guid_right = true;
    bool handle_right = true;
    bool index_zero = true;

    static constexpr uint32_t vis_handle = 0x00C0FFEE;
    uint32_t find_service_class(const guid& class_guid) override;
    bool create_service(counted** holder, uint32_t class_handle, uint32_t index) override;
    uint32_t count_services(uint32_t class_handle) override;
};
