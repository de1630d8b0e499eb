#pragma once
// How long a soak runs: its full length, or a tenth of it when NELK_SOAK_SHORT is set, for the
// runs under Wine's heap checks (WINEDEBUG=+heap), where every heap call validates the heaps.
#include <cstdlib>

inline int soak_length(int full) { return std::getenv("NELK_SOAK_SHORT") ? full / 10 : full; }
