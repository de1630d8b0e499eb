#pragma once
// A watchdog over the host's run: when no check is reported and no message pump ends for too
// long, it names the last check reported and ends the host, failed, long before CTest's
// timeout. "Too long" is counted in the CPU time the host has used since its last progress,
// which load does not stretch (a loop keeps using it), and, for a thread blocked for ever,
// which uses none, in wall time with a limit long enough for any load.

// Starts the watch; called once, before the first check.
void start_progress_watchdog();

// A check reported (its name kept for the watchdog's message) or a message pump ended.
void note_progress(const char* check_name = nullptr);
