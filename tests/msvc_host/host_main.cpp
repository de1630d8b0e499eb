// An MSVC-ABI host for foo_uie_vis_nelk.dll: loads the library as the player does, drives
// every operation of what it hands out, plays every host object it calls, and raises MSVC
// C++ exceptions from its config streams. Arguments: the library's path, then optionally
// --gcc-runtime-before=PATH or --gcc-runtime-after=PATH: a shared GCC runtime
// (libgcc_s_dw2-1.dll) loaded into the process before or after the library, as any MinGW-built
// module of the player brings it.
#include "exception_crossing.h"
#include "fpu_state_test.h"
#include "host_objects.h"
#include "win32.h"
#include "test_panel.h"
#include "window_helpers.h"

namespace {

// With all bits set this is the largest size_t, not a real length. The tests compare it with
// last_length to show that the library hands over its texts with this value in place of a
// character count.
constexpr size_t whole_text = ~size_t(0);

// One set of scripted objects serves the whole run, so their counters and settings carry over from
// test to test. The absolute counts in test_window, such as spectrum_calls == 1 after its first
// tick, hold only while no earlier test makes the library fetch a spectrum.
scripted_stream stream;
scripted_vis_service service;
// This one goes to the first entry call and api to the second. They are separate objects so that
// find_calls tells which of the two the library went on using.
scripted_host_api first_api;
scripted_host_api api;
abort_token abort;

// test_entry sets library and client, test_client sets the two entries. The tests after that use
// all four without a null check, which is why host_main stops early when one is missing.
HMODULE library = nullptr;
client_object* client = nullptr;
registration_entry* panel_entry = nullptr;
registration_entry* version_entry = nullptr;

// --- exceptions caught by this host ---------------------------------------------------

struct caught_exception {
    bool caught = false;
    uint32_t code = 0;
    // This stays -1 when nothing was caught or the exception carried no MSVC C++ object, so it
    // cannot be mistaken for one of the ids the tests give, which start at 10.
    int object_id = -1;
    bool object_alive = false;
};

// Works as an SEH filter, so it runs in the search phase, before any frame is unwound, and the
// thrown object is still in place to be read. An MSVC C++ record carries the magic number, the
// object's address and the throw information as its first three parameters, hence the count of 3
// and index 1. The magic itself is not tested here, so a record with an unusual one still yields
// its object's id.
int record_exception(exception_pointers_view* pointers, caught_exception& into) {
    into.caught = true;
    into.code = pointers->record->code;
    if (into.code == msvc_cxx_exception_code && pointers->record->parameter_count >= 3) {
        const auto* object = reinterpret_cast<const host_exception*>(pointers->record->parameters[1]);
        into.object_id = object->id;
        into.object_alive = object->alive == 0x600DF00D;
    }
    // Taking the exception whatever its code keeps an unexpected one, such as an access violation
    // inside the library, from ending the run. The check that follows then reports it by its code.
    return 1;  // EXCEPTION_EXECUTE_HANDLER
}

// The filter writes its findings here and seh_run copies them out. There is one slot, so a seh_run
// nested inside another's body would overwrite the outer result.
caught_exception seen_by_filter;

// Runs `call(context)` under an SEH handler that takes any exception. A C++ object is left as
// it is, so that its destruction by anyone else can be counted.
bool seh_call(void (*call)(void*), void* context) {
    __try {
        call(context);
    } __except (record_exception(reinterpret_cast<exception_pointers_view*>(__exception_info()), seen_by_filter)) {
        return true;
    }
    return false;
}

template <class Body>
caught_exception seh_run(Body&& body) {
    // The filter runs only when something is raised. Without this reset, a call that raises
    // nothing would report the exception of the run before it.
    seen_by_filter = caught_exception();
    // A lambda without captures converts to the plain function pointer seh_call takes, and the
    // body travels beside it as an untyped address. That address stays good because seh_call
    // returns before body goes out of scope.
    seh_call([](void* context) { (*static_cast<Body*>(context))(); }, &body);
    return seen_by_filter;
}

// Runs `body` under a C++ catch-all, as an MSVC host would: msvcrt then destroys the object.
template <class Body>
bool cxx_run(Body&& body) {
    // The object is destroyed as the catch block is left, so by the time the caller has the answer
    // it can compare eh_log.destroyed at once.
    try {
        body();
    } catch (...) {
        return true;
    }
    return false;
}

// --- small helpers ---------------------------------------------------------------------

void put_le32(uint8_t* p, uint32_t v) {
    // The lowest byte goes first whatever the host's own order: 70000 is 0x00011170 and is stored
    // as 70 11 01 00.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The four values stand in the order of the 16-byte settings block. size is kept beside them
// because the values stay 0 when fewer than 16 bytes were written, and 0 is also a valid setting.
struct settings_seen {
    uint32_t frame, max_color, display_color, ticks;
    size_t size;
};

// The panel's settings as its write_settings gives them.
settings_seen settings_of(panel_interface* panel) {
    // The tests see a panel's settings only through this, so an error in write_settings would also
    // show up in the checks on read_settings. Because the values come from a fresh writer, looking
    // at them does not disturb the reader or writer a test has set up.
    block_writer writer;
    writer.reset(&abort);
    panel->write_settings(writer, abort);
    settings_seen seen = {0, 0, 0, 0, writer.size};
    if (writer.size >= 16) {
        seen.frame = le32(writer.bytes);
        seen.max_color = le32(writer.bytes + 4);
        seen.display_color = le32(writer.bytes + 8);
        seen.ticks = le32(writer.bytes + 12);
    }
    return seen;
}

bool settings_are(const settings_seen& s, uint32_t frame, uint32_t max_color, uint32_t display_color, uint32_t ticks) {
    return s.size == 16 && s.frame == frame && s.max_color == max_color && s.display_color == display_color && s.ticks == ticks;
}

// The holder starts null, so the factory has nothing to let go of. The panel comes back with one
// reference, which belongs to the caller: test_panel_identity sees add_ref answer 2 on a new
// panel, and release answer 0 at the end.
panel_interface* new_panel() {
    counted* holder = nullptr;
    panel_entry->create_instance(&holder);
    return static_cast<panel_interface*>(holder);
}

bool class_name_is(HWND window, const wchar_t* expected) {
    wchar_t name[64];
    // GetClassNameW answers the length without the terminator, or 0 on failure, which then matches
    // no non-empty name. Both ends are tested after the loop so that a prefix does not pass: a
    // class "uie" against L"uie_vis_nelk" stops at i = 3 with expected[3] still '_'.
    const int n = GetClassNameW(window, name, 64);
    int i = 0;
    for (; i < n && expected[i]; ++i)
        if (name[i] != expected[i]) return false;
    return i == n && expected[i] == 0;
}

struct owned_dialogs {
    HWND owner;
    HWND found[16];
    int count;
};

int __stdcall collect_owned(HWND window, LPARAM param) {
    auto* dialogs = reinterpret_cast<owned_dialogs*>(param);
    // #32770 is the window class Windows gives to dialogs. Once 16 are stored, further ones are
    // neither kept nor counted, so count is exact only up to that number.
    if (GetWindow(window, GW_OWNER) == dialogs->owner && class_name_is(window, L"#32770") && dialogs->count < 16)
        dialogs->found[dialogs->count++] = window;
    // A nonzero answer keeps EnumWindows going. Returning 0 would end the search at the first
    // window, whether it matched or not.
    return 1;
}

owned_dialogs dialogs_owned_by(HWND owner) {
    owned_dialogs dialogs = {owner, {}, 0};
    EnumWindows(&collect_owned, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

void close_dialogs(HWND owner) {
    // The handles are collected first and the windows destroyed afterwards, so that no window
    // disappears while EnumWindows is walking them. DestroyWindow works only on windows of the
    // calling thread, so this relies on the library opening its dialogs on the thread that called
    // it.
    owned_dialogs dialogs = dialogs_owned_by(owner);
    for (int i = 0; i < dialogs.count; ++i) DestroyWindow(dialogs.found[i]);
    pump(0);
}

// An application's window class is registered under a module instance, so asking for the same name
// with two modules tells which instance the library used. test_window asks with both the library
// and this host.
bool class_registered(HMODULE module) {
    WNDCLASSEXW info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    return GetClassInfoExW(module, L"uie_vis_nelk", &info) != 0;
}

// --- the library's export table ----------------------------------------------------------

int export_name_count(HMODULE module) {
    // A module handle is the address at which the image is mapped, so its headers can be read in
    // place. The field at 0x3C gives the offset of the PE header. From there 0x78 is 4 bytes of
    // signature, 20 of file header and the 96 bytes before the data directories in a 32-bit
    // optional header; a 64-bit image would need another offset.
    const uint8_t* base = static_cast<const uint8_t*>(module);
    const uint32_t nt = le32(base + 0x3C);
    const uint32_t export_rva = le32(base + nt + 0x78);  // optional header data directory 0
    // A zero address means the image has no export table. Going on would read the count from
    // offset 0x18 of the image's own first header.
    if (!export_rva) return 0;
    return int(le32(base + export_rva + 0x18));  // NumberOfNames
}

// --- entry point ----------------------------------------------------------------------------

// A shared GCC runtime of another module, with the libraries beside it that it imports.
bool load_gcc_runtime(const char* path) {
    // The handle is not kept and never freed, so the runtime stays loaded beside the library until
    // the process ends. The altered search path is meant for a full path, since the folder
    // searched for the imports is taken from it.
    return check(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) != nullptr, "shared GCC runtime loads",
                 "LoadLibraryExA(%s) failed, error %u", path, GetLastError());
}

// host_main points these into its arguments. Null means the option was not given, and test_entry
// then loads nothing at that point.
const char* gcc_runtime_before = nullptr;
const char* gcc_runtime_after = nullptr;

// A false answer ends the run, since the remaining tests need the client object. The order of
// loading is the point of the two options: whichever runtime is asked for has to be in the process
// before, or not until after, the library's own start-up code has run. A wrong number of exported
// names is counted as a failure but does not stop the run.
bool test_entry(const char* path) {
    if (gcc_runtime_before && !load_gcc_runtime(gcc_runtime_before)) return false;
    library = LoadLibraryA(path);
    if (!check(library != nullptr, "library loads", "LoadLibraryA(%s) failed, error %u", path, GetLastError())) return false;
    if (gcc_runtime_after && !load_gcc_runtime(gcc_runtime_after)) return false;
    check(export_name_count(library) == 1, "library exports one name", "%d names", export_name_count(library));
    auto entry = reinterpret_cast<get_interface_function>(GetProcAddress(library, "foobar2000_get_interface"));
    if (!check(entry != nullptr, "foobar2000_get_interface is exported undecorated")) return false;

    client_object* first = nullptr;
    client_object* second = nullptr;
    // The first pair is replaced by the second: the lookup and the window class show which won.
    bool balanced = BALANCED(first = entry(&first_api, GetModuleHandleW(nullptr)));
    // The call stands to the left of && so that it is made even when the first one came out
    // unbalanced. The other way round, second would stay null and the run would end here.
    balanced = BALANCED(second = entry(&api, library)) && balanced;
    check(first && first == second && balanced, "entry point answers the one client object, cdecl");
    client = second;
    return client != nullptr;
}

// --- client object ----------------------------------------------------------------------------

void test_client() {
    uint32_t version = 0;
    check(BALANCED(version = client->client_version()) && version == 72, "client_version 72", "%u", version);
    // The starting value is the opposite of the expected answer, so the check cannot pass on a
    // value the call never delivered. Other variables below are preset to wrong values for the
    // same reason.
    bool debug = true;
    check(BALANCED(debug = client->is_debug()) && !debug, "is_debug false");
    check(BALANCED(client->services_init(true)) && BALANCED(client->services_init(false)), "services_init accepted");

    registration_entry* list = nullptr;
    check(BALANCED(list = client->service_list()) && list != nullptr, "service_list answers an entry");
    // Leaving here keeps both entries null, and host_main then skips the tests that create objects
    // from them.
    if (!list) return;
    panel_entry = list;
    check(panel_entry->class_guid && same_guid(*panel_entry->class_guid, panel_class_guid), "first entry: panel class GUID");
    version_entry = panel_entry->next;
    check(version_entry && version_entry->class_guid && same_guid(*version_entry->class_guid, version_class_guid),
          "second entry: version class GUID");
    check(version_entry && version_entry->next == nullptr, "list ends after two entries");

    block_writer writer;
    writer.reset(&abort);
    check(BALANCED(client->write_config(writer, abort)) && writer.calls == 0, "write_config writes nothing", "%d writes",
          writer.calls);

    // The read at place 1 may come back short, and a short first read is how read_config learns
    // that there are no more records. An empty stream therefore costs one call and raises nothing.
    block_reader reader;
    reader.reset(nullptr, 0, &abort);
    check(BALANCED(client->read_config(reader, abort)) && reader.call_count == 1 && reader.calls[0].place == 1 &&
              reader.calls[0].bytes == 16 && reader.all_aborts_passed(),
          "read_config on an empty stream: one read of 16", "%d calls", reader.call_count);

    // Records with payloads of 0, 5 and 70000 bytes.
    static uint8_t records[3 * 20 + 5 + 70000];
    // A record is 16 identifying bytes, a 4-byte length and then the payload. The three begin at
    // offsets 0, 20 and 45, and at ends as 70065. The array is static, so the payload bytes are
    // zero and the 70 KB stay off the stack.
    size_t at = 0;
    const uint32_t lengths[3] = {0, 5, 70000};
    for (uint32_t length : lengths) {
        for (int i = 0; i < 16; ++i) records[at + i] = uint8_t(0xA0 + i);
        put_le32(records + at + 16, length);
        at += 20 + length;
    }
    reader.reset(records, at, &abort);
    client->read_config(reader, abort);
    // Three calls for a record, identifier, length and payload, make nine, and the tenth is the
    // 16-byte read that finds the end. The empty payload is still skipped, with a count of 0.
    bool sequence = reader.call_count == 10;
    const int places[10] = {1, 2, 4, 1, 2, 4, 1, 2, 4, 1};
    const uint64_t sizes[10] = {16, 4, 0, 16, 4, 5, 16, 4, 70000, 16};
    // Testing sequence first keeps the loop away from entries that were not recorded when the
    // number of calls is wrong, and stops it at the first mismatch.
    for (int i = 0; sequence && i < 10; ++i) sequence = reader.calls[i].place == places[i] && reader.calls[i].bytes == sizes[i];
    check(sequence && reader.position == at && reader.all_aborts_passed(), "read_config skips payloads of 0, 5 and 70000",
          "%d calls, position %u of %u", reader.call_count, unsigned(reader.position), unsigned(at));

    // A stream ending inside a length and inside a payload: the reader's exception reaches us.
    const size_t cuts[2] = {18, 20 + 3};
    const char* names[2] = {"read_config lets an exception from read_exact pass to the host",
                            "read_config lets an exception from skip_exact pass to the host"};
    for (int i = 0; i < 2; ++i) {
        // With 18 bytes the identifier is whole and 2 of the 4 length bytes are left, so
        // read_exact runs out. With 23 the length is read as 5 but 3 payload bytes remain, so
        // skip_exact does.
        reader.reset(records + 20, cuts[i], &abort);  // starts at the 5-byte record
        reader.raise_id = 40 + i;
        // The log counts over the whole run, so a test keeps a copy from before the call and
        // judges by the difference.
        const exception_log before = eh_log;
        const caught_exception seen = seh_run([&] { client->read_config(reader, abort); });
        check(seen.caught && seen.code == msvc_cxx_exception_code && seen.object_id == 40 + i && seen.object_alive &&
                  eh_log.destroyed == before.destroyed,
              names[i], "caught %d code %x id %d alive %d, destroyed %d, unwound %d", seen.caught, seen.code, seen.object_id,
              seen.object_alive, eh_log.destroyed - before.destroyed, eh_log.frames_unwound - before.frames_unwound);
    }
    // The same through a C++ catch-all, whose runtime unwinds the reader's frame and destroys
    // the object once. (An SEH __except unwinds without the C++ record, so it runs no C++
    // cleanups and destroys nothing; the checks above only see the object arrive intact.)
    reader.reset(records + 20, 18, &abort);
    const exception_log before = eh_log;
    const bool caught = cxx_run([&] { client->read_config(reader, abort); });
    // Exactly one more destruction is demanded. None would mean a leaked object, and two would
    // mean that both the library and the host's runtime had destroyed it.
    check(caught && eh_log.destroyed == before.destroyed + 1 && eh_log.frames_unwound == before.frames_unwound + 1,
          "read_config's exception reaches the host's C++ catch, which unwinds and destroys it");
}

// --- version record ---------------------------------------------------------------------------

void test_version_record() {
    // A local object with one reference stands for whatever a caller's holder already contained.
    // The factory has to release it before storing the new pointer, and refs falling to 0 shows
    // that it did so exactly once.
    plain_counted old;
    old.refs = 1;
    counted* holder = &old;
    check(BALANCED(version_entry->create_instance(&holder)) && holder && holder != &old && old.refs == 0,
          "version factory: holder lets go of what it held");
    counted* again = nullptr;
    version_entry->create_instance(&again);
    check(again == holder, "version factory hands out the one record each time");
    auto* record = static_cast<version_record*>(holder);
    if (!record) return;

    // Both calls answer 1 because the record is a single shared one whose count does not move.
    // That is also why this test never releases the references it was given, while the panel tests
    // must.
    int r = 0;
    check(BALANCED(r = record->add_ref()) && r == 1, "version record add_ref answers 1", "%d", r);
    check(BALANCED(r = record->release()) && r == 1, "version record release answers 1", "%d", r);

    plain_counted other;
    other.refs = 1;
    counted* query_holder = &other;
    // A refused query must leave the caller's holder and its reference as they were. A granted one
    // drops the old reference and stores the record, so other goes from 1 to 0 only on the second
    // call.
    bool answer = false;
    check(BALANCED(answer = record->query(&query_holder, panel_class_guid)) && !answer && query_holder == &other && other.refs == 1,
          "version record query: other GUID false, holder untouched");
    check(BALANCED(answer = record->query(&query_holder, version_class_guid)) && answer && query_holder == record &&
              other.refs == 0,
          "version record query: its class GUID stores the record");

    text_receiver text;
    text.clear();
    // This holds only while nothing has called set_library_path yet, so the check has to stay
    // ahead of the two calls below and no earlier test may name a path.
    check(BALANCED(record->file_name(text)) && text.calls == 1 && text.text[0] == 0, "file_name empty before set_library_path");
    check(BALANCED(client->set_library_path("C:\\first\\one.dll", "one.dll")), "set_library_path");
    // Giving a second, different name shows that a later call replaces the earlier one. With a
    // single call, a library that kept its first name for good would pass as well.
    client->set_library_path("C:\\components\\foo_uie_vis_nelk.dll", "foo_uie_vis_nelk.dll");
    text.clear();
    record->file_name(text);
    check(same_text(text.text, "foo_uie_vis_nelk.dll") && text.last_length == whole_text, "file_name: the last file name given",
          "\"%s\"", text.text);
    text.clear();
    check(BALANCED(record->component_name(text)) && same_text(text.text, "Nelk Spectrum analyser (uie)") &&
              text.last_length == whole_text,
          "component_name", "\"%s\"", text.text);
    text.clear();
    check(BALANCED(record->component_version(text)) && same_text(text.text, "1.1.2") && text.last_length == whole_text,
          "component_version", "\"%s\"", text.text);
    text.clear();
    const bool balanced = BALANCED(record->about_text(text));
    // Lines 1 to 3 and 5 to 8 are fixed; line 4 is two spaces and the maker's address, if any.
    const char* head = "Nelk Spectrum analyser\n  Columns-UI extension. (uie)\n  Version 1.1.2\n  ";
    const char* tail = "\n\n\nfoobar2000 v0.9.4.2\nColumns UI v0.1.3 beta1v7 (SDK v6.1)\n";
    const size_t n = strlen(text.text), head_n = strlen(head), tail_n = strlen(tail);
    // The length is tested first because n - tail_n is unsigned: a text shorter than the tail
    // would wrap to a huge offset and the comparison would read far outside it.
    bool about = n >= head_n + tail_n && memcmp(text.text, head, head_n) == 0 &&
                 memcmp(text.text + n - tail_n, tail, tail_n) == 0;
    // The variable part lies between the fixed head and tail. It may be empty, and then the loop
    // does not run. A newline in it would add a line to the text, and a space is refused too.
    for (size_t i = head_n; about && i < n - tail_n; ++i) about = text.text[i] != '\n' && text.text[i] != ' ';
    check(balanced && about && text.last_length == whole_text, "about_text: eight lines", "\"%s\"", text.text);
}

// --- panel operations without a window -----------------------------------------------------------

void test_panel_identity() {
    plain_counted old;
    old.refs = 1;
    counted* holder = &old;
    check(BALANCED(panel_entry->create_instance(&holder)) && holder && holder != &old && old.refs == 0,
          "panel factory: holder lets go of what it held");
    auto* panel = static_cast<panel_interface*>(holder);
    // This second panel stays alive beside the first so that the two addresses can be compared.
    // Had the first been released before, its memory might have been used again and equal
    // addresses would prove nothing.
    panel_interface* second = new_panel();
    check(second && second != panel, "panel factory: each call a new panel");

    int r = 0;
    check(BALANCED(r = panel->add_ref()) && r == 2, "panel add_ref answers the new count", "%d", r);
    check(BALANCED(r = panel->release()) && r == 1, "panel release answers the new count", "%d", r);

    plain_counted other;
    other.refs = 1;
    counted* query_holder = &other;
    bool answer = true;
    check(BALANCED(answer = panel->query(&query_holder, version_class_guid)) && !answer && query_holder == &other &&
              other.refs == 1,
          "panel query: other GUID false, holder untouched");
    check(BALANCED(answer = panel->query(&query_holder, panel_class_guid)) && answer && query_holder == panel && other.refs == 0,
          "panel query: panel class GUID stores the panel");
    // The query handed query_holder a reference of its own, taking the count from 1 to 2.
    // Releasing it here answers 1 and leaves the reference from the factory for the end of the
    // test.
    check(panel->release() == 1, "panel query added one reference");

    const guid* id = nullptr;
    check(BALANCED(id = &panel->get_panel_guid()) && same_guid(*id, panel_guid), "get_panel_guid");
    text_receiver text;
    text.clear();
    check(BALANCED(panel->get_panel_name(text)) && same_text(text.text, "Nelk Spectrum analyser") && text.last_length == whole_text,
          "get_panel_name", "\"%s\"", text.text);
    text.clear();
    check(BALANCED(panel->get_panel_category(text)) && same_text(text.text, "Visualisations") && text.last_length == whole_text,
          "get_panel_category", "\"%s\"", text.text);
    uint32_t type = 0;
    check(BALANCED(type = panel->get_panel_type()) && type == 3, "get_panel_type 3", "%u", type);
    bool b = true;
    check(BALANCED(b = panel->unnamed_10()) && !b, "operation 10 false");
    check(BALANCED(b = panel->unnamed_13()) && !b, "operation 13 false");
    check(BALANCED(b = panel->unnamed_15(0xFFFFFFFF)) && !b, "operation 15 false");
    check(BALANCED(b = panel->unnamed_16(1)) && !b, "operation 16 false");
    check(BALANCED(b = panel->unnamed_18()) && !b, "operation 18 false");
    b = false;
    check(BALANCED(b = panel->unnamed_19(0)) && b, "operation 19 true");
    HWND window = reinterpret_cast<HWND>(1);
    check(BALANCED(window = panel->get_window()) && window == nullptr, "get_window null before creation");
    // A struct of this size comes back through storage the caller provides, at an address passed
    // beside the arguments. The -1 in each field shows whether the library filled that storage. A
    // maximum of 0x7FFFFFFF, the largest int, sets no practical upper limit.
    size_bounds bounds = {-1, -1, -1, -1};
    check(BALANCED(bounds = panel->get_size_bounds()) && bounds.min_height == 0 && bounds.max_height == 0x7FFFFFFF &&
              bounds.min_width == 0 && bounds.max_width == 0x7FFFFFFF,
          "get_size_bounds by value without a window", "%d %d %d %d", bounds.min_height, bounds.max_height, bounds.min_width,
          bounds.max_width);

    // These are the values of a panel that has never read settings. They differ from the defaults
    // read_settings starts from, 0x00B1B1FF and 0x48 for the colours, which test_settings checks.
    check(settings_are(settings_of(panel), 2, 0x00FFFFFF, 0, 1), "write_settings: creation values");
    check(BALANCED(r = second->release()) && r == 0, "panel release answers 0 at the last reference");
    check(panel->release() == 0, "first panel deleted");
}

// --- settings ---------------------------------------------------------------------------------

// A reader raising in one of the forms a host's runtime raises.
struct reader_case {
    const char* name;
    host_raise kind;
    // Copied to hand_raised_magic for the length of one call. The rows whose exception is not
    // raised by hand carry the usual msvc_cxx_magic here.
    uintptr_t magic;
    int made;       // host objects constructed
    int destroyed;  // their destructions; -1: at least one
};
// The two raw rethrow rows give 0 for both the object and the throw information, so there is no
// object to make or destroy and both counts are 0. The rows that do carry an object expect it to
// be made once.
const reader_case reader_cases[] = {
    {"read_settings: reader's hand-raised throw (magic 0x19930520) caught, object destroyed once",
     host_raise::hand_throw, 0x19930520, 1, 1},
    {"read_settings: reader's hand-raised throw (magic 0x19930521) caught, object destroyed once",
     host_raise::hand_throw, 0x19930521, 1, 1},
    {"read_settings: reader's hand-raised throw (magic 0x19930522) caught, object destroyed once",
     host_raise::hand_throw, 0x19930522, 1, 1},
    {"read_settings: reader's throw listing .?AVexception@@ (VC6 to VC2003) caught, object destroyed once",
     host_raise::vc6_exception, msvc_cxx_magic, 1, 1},
    {"read_settings: reader's raw rethrow record {0x19930520, 0, 0} caught, nothing destroyed",
     host_raise::hand_rethrow, 0x19930520, 0, 0},
    {"read_settings: reader's raw rethrow record {0x19930522, 0, 0} caught, nothing destroyed",
     host_raise::hand_rethrow, 0x19930522, 0, 0},
    // Wine's msvcrt rewrites a rethrow into the original record and destroys the object again
    // when the catch that rethrew is unwound; the library sees a first throw and destroys it.
    {"read_settings: reader's catch (...) { throw; } caught, object destroyed (at least once)",
     host_raise::rethrow_in_catch, msvc_cxx_magic, 1, -1},
};


void test_settings() {
    // One panel serves nearly the whole test, so a check here may start from values an earlier one
    // left. That works because read_settings puts its own defaults in place before it reads.
    panel_interface* panel = new_panel();
    block_reader reader;
    // Read lowest byte first, the fields are 7, 0x44332211 and 0x08776655, and then the single
    // byte 2. The three 0xEE bytes after it would show up in the last value if the library took
    // four bytes there.
    const uint8_t block[16] = {7, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08, 2, 0xEE, 0xEE, 0xEE};

    const size_t lengths[6] = {0, 4, 8, 12, 13, 16};
    // The lengths end on field boundaries: 4 bytes bring in the frame alone, 12 everything but the
    // last field, and 13 are already enough for all four. The row for 0 also shows that reading
    // nothing still replaces a new panel's colour 0x00FFFFFF with 0x00B1B1FF.
    const uint32_t expect[6][4] = {{2, 0x00B1B1FF, 0x00000048, 1},        {7, 0x00B1B1FF, 0x00000048, 1},
                                   {7, 0x44332211, 0x00000048, 1},        {7, 0x44332211, 0x08776655, 1},
                                   {7, 0x44332211, 0x08776655, 2},        {7, 0x44332211, 0x08776655, 2}};
    for (int i = 0; i < 6; ++i) {
        reader.reset(block, lengths[i], &abort);
        // The size given, 999, is larger than any of the blocks. The library has to find the end
        // from the short count of a read and not from this argument.
        const bool balanced = BALANCED(panel->read_settings(reader, 999, abort));
        const settings_seen seen = settings_of(panel);
        char name[64];
        copy_text(name, sizeof name, "read_settings: block of NN bytes");
        // Positions 24 and 25 are the two N in the copied text. They become the decimal digits of
        // the length, so 4 gives "04" and 13 gives "13"; a change to the wording has to move these
        // indexes too.
        name[24] = char('0' + lengths[i] / 10);
        name[25] = char('0' + lengths[i] % 10);
        check(balanced && reader.all_aborts_passed() &&
                  settings_are(seen, expect[i][0], expect[i][1], expect[i][2], expect[i][3]),
              name, "%u %08x %08x %u", seen.frame, seen.max_color, seen.display_color, seen.ticks);
    }

    // The fields are asked for with read, 4, 4, 4 and 1 bytes: a short count is the end of
    // the block, so the end never has to arrive as an exception.
    reader.reset(block, 16, &abort);
    panel->read_settings(reader, 16, abort);
    bool exact = reader.call_count == 4;
    const uint64_t sizes[4] = {4, 4, 4, 1};
    for (int i = 0; exact && i < 4; ++i) exact = reader.calls[i].place == 1 && reader.calls[i].bytes == sizes[i];
    check(exact, "read_settings reads its fields with read (place 1) of 4, 4, 4, 1 bytes", "%d calls, first place %d",
          reader.call_count, reader.call_count ? reader.calls[0].place : 0);

    // The host's reader raises (MSVC C++, std::exception family) at its second call: the frame
    // style is read, everything after it keeps the reading defaults, and the host's object is
    // destroyed once.
    const host_raise kinds[2] = {host_raise::io_data_truncation, host_raise::std_exception};
    for (int k = 0; k < 2; ++k) {
        reader.reset(block, 16, &abort);
        // The raise settings follow reset, and reads made after a bare reset are expected to run
        // through. A raise_at of 2 lets the first field arrive and interrupts the second.
        reader.raise_at = 2;
        reader.raise_kind = kinds[k];
        reader.raise_id = 10 + k;
        const exception_log before = eh_log;
        // Nothing should come out of this call. seh_run is there so that an exception the library
        // fails to catch becomes a failed check and not the end of the process.
        const caught_exception escaped = seh_run([&] { panel->read_settings(reader, 16, abort); });
        check(!escaped.caught && eh_log.destroyed == before.destroyed + 1 && eh_log.last_destroyed_id == 10 + k &&
                  eh_log.frames_unwound == before.frames_unwound + 1,
              k == 0 ? "read_settings catches exception_io_data_truncation raised mid-block, host object destroyed"
                     : "read_settings catches std::exception raised mid-block, host object destroyed",
              "escaped %d code %x, destroyed %d, unwound %d", escaped.caught, escaped.code, eh_log.destroyed - before.destroyed,
              eh_log.frames_unwound - before.frames_unwound);
        // A field is stored as soon as it has been read and is not taken back when a later read
        // raises. The result is therefore a mixture: the new frame 7 with default colours and the
        // default 1.
        check(settings_are(settings_of(panel), 7, 0x00B1B1FF, 0x00000048, 1), "after the raise: frame read, defaults after it");
    }
    // Records as Microsoft's runtimes raise them, and a rethrow made by the compiler. A throw
    // carries its object, destroyed once; a rethrow's object stays with the host's runtime,
    // so `destroyed` counts only what that runtime itself destroys (see reader_cases).
    for (const reader_case& c : reader_cases) {
        reader.reset(block, 16, &abort);
        reader.raise_at = 2;
        reader.raise_kind = c.kind;
        reader.raise_id = 14;
        hand_raised_magic = c.magic;
        const exception_log before = eh_log;
        const caught_exception escaped = seh_run([&] { panel->read_settings(reader, 16, abort); });
        // The magic is a global the raising code uses, so it goes back to the usual value before
        // anything else can raise. This line is reached even when the exception escapes the
        // library, because seh_run catches it.
        hand_raised_magic = msvc_cxx_magic;
        const int made = eh_log.constructed - before.constructed, destroyed = eh_log.destroyed - before.destroyed;
        const bool counts = made == c.made && (c.destroyed < 0 ? destroyed >= 1 : destroyed == c.destroyed);
        const settings_seen after = settings_of(panel);
        // A complete read straight after the caught exception shows that the panel can still be
        // used. It has to bring back all four values of the block, not just avoid raising.
        reader.reset(block, 16, &abort);
        panel->read_settings(reader, 16, abort);
        report_case(!escaped.caught && counts && eh_log.frames_unwound == before.frames_unwound + 1 &&
                        settings_are(after, 7, 0x00B1B1FF, 0x00000048, 1) &&
                        settings_are(settings_of(panel), 7, 0x44332211, 0x08776655, 2),
                    c.name, "escaped %d code %x, made %d, destroyed %d, unwound %d, next read %u", escaped.caught,
                    escaped.code, made, destroyed, eh_log.frames_unwound - before.frames_unwound, settings_of(panel).ticks);
        // The counts are printed on success too, since the row that expects at least one
        // destruction does not otherwise show how many there were.
        printf("  %s: host object made %d, destroyed %d\n", c.name, made, destroyed);
    }
    // A magic number outside 0x19930520-0x19930522 is no MSVC C++ exception: it passes.
    reader.reset(block, 16, &abort);
    reader.raise_at = 2;
    reader.raise_kind = host_raise::hand_throw;
    reader.raise_id = 15;
    // msvc_cxx_magic is 0x19930520, so this is the first number beyond the accepted range. The
    // exception code is the same as in the cases above and the magic alone makes the difference.
    hand_raised_magic = msvc_cxx_magic + 3;
    {
        const exception_log before = eh_log;
        const caught_exception escaped = seh_run([&] { panel->read_settings(reader, 16, abort); });
        check(escaped.caught && escaped.object_id == 15 && escaped.object_alive && eh_log.destroyed == before.destroyed,
              "read_settings lets a record of magic 0x19930523 pass, object untouched", "escaped %d, destroyed %d",
              escaped.caught, eh_log.destroyed - before.destroyed);
    }
    hand_raised_magic = msvc_cxx_magic;

    // The reader raising at the first call: every field keeps its default.
    reader.reset(block, 16, &abort);
    reader.raise_at = 1;
    reader.raise_id = 12;
    seh_run([&] { panel->read_settings(reader, 16, abort); });
    // The frame was 7 after the calls above and is 2 now, which shows that old settings do not
    // survive a read that fails at its very start.
    check(settings_are(settings_of(panel), 2, 0x00B1B1FF, 0x00000048, 1), "reader raising at once: all reading defaults");

    // Outside the std::exception family, and plain SEH: both pass through to the host.
    reader.reset(block, 16, &abort);
    reader.raise_at = 2;
    reader.raise_kind = host_raise::foreign_class;
    reader.raise_id = 13;
    exception_log before = eh_log;
    caught_exception escaped = seh_run([&] { panel->read_settings(reader, 16, abort); });
    check(escaped.caught && escaped.code == msvc_cxx_exception_code && escaped.object_id == 13 && escaped.object_alive &&
              eh_log.destroyed == before.destroyed,
          "read_settings lets a C++ exception of another class pass, object untouched");
    reader.reset(block, 16, &abort);
    reader.raise_at = 2;
    reader.raise_kind = host_raise::seh_code;
    escaped = seh_run([&] { panel->read_settings(reader, 16, abort); });
    // A plain SEH exception carries no C++ object, so its code is the one thing there is to
    // compare.
    check(escaped.caught && escaped.code == plain_seh_code, "read_settings lets a plain SEH exception pass", "code %x", escaped.code);

    // Reading still works after all that.
    reader.reset(block, 16, &abort);
    panel->read_settings(reader, 16, abort);
    check(settings_are(settings_of(panel), 7, 0x44332211, 0x08776655, 2), "read_settings after passed exceptions");

    // Writing: 16 bytes; a writer raising at the second write keeps the first 4.
    block_writer writer;
    writer.reset(&abort);
    // The last field goes out as four bytes, 02 00 00 00, although read_settings takes just the
    // first of them. That is why the block is 16 bytes long while 13 are enough to read it.
    check(BALANCED(panel->write_settings(writer, abort)) && writer.size == 16 && writer.calls == 4 && writer.aborts_passed &&
              memcmp(writer.bytes, "\x07\0\0\0\x11\x22\x33\x44\x55\x66\x77\x08\x02\0\0\0", 16) == 0,
          "write_settings writes the 16-byte block in four writes");
    const host_raise write_kinds[2] = {host_raise::io_data_truncation, host_raise::std_exception};
    for (int k = 0; k < 2; ++k) {
        writer.reset(&abort);
        writer.raise_at = 2;
        writer.raise_kind = write_kinds[k];
        writer.raise_id = 20 + k;
        before = eh_log;
        escaped = seh_run([&] { panel->write_settings(writer, abort); });
        // The raising write is counted but adds nothing, which gives 2 calls and 4 bytes. The
        // bytes already handed over stay with the writer, since the library cannot take them back.
        check(!escaped.caught && writer.calls == 2 && writer.size == 4 && le32(writer.bytes) == 7 &&
                  eh_log.destroyed == before.destroyed + 1 && eh_log.last_destroyed_id == 20 + k &&
                  eh_log.frames_unwound == before.frames_unwound + 1,
              k == 0 ? "write_settings: writer raising exception_io at the second write leaves the first 4 bytes"
                     : "write_settings: writer raising std::exception at the second write leaves the first 4 bytes",
              "escaped %d, %d writes, %u bytes, destroyed %d", escaped.caught, writer.calls, unsigned(writer.size),
              eh_log.destroyed - before.destroyed);
    }
    writer.reset(&abort);
    writer.raise_at = 1;
    writer.raise_kind = host_raise::foreign_class;
    writer.raise_id = 22;
    before = eh_log;
    escaped = seh_run([&] { panel->write_settings(writer, abort); });
    check(escaped.caught && escaped.object_id == 22 && escaped.object_alive && eh_log.destroyed == before.destroyed,
          "write_settings lets a C++ exception of another class pass");

    // Export from this panel, import into another.
    writer.reset(&abort);
    check(BALANCED(panel->export_settings(writer, abort)) && writer.size == 16, "export_settings writes 16 bytes");
    panel_interface* other = new_panel();
    // The reader works directly on the bytes the writer collected, so the writer must not be reset
    // before the import. The other panel is new and holds its creation values, so a match can come
    // only from the imported block.
    reader.reset(writer.bytes, writer.size, &abort);
    check(BALANCED(other->import_settings(reader, writer.size, abort)) &&
              settings_are(settings_of(other), 7, 0x44332211, 0x08776655, 2),
          "import_settings on another panel gives the same settings");
    other->release();
    panel->release();
}

// --- menu node --------------------------------------------------------------------------------

void test_menu(panel_interface* panel, HWND owner_window) {
    recording_menu_hook hook;
    // Taken before the node exists, because the node's reference on the panel is judged against it
    // here and again after the node is deleted.
    const int panel_refs = refs_of(panel);
    // The library creates the node with one reference of its own, the hook adds another, and the
    // library drops its own before returning. That is why the count is 1 on arrival and again 1
    // afterwards, when it belongs to the hook.
    check(BALANCED(panel->add_menu_items(hook)) && hook.calls == 1 && hook.node != nullptr && hook.count_on_arrival == 1,
          "add_menu_items: one node, handed over with one reference", "%d calls, count %ld", hook.calls,
          hook.count_on_arrival);
    menu_node* node = hook.node;
    if (!node) return;
    check(node->ref_count == 1, "the hook's reference is the only one left", "%ld", node->ref_count);
    check(refs_of(panel) == panel_refs + 1, "the node holds a reference on the panel");

    uint32_t value = 0;
    check(BALANCED(value = node->get_node_kind()) && value == 1, "menu node kind 1", "%u", value);
    check(BALANCED(value = node->get_child_count()) && value == 0, "menu node has no children");
    // An address that is never followed, used as a mark: get_child has to leave it alone, and
    // storing even a null there would fail the check.
    menu_node* child = reinterpret_cast<menu_node*>(0x1234);
    check(BALANCED(node->get_child(0, &child)) && child == reinterpret_cast<menu_node*>(0x1234), "get_child does nothing");
    text_receiver text;
    text.clear();
    uint32_t flags = 0xFFFF;
    bool answer = false;
    check(BALANCED(answer = node->get_display_text(text, flags)) && answer && flags == 0 && same_text(text.text, "Configure...") &&
              text.last_length == whole_text,
          "get_display_text: Configure..., flags 0", "\"%s\" flags %u", text.text, flags);
    text.clear();
    answer = true;
    check(BALANCED(answer = node->get_description(text)) && !answer && text.calls == 0, "get_description false, text untouched");

    const int dialogs_before = dialogs_owned_by(owner_window).count;
    // The check can run at all only because execute returns while the dialog is still open. A
    // dialog that kept the caller waiting would stop the run here.
    check(BALANCED(node->execute()) && dialogs_owned_by(owner_window).count == dialogs_before + 1,
          "execute opens a settings dialog owned by the panel window", "%d dialogs", dialogs_owned_by(owner_window).count);
    // The dialogs have to be gone before test_window goes on, since it expects
    // show_settings_dialog to bring the number owned by the same window to exactly 1.
    close_dialogs(owner_window);

    // The one who brings the count to 0 deletes the node.
    menu_node* deleted = nullptr;
    // The count is lowered here in place of a release call. If it does not reach 0, someone else
    // still holds the node, so it is left alone and the check on the panel's references below
    // fails. The pointer that comes back is compared but not followed, since the node is gone by
    // then.
    if (__atomic_sub_fetch(&node->ref_count, 1, __ATOMIC_SEQ_CST) == 0) check(BALANCED(deleted = node->delete_node(1)) && deleted == node, "delete_node(1) answers the node");
    check(refs_of(panel) == panel_refs, "deleting the node released the panel");
}

// --- window, timer and pixels -------------------------------------------------------------------

void test_window() {
    panel_interface* panel = new_panel();
    apply_test_style(panel, abort);

    // Starting both counts from 0 lets the checks below name exact values, such as 1 stream
    // reference while the window lives and 0 after it is destroyed.
    stream.refs = 0;
    service.refs = 0;
    const int panel_refs = refs_of(panel);

    HWND parent = make_parent(0);
    HWND parent2 = make_parent(420);
    recording_panel_host host;
    recording_panel_host host2;
    panel_host* host_slot = &host;
    const window_position position = {10, 20, 256, 64};
    HWND window = nullptr;
    check(BALANCED(window = panel->create_or_move_window(parent, host_slot, position)) && window != nullptr,
          "create_or_move_window creates a window");
    // The rest of the test works on the window, so it ends here without one, after giving back the
    // panel's reference.
    if (!window) {
        panel->release();
        return;
    }
    HWND got = nullptr;
    check(BALANCED(got = panel->get_window()) && got == window, "get_window answers the window");
    check(host.refs == 1 && refs_of(panel) == panel_refs, "the panel holds one reference on its host");
    check(class_name_is(window, L"uie_vis_nelk") && GetParent(window) == parent && !IsWindowVisible(window),
          "a hidden child of class uie_vis_nelk");
    check(class_registered(library) && !class_registered(GetModuleHandleW(nullptr)),
          "class registered with the module instance of the second entry call");
    const uint32_t ex_style = uint32_t(GetWindowLongW(window, GWL_EXSTYLE));
    check((ex_style & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) == 0 && (ex_style & WS_EX_CONTROLPARENT),
          "stored frame style none: no edge", "%08x", ex_style);
    RECT rect;
    // GetWindowRect answers in screen coordinates, while the position given was relative to the
    // parent. Mapping the corner from the screen (null) to the parent makes the two comparable,
    // and width and height need no mapping.
    GetWindowRect(window, &rect);
    POINT corner = {rect.left, rect.top};
    MapWindowPoints(nullptr, parent, &corner, 1);
    check(corner.x == 10 && corner.y == 20 && rect.right - rect.left == 256 && rect.bottom - rect.top == 64, "window at its position");

    // The renderer found the visualisation service through the second host_api.
    check(first_api.find_calls == 0 && api.find_calls >= 1 && api.guid_right && api.count_calls >= 1 && api.create_calls == 1 &&
              api.handle_right && api.index_zero,
          "service lookup through host_api places 1, 3, 2 with the visualisation class");
    // The service is needed just long enough to open the stream and has no references left
    // afterwards, while the stream stays with the panel until the window is destroyed.
    check(service.open_calls == 1 && service.last_flags == 0 && service.refs == 0, "open_stream with flags 0, service released");
    check(stream.refs == 1, "the panel holds the stream", "%d", stream.refs);

    size_bounds bounds = {-1, -1, -1, -1};
    check(BALANCED(bounds = panel->get_size_bounds()) && bounds.min_height == 0 && bounds.max_height == 0x7FFFFFFF &&
              bounds.min_width == 0 && bounds.max_width == 0x7FFFFFFF,
          "get_size_bounds by value with a window");

    ShowWindow(window, SW_SHOW);
    pump(50);

    // One tick with a spectrum of 1.0 everywhere: bars of 51 of 64 rows in the half blend.
    stream.playing = true;
    // With moving off, the time stays at 2.5 from one call to the next. The second tick below
    // depends on that to show that an unchanged time fetches no new spectrum.
    stream.moving = false;
    stream.time = 2.5;
    stream.value = 1.0f;
    const int time_calls = stream.time_calls;
    // SendMessageW calls the window procedure directly and returns when the tick is done. The
    // counters and pixels can be examined at once, without waiting for the window's own timer.
    SendMessageW(window, WM_TIMER, panel_timer_id, 0);
    check(stream.time_calls == time_calls + 1 && stream.spectrum_calls == 1 && stream.last_spectrum_time == 2.5 &&
              stream.last_fft == 2048,
          "a tick asks for the time, then the spectrum at that time with FFT size 2048", "%d %d %f %u",
          stream.time_calls - time_calls, stream.spectrum_calls, stream.last_spectrum_time, stream.last_fft);
    check(stream.block_read_back, "the library's sample block through all its operations");
    const uint32_t bar = styled_bar, background = styled_background;
    bool bars = true;
    // The first and last of the 256 columns are included, so a gap at either edge shows. Bars
    // stand on the bottom row: rows 63 up to 13 make 51, and row 12 is the first of the
    // background.
    const int columns[4] = {0, 90, 200, 255};
    for (int x : columns) bars = bars && pixel_at(window, x, 63) == bar && pixel_at(window, x, 13) == bar &&
                                 pixel_at(window, x, 12) == background && pixel_at(window, x, 0) == background;
    check(bars, "window pixels: blended bars 51 rows high on the background", "bottom %08x, row 13 %08x, row 12 %08x",
          pixel_at(window, 90, 63), pixel_at(window, 90, 13), pixel_at(window, 90, 12));

    SendMessageW(window, WM_TIMER, panel_timer_id, 0);
    check(stream.spectrum_calls == 1, "the same time again: no spectrum asked");
    // Even the time must not be asked for here. Watching the spectrum alone would prove nothing,
    // because the time has not changed and a real tick would not fetch one either.
    const int before_other = stream.time_calls;
    SendMessageW(window, WM_TIMER, panel_timer_id + 1, 0);
    check(stream.time_calls == before_other, "a timer with another identifier is ignored");

    // The real 10 ms timer, with moving time.
    stream.moving = true;
    const int spectra = stream.spectrum_calls;
    const uint32_t timed_from = GetTickCount();
    // The wait ends at the fifth spectrum and the 10 ms period itself is not measured, so a slow
    // machine passes as long as five arrive before the wait runs out.
    pump_until([&] { return stream.spectrum_calls - spectra >= 5; }, 60000);
    check(stream.spectrum_calls - spectra >= 5, "the window's own timer fetches spectra", "%d in %u ms",
          stream.spectrum_calls - spectra, GetTickCount() - timed_from);

    // Playback stops: one tick clears the bars.
    stream.playing = false;
    SendMessageW(window, WM_TIMER, panel_timer_id, 0);
    check(pixel_at(window, 90, 63) == background && pixel_at(window, 200, 40) == background, "playback stopped: bars cleared",
          "%08x", pixel_at(window, 90, 63));

    test_menu(panel, parent);  // a popup owned by a child window is owned by its top-level window

    // Settings dialog: every call one more, owned by the given window.
    bool answer = false;
    check(BALANCED(answer = panel->show_settings_dialog(parent)) && answer && dialogs_owned_by(parent).count == 1,
          "show_settings_dialog opens a dialog owned by the given window");
    panel->show_settings_dialog(parent);
    check(dialogs_owned_by(parent).count == 2, "a second call opens a second dialog");
    close_dialogs(parent);

    // Move to another parent and host.
    events.count = 0;
    panel_host* host2_slot = &host2;
    const window_position moved = {5, 6, 120, 40};
    got = nullptr;
    check(BALANCED(got = panel->create_or_move_window(parent2, host2_slot, moved)) && got == window, "a move answers the same window");
    const int released_at = events.index_of(event_release_window);
    const int added_at = events.index_of(event_host_add_ref);
    // A negative index means the event never happened. Since released_at must be at least 0 and
    // added_at greater, both events are required as well as their order.
    check(host.release_window_calls == 1 && host.released_window == window && released_at >= 0 && added_at > released_at,
          "the old host gets release_window (place 13) before the new host is taken");
    check(host.refs == 0 && host2.refs == 1, "the reference moved to the new host");
    GetWindowRect(window, &rect);
    corner = {rect.left, rect.top};
    MapWindowPoints(nullptr, parent2, &corner, 1);
    // The window had been shown before the move and is hidden again after it, so a host has to
    // show it anew after each move, as it does after creation.
    check(GetParent(window) == parent2 && !IsWindowVisible(window) && corner.x == 5 && corner.y == 6 &&
              rect.right - rect.left == 120 && rect.bottom - rect.top == 40,
          "moved window: hidden, new parent, new position");

    check(BALANCED(panel->destroy_window()) && !IsWindow(window) && host2.refs == 0, "destroy_window destroys the window, drops the host");
    check(panel->get_window() == nullptr, "get_window null after destroy_window");
    // This can hold only while no other panel in the process has a window, so a test that leaves
    // one open would make it fail.
    check(!class_registered(library), "the last window gone: class unregistered");
    check(stream.refs == 0, "the stream released with the window", "%d", stream.refs);
    check(unlisted_calls == 0, "no unlisted place of a host object was called", "%d", unlisted_calls);
    // The answer 0 shows that the window, the menu node and the dialogs have left no reference on
    // the panel behind.
    check(panel->release() == 0, "panel released");
    DestroyWindow(parent);
    DestroyWindow(parent2);
}

// --- no visualisation service ----------------------------------------------------------------

// A player without the visualisation service: the panel still makes its window and draws
// the background, and opens no stream.
void test_missing_service() {
    panel_interface* panel = new_panel();
    apply_test_style(panel, abort);
    HWND parent = make_parent(0);
    recording_panel_host host;
    panel_host* host_slot = &host;
    const window_position position = {0, 0, 256, 64};
    // What a found service would show: bars of a spectrum of 1.0 at a new time.
    stream.playing = true;
    stream.moving = false;
    stream.value = 1.0f;
    // A later time than any before makes a tick worth a new spectrum. With the old time, a panel
    // that had wrongly kept a stream might skip the fetch and look correct.
    stream.time += 1.0;
    api.service_count = 0;
    const int opened = service.open_calls, time_calls = stream.time_calls;
    HWND window = nullptr;
    const bool balanced = BALANCED(window = panel->create_or_move_window(parent, host_slot, position));
    uint32_t bottom = 0;
    if (window) {
        ShowWindow(window, SW_SHOW);
        pump(0);
        // The tick is sent by hand so that the panel has had its chance to draw bars before the
        // pixel is read. Row 63 is the bottom one, which a bar of any height would cover.
        SendMessageW(window, WM_TIMER, panel_timer_id, 0);
        bottom = pixel_at(window, 90, 63);
    }
    check(balanced && window && service.open_calls == opened && stream.time_calls == time_calls && stream.refs == 0 &&
              bottom == styled_background,
          "no visualisation service: a window showing the background, no stream opened",
          "window %p, %d opens, %d time calls, pixel %08x", window, service.open_calls - opened,
          stream.time_calls - time_calls, bottom);
    // The later exception and floating-point tests use the same api, so the service has to be
    // there again before this test ends.
    api.service_count = 1;
    if (window) panel->destroy_window();
    check(panel->release() == 0 && host.refs == 0, "no visualisation service: panel and host released");
    DestroyWindow(parent);
    stream.playing = false;
}

bool starts_with(const char* text, const char* head) {
    // A text shorter than head fails at its terminator, which differs from the next character of
    // head, so nothing beyond the end of text is read.
    while (*head)
        if (*text++ != *head++) return false;
    return true;
}

}  // namespace

// Answers 2 for wrong arguments, 1 when a check failed and 0 otherwise. When the library does not
// load, that failed check is already counted, so the answer is 1 although the tests were skipped.
int host_main(int argc, const char* const* argv) {
    if (argc < 2) {
        printf("usage: msvc_host <path of foo_uie_vis_nelk.dll> [--gcc-runtime-before=PATH | --gcc-runtime-after=PATH]\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const char* before = "--gcc-runtime-before=";
        const char* after = "--gcc-runtime-after=";
        if (starts_with(argv[i], before)) {
            // The path begins directly after the prefix and is not copied, so the argument strings
            // have to outlive test_entry. An empty path is still not null and would be tried.
            gcc_runtime_before = argv[i] + strlen(before);
        } else if (starts_with(argv[i], after)) {
            gcc_runtime_after = argv[i] + strlen(after);
        } else {
            printf("unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), 0x4};  // ICC_BAR_CLASSES: the trackbar
    // This comes before the library can open a dialog, because Windows does not create a dialog
    // whose template names a control class that is not registered.
    InitCommonControlsEx(&controls);

    stream.refs = 0;
    service.stream = &stream;
    // The first api gets a working service as well. If the library wrongly kept using it, the
    // lookup would succeed and be counted, and the check on find_calls in test_window would show
    // it.
    first_api.service = &service;
    api.service = &service;

    if (test_entry(argv[1])) {
        test_client();
        if (panel_entry && version_entry) {
            // The order matters. test_version_record must see the file name before any path is
            // set, and test_window needs untouched spectrum counters. test_missing_service expects
            // the stream to have been released already, which test_window does by destroying its
            // window.
            test_version_record();
            test_panel_identity();
            test_settings();
            test_window();
            test_missing_service();
            // The values are matched to the fields of crossing_setup by position, so a change in
            // the order of that struct has to be made here too.
            const crossing_setup crossing = {library, client, panel_entry, version_entry, &service, &stream};
            test_host_raising(crossing);
            test_caller_catching(crossing);
            test_fpu_states(crossing);
        }
    }
    printf("%d checks passed, %d failed\n", checks_passed(), checks_failed());
    return checks_failed() ? 1 : 0;
}
