// A stream's bytes read in blocks onto the end of a byte vector: a byte at a time through the
// stream buffer is slow in the sanitised builds, which read resource bundles and libraries at
// every sheet and start.  Header only, for the layers and the tools alike.
#pragma once

#include <fstream>
#include <istream>
#include <string>

namespace readinblocks {

// Appends what is left of `in` to `bytes` (a vector of char or uint8_t).  The stream's state
// tells of a failed read afterwards.
template <class Bytes>
void AppendInBlocks(std::istream& in, Bytes& bytes) {
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.insert(bytes.end(), block, block + in.gcount());
}

// The whole file at `path` in `bytes`, replacing what they held; false when it cannot be opened
// or a read fails.
template <class Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.clear();
  AppendInBlocks(in, bytes);
  return !in.bad();
}

}  // namespace readinblocks
