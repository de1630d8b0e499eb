#pragma once
// The player's stored global variables: records of a 16-byte identifier, a 32-bit
// little-endian payload length and the payload. The component registers no variable, so
// every record is passed over.
#include "host/player_api.h"

// Reads records until a short read of an identifier. Catches nothing: a stream that ends
// inside a length or a payload raises from the reader to the caller.
void skip_config_records(config_reader& reader, abort_token& abort);
