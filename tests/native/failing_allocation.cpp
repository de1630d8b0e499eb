/*
 * Sends each wrapped allocation call either to the real allocator or to a null answer, by a shared
 * atomic countdown that fail_next_allocations sets and take_failure uses up.
 */
#include "tests/native/failing_allocation.h"

#include <atomic>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void* __wrap_malloc(size_t size);
void* __wrap_calloc(size_t count, size_t size);
void* __wrap_realloc(void* block, size_t size);
}

namespace {
std::atomic<int> armed{0};
std::atomic<int> failed{0};

bool take_failure() {
    int left = armed.load();
    // A failed exchange reloads left, so two threads cannot take the same failure and the
    // countdown stops at zero.
    while (left > 0)
        if (armed.compare_exchange_weak(left, left - 1)) {
            ++failed;
            return true;
        }
    return false;
}
}  // namespace

void fail_next_allocations(int count) { armed = count; }
int failed_allocations() { return failed; }

extern "C" {
void* __wrap_malloc(size_t size) { return take_failure() ? nullptr : __real_malloc(size); }
void* __wrap_calloc(size_t count, size_t size) { return take_failure() ? nullptr : __real_calloc(count, size); }
// realloc to size 0 frees rather than allocates; a failed realloc leaves the old block alone.
void* __wrap_realloc(void* block, size_t size) {
    // Size is tested first so that a freeing call uses up no armed failure.
    return size != 0 && take_failure() ? nullptr : __real_realloc(block, size);
}
}
