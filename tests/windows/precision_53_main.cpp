// The tests run with the x87 unit at 53-bit precision, as in the player.
#include <gtest/gtest.h>

#include <float.h>

int main(int argc, char** argv) {
    _controlfp(_PC_53, _MCW_PC);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if ((_controlfp(0, 0) & _MCW_PC) != _PC_53) {
        std::fprintf(stderr, "the precision setting changed\n");
        return 1;
    }
    return result;
}
