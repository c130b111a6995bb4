// Interruption of a trvhost run.
#include "tools/trvhost/scratch.h"

#include "tools/lib/run_files.h"

namespace trvhost {

// The signals are caught by the output layer's handler, so that an output waiting for its
// reader at the end of the run sees the same request the player does.
void CatchInterrupts() {
  runfiles::CatchInterrupts();
  // A reader that went away (`trvhost JOB /dev/stdout | head`) would end the run by SIGPIPE at
  // once, leaving its scratch folder to the next run.  Ignored, the write fails with EPIPE and
  // the run cleans up and says so as for any output that cannot be written.
  std::signal(SIGPIPE, SIG_IGN);
}

const volatile std::sig_atomic_t* InterruptFlag() { return &runfiles::CaughtInterruptSlot(); }

void RaiseCaughtInterrupt() { runfiles::RaiseCaughtInterrupt(); }

}  // namespace trvhost
