// What the host programs share about files: the folder the program lies in, a whole file read,
// and the check of a DEVMODE file before a driver reads it.  Header only: trvhost and
// trvuihost link no engine code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "os/base/read_in_blocks.h"

namespace hostfiles {

inline std::string ProgramDirectory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

// Whether the path names a file a program can go on to read; `reason` says why not.
inline bool IsReadableFile(const std::string& path, std::string* reason) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) {
    *reason = error.message();
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    *reason = "it is a folder, not a file";
    return false;
  }
  return true;
}

// A file beside the program (the data/*.ddf models), named as the user can type it from the
// current folder: relative when it lies below it ("build/release/data/corvane9100-ps.ddf" from
// the clone's root), else whole.
inline std::string BesideProgram(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(ProgramDirectory()) / name;
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  if (error) return path.string();
  const std::filesystem::path relative = path.lexically_relative(here);
  if (relative.empty() || *relative.begin() == "..") return path.string();
  return relative.string();
}

// The printer models the build wrote beside the program, "a, b and c" with their paths as
// BesideProgram gives them; empty when there are none.
inline std::string ModelList() {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entries(std::filesystem::path(ProgramDirectory()) / "data", error), end;
       !error && entries != end; entries.increment(error)) {
    if (entries->path().extension() == ".ddf")
      names.push_back(BesideProgram("data/" + entries->path().filename().string()));
  }
  std::sort(names.begin(), names.end());
  std::string list;
  for (size_t k = 0; k < names.size(); ++k) list += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
  return list;
}

// What is wrong with the driver data file --data names, said so that the user can mend it; empty
// when it is a file with bytes in it (whether those are a printer model only the driver can tell).
inline std::string DataFileProblem(const std::string& path) {
  std::string why;
  const std::string models = ModelList();
  const std::string choose = models.empty() ? std::string() : "; the printer models are " + models;
  if (!IsReadableFile(path, &why)) return "no driver data file " + path + ": " + why + choose;
  std::error_code error;
  if (std::filesystem::file_size(path, error) == 0 && !error) {
    return "the driver data file " + path + " is empty: it holds no printer model (mkddf writes one)" + choose;
  }
  return std::string();
}

// Why a library named on the command line cannot be loaded, when the path itself says so (it
// names nothing, or a folder); empty when a file is there.  The path is taken from the current
// folder, never searched for in the system's library folders as a bare name would be.
inline std::string LibraryProblem(const std::string& path) {
  std::string why;
  if (IsReadableFile(path, &why)) return std::string();
  // A relative path is named whole, as the folder it was taken from may not be the one meant.
  if (std::filesystem::path(path).is_absolute()) return "there is no such file (" + why + ")";
  return "there is no file " + std::filesystem::absolute(path).string() + " (" + why + ")";
}

// Into a std::string or a byte vector; on failure `reason` (when given) says why.  A folder
// opens as a stream but throws on its first read, so it is refused before it is opened.
template <typename Bytes>
bool ReadFile(const std::string& path, Bytes* bytes, std::string* reason = nullptr) {
  auto refuse = [reason](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return refuse(error.message());
  if (std::filesystem::is_directory(status)) return refuse("it is a folder, not a file");
  std::ifstream file(path, std::ios::binary);
  if (!file) return refuse("it cannot be opened");
  try {
    // In blocks: a byte at a time through the stream buffer is slow in the sanitised builds.
    bytes->clear();
    readinblocks::AppendInBlocks(file, *bytes);
  } catch (const std::exception& failure) {
    return refuse(failure.what());
  }
  if (file.bad()) return refuse("it cannot be read");
  return true;
}

// GDI hands a driver a DEVMODE whose buffer holds the public part and the private bytes its
// header counts (dmSize at offset 68, dmDriverExtra at 70, little-endian); a file that does
// not is refused rather than passed on for the driver to read beyond.
constexpr size_t kDevModeHeaderBytes = 72;

// The bytes a DEVMODE's header counts; the buffer holds at least kDevModeHeaderBytes.
template <typename Bytes>
size_t ClaimedDevModeSize(const Bytes& bytes) {
  auto word = [&](size_t offset) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[offset])) |
           static_cast<size_t>(static_cast<uint8_t>(bytes[offset + 1])) << 8;
  };
  return word(68) + word(70);
}

template <typename Bytes>
bool CheckDevModeBuffer(const Bytes& bytes, std::string* problem) {
  if (bytes.size() < kDevModeHeaderBytes) {
    *problem = "too short for a DEVMODE (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  const size_t claimed = ClaimedDevModeSize(bytes);
  if (claimed > bytes.size()) {
    *problem =
        "the DEVMODE claims " + std::to_string(claimed) + " bytes but the file has " + std::to_string(bytes.size());
    return false;
  }
  return true;
}

// The line a script's text stops being UTF-8 on (counted from 1), 0 when it is all UTF-8.  A
// script saved in another encoding (Latin-1's "Gr\xf6\xdfe") would otherwise print its texts
// as replacement marks.  `what` tells the first byte that is not UTF-8.  A script read a line
// at a time checks each line alone (1 or 0).
inline int FirstNotUtf8Line(const std::string& bytes, std::string* what) {
  int line = 1;
  size_t column = 1;
  for (size_t at = 0; at < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    if (lead == '\n') {
      ++line;
      column = 1;
      ++at;
      continue;
    }
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xe0) == 0xc0 ? 2
                    : (lead & 0xf0) == 0xe0 ? 3
                    : (lead & 0xf8) == 0xf0 ? 4
                                            : 0;
    bool good = length != 0 && at + length <= bytes.size() && lead != 0xc0 && lead != 0xc1 && lead <= 0xf4;
    for (size_t k = 1; good && k < length; ++k) good = (static_cast<unsigned char>(bytes[at + k]) & 0xc0) == 0x80;
    if (good && length >= 3) {
      // No overlong forms, no surrogates, nothing beyond U+10FFFF.
      const unsigned char second = static_cast<unsigned char>(bytes[at + 1]);
      good = !(lead == 0xe0 && second < 0xa0) && !(lead == 0xed && second >= 0xa0) &&
             !(lead == 0xf0 && second < 0x90) && !(lead == 0xf4 && second >= 0x90);
    }
    if (!good) {
      static const char digits[] = "0123456789ABCDEF";
      *what = std::string("byte 0x") + digits[lead >> 4] + digits[lead & 15] + " at column " + std::to_string(column);
      return line;
    }
    at += length;
    ++column;
  }
  return 0;
}

// As FirstNotUtf8Line on a whole script; a UTF-8 byte-order mark an editor puts at the start is
// taken away first, so that the first command reads as itself.
inline int NotUtf8Line(std::string* text, std::string* what) {
  if (text->compare(0, 3, "\xef\xbb\xbf") == 0) text->erase(0, 3);
  return FirstNotUtf8Line(*text, what);
}

}  // namespace hostfiles
