#pragma once
// Runs this thread's queued messages until the queue is empty, without waiting for more, and
// each timer that is due once (a timer due again by then ends the pump); a WM_QUIT among them
// is taken off the queue like any other and does not stop the pump.
void pump_pending_messages();

// How many pumps have ended so far, on any thread: a thread stuck in one message, or in
// messages that keep posting each other, ends none.
unsigned long pumps_ended();
