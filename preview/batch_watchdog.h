#pragma once
// A headless or timed run is a batch job: when it stops making progress (no timer message
// taken off the queue, no panel tick returned, no message pump ended) for 20 s of the program's
// CPU time, or 180 s on the clock, it says so and ends with status 3 instead of waiting for
// ever. CPU time is what a stuck loop keeps using, and load does not stretch it; a thread
// blocked for ever uses none, hence the clock too. A thread stuck in one message takes no more
// messages, and messages that keep posting each other hold timer messages back.

// Starts watching this thread.
void watch_batch_progress();
