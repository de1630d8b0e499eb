#pragma once
// An MSVC C++ exception as the 32-bit MSVC runtimes raise and catch it: SEH code 0xE06D7363
// with three parameters (a magic number, the object, its throw-info), the throw-info's tables,
// and the run-time type records that slot -1 of a polymorphic object's table leads to. Plain
// (absolute) pointers throughout, as in every 32-bit layout.
#include <cstddef>
#include <cstdint>

constexpr uint32_t msvc_cxx_exception = 0xE06D7363;
// The runtimes raise 0x19930520; later ones accept up to 0x19930522 as well.
constexpr uintptr_t msvc_cxx_magic = 0x19930520;
constexpr uintptr_t msvc_cxx_magic_last = 0x19930522;

// The two decorated names std::exception has had: VC6 to VC2003 declare it at global scope,
// later runtimes inside std.
constexpr char msvc_exception_name[] = ".?AVexception@std@@";
constexpr char msvc_global_exception_name[] = ".?AVexception@@";

// A type_info object. The runtime compares the decorated names; type_info::name() caches the
// undecorated name in `cached_name`, so descriptors of ours live in writable memory.
struct msvc_type_descriptor {
    const void* type_info_table;
    void* cached_name;
    char name[24];  // zero-terminated decorated name
};

template <std::size_t N>
constexpr msvc_type_descriptor msvc_type_named(const void* type_info_table, const char (&name)[N]) {
    static_assert(N <= sizeof(msvc_type_descriptor::name));
    msvc_type_descriptor type{type_info_table, nullptr, {}};
    for (std::size_t i = 0; i < N; ++i) type.name[i] = name[i];
    return type;
}

struct msvc_catchable_type {
    uint32_t properties;
    const msvc_type_descriptor* type;
    int32_t displacement[3];  // member offset, vbtable offset (-1: none), offset in it
    uint32_t size;
    const void* copy_function;  // thiscall (object, source) -> object
};

struct msvc_catchable_type_array {
    int32_t count;
    const msvc_catchable_type* types[3];  // as many as `count`; three in the component's own
};

using msvc_destructor = void(__attribute__((thiscall)) *)(void* object);

struct msvc_throw_info {
    uint32_t attributes;
    msvc_destructor destructor;
    const void* forward_compat;
    const msvc_catchable_type_array* catchable_types;
};

// Run-time type information: complete object locator -> class hierarchy descriptor -> array
// of base class descriptors, the class itself first.
struct msvc_class_hierarchy;

constexpr uint32_t msvc_base_has_hierarchy = 0x40;  // `hierarchy` below is filled (VC2005 on)

struct msvc_base_class {
    const msvc_type_descriptor* type;
    uint32_t contained_bases;  // bases below this one
    int32_t displacement[3];   // as in msvc_catchable_type
    uint32_t attributes;
    const msvc_class_hierarchy* hierarchy;
};

struct msvc_class_hierarchy {
    uint32_t signature;   // 0
    uint32_t attributes;  // 0: single, non-virtual inheritance
    uint32_t base_count;
    const msvc_base_class* const* bases;
};

struct msvc_object_locator {
    uint32_t signature;            // 0
    uint32_t table_offset;         // of this table's pointer in the complete object
    uint32_t constructor_offset;   // 0: no virtual bases
    const msvc_type_descriptor* type;
    const msvc_class_hierarchy* hierarchy;
};
