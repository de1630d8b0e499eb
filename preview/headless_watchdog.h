#pragma once
// A headless run is a batch job: when it stops making progress (no panel tick returns and no
// message pump ends) for 20 s of the program's CPU time, or 180 s on the clock, it says so and
// ends with status 3 instead of waiting for ever. CPU time is what a stuck loop keeps using,
// and load does not stretch it; a thread blocked for ever uses none, hence the clock too.

// Starts watching this thread.
void watch_headless_progress();
