#pragma once
// The x87 control word and MXCSR, read and loaded directly (the runtime's _controlfp sets both
// units' rounding at once).
#include <cstdint>

inline uint16_t x87_control_word() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}
inline void set_x87_control_word(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
inline uint32_t mxcsr() {
    uint32_t word;
    __asm__ volatile("stmxcsr %0" : "=m"(word));
    return word;
}
inline void set_mxcsr(uint32_t word) { __asm__ volatile("ldmxcsr %0" : : "m"(word)); }
