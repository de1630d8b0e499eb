/* The DLL's start file in place of GCC's crtbegin.o (component/CMakeLists.txt links it first):
 * it marks where the DLL's unwind tables begin and registers them with the unwinder linked
 * into the DLL. crtbegin.o registers them with the shared GCC runtime (libgcc_s_dw2-1.dll)
 * instead whenever another module of the process has loaded that, and then no exception thrown
 * in the DLL finds its handler. crtend.o, linked last, ends the tables with a zero word and
 * calls __gcc_register_frame from a constructor. */
#include <stdlib.h>

void __register_frame_info(const void* begin, void* record);
void* __deregister_frame_info(const void* begin);

/* The unwinder's record of the tables (its struct object, six pointers), kept here for it. */
static void* unwinder_record[8];

/* Empty, at the front of .eh_frame: the start of the tables of everything linked after it. */
__attribute__((used, section(".eh_frame"), aligned(4))) static const char unwind_tables_begin[] = {};

static void deregister_unwind_tables(void) { __deregister_frame_info(unwind_tables_begin); }

void __gcc_register_frame(void) {
    __register_frame_info(unwind_tables_begin, unwinder_record);
    atexit(deregister_unwind_tables);
}
