#pragma once
// Hands a whole text to a host's string receiver. A receiver that raises gets nothing more,
// and the caller goes on: nothing of the failure leaves this function.
#include "host/barrier.h"
#include "host/host_call.h"
#include "host/player_api.h"

inline void give_text(host_string& receiver, const char* text) {
    barrier([&] { host_call([&] { receiver.set_text(text, host_string::whole_text); }); });
}
