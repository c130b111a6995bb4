// A stream buffer over a file of the kernel file layer, for the factory's file output streams:
// writes are gathered in a small buffer and go out in whole blocks; seeking flushes first.
#pragma once

#include "os/win32k/wintypes.h"

#include <streambuf>
#include <vector>

class GKernelFileBuf : public std::streambuf {
 public:
  // Opens (creates, truncates) the file for writing; IsOpen tells whether it worked.
  GKernelFileBuf(const char16_t* path, bool text);
  ~GKernelFileBuf() override;
  GKernelFileBuf(const GKernelFileBuf&) = delete;
  GKernelFileBuf& operator=(const GKernelFileBuf&) = delete;

  bool IsOpen() const { return file_ != nullptr; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  // Writes the gathered bytes; false when the file took fewer.
  bool Flush();

  HANDLE file_ = nullptr;
  std::vector<char> buffer_;
};
