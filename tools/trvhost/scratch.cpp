// Interruption of a trvhost run.
#include "tools/trvhost/scratch.h"

#include "tools/lib/run_files.h"

#include <signal.h>
#include <unistd.h>

namespace trvhost {
namespace {

volatile std::sig_atomic_t caughtSignal = 0;

void OnInterrupt(int signal) {
  if (caughtSignal == 0) {
    caughtSignal = signal;
    return;
  }
  // The job did not stop at the first request: leave no partial output and go now.  The
  // scratch folder stays for the next run to remove.
  const char* pending = runfiles::SignalPendingPath();
  if (pending[0] != '\0') unlink(pending);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = &OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

const volatile std::sig_atomic_t* InterruptFlag() { return &caughtSignal; }

void RaiseCaughtInterrupt() {
  int signal = caughtSignal;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace trvhost
