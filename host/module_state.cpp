/*
 * Keeps one pointer in file-local storage, reached only through this accessor pair.
 */
#include "host/module_state.h"

namespace {
void* instance = nullptr;
}

void* module_instance() { return instance; }
void set_module_instance(void* new_instance) { instance = new_instance; }
