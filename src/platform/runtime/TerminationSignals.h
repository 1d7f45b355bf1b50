#pragma once

namespace rt {

// SIGTERM (a logout, kill), SIGINT (Ctrl+C) and SIGHUP (the terminal gone)
// end the program through Halt with exit code 128 + the signal's number, so
// that its halt hooks give back what the program borrowed from the desktop.
// The handler only notes the signal; the event loop does the rest, where
// anything may be called. A second signal of the same kind while the first
// waits for the loop ends the process at once, the system's way.
// A signal that whoever started the program ignores (nohup) stays ignored.
// Call once, after the application object exists.
void endOnTerminationSignals();

} // namespace rt
