// The driver's own record on a GDI font object (FONTOBJ.pvConsumer): made at the font's first
// text output, kept by GDI with the font, and freed when GDI destroys the font.
#pragma once

#include "os/win32k/eng_font_objects.h"

constexpr int kFontVariantCount = 20;

struct GFontVariantEntry {
  uint32_t queried;  // the generator was asked about this variant
  uint32_t covered;  // its answer: 1 when it can download the variant
  uint32_t flags;    // variant flags, 1 at first
};

struct GFontConsumer {
  void* glyphSet;      // the driver's copy of the generator's glyph-coverage table, or null
  void* trueTypeFile;  // GDI's view of the font file; it belongs to GDI
  uint32_t trueTypeFileSize;
  uint32_t directoryOffset;  // of the face in use inside the file: 0 but in a collection
  uint32_t gdiValue;         // copied from GDI's font object; nothing reads it
  uint32_t coverage;
  GFontVariantEntry variants[kFontVariantCount];
};

// The font's record, made (every variant {0, 0, 1}) when it has none; the TrueType file view
// and the directory offset of the face in use are refreshed on every call, as GDI may move
// the file.  Null when no memory is left.
GFontConsumer* AttachFontConsumer(FONTOBJ* pfo);

// Frees what the driver allocated for the font and clears pvConsumer.  The font file view is
// GDI's and is left alone.
void DestroyFontConsumer(FONTOBJ* pfo);
