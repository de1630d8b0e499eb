#pragma once
// The floating-point control settings a thread may carry into a drawing: the x87 unit's
// precision and rounding (12 settings, exceptions masked), and MXCSR's rounding with and
// without flushing denormals (8 settings, exceptions masked). A test sets one for a scope.
#include <cstdint>
#include <string>
#include <vector>

struct control_setting {
    uint16_t x87;
    uint32_t mxcsr;
    std::string name;
};

inline uint16_t x87_control_word() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}
inline uint32_t mxcsr_word() {
    uint32_t word;
    __asm__ volatile("stmxcsr %0" : "=m"(word));
    return word;
}

// The x87 tag word: 0xFFFF when every x87 register is empty.
inline uint16_t x87_tag_word() {
    uint16_t environment[14];  // the 28-byte environment of 32-bit protected mode
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment));  // fnstenv masks exceptions; fldenv undoes that
    return environment[4];
}

inline std::vector<control_setting> every_control_setting() {
    const struct { uint16_t bits; const char* name; } precisions[] = {{0x000, "24bit"}, {0x200, "53bit"}, {0x300, "64bit"}};
    const struct { uint16_t bits; const char* name; } roundings[] = {{0x000, "nearest"}, {0x400, "down"}, {0x800, "up"},
                                                                    {0xC00, "zero"}};
    const struct { uint32_t bits; const char* name; } flushes[] = {{0x0000, ""}, {0x8040, "+ftz+daz"}};
    std::vector<control_setting> settings;
    for (const auto& p : precisions)
        for (const auto& r : roundings)
            for (const auto& sse_rounding : roundings)
                for (const auto& f : flushes)
                    settings.push_back({uint16_t(0x007F | p.bits | r.bits), 0x1F80u | uint32_t(sse_rounding.bits) << 3 | f.bits,
                                        std::string("x87 ") + p.name + " " + r.name + ", mxcsr " + sse_rounding.name + f.name});
    return settings;
}

class scoped_control_setting {
public:
    explicit scoped_control_setting(const control_setting& setting) : x87_(x87_control_word()), mxcsr_(mxcsr_word()) {
        set(setting.x87, setting.mxcsr);
    }
    ~scoped_control_setting() { set(x87_, mxcsr_); }
    scoped_control_setting(const scoped_control_setting&) = delete;
    scoped_control_setting& operator=(const scoped_control_setting&) = delete;

private:
    static void set(uint16_t x87, uint32_t mxcsr) {
        __asm__ volatile("fldcw %0" : : "m"(x87));
        __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
    }
    uint16_t x87_;
    uint32_t mxcsr_;
};
