/*
 * Implements the gdi functions in memory, with made-up handles, and records what callers do with
 * them. All of it works on one recorder: creation adds DCs and DIBs, deletion removes them, and
 * calls that break the ownership rules add a line to misuse instead of stopping the test. The
 * recording_gdi functions read that state, arrange failures and clear everything between tests.
 */
#include "tests/support/recording_gdi.h"

#include <map>
#include <memory>

namespace {
struct dc_record {
    gdi::object selected;  // the object now selected; the stock bitmap at creation
};
struct dib_record {
    std::unique_ptr<pixel_value[]> memory;
};

struct recorder {
    std::map<gdi::dc, dc_record> dcs;
    std::map<gdi::object, dib_record> dibs;
    std::vector<std::string> misuse;
    std::vector<std::string> calls;
    std::vector<recording_gdi::blit_call> blits;
    size_t dibs_created = 0;
    uintptr_t next_handle = 0x1000;
    int failing_dibs = 0;
    int failing_dcs = 0;
};

recorder& state() {
    static recorder r;
    return r;
}

// Stands for the stock 1 x 1 bitmap a memory DC holds when it is made.
gdi::object stock_bitmap() { return reinterpret_cast<gdi::object>(uintptr_t(0x10)); }

// DCs and DIBs draw from one counter, so their handles never coincide, and none is reused before a
// reset. That is how use of a deleted handle gets noticed.
template <class T>
T new_handle() {
    state().next_handle += 0x10;
    return reinterpret_cast<T>(state().next_handle);
}
}  // namespace

namespace gdi {
dc create_memory_dc() {
    recorder& r = state();
    if (r.failing_dcs > 0) { --r.failing_dcs; return nullptr; }
    dc context = new_handle<dc>();
    r.dcs[context] = {stock_bitmap()};
    return context;
}

object create_dib(int32_t width, int32_t height, pixel_value** pixels) {
    recorder& r = state();
    if (width <= 0 || height <= 0) r.misuse.push_back("create_dib with a size below 1");
    // A planned failure is used up even when the size is bad as well.
    if (r.failing_dibs > 0 || width <= 0 || height <= 0) {
        if (r.failing_dibs > 0) --r.failing_dibs;
        *pixels = nullptr;
        return nullptr;
    }
    object item = new_handle<object>();
    auto& record = r.dibs[item];
    // The trailing () zeroes the pixels. They belong to the record, so the caller's pointer is
    // valid until delete_object or reset.
    record.memory.reset(new pixel_value[size_t(width) * size_t(height)]());
    *pixels = record.memory.get();
    ++r.dibs_created;
    return item;
}

object select_object(dc context, object item) {
    recorder& r = state();
    // Logged before the checks, so calls also lists refused calls.
    r.calls.push_back("select_object");
    auto found = r.dcs.find(context);
    if (found == r.dcs.end()) { r.misuse.push_back("select_object into a DC that is not alive"); return nullptr; }
    if (item != stock_bitmap() && !r.dibs.count(item)) { r.misuse.push_back("select_object of a dead object"); return nullptr; }
    object previous = found->second.selected;
    found->second.selected = item;
    return previous;
}

void delete_dc(dc context) {
    recorder& r = state();
    r.calls.push_back("delete_dc");
    // Erasing the DC also drops its selection, so a DIB still selected in it can be deleted
    // afterwards.
    if (!r.dcs.erase(context)) r.misuse.push_back("delete_dc of a DC that is not alive");
}

void delete_object(object item) {
    recorder& r = state();
    r.calls.push_back("delete_object");
    auto found = r.dibs.find(item);
    if (found == r.dibs.end()) { r.misuse.push_back("delete_object of a dead object"); return; }
    // A refused DIB stays in dibs, so live_dibs keeps counting it until it is deselected and
    // deleted again.
    for (auto& [context, record] : r.dcs)
        if (record.selected == item) { r.misuse.push_back("delete_object of a DIB selected into a live DC"); return; }
    r.dibs.erase(found);
}

void stretch_blit(dc target, int32_t x, int32_t y, int32_t width, int32_t height, dc source,
                  int32_t source_width, int32_t source_height) {
    recorder& r = state();
    // Only the source is checked, since target need not come from create_memory_dc. The blit is
    // recorded either way, and no pixels are copied.
    if (!r.dcs.count(source)) r.misuse.push_back("stretch_blit from a DC that is not alive");
    r.blits.push_back({target, x, y, width, height, source, source_width, source_height});
}
}  // namespace gdi

namespace recording_gdi {
// Handles start over too, so one kept from before a reset may match a new object.
void reset() { state() = recorder(); }
size_t live_dcs() { return state().dcs.size(); }
size_t live_dibs() { return state().dibs.size(); }
size_t dibs_created() { return state().dibs_created; }
std::vector<std::string>& misuse() { return state().misuse; }
std::vector<std::string>& calls() { return state().calls; }
std::vector<blit_call>& blits() { return state().blits; }
bool is_selected(gdi::object dib) {
    for (auto& [context, record] : state().dcs)
        if (record.selected == dib) return true;
    return false;
}
gdi::object selected_in(gdi::dc context) {
    auto found = state().dcs.find(context);
    return found == state().dcs.end() ? nullptr : found->second.selected;
}
// Sets the count rather than adding to it: after fail_next_dibs(2) the next two create_dib calls
// return null.
void fail_next_dibs(int count) { state().failing_dibs = count; }
void fail_next_dcs(int count) { state().failing_dcs = count; }
}  // namespace recording_gdi
