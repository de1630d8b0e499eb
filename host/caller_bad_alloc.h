#pragma once
// bad_alloc raised to the player or the panel framework, in the caller's own form.
//
// On Windows the callers are MSVC programs: a g++ exception cannot unwind their frames, so
// the failure is raised as MSVC code raises its std::bad_alloc (an MSVC C++ exception whose
// throw-info lists std::bad_alloc and std::exception), which their catch blocks take.
// An MSVC unwinding skips g++ frames without running their clean-ups, so it is raised only
// from the outermost frame of the host's call, once everything of ours has been cleaned up.
// Natively it is a plain std::bad_alloc.
#include <new>

#include "host/fpu_state.h"

[[noreturn]] void raise_bad_alloc_to_caller();

// The barrier of an operation that answers memory exhaustion with bad_alloc to its caller:
// every exception of `body` ends here, and bad_alloc is raised again in the caller's form
// after the catch block is over, in the host's floating-point state.
template <class Body>
void barrier_raising_bad_alloc(Body&& body) {
    own_fpu_state fpu_state;
    bool out_of_memory = false;
    try {
        body();
        return;
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    } catch (...) {
    }
    if (out_of_memory) raise_bad_alloc_to_caller();
}
