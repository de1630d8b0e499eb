#pragma once
// Every operation a host calls, and every window procedure, runs its body through
// `barrier`: an exception of ours must never unwind into host code (or user32), where it
// would end the process. The body's failure is answered with `fallback`.
#include <type_traits>

template <class Body>
auto barrier(std::invoke_result_t<Body> fallback, Body&& body) noexcept -> std::invoke_result_t<Body> {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <class Body>
void barrier(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}
