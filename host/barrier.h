#pragma once
// Every operation a host calls, and every window procedure, runs its body through
// `barrier`: an exception of ours must never unwind into host code (or user32), where it
// would end the process. The body's failure is answered with `fallback`. The body runs in the
// component's own floating-point state (host/fpu_state.h), the host's given back on the way out.
#include <type_traits>

#include "host/fpu_state.h"

template <class Body>
auto barrier(std::invoke_result_t<Body> fallback, Body&& body) noexcept -> std::invoke_result_t<Body> {
    own_fpu_state fpu_state;
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <class Body>
void barrier(Body&& body) noexcept {
    own_fpu_state fpu_state;
    try {
        body();
    } catch (...) {
    }
}
