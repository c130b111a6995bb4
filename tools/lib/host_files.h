// What the host programs share about files: the folder the program lies in, a whole file read,
// and the check of a DEVMODE file before a driver reads it.  Header only: trvhost and
// trvuihost link no engine code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace hostfiles {

inline std::string ProgramDirectory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

// Into a std::string or a byte vector.
template <typename Bytes>
bool ReadFile(const std::string& path, Bytes* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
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
    *problem = "the DEVMODE claims " + std::to_string(claimed) + " bytes but the file has " +
               std::to_string(bytes.size());
    return false;
  }
  return true;
}

}  // namespace hostfiles
