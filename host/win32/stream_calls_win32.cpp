// Host-call guards of the Windows build.
//
// The player and the panel framework are MSVC programs. Their C++ exceptions are SEH
// exceptions (code 0xE06D7363) that g++'s catch blocks never see, so a std::exception raised
// by a host reader or writer would pass straight through the DLL. Each call into a reader or
// writer therefore runs inside an SEH frame of our own, put on the thread's exception chain
// (fs:[0]) for the length of the call. Its handler takes an MSVC C++ exception whose
// throw-info lists std::exception (.?AVexception@std@@) among its catchable types: it unwinds
// the host's frames up to ours (RtlUnwind), destroys the host's exception object with the
// throw-info's destructor and resumes after the call with a failure. Every other exception,
// C++ of another type or plain SEH, is left untouched to the handlers further up the chain.
// g++ exceptions (a host built with g++, such as our stand-ins) are handled by the try/catch
// around the call, as in the portable version; those outside the std::exception family are
// rethrown once our frame is off the chain.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <exception>

#include "host/stream_calls.h"

namespace {

constexpr DWORD msvc_cxx_exception = 0xE06D7363;
constexpr uintptr_t msvc_cxx_magic = 0x19930520;

// The 32-bit MSVC throw-info: plain pointers, as the host's compiler lays it out.
struct msvc_type_descriptor {
    const void* type_info_table;
    void* spare;
    char name[1];  // zero-terminated decorated name
};

struct msvc_catchable_type {
    uint32_t properties;
    const msvc_type_descriptor* type;
    int32_t displacement[3];
    uint32_t size;
    const void* copy_function;
};

struct msvc_catchable_type_array {
    int32_t count;
    const msvc_catchable_type* types[1];
};

using msvc_destructor = void(__attribute__((thiscall)) *)(void* object);

struct msvc_throw_info {
    uint32_t attributes;
    msvc_destructor destructor;
    const void* forward_compat;
    const msvc_catchable_type_array* catchable_types;
};

bool is_msvc_std_exception(const EXCEPTION_RECORD& record) {
    if (record.ExceptionCode != msvc_cxx_exception || record.NumberParameters < 3) return false;
    if (record.ExceptionInformation[0] != msvc_cxx_magic) return false;
    const auto* info = reinterpret_cast<const msvc_throw_info*>(record.ExceptionInformation[2]);
    if (!info || !info->catchable_types) return false;
    for (int32_t i = 0; i < info->catchable_types->count; ++i) {
        const msvc_catchable_type* type = info->catchable_types->types[i];
        if (type && type->type && std::strcmp(type->type->name, ".?AVexception@std@@") == 0) return true;
    }
    return false;
}

// How a host call ended.
enum call_outcome : int {
    call_failed = 0,      // the host raised one of the std::exception family
    call_returned = 1,
    call_raised_other = 2,  // a g++ exception of another type, kept in the call's `pending`
};

struct host_call {
    int (*run)(host_call& call);
    std::exception_ptr pending;
};

}  // namespace

// The frame and its handler are written in assembly; the frame lies on the stack as
// { previous record, handler, saved ebp } with the callee-saved registers right above it.
extern "C" int nelk_seh_guarded_call(int (*run)(host_call&), host_call* call);
extern "C" [[noreturn]] void nelk_seh_resume_failed(void* frame);
extern "C" void nelk_seh_unwind_to(void* frame, EXCEPTION_RECORD* record);

extern "C" EXCEPTION_DISPOSITION __cdecl nelk_seh_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    if (!is_msvc_std_exception(*record)) return ExceptionContinueSearch;
    nelk_seh_unwind_to(frame, record);
    // The object lies in a host frame that the unwinding left, but the stack below our frame
    // is untouched until we resume, so it is destroyed here as the host's catch would.
    const auto* info = reinterpret_cast<const msvc_throw_info*>(record->ExceptionInformation[2]);
    if (info->destructor) info->destructor(reinterpret_cast<void*>(record->ExceptionInformation[1]));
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

// Runs the call with the SEH frame in place; g++ exceptions never leave the frame.
template <class Call>
bool run_guarded(Call& call) {
    call.run = [](host_call& base) -> int {
        try {
            static_cast<Call&>(base).invoke();
            return call_returned;
        } catch (const std::exception&) {
            return call_failed;
        } catch (...) {
            base.pending = std::current_exception();
            return call_raised_other;
        }
    };
    const int outcome = nelk_seh_guarded_call(call.run, &call);
    if (outcome == call_raised_other) std::rethrow_exception(call.pending);
    return outcome == call_returned;
}

struct read_call : host_call {
    config_reader* reader;
    void* buffer;
    size_t bytes;
    abort_token* abort;
    size_t got;
    void invoke() { got = reader->read(buffer, bytes, *abort); }
};

struct write_call : host_call {
    config_writer* writer;
    const void* buffer;
    size_t bytes;
    abort_token* abort;
    void invoke() { writer->write(buffer, bytes, *abort); }
};

}  // namespace

bool guarded_read(config_reader& reader, void* buffer, size_t bytes, abort_token& abort, size_t& got) {
    got = 0;
    read_call call;
    call.reader = &reader;
    call.buffer = buffer;
    call.bytes = bytes;
    call.abort = &abort;
    call.got = 0;
    if (!run_guarded(call)) return false;
    got = call.got;
    return true;
}

bool guarded_write(config_writer& writer, const void* buffer, size_t bytes, abort_token& abort) {
    write_call call;
    call.writer = &writer;
    call.buffer = buffer;
    call.bytes = bytes;
    call.abort = &abort;
    return run_guarded(call);
}
