// Runs the tests with the x87 unit at the precision and rounding given on the command line
// (--x87=PRECISION,ROUNDING: 24, 53 or 64 bits; nearest, down, up or zero), by default at 53-bit
// precision rounding to nearest, the player's setting. The control word is loaded directly:
// SSE rounding stays to nearest, which the SSE2 models rely on. The tests fail when anything
// left the control word changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/control_words.h"

namespace {
// Precision control is bits 8-9, rounding control bits 10-11.
bool parse_setting(const std::string& text, uint16_t& bits) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const std::string precision = text.substr(0, comma), rounding = text.substr(comma + 1);
    uint16_t pc, rc;
    if (precision == "24") pc = 0;
    else if (precision == "53") pc = 2;
    else if (precision == "64") pc = 3;
    else return false;
    if (rounding == "nearest") rc = 0;
    else if (rounding == "down") rc = 1;
    else if (rounding == "up") rc = 2;
    else if (rounding == "zero") rc = 3;
    else return false;
    bits = uint16_t(pc << 8 | rc << 10);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string setting = "53,nearest";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--x87=", 6) == 0) setting = argv[i] + 6;
    uint16_t bits;
    if (!parse_setting(setting, bits)) {
        std::fprintf(stderr, "unknown x87 setting %s\n", setting.c_str());
        return 2;
    }
    if ((mxcsr() & 0x6000) != 0) {
        std::fprintf(stderr, "SSE rounding is not to nearest\n");
        return 2;
    }
    const uint16_t word = uint16_t((x87_control_word() & ~0x0F00) | bits);
    set_x87_control_word(word);
    std::printf("x87 control word 0x%04X (%s)\n", word, setting.c_str());
    const int result = RUN_ALL_TESTS();
    if (x87_control_word() != word) {
        std::fprintf(stderr, "the x87 control word changed to 0x%04X\n", x87_control_word());
        return 1;
    }
    return result;
}
