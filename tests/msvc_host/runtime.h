#pragma once
// The few C runtime pieces this host uses, imported from msvcrt.dll, and the check tally.
// The host is freestanding: no C or C++ library headers beyond the compiler's own.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#define CRT_IMPORT extern "C" __declspec(dllimport)

CRT_IMPORT int __cdecl printf(const char* format, ...);
CRT_IMPORT int __cdecl sprintf(char* target, const char* format, ...);
CRT_IMPORT int __cdecl vprintf(const char* format, va_list args);
CRT_IMPORT int __cdecl fflush(void* stream);
CRT_IMPORT __declspec(noreturn) void __cdecl exit(int status);
CRT_IMPORT int __cdecl memcmp(const void* a, const void* b, size_t bytes);
CRT_IMPORT int __cdecl strcmp(const char* a, const char* b);
CRT_IMPORT size_t __cdecl strlen(const char* text);
extern "C" void* __cdecl memset(void* target, int value, size_t bytes);
extern "C" void* __cdecl memcpy(void* target, const void* source, size_t bytes);

// One line per check: "PASS name" or "FAIL name: detail".
bool check(bool ok, const char* name, const char* detail_format = nullptr, ...);
// One line per case: "name: pass" or "name: FAIL why"; counted with the checks.
bool report_case(bool ok, const char* name, const char* why_format = nullptr, ...);
int checks_failed();
int checks_passed();

// The stack pointer, to see that a call into the library popped exactly its arguments.
inline uint32_t stack_pointer() {
    uint32_t value;
    asm volatile("movl %%esp, %0" : "=r"(value) : : "memory");
    return value;
}

// Runs `call` and answers whether the stack pointer came back where it was.
#define BALANCED(call)                                \
    ([&]() -> bool {                                  \
        const uint32_t before_ = stack_pointer();     \
        call;                                         \
        const uint32_t after_ = stack_pointer();      \
        return before_ == after_;                     \
    }())

// Text helpers over fixed buffers.
void copy_text(char* target, size_t capacity, const char* source);
bool same_text(const char* a, const char* b);
