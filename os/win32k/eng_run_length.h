// Run-length-encoded sources (BMF_4RLE, BMF_8RLE) as GDI hands them to drivers: pvBits holds
// cjBits bytes of compressed rows, bottom row first.  The decoder is bounded: it reads nothing
// past cjBits and writes nothing outside the rows asked for, whatever the data says.
#pragma once

#include <vector>

#include "os/win32k/eng_surface.h"

namespace engrast {

inline bool IsRunLengthFormat(ULONG iBitmapFormat) { return iBitmapFormat == BMF_4RLE || iBitmapFormat == BMF_8RLE; }

// Decoded rows [top, bottom) of a run-length source (rows counted from the top, as the
// surface is drawn): one byte a pixel holding the palette index, and beside it whether the
// data set the pixel at all (a delta or an early end of line skips pixels, which a transfer
// leaves as the target was).
class RunLengthImage {
 public:
  // Decodes rows [top, bottom) of the source (clamped to the image).  False for a surface that
  // is not run-length encoded or has no size; damaged data is decoded as far as it goes.
  bool Decode(const SURFOBJ* pso, LONG top, LONG bottom);
  // Bits of the palette the indices refer to: 4 or 8.
  ULONG PaletteBits() const { return paletteBits_; }
  LONG Width() const { return cx_; }
  LONG Height() const { return cy_; }
  // Row y of the image (top <= y < bottom of the decoded window).
  const BYTE* Row(LONG y) const { return pixels_.data() + static_cast<size_t>(y - top_) * cx_; }
  const BYTE* Written(LONG y) const { return written_.data() + static_cast<size_t>(y - top_) * cx_; }

 private:
  ULONG paletteBits_ = 0;
  LONG cx_ = 0;
  LONG cy_ = 0;
  LONG top_ = 0;
  LONG bottom_ = 0;
  std::vector<BYTE> pixels_;
  std::vector<BYTE> written_;
};

}  // namespace engrast
