// The SEH frame around every call into host code (see host/host_call.h).
//
// The player and the panel framework are MSVC programs. Their C++ exceptions are SEH
// exceptions (code 0xE06D7363) that g++'s catch blocks never see, so a std::exception raised
// by a host would pass straight through the DLL's frames without running their clean-ups. Each
// host call therefore runs inside an SEH frame of our own, put on the thread's exception chain
// (fs:[0]) for the length of the call. Its handler takes an MSVC C++ exception of the
// std::exception family: one whose throw-info lists std::exception (.?AVexception@std@@, or
// .?AVexception@@ as VC6 to VC2003 name it) among its catchable types (the component's own
// bad_alloc in that form included, when it comes back through the host), and a rethrow. It
// unwinds the host's frames up to ours (RtlUnwind), destroys the exception object with the
// throw-info's destructor and resumes after the call, which then raises exception_in_host.
// A rethrow (`throw;` in a host's catch block) is raised by Microsoft's runtimes with neither
// object nor throw-info: the runtime finds the exception in its own per-thread data, and the
// object is that runtime's, so nothing is destroyed here. Its type cannot be read from the
// record; the player's exceptions all derive from std::exception, so it counts as that family.
// Every other exception, C++ of another type or plain SEH, is left untouched to the handlers
// further up the chain. g++ exceptions (a host built with g++, such as our stand-ins) are
// caught inside the frame, since the assembly frame has no unwind tables, and raised again
// once our frame is off the chain.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <exception>

#include "host/exceptions.h"
#include "host/fpu_state.h"
#include "host/host_call.h"
#include "host/win32/msvc_throw_info.h"

namespace {

bool is_std_exception_name(const char* name) {
    return std::strcmp(name, msvc_exception_name) == 0 || std::strcmp(name, msvc_global_exception_name) == 0;
}

bool is_msvc_std_exception(const EXCEPTION_RECORD& record) {
    if (record.ExceptionCode != msvc_cxx_exception || record.NumberParameters < 3) return false;
    const uintptr_t magic = record.ExceptionInformation[0];
    if (magic < msvc_cxx_magic || magic > msvc_cxx_magic_last) return false;
    const auto* info = reinterpret_cast<const msvc_throw_info*>(record.ExceptionInformation[2]);
    if (!info) return true;  // a rethrow
    if (!info->catchable_types) return false;
    // The host's array may be longer than ours: its entries are read past the count.
    const auto* types = reinterpret_cast<const msvc_catchable_type* const*>(&info->catchable_types->count + 1);
    for (int32_t i = 0; i < info->catchable_types->count; ++i) {
        const msvc_catchable_type* type = types[i];
        if (type && type->type && is_std_exception_name(type->type->name)) return true;
    }
    return false;
}

// How a host call ended.
enum call_outcome : int {
    call_failed = 0,      // the host raised one of the std::exception family in its own form
    call_returned = 1,
    call_raised_gxx = 2,  // a g++ exception, kept in the call's `pending`
};

struct framed_call {
    void (*body)(void* context);
    void* context;
    std::exception_ptr pending;
};

}  // namespace

// The frame and its handler are written in assembly; the frame lies on the stack as
// { previous record, handler, saved ebp } with the callee-saved registers right above it.
extern "C" int nelk_seh_guarded_call(int (*run)(framed_call*), framed_call* call);
extern "C" [[noreturn]] void nelk_seh_resume_failed(void* frame);
extern "C" void nelk_seh_unwind_to(void* frame, EXCEPTION_RECORD* record);

extern "C" EXCEPTION_DISPOSITION __cdecl nelk_seh_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    if (!is_msvc_std_exception(*record)) return ExceptionContinueSearch;
    nelk_seh_unwind_to(frame, record);
    // The object lies in a host frame that the unwinding left, but the stack below our frame
    // is untouched until we resume, so it is destroyed here as the host's catch would.
    const auto* info = reinterpret_cast<const msvc_throw_info*>(record->ExceptionInformation[2]);
    if (info && info->destructor) info->destructor(reinterpret_cast<void*>(record->ExceptionInformation[1]));
    nelk_seh_resume_failed(frame);
}

asm(R"(
    .text
    .globl _nelk_seh_guarded_call
    .def _nelk_seh_guarded_call; .scl 2; .type 32; .endef
_nelk_seh_guarded_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    pushl $_nelk_seh_handler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    call *8(%ebp)
    addl $4, %esp
1:
    movl (%esp), %ecx
    movl %ecx, %fs:0
    addl $12, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .globl _nelk_seh_resume_failed
    .def _nelk_seh_resume_failed; .scl 2; .type 32; .endef
_nelk_seh_resume_failed:
    movl 4(%esp), %eax
    movl 8(%eax), %ebp
    movl %eax, %esp
    xorl %eax, %eax
    jmp 1b

    # RtlUnwind may change ebx, esi and edi; they are kept here.
    .globl _nelk_seh_unwind_to
    .def _nelk_seh_unwind_to; .scl 2; .type 32; .endef
_nelk_seh_unwind_to:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $0
    pushl 12(%ebp)
    pushl $2f
    pushl 8(%ebp)
    call _RtlUnwind@16
2:
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace {
// Runs inside the SEH frame; g++ exceptions never leave it.
int run_framed(framed_call* call) {
    try {
        call->body(call->context);
        return call_returned;
    } catch (...) {
        call->pending = std::current_exception();
        return call_raised_gxx;
    }
}
}  // namespace

void call_in_host_frame(void (*body)(void* context), void* context) {
    framed_call call{body, context, {}};
    // The host runs in its own floating-point state, ours loaded again however the call ends.
    const int outcome = with_host_fpu_state([&] { return nelk_seh_guarded_call(&run_framed, &call); });
    if (outcome == call_raised_gxx) std::rethrow_exception(call.pending);
    if (outcome == call_failed) throw exception_in_host();
}
