// LZW-compressed bitmaps made plain.
#include "engine/graphics/lzw_bitmap.h"

#include "engine/graphics/bitmap_implementation.h"
#include "engine/graphics/lzw.h"
#include "engine/graphics/palette.h"
#include "engine/services/stream_wrapper.h"
#include "os/kit/rwmembuf.h"

#include <istream>
#include <new>
#include <ostream>

// Decodes the little-endian size at the head of the bitmap's data, expands the codes after it into
// a new array of that size, and builds a plain bitmap with the source's layout around the array.
// The target is assigned last, so every earlier return leaves it as it was.
bool ExpandLzwBitmap(const GBitmap& bitmap, GBitmap& expanded) {
  const uint8_t* data = bitmap.GetData();
  const uint32_t size = bitmap.GetDataSize();
  if (!data || size < 4) return false;
  const uint32_t total = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  // The size comes from the data, so it is bounded before it decides an allocation. Bytes 00 10 00
  // 00 announce 4096.
  if (total == 0 || total > kLargestExpandedImage) return false;
  uint8_t* pixels = new (std::nothrow) uint8_t[total];
  if (!pixels) return false;
  RWMemInBuf codes(data + 4, size - 4);
  std::istream input(&codes);
  GMemoryOutBuf room(pixels, total);
  std::ostream output(&room);
  GLzwCodec codec;
  // The room refuses what does not fit, which fails the output and ends the expansion, so a
  // stream longer than its announced size cannot overrun the pixels.
  if (!codec.Decompress(input, output) || room.overflowed() || room.highWater() != total) {
    // The array still belongs to this function here; past this point it is handed on through the
    // description.
    delete[] pixels;
    return false;
  }
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = pixels;
  description.dataSize = total;
  description.rowAlignment = bitmap.GetRowAlignment();
  description.bounds = bitmap.GetBounds();
  description.bitsPerPlane = bitmap.GetBitsPerPlane();
  description.planes = bitmap.GetPlanes();
  description.componentOrder = bitmap.GetComponentOrder();
  // The palette is copied, so the new bitmap does not share the source's table.
  description.palette = bitmap.GetPalette() ? new (std::nothrow) GPaletteTable(*bitmap.GetPalette()) : nullptr;
  description.bottomUp = bitmap.IsBottomUp();
  description.masksGiven = bitmap.HasMasks();
  description.redMask = bitmap.GetRedMask();
  description.greenMask = bitmap.GetGreenMask();
  description.blueMask = bitmap.GetBlueMask();
  description.segmentStep = bitmap.GetSegmentStep();
  description.rowsPerSegment = bitmap.GetRowsPerSegment();
  description.segmentValue = bitmap.GetSegmentValue();
  GBitmap result(description);
  if (result.IsNull()) return false;
  // The grey converter is not among the description's fields set above, so it is carried over
  // separately.
  if (bitmap.GetImp()) result.SetGreyConverter(bitmap.GetImp()->GetGreyConverter());
  expanded = result;
  return true;
}
