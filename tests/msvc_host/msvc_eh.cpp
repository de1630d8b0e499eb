#include "msvc_eh.h"

exception_log eh_log;
uintptr_t hand_raised_magic = msvc_cxx_magic;

extern "C" __declspec(dllimport) void __cdecl free(void* block);
void free_exception_text(const char* text) {
    ++eh_log.texts_freed;
    free(const_cast<char*>(text));
}

extern "C" __declspec(dllimport) __declspec(noreturn) void __stdcall _CxxThrowException(void* object, const void* info);
extern "C" __declspec(dllimport) void __stdcall RaiseException(uint32_t code, uint32_t flags, uint32_t count,
                                                              const uintptr_t* arguments);

inline void* operator new(size_t, void* place) noexcept { return place; }
// What MSVC's runtime library would supply for catch clauses of a type: type_info's table,
// which the type descriptors of caught types point at (only their names are compared), and
// the terminate call of noexcept regions.
extern "C" const void* const type_info_table[2] __asm__("??_7type_info@@6B@") = {nullptr, nullptr};
extern "C" void __cdecl __std_terminate() { exit(91); }

// Objects with a virtual destructor need these; nothing here is ever made on the heap.
void operator delete(void*) noexcept { exit(90); }
void operator delete(void*, size_t) noexcept { exit(90); }

namespace {
struct type_descriptor {
    const void* type_info_table;
    void* spare;
    char name[40];
};

struct catchable_type {
    uint32_t properties;
    const type_descriptor* type;
    int32_t member_displacement;
    int32_t vbtable_displacement;
    int32_t vbtable_offset;
    uint32_t size;
    const void* copy_function;
};

template <int N>
struct catchable_type_array {
    int32_t count;
    const catchable_type* types[N];
};

struct throw_info {
    uint32_t attributes;
    const void* destructor;  // thiscall, takes the object
    const void* forward_compat;
    const void* catchable_types;
};

// Stands in for type_info's table; only the names are ever compared.
const uint32_t fake_type_info_table[2] = {0, 0};

const type_descriptor std_exception_type = {fake_type_info_table, nullptr, ".?AVexception@std@@"};
const type_descriptor io_type = {fake_type_info_table, nullptr, ".?AVexception_io@@"};
const type_descriptor io_data_type = {fake_type_info_table, nullptr, ".?AVexception_io_data@@"};
const type_descriptor io_truncation_type = {fake_type_info_table, nullptr, ".?AVexception_io_data_truncation@@"};
const type_descriptor foreign_type = {fake_type_info_table, nullptr, ".?AVhost_failure@@"};
const type_descriptor bad_alloc_type = {fake_type_info_table, nullptr, ".?AVbad_alloc@std@@"};
const type_descriptor vc6_exception_type = {fake_type_info_table, nullptr, ".?AVexception@@"};

#define CATCHABLE(type) {0, &type, 0, -1, 0, sizeof(host_exception), nullptr}
const catchable_type std_exception_catchable = CATCHABLE(std_exception_type);
const catchable_type io_catchable = CATCHABLE(io_type);
const catchable_type io_data_catchable = CATCHABLE(io_data_type);
const catchable_type io_truncation_catchable = CATCHABLE(io_truncation_type);
const catchable_type foreign_catchable = CATCHABLE(foreign_type);
const catchable_type bad_alloc_catchable = CATCHABLE(bad_alloc_type);
const catchable_type vc6_exception_catchable = CATCHABLE(vc6_exception_type);

const catchable_type_array<4> truncation_types = {
    4, {&io_truncation_catchable, &io_data_catchable, &io_catchable, &std_exception_catchable}};
const catchable_type_array<1> std_exception_types = {1, {&std_exception_catchable}};
const catchable_type_array<1> foreign_types = {1, {&foreign_catchable}};
const catchable_type_array<2> bad_alloc_types = {2, {&bad_alloc_catchable, &std_exception_catchable}};
const catchable_type_array<4> vc6_truncation_types = {
    4, {&io_truncation_catchable, &io_data_catchable, &io_catchable, &vc6_exception_catchable}};

void __attribute__((thiscall)) destroy_host_exception(host_exception* object) { object->~host_exception(); }

const throw_info truncation_info = {0, reinterpret_cast<const void*>(&destroy_host_exception), nullptr, &truncation_types};
const throw_info std_exception_info = {0, reinterpret_cast<const void*>(&destroy_host_exception), nullptr, &std_exception_types};
const throw_info foreign_info = {0, reinterpret_cast<const void*>(&destroy_host_exception), nullptr, &foreign_types};
const throw_info bad_alloc_info = {0, reinterpret_cast<const void*>(&destroy_host_exception), nullptr, &bad_alloc_types};
const throw_info vc6_info = {0, reinterpret_cast<const void*>(&destroy_host_exception), nullptr, &vc6_truncation_types};

[[noreturn]] void raise_by_hand(uintptr_t object, const void* info) {
    const uintptr_t arguments[3] = {hand_raised_magic, object, uintptr_t(info)};
    RaiseException(msvc_cxx_exception_code, 1 /* EXCEPTION_NONCONTINUABLE */, 3, arguments);
    for (;;) {}
}
}  // namespace

const void* throw_info_of(host_raise kind) {
    switch (kind) {
    case host_raise::io_data_truncation: return &truncation_info;
    case host_raise::std_exception: return &std_exception_info;
    case host_raise::foreign_class: return &foreign_info;
    case host_raise::bad_alloc: return &bad_alloc_info;
    case host_raise::vc6_exception: return &vc6_info;
    case host_raise::hand_throw: return &truncation_info;
    case host_raise::rethrow_in_catch: return &truncation_info;
    default: return nullptr;
    }
}

namespace {
// A frame of its own: Wine's msvcrt takes a raw rethrow record raised through a frame with a
// try block for one raised inside a catch, and reads that catch's exception, which is none.
[[noreturn]] __declspec(noinline) void rethrow_from_catch(int id) {
    try {
        raise_host_exception(host_raise::io_data_truncation, id);
    } catch (...) {
        throw;
    }
}
}  // namespace

void raise_host_exception(host_raise kind, int id) {
    if (kind == host_raise::seh_code) {
        const uintptr_t arguments[1] = {uintptr_t(id)};
        RaiseException(plain_seh_code, 0, 1, arguments);
        for (;;) {}  // not continuable
    }
    if (kind == host_raise::hand_rethrow) raise_by_hand(0, nullptr);
    if (kind == host_raise::rethrow_in_catch) rethrow_from_catch(id);
    // Built in this frame and not destroyed by it: whoever catches it destroys it.
    alignas(host_exception) unsigned char storage[sizeof(host_exception)];
    host_exception* object = new (storage) host_exception("host stream failure", id);
    if (kind == host_raise::hand_throw) raise_by_hand(uintptr_t(object), throw_info_of(kind));
    _CxxThrowException(object, throw_info_of(kind));
}
