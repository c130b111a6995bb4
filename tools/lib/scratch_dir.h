// A folder of its own for one run of a host program (the printer's store), removed at the end.
// Its name carries the process id ("<prefix>.<pid>.XXXXXX"), so that a later run can tell the
// folder of a run that was killed outright from one still in use (trvhost removes those).
// Header only: trvhost, which links no engine code, uses it too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "." +
                          std::to_string(getpid()) + ".XXXXXX";
    if (mkdtemp(&pattern[0])) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // Empty when the folder could not be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The folder of a printer's store for one run: the one the user named (made when missing, and
// kept), or a scratch folder of the run's own when none is named.
class StoreFolder {
 public:
  StoreFolder(const std::string& named, const char* scratchPrefix) : path_(named) {
    if (path_.empty()) {
      scratch_.reset(new ScratchFolder(scratchPrefix));
      path_ = scratch_->Path();
    } else {
      std::error_code error;
      std::filesystem::create_directories(path_, error);
      if (!std::filesystem::is_directory(path_, error)) path_.clear();
    }
  }
  // Empty when the folder could not be made.
  const std::string& Path() const { return path_; }

 private:
  std::unique_ptr<ScratchFolder> scratch_;
  std::string path_;
};
