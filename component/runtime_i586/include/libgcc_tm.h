/* libgcc's own target headers for i386 mingw32: none that the unwinder and emutls need. */
