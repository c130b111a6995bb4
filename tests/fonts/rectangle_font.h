// Synthetic TrueType fonts of rectangles: each glyph one rectangle on the curve, so that at an
// em height where its corners fall on whole pixels every rasteriser gives the same image.
// Units per em are 2048; at 64 pixels an em one pixel is 32 units.
#pragma once

#include "os/win32k/eng_host_objects.h"
#include "tests/fonts/truetype_builder.h"

#include <memory>
#include <vector>

namespace fonttest {

struct Rectangle {
  int16_t xMin, yMin, xMax, yMax;
};

// A simple glyph of one contour: the four corners clockwise from the bottom left, 16-bit deltas.
inline ttbuild::Bytes RectangleGlyph(const Rectangle& r) {
  ttbuild::Bytes b;
  for (int16_t v : {int16_t(1), r.xMin, r.yMin, r.xMax, r.yMax}) ttbuild::Big16(b, static_cast<uint16_t>(v));
  ttbuild::Big16(b, 3);  // last point of the contour
  ttbuild::Big16(b, 0);  // no instructions
  for (int i = 0; i < 4; ++i) b.push_back(0x01);
  for (int v : {int(r.xMin), 0, r.xMax - r.xMin, 0}) ttbuild::Big16(b, static_cast<uint16_t>(v));
  for (int v : {int(r.yMin), r.yMax - r.yMin, 0, r.yMin - r.yMax}) ttbuild::Big16(b, static_cast<uint16_t>(v));
  return b;
}

// Glyph 0 is empty, glyph i the rectangle i - 1.  Each left side bearing is the rectangle's
// left edge, as the rasteriser places the outline by it.
inline ttbuild::Bytes RectangleFontImage(const std::vector<Rectangle>& rectangles) {
  std::vector<ttbuild::Bytes> programs(1);
  std::vector<std::pair<uint16_t, int16_t>> metrics = {{500, 0}};
  for (const Rectangle& r : rectangles) {
    programs.push_back(RectangleGlyph(r));
    metrics.push_back({static_cast<uint16_t>(r.xMax + 64), r.xMin});
  }
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(programs, false);
  ttbuild::Put(tables, "hmtx", ttbuild::Metrics(metrics, {}));
  return ttbuild::Image(tables);
}

struct FontDeleter {
  void operator()(FONTOBJ* font) const { EngHostDeleteFont(font); }
};
typedef std::unique_ptr<FONTOBJ, FontDeleter> FontPtr;

inline FontPtr RectangleFont(const std::vector<Rectangle>& rectangles, ULONG emPixels) {
  const ttbuild::Bytes image = RectangleFontImage(rectangles);
  return FontPtr(EngHostCreateFontFromMemory(image.data(), static_cast<ULONG>(image.size()), emPixels, 0));
}

}  // namespace fonttest
