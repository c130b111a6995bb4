// What a run of trvhost leaves on disk, and how an interrupted run leaves nothing half-done:
// the output written to a file beside its target and renamed over it only when the job has
// ended, SIGTERM and SIGINT, which stop the job between two script commands so that the output
// and the scratch folder (tools/lib/scratch_dir.h) are cleaned up, and the clean-up of what a
// run killed outright left.
//
// Both names carry the process id (scratch "trvhost.<pid>.XXXXXX" in the temporary folder,
// output ".<name>.trvhost.<pid>.XXXXXX" beside the target): the next run removes those whose
// process is gone.
#pragma once

#include <csignal>
#include <string>

namespace trvhost {

// The output of the run, written under a temporary name in the target's folder.  Commit
// renames it over the target; a run that ends without Commit removes it and leaves the
// target as it was.
class PendingOutput {
 public:
  explicit PendingOutput(const std::string& target);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  // Empty when the file could not be made.
  const std::string& Path() const { return path_; }
  // False when the rename failed (the temporary file is then removed).
  bool Commit();

 private:
  std::string target_;
  std::string path_;
};

// Scratch folders and pending outputs of `target` whose run is no longer alive.
void RemoveStaleRunFiles(const std::string& target);

// SIGTERM and SIGINT set the flag that the player reads before each command; a second signal
// removes the pending output and ends the process at once.
void CatchInterrupts();
const volatile std::sig_atomic_t* InterruptFlag();
// After the cleanup: ends the process by the signal that interrupted it, if one did.
void RaiseCaughtInterrupt();

}  // namespace trvhost
