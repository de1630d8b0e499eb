/*
 * Answers the library's calls with scripted results while keeping a record of each call in plain
 * fields. Most operations run in the same order: check the floating-point state, count the call,
 * perhaps raise, and only then act, so a call that raises is still counted. Raises come from two
 * sources: the shared `planned`, matched against per-operation counts in `op_calls`, and the
 * `raise_at` fields of the reader and writer. A wrong argument does not stop a call; it clears a
 * flag that later correct calls do not set again. `stream` and `service` must be set before the
 * calls that hand them out.
 */
#include "host_objects.h"

int unlisted_calls = 0;
fpu_watch fpu_seen;

// Not inlined: at a call nothing of the caller's is on the x87 stack.
__attribute__((noinline)) fpu_state current_fpu_state() {
    fpu_state state;
    __asm__ volatile("fnstcw %0" : "=m"(state.control) : : "memory");
    __asm__ volatile("fnstsw %0" : "=m"(state.status) : : "memory");
    __asm__ volatile("stmxcsr %0" : "=m"(state.mxcsr) : : "memory");
    return state;
}

__attribute__((noinline)) void fpu_watch::observe(const char* operation) {
    if (!watching) return;
    const fpu_state found = current_fpu_state();
    ++observed;
    if (found.control == expected.control && found.status == expected.status && found.mxcsr == expected.mxcsr) return;
    // Only the first mismatch is kept as text, while `wrong` goes on counting. The fixed text and
    // hex digits take up to 36 characters, so `operation` can have at most 91 to fit the 128-byte
    // buffer.
    if (wrong++ == 0)
        sprintf(first_wrong, "%s found x87 %04x/%04x, MXCSR %04x", operation, found.control, found.status, found.mxcsr);
}
event_log events;
raise_plan planned;
int op_calls[16];

void maybe_raise(host_op op) {
    if (op == host_op::none) return;
    // Counting starts at 1, so a plan with `at` 3 raises on the third call since the count was
    // last zero, and one with `at` 0 never matches.
    const int n = ++op_calls[int(op)];
    if (op != planned.op || n != planned.at) return;
    ++planned.raised;
    frame_guard unwound_with_this_frame;
    raise_host_exception(planned.kind, planned.id);
}

void block_reader::note(int place, uint64_t bytes, abort_token& abort) {
    // Calls past the 64th are dropped here, but `data_calls` still counts them, so `raise_at` may
    // exceed 64.
    if (call_count < 64) calls[call_count++] = {place, bytes, &abort == expected_abort};
}

void block_reader::maybe_raise() {
    ++data_calls;
    if (raise_at != 0 && data_calls == raise_at) {
        frame_guard unwound_with_this_frame;
        raise_host_exception(raise_kind, raise_id);
    }
}

size_t block_reader::read(void* buffer, size_t bytes, abort_token& abort) {
    fpu_seen.observe("read");
    note(1, bytes, abort);
    maybe_raise();
    const size_t left = size - position;
    // A short read is no error: with size 10 and position 8, asking for 5 copies 2 and returns 2,
    // and at the end it returns 0.
    const size_t n = bytes < left ? bytes : left;
    memcpy(buffer, data + position, n);
    position += n;
    return n;
}

void block_reader::read_exact(void* buffer, size_t bytes, abort_token& abort) {
    fpu_seen.observe("read_exact");
    note(2, bytes, abort);
    maybe_raise();
    // Subtracting avoids the overflow that `position + bytes` could have. On a shortfall nothing
    // is copied, and the position moves to the end before the raise.
    if (size - position < bytes) {
        frame_guard unwound_with_this_frame;
        position = size;
        raise_host_exception(host_raise::io_data_truncation, raise_id);
    }
    memcpy(buffer, data + position, bytes);
    position += bytes;
}

void block_reader::skip_exact(uint64_t bytes, abort_token& abort) {
    note(4, bytes, abort);
    // Compared in 64 bits so that a huge count is not cut down where `size_t` is narrower; the
    // cast below then loses nothing. Skips do not advance the count that `raise_at` is matched
    // against.
    if (uint64_t(size - position) < bytes) {
        frame_guard unwound_with_this_frame;
        position = size;
        raise_host_exception(host_raise::io_data_truncation, raise_id);
    }
    position += size_t(bytes);
}

void block_writer::write(const void* buffer, size_t length, abort_token& abort) {
    fpu_seen.observe("write");
    ++calls;
    if (&abort != expected_abort) aborts_passed = false;
    if (raise_at != 0 && calls == raise_at) {
        frame_guard unwound_with_this_frame;
        raise_host_exception(raise_kind, raise_id);
    }
    // Bytes beyond the 256 of storage are dropped silently: with 250 stored, a write of 10 keeps
    // 6.
    for (size_t i = 0; i < length && size < sizeof bytes; ++i) bytes[size++] = static_cast<const uint8_t*>(buffer)[i];
}

bool scripted_stream::get_playback_time(double& out) {
    fpu_seen.observe("get_playback_time");
    ++time_calls;
    maybe_raise(host_op::get_playback_time);
    if (!playing) return false;
    // The step comes before the answer, so from time 0 the first query gives 0.01. A stopped
    // stream leaves both `time` and `out` alone.
    if (moving) time += 0.01;
    out = time;
    return true;
}

bool scripted_stream::get_spectrum(audio_block& block, double at, uint32_t fft_size) {
    fpu_seen.observe("get_spectrum");
    ++spectrum_calls;
    last_spectrum_time = at;
    last_fft = fft_size;
    last_block = &block;
    if (inside_get_spectrum) {
        inside_get_spectrum(block);
        return false;
    }
    // An `fft_size` of 2048 gives 1024 points, which with 2 channels makes 2048 floats.
    const uint32_t points = fft_size / 2;
    block.set_sample_rate(rate);
    block.set_channels(channels, channels == 1 ? 4 : 3);
    block.set_data_size(points * channels);
    float* data = block.data_writable();
    if (!data) {
        block_read_back = false;
        return false;
    }
    for (uint32_t i = 0; i < points * channels; ++i) data[i] = value;
    block.set_sample_count(points);
    maybe_raise(host_op::get_spectrum);  // after filling: the raise must leave the block emptied
    block_read_back = block.data_readonly() == data && block.data_size() == points * channels &&
                      block.sample_rate() == rate && block.channel_count() == channels &&
                      block.channel_mask() == (channels == 1 ? 4u : 3u) && block.sample_count() == points;
    return true;
}

void scripted_vis_service::open_stream(vis_stream** holder, uint32_t flags) {
    fpu_seen.observe("open_stream");
    ++open_calls;
    last_flags = flags;
    // Raises before `holder` is touched, so it keeps what it held.
    maybe_raise(host_op::open_stream);
    if (*holder) (*holder)->release();
    stream->add_ref();
    *holder = stream;
}

uint32_t scripted_host_api::find_service_class(const guid& class_guid) {
    ++find_calls;
    maybe_raise(host_op::find_service_class);
    if (!same_guid(class_guid, vis_class_guid)) guid_right = false;
    return vis_handle;
}

bool scripted_host_api::create_service(counted** holder, uint32_t class_handle, uint32_t index) {
    ++create_calls;
    maybe_raise(host_op::create_service);
    if (class_handle != vis_handle) handle_right = false;
    if (index != 0) index_zero = false;
    if (*holder) (*holder)->release();
    service->add_ref();
    *holder = service;
    return true;
}

uint32_t scripted_host_api::count_services(uint32_t class_handle) {
    ++count_calls;
    maybe_raise(host_op::count_services);
    if (class_handle != vis_handle) handle_right = false;
    return service_count;
}
