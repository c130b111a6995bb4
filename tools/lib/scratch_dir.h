// A folder of its own for one run of a program (a test's or a benchmark's printer store),
// removed at the end, and the folder of a printer's store for one run of a host program.  The
// host programs make their scratch folders through tools/lib/run_files.h, which also removes
// those a killed run left.
// Header only: trvhost, which links no engine code, uses it too.
#pragma once

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/" + prefix + "." + std::to_string(getpid()) + ".XXXXXX";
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
// kept), or a folder inside the run's scratch folder when none is named.  A named path that is
// not a folder, or cannot be made, is refused with the reason.
class StoreFolder {
 public:
  StoreFolder(const std::string& named, const std::string& runFolder) : path_(named) {
    std::error_code error;
    if (path_.empty()) {
      if (runFolder.empty()) return;
      path_ = runFolder + "/store";
      if (!std::filesystem::create_directory(path_, error)) {
        error_ = "cannot make a folder for the printer's store in " + runFolder + ": " + error.message();
        path_.clear();
      }
      return;
    }
    const bool exists = std::filesystem::exists(path_, error);
    if (exists && !std::filesystem::is_directory(path_, error)) {
      error_ = "the store " + path_ + " is not a folder: --store takes a folder, made when missing";
      path_.clear();
      wrongArgument_ = true;
      return;
    }
    if (!exists && !std::filesystem::create_directories(path_, error)) {
      error_ = "cannot make the store folder " + path_ + ": " + error.message();
      path_.clear();
    }
  }
  // Empty when the folder could not be made; Error() then says why.
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }
  // The exit status of a run that failed on it: 2 when --store named what is no folder (a wrong
  // argument), 3 when the system would not make one.
  int Status() const { return wrongArgument_ ? 2 : 3; }

 private:
  std::string path_;
  std::string error_;
  bool wrongArgument_ = false;
};
