// Three pieces of the C++ runtime that the DLL defines itself, so that the linker takes none of
// libstdc++'s members that bring std::string, printf-style formatting, string-to-double,
// random_device and the demangler along (all built for the Pentium Pro by the toolchain):
// - operator new, a replaceable function, on the C runtime's malloc;
// - std::__throw_length_error (a std::vector grown past max_size()), whose own member makes a
//   std::length_error with a std::string message: out of memory here, as it is for the DLL;
// - the default terminate handler, whose own member prints the exception's demangled name to a
//   console the player does not have: here the process just ends, as it does after that
//   message.
#include <cstdlib>
#include <exception>
#include <new>

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

namespace std {
[[noreturn]] void __throw_length_error(const char*) { throw std::bad_alloc(); }
}  // namespace std

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
