#pragma once
// An MSVC C++ exception as the 32-bit MSVC runtime raises and catches it: SEH code
// 0xE06D7363 with three parameters (magic 0x19930520, the object, its throw-info), and the
// throw-info's tables, plain pointers in this layout.
#include <cstdint>

constexpr uint32_t msvc_cxx_exception = 0xE06D7363;
constexpr uintptr_t msvc_cxx_magic = 0x19930520;

struct msvc_type_descriptor {
    const void* type_info_table;
    void* spare;
    char name[24];  // zero-terminated decorated name; the runtime compares names only
};

struct msvc_catchable_type {
    uint32_t properties;
    const msvc_type_descriptor* type;
    int32_t displacement[3];  // member offset, vbtable offset (-1: none), offset in it
    uint32_t size;
    const void* copy_function;  // thiscall (object, source) -> object
};

struct msvc_catchable_type_array {
    int32_t count;
    const msvc_catchable_type* types[2];  // as many as `count`; two in the component's own
};

using msvc_destructor = void(__attribute__((thiscall)) *)(void* object);

struct msvc_throw_info {
    uint32_t attributes;
    msvc_destructor destructor;
    const void* forward_compat;
    const msvc_catchable_type_array* catchable_types;
};
