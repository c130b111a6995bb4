// Seeds for a libFuzzer target, made at start-up by the code the target tests, so that the
// fuzzer starts from inputs that pass the format's checks (a valid CRC, a whole B-tree file)
// instead of spending its time on headers.  They are written into the first corpus folder
// named on the command line, once: a corpus that already holds them is left alone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fuzzseeds {

typedef std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds;

inline bool IsFolder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes "seed-<name>" files into the first folder among the arguments.
inline void Plant(int argc, char** argv, const Seeds& seeds) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' || !IsFolder(argv[i])) continue;
    for (const auto& seed : seeds) {
      const std::string path = std::string(argv[i]) + "/seed-" + seed.first;
      struct stat info;
      if (stat(path.c_str(), &info) == 0) continue;
      std::FILE* file = std::fopen(path.c_str(), "wb");
      if (!file) continue;
      std::fwrite(seed.second.data(), 1, seed.second.size(), file);
      std::fclose(file);
    }
    return;
  }
}

// The bytes of a file (a seed some code wrote to disk).
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

// A scratch folder of the run, "<prefix>.XXXXXX" in the temporary folder ($TMPDIR, else
// /tmp), removed with what it holds when the process exits; empty when none can be made.
inline std::string ScratchFolder(const char* prefix) {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/" + prefix + ".XXXXXX";
  if (!mkdtemp(&pattern[0])) return std::string();
  static std::vector<std::string> made;
  if (made.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& folder : made) std::filesystem::remove_all(folder, ignored);
    });
  }
  made.push_back(pattern);
  return pattern;
}

}  // namespace fuzzseeds
