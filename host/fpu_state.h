#pragma once
// The floating-point control state of the thread: the host's while anything but the component's
// own code runs, the component's own while its code runs.
//
// The player's thread carries whatever state its modules left in it: any x87 precision and
// rounding, any MXCSR rounding, flush-to-zero and denormals-are-zero, exceptions unmasked
// (Delphi's and C++Builder's runtimes unmask invalid operation, division by zero and overflow in
// both units), flags set. An unmasked exception in the component's arithmetic would end the
// process, and a state the host did not set would change the host's results. So:
// - `own_fpu_state`, part of every barrier, saves the host's whole state when control enters the
//   component (x87 control and status words, the flags included, and MXCSR where the system
//   saves XMM registers) and loads the component's own: every exception masked, rounding to
//   nearest, no flushing. It loads the host's again, exactly, on every way out.
// - `host_fpu_state` (`with_host_fpu_state`) gives the host's state back for a call out of the
//   component (host objects through host_call, user32 calls that send messages or run hooks, a
//   raise to the host), takes the state the call leaves as the host's and loads the component's
//   own again after it.
// Nested barriers, those of code the component runs itself, leave the state alone. The state is
// read and loaded in host/win32/fpu_state_win32.cpp alone; natively these are empty.

#ifdef _WIN32
#include <cstdint>

class own_fpu_state {
public:
    own_fpu_state() noexcept;
    ~own_fpu_state();
    own_fpu_state(const own_fpu_state&) = delete;
    own_fpu_state& operator=(const own_fpu_state&) = delete;

    // The host's state, as control entered or as the last call out left it.
    struct saved_state {
        uint16_t x87_control;
        uint16_t x87_status;  // its flags, condition codes and stack top
        uint32_t mxcsr;
    };

private:
    friend class host_fpu_state;
    saved_state host_;
    bool outermost_;  // false inside another barrier of the component's, whose state holds
};

class host_fpu_state {
public:
    host_fpu_state() noexcept;
    ~host_fpu_state();
    host_fpu_state(const host_fpu_state&) = delete;
    host_fpu_state& operator=(const host_fpu_state&) = delete;

private:
    own_fpu_state* barrier_;  // the barrier whose host state is given back, or null outside any
};
#else
class own_fpu_state {
public:
    own_fpu_state() noexcept {}
    own_fpu_state(const own_fpu_state&) = delete;
    own_fpu_state& operator=(const own_fpu_state&) = delete;
};

class host_fpu_state {
public:
    host_fpu_state() noexcept {}
    host_fpu_state(const host_fpu_state&) = delete;
    host_fpu_state& operator=(const host_fpu_state&) = delete;
};
#endif

// Runs `call` (one call out of the component) in the host's floating-point state.
template <class Call>
decltype(auto) with_host_fpu_state(Call&& call) {
    host_fpu_state host_state;
    return call();
}
