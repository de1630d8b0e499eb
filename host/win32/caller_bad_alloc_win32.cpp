// The component's bad_alloc in the MSVC form: an object laid out as MSVC's std::bad_alloc
// (table pointer, then std::exception's data: the text and whether to free it), a table whose
// scalar deleting destructor and what() are thiscall and whose slot -1 leads to the run-time
// type records of bad_alloc and exception, and a throw-info naming std::bad_alloc and
// std::exception under both of its names, raised with RaiseException as MSVC's
// _CxxThrowException does.
#include <windows.h>

#include <cstdlib>

#include "host/caller_bad_alloc.h"
#include "host/fpu_state.h"
#include "host/win32/msvc_throw_info.h"

namespace {

struct msvc_bad_alloc {
    const void* const* table;
    const char* what;  // std::exception's text
    uint32_t free_what;  // never: the text is static. An int up to VC2003, a bool and its
                         // padding later: all four bytes are written.
};
static_assert(sizeof(msvc_bad_alloc) == 12, "MSVC's 32-bit std::bad_alloc");

const char bad_alloc_text[] = "bad allocation";  // MSVC's own text

// Destroys in place. The object is raised from our frame or copied by the host's runtime into
// storage the host owns, so the deleting form never frees: that memory is not ours.
void __attribute__((thiscall)) destroy_bad_alloc(void* object) {
    static_cast<msvc_bad_alloc*>(object)->what = nullptr;
}

void* __attribute__((thiscall)) delete_bad_alloc(void* object, unsigned) {
    destroy_bad_alloc(object);
    return object;
}

const char* __attribute__((thiscall)) bad_alloc_what(const void* object) {
    const char* text = static_cast<const msvc_bad_alloc*>(object)->what;
    return text ? text : "Unknown exception";
}

void* __attribute__((thiscall)) copy_bad_alloc(void* object, const void* source) {
    const auto* from = static_cast<const msvc_bad_alloc*>(source);
    auto* to = static_cast<msvc_bad_alloc*>(object);
    to->table = from->table;
    to->what = from->what;
    to->free_what = 0;
    return object;
}

// Stands in for type_info's table: the runtimes compare decorated names and never call it.
const void* const type_info_table[1] = {nullptr};

// Not const: the host's type_info::name() writes its cache into them.
constinit msvc_type_descriptor bad_alloc_type = msvc_type_named(type_info_table, ".?AVbad_alloc@std@@");
constinit msvc_type_descriptor exception_type = msvc_type_named(type_info_table, msvc_exception_name);
constinit msvc_type_descriptor global_exception_type = msvc_type_named(type_info_table, msvc_global_exception_name);

// bad_alloc derives from exception alone, without virtual bases, at offset 0.
extern const msvc_class_hierarchy bad_alloc_hierarchy;
extern const msvc_class_hierarchy exception_hierarchy;
const msvc_base_class bad_alloc_base = {&bad_alloc_type, 1, {0, -1, 0}, msvc_base_has_hierarchy, &bad_alloc_hierarchy};
const msvc_base_class exception_base = {&exception_type, 0, {0, -1, 0}, msvc_base_has_hierarchy, &exception_hierarchy};
const msvc_base_class* const bad_alloc_bases[2] = {&bad_alloc_base, &exception_base};
const msvc_class_hierarchy bad_alloc_hierarchy = {0, 0, 2, bad_alloc_bases};
const msvc_class_hierarchy exception_hierarchy = {0, 0, 1, &bad_alloc_bases[1]};
const msvc_object_locator bad_alloc_locator = {0, 0, 0, &bad_alloc_type, &bad_alloc_hierarchy};

// The table, preceded as MSVC's by its complete object locator.
struct {
    const void* locator;
    const void* operations[2];
} const bad_alloc_table = {&bad_alloc_locator,
                           {reinterpret_cast<const void*>(&delete_bad_alloc), reinterpret_cast<const void*>(&bad_alloc_what)}};

// A catch of std::exception matches by name: the global one for VC6 to VC2003 hosts.
const msvc_catchable_type bad_alloc_catchable = {0, &bad_alloc_type, {0, -1, 0}, sizeof(msvc_bad_alloc),
                                                 reinterpret_cast<const void*>(&copy_bad_alloc)};
const msvc_catchable_type exception_catchable = {0, &exception_type, {0, -1, 0}, sizeof(msvc_bad_alloc),
                                                 reinterpret_cast<const void*>(&copy_bad_alloc)};
const msvc_catchable_type global_exception_catchable = {0, &global_exception_type, {0, -1, 0}, sizeof(msvc_bad_alloc),
                                                        reinterpret_cast<const void*>(&copy_bad_alloc)};
const msvc_catchable_type_array bad_alloc_types = {3, {&bad_alloc_catchable, &exception_catchable, &global_exception_catchable}};
const msvc_throw_info bad_alloc_throw_info = {0, &destroy_bad_alloc, nullptr, &bad_alloc_types};

}  // namespace

void raise_bad_alloc_to_caller() {
    // Built in this frame, as MSVC builds a thrown object in the throwing frame; the catching
    // runtime destroys it through the throw-info.
    msvc_bad_alloc object = {bad_alloc_table.operations, bad_alloc_text, 0};
    const ULONG_PTR parameters[3] = {msvc_cxx_magic, reinterpret_cast<ULONG_PTR>(&object),
                                     reinterpret_cast<ULONG_PTR>(&bad_alloc_throw_info)};
    // The host's handlers see its own floating-point state; nothing of ours runs after them.
    with_host_fpu_state([&] { RaiseException(msvc_cxx_exception, EXCEPTION_NONCONTINUABLE, 3, parameters); });
    std::abort();  // not reached: the exception is not continuable
}
