// PNG pictures read for the host programs and the user-mode layer: trvhost's bitmaps, the
// user layer's bitmap files and the pictures of resource bundles all come through this one
// reader.  The picture's size is known before any memory is taken for its pixels, so callers
// refuse oversized or hostile headers first.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "os/win32k/wintypes.h"

class HostPngReader {
 public:
  HostPngReader();
  ~HostPngReader();
  HostPngReader(const HostPngReader&) = delete;
  HostPngReader& operator=(const HostPngReader&) = delete;

  // Reads the header; false for a missing file or one that is no PNG.
  [[nodiscard]] bool OpenFile(const char* path);
  [[nodiscard]] bool OpenMemory(const void* data, size_t size);
  LONG Width() const;
  LONG Height() const;
  // Decodes the picture top-down into rows `stride` bytes apart, each pixel blue, green, red
  // and, for 4 bytes per pixel, alpha; with 3 bytes per pixel transparent parts come out as
  // white paper.  Once only; false for damaged data.
  [[nodiscard]] bool Read(int bytesPerPixel, void* rows, LONG stride);
  // Why the last call failed, in libpng's words.
  std::string Message() const;

 private:
  struct Image;
  std::unique_ptr<Image> image_;
};
