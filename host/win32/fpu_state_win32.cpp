// Reading and loading the floating-point control state (see host/fpu_state.h): the one place
// in the component with instructions that change it.
//
// The barrier whose state is loaded is kept per thread in a TLS slot; null there means the
// host's state is loaded. fnstenv stores the whole x87 environment (control word, status word
// with its flags, tags) without waiting for a pending exception, and fldenv loads it back
// exactly: an unmasked exception whose flag the host had set stays pending for the host's next
// x87 instruction, as it was. Between the two, fnclex clears the flags and fldcw masks every
// exception, so nothing of the host's is raised in the component's code. MXCSR is read and
// loaded only where the system saves the XMM registers (reports SSE): stmxcsr and ldmxcsr are
// SSE instructions, and fault elsewhere.
//
// These functions are never inlined: at a call the x87 register stack is empty, so loading
// the environment's tags cannot drop a value the compiler holds in a register.
#include <windows.h>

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
    ~thread_state_slot() {
        if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
    }
} slot;

// TlsGetValue sets the last error; the host's and user32's stays as it was.
own_fpu_state* loaded_barrier() {
    const DWORD error = GetLastError();
    void* value = TlsGetValue(slot.index);
    SetLastError(error);
    return static_cast<own_fpu_state*>(value);
}

void set_loaded_barrier(own_fpu_state* barrier) {
    const DWORD error = GetLastError();
    TlsSetValue(slot.index, barrier);
    SetLastError(error);
}

bool usable() { return slot.index != TLS_OUT_OF_INDEXES; }

[[gnu::noinline]] void save(own_fpu_state::saved_state& state) {
    __asm__ volatile("fnstenv %0" : "=m"(state.x87_environment));
    if (slot.has_mxcsr) __asm__ volatile("stmxcsr %0" : "=m"(state.mxcsr));
}

[[gnu::noinline]] void load_own() {
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(own_x87_control));
    if (slot.has_mxcsr) __asm__ volatile("ldmxcsr %0" : : "m"(own_mxcsr));
}

[[gnu::noinline]] void load(const own_fpu_state::saved_state& state) {
    __asm__ volatile("fldenv %0" : : "m"(state.x87_environment));
    if (slot.has_mxcsr) __asm__ volatile("ldmxcsr %0" : : "m"(state.mxcsr));
}
}  // namespace

own_fpu_state::own_fpu_state() noexcept : host_{}, outermost_(usable() && !loaded_barrier()) {
    if (!outermost_) return;
    save(host_);
    load_own();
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
    load_own();
    set_loaded_barrier(barrier_);
}
