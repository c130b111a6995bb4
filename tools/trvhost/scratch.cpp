// Interruption of a trvhost run.
#include "tools/trvhost/scratch.h"

#include "tools/lib/run_files.h"

namespace trvhost {

// The signals are caught by the output layer's handler, so that an output waiting for its
// reader at the end of the run sees the same request the player does.
void CatchInterrupts() { runfiles::CatchInterrupts(); }

const volatile std::sig_atomic_t* InterruptFlag() { return &runfiles::CaughtInterruptSlot(); }

void RaiseCaughtInterrupt() { runfiles::RaiseCaughtInterrupt(); }

}  // namespace trvhost
