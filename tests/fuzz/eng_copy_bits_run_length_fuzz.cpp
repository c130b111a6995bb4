// libFuzzer target: any byte string as the data of a run-length source that the engine's
// EngCopyBits draws into an 8-bpp bitmap.  The first four bytes choose the kind, the width and
// height and where the copy lands; the bitmap is framed by a guard column and row that must
// keep their fill.
#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_surface.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const ULONG format = (data[0] & 1) ? BMF_4RLE : BMF_8RLE;
  const LONG cx = (data[1] & 0x3F) + 1;
  const LONG cy = (data[2] & 0x3F) + 1;
  const LONG shift = data[3] & 7;
  data += 4;
  size -= 4;
  HBITMAP handle = EngHostCreateRunLengthBitmap(SIZEL{cx, cy}, format, data, ULONG(size));
  if (!handle) std::abort();
  SURFOBJ* source = EngLockSurface(handle);
  // The drawn area is the target's cx x cy pixels after a guard row and column.
  const LONG width = cx + 1, height = cy + 1;
  const LONG delta = (width + 3) & ~3;
  std::vector<uint8_t> bits(size_t(delta) * height, 0xA5);
  SURFOBJ target{};
  target.sizlBitmap = SIZEL{width, height};
  target.cjBits = ULONG(bits.size());
  target.pvBits = target.pvScan0 = bits.data();
  target.lDelta = delta;
  target.iBitmapFormat = BMF_8BPP;
  target.fjBitmap = BMF_TOPDOWN;
  RECTL dest = {1, 1, width, height};
  POINTL from = {shift % cx, 0};
  if (!EngCopyBits(&target, source, nullptr, nullptr, &dest, &from)) std::abort();
  for (LONG x = 0; x < width; ++x) {
    if (bits[size_t(x)] != 0xA5) std::abort();
  }
  for (LONG y = 0; y < height; ++y) {
    if (bits[size_t(delta) * y] != 0xA5) std::abort();
  }
  EngUnlockSurface(source);
  if (!EngDeleteSurface(handle)) std::abort();
  return 0;
}
