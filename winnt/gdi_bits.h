// GDI surfaces as engine bitmaps for the bit-block transfers: the source's pixels (borrowed or
// copied), its colour translation as a palette, mirroring, and the test whether a bitmap made
// earlier still stands for a surface.
#pragma once

#include "engine/graphics/bitmap.h"
#include "os/win32k/eng_objects.h"

#include <cstdint>

class GPaletteTable;

// Sources wider or taller than this are not drawn.
constexpr LONG kMaxSourceSide = 0x7FFF;

// Bits per pixel of a source format; 0 for a format that is not taken.
uint8_t SourceBitsPerPixel(ULONG format);

// What a transfer can make of its source: draw it, nothing to draw (an empty surface), or
// refuse it (a format that is not taken, run-length encoded ones among them until expanded by
// RunLengthSourceCopy; an oversize surface; rows that do not hold their pixels).
enum class SourceUse { Draw, Nothing, Refuse };
SourceUse ClassifySource(const SURFOBJ* source);
// The palette of a source below 16 bits per pixel from its translation's table (entries read
// as the destination palette orders red, green and blue); null without a translation or
// entries, or without memory.
GPaletteTable* MakeTranslationPalette(XLATEOBJ* translation, uint8_t bitsPerPixel);

// A run-length-encoded source (BMF_4RLE, BMF_8RLE) copied by EngCopyBits into an 8-bpp top-down
// engine bitmap, which the transfer then reads as any 8-bpp source.  The copy keeps the indices
// (a trivial translation): the call's own translation makes the palette once, as it does for
// an 8-bpp source; copying through it would map indices to device colours that 8 bits cannot
// hold and translate them a second time.  Pixels the data skips stay index 0.
class RunLengthSourceCopy {
 public:
  RunLengthSourceCopy() = default;
  RunLengthSourceCopy(const RunLengthSourceCopy&) = delete;
  RunLengthSourceCopy& operator=(const RunLengthSourceCopy&) = delete;
  ~RunLengthSourceCopy();
  // The surface to read: the copy for a run-length source, else the source itself (an empty or
  // oversize run-length source too, which the classification answers).  Null when the copy
  // cannot be made.
  SURFOBJ* Expand(SURFOBJ* source);

 private:
  HSURF bitmap_ = nullptr;
  SURFOBJ* locked_ = nullptr;
};

struct GSourceBitmapRequest {
  bool flipX = false;  // mirrored left to right (always copied)
  bool flipY = false;  // upside down
  bool copyPixels = false;
};

// The whole source surface as an engine bitmap.  Without copyPixels (and without a mirror) the
// bitmap refers to GDI's bits, which must then not outlive the call; with it, or when the
// surface's rows are not laid out as the engine's (32-bit padded, one after the other), the
// pixels are copied top row first.  An empty bitmap for a format that is not taken, an
// oversize or empty surface, or without memory.
GBitmap MakeGdiSourceBitmap(SURFOBJ* source, XLATEOBJ* translation, const GSourceBitmapRequest& request);

// Whether a bitmap copied earlier (not mirrored) still shows the surface: the same size, depth
// and orientation, an equal palette and the same pixels.  The surface's iUniq alone does not
// tell, as drawing into an engine bitmap leaves it unchanged.
bool SourceBitmapMatches(const GBitmap& bitmap, SURFOBJ* source, const GPaletteTable* palette, bool flipY);

// Whether a held page keeps the colour of a colour source: only when the printer prints colour;
// grey output holds it as grey, a third of the bytes.
enum class StoredPageColour { kGrey, kKeep };

// The bitmap as a stored page keeps it: 8-bit grey rows padded to 4 bytes with a 256-entry grey
// palette, LZW-compressed (a 32-bit little-endian uncompressed size, then the stream) when the
// rows take more than 12 bytes and the stream saves at least 5 bytes, else the raw rows; or, with
// kKeep, 24-bit rows (blue, green, red) padded to 4 bytes without a palette, raw (the held page's
// store codes them).  The result owns
// its pixels.  Empty without memory or when the rows cannot be read.
GBitmap MakeStoredPageBitmap(const GBitmap& source, StoredPageColour colour = StoredPageColour::kGrey);
