// Reading and loading the floating-point control state (see host/fpu_state.h): the one place
// in the component with instructions that change it.
//
// The barrier whose state is loaded is kept per thread in a TLS slot; null there means the
// host's state is loaded. The host's control and status words are read without waiting for a
// pending exception. The component's own control word masks every exception; the host's flags
// may stay in the status word meanwhile, unless one of them is pending (unmasked), which fnclex
// clears. Going back, the host's control word alone is loaded when the status word is as the host
// left it; otherwise fldenv loads both words exactly (an unmasked exception whose flag the host
// had set stays pending for the host's next x87 instruction, as it was), with every register
// empty, as at any call. MXCSR is read and loaded only where the system saves the XMM registers
// (reports SSE): stmxcsr and ldmxcsr are SSE instructions, and fault elsewhere.
//
// These functions are never inlined: at a call the x87 register stack is empty, so loading
// the environment's tags cannot drop a value the compiler holds in a register.
#include <windows.h>

#include <utility>

#include "host/fpu_state.h"

namespace {
// Rounding to nearest at 53-bit precision (the player's own), every exception masked.
constexpr uint16_t own_x87_control = 0x027F;
// Rounding to nearest, no flushing of denormals, every exception masked, no flag set.
constexpr uint32_t own_mxcsr = 0x1F80;

// Decided once, when the DLL is loaded.
struct thread_state_slot {
    DWORD index = TlsAlloc();
    bool has_mxcsr = IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != FALSE;
    // Barriers in destructors that run after this one leave the state alone.
    ~thread_state_slot() {
        if (index != TLS_OUT_OF_INDEXES) TlsFree(std::exchange(index, TLS_OUT_OF_INDEXES));
    }
} slot;

// TlsGetValue sets the last error; the host's and user32's stays as it was.
own_fpu_state* loaded_barrier() {
    const DWORD error = GetLastError();
    void* value = TlsGetValue(slot.index);
    SetLastError(error);
    return static_cast<own_fpu_state*>(value);
}

// TlsSetValue leaves the last error as it is when it succeeds.
void set_loaded_barrier(own_fpu_state* barrier) { TlsSetValue(slot.index, barrier); }

bool usable() { return slot.index != TLS_OUT_OF_INDEXES; }

constexpr uint16_t pending_exception = 0x0080;  // the status word's error summary

[[gnu::noinline]] void save(own_fpu_state::saved_state& state) {
    __asm__ volatile("fnstcw %0" : "=m"(state.x87_control));
    __asm__ volatile("fnstsw %0" : "=m"(state.x87_status));
    if (slot.has_mxcsr) __asm__ volatile("stmxcsr %0" : "=m"(state.mxcsr));
}

[[gnu::noinline]] void load_own(const own_fpu_state::saved_state& host) {
    if (host.x87_status & pending_exception) __asm__ volatile("fnclex");
    __asm__ volatile("fldcw %0" : : "m"(own_x87_control));
    if (slot.has_mxcsr) __asm__ volatile("ldmxcsr %0" : : "m"(own_mxcsr));
}

[[gnu::noinline]] void load(const own_fpu_state::saved_state& state) {
    uint16_t status;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    if (status == state.x87_status) {
        __asm__ volatile("fldcw %0" : : "m"(state.x87_control));
    } else {
        // 32-bit protected mode's 28 bytes: control, status, tags (all empty), then the last
        // instruction's and operand's places, which no program reads across a call.
        const uint16_t environment[14] = {state.x87_control, 0xFFFF, state.x87_status, 0xFFFF, 0xFFFF, 0xFFFF};
        __asm__ volatile("fldenv %0" : : "m"(environment));
    }
    if (slot.has_mxcsr) __asm__ volatile("ldmxcsr %0" : : "m"(state.mxcsr));
}
}  // namespace

own_fpu_state::own_fpu_state() noexcept : host_{}, outermost_(usable() && !loaded_barrier()) {
    if (!outermost_) return;
    save(host_);
    load_own(host_);
    set_loaded_barrier(this);
}

own_fpu_state::~own_fpu_state() {
    if (!outermost_) return;
    set_loaded_barrier(nullptr);
    load(host_);
}

host_fpu_state::host_fpu_state() noexcept : barrier_(usable() ? loaded_barrier() : nullptr) {
    if (!barrier_) return;
    set_loaded_barrier(nullptr);
    load(barrier_->host_);
}

host_fpu_state::~host_fpu_state() {
    if (!barrier_) return;
    save(barrier_->host_);
    load_own(barrier_->host_);
    set_loaded_barrier(barrier_);
}
