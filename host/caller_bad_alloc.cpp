/*
 * Throws a plain std::bad_alloc, the native form, to the caller.
 */
#include "host/caller_bad_alloc.h"

void raise_bad_alloc_to_caller() { throw std::bad_alloc(); }
