#pragma once
// A headless or timed run is a batch job: when it stops making progress (no timer message
// taken off the queue, no panel tick returned, no message pump ended) for the limits of
// standins/progress_watch.h, it says so and ends with status 3 instead of waiting for ever.
// A thread stuck in one message takes no more messages, and messages that keep posting each
// other hold timer messages back.

// Starts watching this thread.
void watch_batch_progress();
