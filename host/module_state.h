#pragma once
// Values the entry point keeps for the rest of the library.

// The library's module instance handle (an HINSTANCE), null before the first entry call.
void* module_instance();
void set_module_instance(void* instance);
