// How an interrupted trvhost run leaves nothing half-done: SIGTERM and SIGINT stop the job
// between two script commands, so that the pending output and the run's scratch folder
// (tools/lib/run_files.h) are cleaned up as after any failure.
#pragma once

#include <csignal>

namespace trvhost {

// SIGTERM and SIGINT set the flag that the player reads before each command; a second signal
// removes the pending output and ends the process at once.  SIGPIPE is ignored: a write to a
// reader that went away fails instead, and the run cleans up.
void CatchInterrupts();
const volatile std::sig_atomic_t* InterruptFlag();
// After the cleanup: ends the process by the signal that interrupted it, if one did.
void RaiseCaughtInterrupt();

}  // namespace trvhost
