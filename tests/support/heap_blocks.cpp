/*
 * Counts a module's live heap blocks by pointing its msvcrt imports at wrappers that call the real
 * function and adjust a counter. Each heap_block_counter claims a slot, zeroes its figure and
 * installs the wrappers compiled for that slot. Slots are claimed without a lock, so counters
 * should be made and destroyed by one thread at a time, while the figures are atomic because the
 * module may allocate on several.
 */
#include "tests/support/heap_blocks.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "tests/support/import_patch.h"

namespace {
// NELK_COUNTING spells out one wrapper per slot, so raising this needs more entries there;
// otherwise by_slot holds null pointers for the new slots.
constexpr int max_counters = 4;
std::atomic<long> live[max_counters];
bool in_use[max_counters];

using malloc_fn = void*(__cdecl*)(size_t);
using calloc_fn = void*(__cdecl*)(size_t, size_t);
using realloc_fn = void*(__cdecl*)(void*, size_t);
using strdup_fn = char*(__cdecl*)(const char*);
using free_fn = void(__cdecl*)(void*);

struct runtime_functions {
    malloc_fn malloc_ = nullptr;
    calloc_fn calloc_ = nullptr;
    realloc_fn realloc_ = nullptr;
    strdup_fn strdup_ = nullptr;
    free_fn free_ = nullptr;
};

// GetProcAddress looks in msvcrt's exports, which the import patches don't touch, so these
// pointers can't lead back into a wrapper.
const runtime_functions& runtime() {
    static const runtime_functions functions = [] {
        HMODULE crt = GetModuleHandleW(L"msvcrt.dll");
        runtime_functions f;
        f.malloc_ = reinterpret_cast<malloc_fn>(reinterpret_cast<void*>(GetProcAddress(crt, "malloc")));
        f.calloc_ = reinterpret_cast<calloc_fn>(reinterpret_cast<void*>(GetProcAddress(crt, "calloc")));
        f.realloc_ = reinterpret_cast<realloc_fn>(reinterpret_cast<void*>(GetProcAddress(crt, "realloc")));
        f.strdup_ = reinterpret_cast<strdup_fn>(reinterpret_cast<void*>(GetProcAddress(crt, "_strdup")));
        f.free_ = reinterpret_cast<free_fn>(reinterpret_cast<void*>(GetProcAddress(crt, "free")));
        return f;
    }();
    return functions;
}

// One set of wrappers per counter slot, so that each module counts into its own figure.
template <int slot>
struct counting {
    static void* __cdecl malloc_(size_t size) {
        void* block = runtime().malloc_(size);
        if (block) ++live[slot];
        return block;
    }
    static void* __cdecl calloc_(size_t count, size_t size) {
        void* block = runtime().calloc_(count, size);
        if (block) ++live[slot];
        return block;
    }
    // realloc(null, n) counts as a new block. Resizing or moving a block changes nothing, nor does
    // a failure with n above 0, since the old block then stays allocated.
    static void* __cdecl realloc_(void* old_block, size_t size) {
        void* block = runtime().realloc_(old_block, size);
        if (!old_block && block) ++live[slot];
        if (old_block && !block && size == 0) --live[slot];  // realloc(p, 0) frees p
        return block;
    }
    static char* __cdecl strdup_(const char* text) {
        char* block = runtime().strdup_(text);
        if (block) ++live[slot];
        return block;
    }
    static void __cdecl free_(void* block) {
        // Freeing null is not counted. A block allocated before the counter existed still
        // subtracts one when freed, so the figure can go below zero.
        if (block) --live[slot];
        runtime().free_(block);
    }
};

struct wrapper_set {
    const char* name;
    void* by_slot[max_counters];
};

// Each import by name, with its wrapper for every slot.
#define NELK_COUNTING(import_name, wrapper)                                                      \
    {import_name,                                                                                \
     {reinterpret_cast<void*>(&counting<0>::wrapper), reinterpret_cast<void*>(&counting<1>::wrapper), \
      reinterpret_cast<void*>(&counting<2>::wrapper), reinterpret_cast<void*>(&counting<3>::wrapper)}}
const wrapper_set wrappers[] = {
    NELK_COUNTING("malloc", malloc_),   NELK_COUNTING("calloc", calloc_), NELK_COUNTING("realloc", realloc_),
    NELK_COUNTING("_strdup", strdup_), NELK_COUNTING("free", free_),
};
#undef NELK_COUNTING
}  // namespace

heap_block_counter::heap_block_counter(HMODULE module) {
    for (int i = 0; i < max_counters && index_ < 0; ++i)
        if (!in_use[i]) index_ = i;
    if (index_ < 0) throw std::runtime_error("heap_block_counter: all slots in use");
    in_use[index_] = true;
    live[index_] = 0;
    // Resolves the real functions before any import is redirected, so that no wrapper has to do
    // the lookup in the middle of an allocation.
    runtime();

    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    const char* base = std::strrchr(path, '\\');
    name_ = base ? base + 1 : path;

    for (const wrapper_set& w : wrappers) {
        // An import the module lacks gives an inactive patch, which is dropped; one active patch
        // is enough.
        auto patch = std::make_unique<import_patch>(module, "msvcrt.dll", w.name, w.by_slot[index_]);
        if (patch->active()) patches_.push_back(std::move(patch));
    }
    if (patches_.empty()) throw std::runtime_error("heap_block_counter: " + name_ + " imports no msvcrt allocation");
}

heap_block_counter::~heap_block_counter() {
    while (!patches_.empty()) patches_.pop_back();
    // Released only after the imports are restored, so a new counter can't take the slot while
    // this module still counts into it.
    in_use[index_] = false;
}

long heap_block_counter::live_blocks() const { return live[index_]; }
