#pragma once
// Calls into a host's config reader or writer that come back with a failure instead of an
// exception when the host raises one of the std::exception family, so that the caller can
// keep what it has and return normally to the host.
#include <cstddef>

#include "host/player_api.h"

// `read` (place 1). Answers false when the reader raised; `got` is then 0.
bool guarded_read(config_reader& reader, void* buffer, size_t bytes, abort_token& abort, size_t& got);

// `write` (place 1). Answers false when the writer raised.
bool guarded_write(config_writer& writer, const void* buffer, size_t bytes, abort_token& abort);
