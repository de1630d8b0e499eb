#pragma once
// Every call the component makes into host code goes through host_call.
//
// The hosts are MSVC programs, whose C++ exceptions g++'s catch blocks never see. On Windows
// the call runs inside an SEH frame of our own (host/win32/host_call_win32.cpp): an MSVC C++
// exception of the std::exception family (a rethrow included) ends there, the host's object is
// destroyed (a rethrow's stays with the host's runtime), and the call raises exception_in_host
// at its call site, so that the barriers of the component decide
// as for any exception of ours. Every other exception, C++ of another type or plain SEH, passes
// untouched. g++ exceptions (a host built with g++) arrive at the call site as they were raised.
// The host runs in its own floating-point state (host/fpu_state.h). Natively the call is simply
// made.
//
// The callable must hold nothing that needs destroying while the host runs: when the host
// raises in its own form, the frames between the SEH frame and the host are left without
// unwinding. Keep it to the one host call, its arguments captured by reference.
#include <memory>
#include <type_traits>

#ifdef _WIN32
// Runs body(context) under the SEH frame; see above.
void call_in_host_frame(void (*body)(void* context), void* context);

template <class Call>
auto host_call(Call&& call) -> std::invoke_result_t<Call&> {
    using result = std::invoke_result_t<Call&>;
    if constexpr (std::is_void_v<result>) {
        using call_type = std::remove_reference_t<Call>;
        call_in_host_frame([](void* context) { (*static_cast<call_type*>(context))(); },
                           const_cast<void*>(static_cast<const void*>(std::addressof(call))));
    } else {
        result value{};
        host_call([&] { value = call(); });
        return value;
    }
}
#else
template <class Call>
auto host_call(Call&& call) -> std::invoke_result_t<Call&> {
    return call();
}
#endif
