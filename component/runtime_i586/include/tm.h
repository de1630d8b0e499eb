/* The one target macro the unwinder takes from GCC's tm.h and its defaults.h for i386
 * mingw32: the compiler's -fbuilding-libgcc predefines the rest (__LIBGCC_*__). */
#define DWARF_REG_TO_UNWIND_COLUMN(REGNO) (REGNO)
