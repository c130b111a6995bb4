// Brush translation and the realised-brush record.
#include "winnt/gdi_brush.h"

#include "engine/filters/gray_pattern.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/hatch.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster_paint.h"
#include "os/kit/rwbyteorder.h"

#include <cstring>
#include <new>

namespace {

// Fixed bytes of a record beyond the colour table and the bits: the header, the closing
// signature and the slack the record has always carried.
constexpr uint32_t kRecordOverhead = 31;
constexpr ULONG kWhite = 0x00FFFFFF;
// The tag of a hatch paint whose gaps are see-through.
constexpr int16_t kSeeThroughHatchTag = 1;

using byteorder::LoadLittle16;
using byteorder::LoadLittle32;
using byteorder::StoreLittle32;

// Record fields of 16 bits hold the low half of what is stored in them.
void StoreLow16(uint8_t* p, uint32_t v) { byteorder::StoreLittle16(p, static_cast<uint16_t>(v)); }

uint16_t PatternBitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    default:
      return 0;
  }
}

int32_t HatchStyle(uint16_t kind) {
  switch (kind) {
    case HS_HORIZONTAL:
      return kHatchHorizontal;
    case HS_VERTICAL:
      return kHatchVertical;
    case HS_FDIAGONAL:
      return kHatchDiagonalDown;
    case HS_BDIAGONAL:
      return kHatchDiagonalUp;
    case HS_CROSS:
      return kHatchCross;
    case HS_DIAGCROSS:
      return kHatchDiagonalCross;
    default:
      return kHatchHorizontal;
  }
}

GRGBColor RGBOf(ULONG color) { return GRGBColor(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), 255); }

// Bytes of one row of the pattern as engine surfaces lay it out (32-bit padded).
uint64_t PaddedRow(uint32_t width, uint32_t bitsPerPixel) { return ((uint64_t(width) * bitsPerPixel + 31) / 32) * 4; }

GPaint* PatternPaint(const uint8_t* record, uint32_t size, uint16_t count) {
  const uint16_t bpp = LoadLittle16(record + 12);
  const uint16_t height = LoadLittle16(record + 14);
  const uint16_t width = LoadLittle16(record + 16);
  // The 16-bit field cannot carry a pattern of 64 KiB or more; the allocation size can.
  const uint32_t bitsBytes = size - kRecordOverhead - 4u * count;
  if (bpp == 0 || width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
  if (PaddedRow(width, bpp) * height > bitsBytes) return nullptr;
  uint8_t* bits = new (std::nothrow) uint8_t[bitsBytes];
  if (!bits) return nullptr;
  std::memcpy(bits, record + kRealizedBrushHeader + 4u * count, bitsBytes);
  GPaletteTable* palette = nullptr;
  if (count > 0) {
    RWTPtrOrderedVector<GColor> none(1);
    palette = new (std::nothrow) GPaletteTable(none);
    if (!palette) {
      delete[] bits;
      return nullptr;
    }
    for (uint16_t i = 0; i < count; ++i) {
      palette->Append(new GRGBColor(RGBOf(LoadLittle32(record + kRealizedBrushHeader + 4u * i))));
    }
  }
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = bits;
  description.dataSize = bitsBytes;
  description.rowAlignment = 4;
  description.bounds = GRect{0, 0, int16_t(width), int16_t(height)};
  description.bitsPerPlane = uint8_t(bpp);
  description.planes = 1;
  description.palette = palette;
  description.bottomUp = LoadLittle32(record + 20) ? 1 : 0;
  GBitmap bitmap(description);
  if (bitmap.IsNull()) return nullptr;
  GRasterPaint* paint = new (std::nothrow) GRasterPaint(bitmap, 0, 0);
  if (paint && !paint->GetImp()) {
    delete paint;
    return nullptr;
  }
  return paint;
}

}  // namespace

uint32_t RealizedBrushSize(uint32_t patternBytes, uint32_t colours) {
  uint64_t size = uint64_t(patternBytes) + 4ull * colours + kRecordOverhead;
  return size > 0xFFFFFFFFull ? 0 : uint32_t(size);
}

BOOL RealizeGdiBrush(BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* translation, ULONG hatch) {
  if (!brush) return FALSE;
  const bool isHatch = hatch < HS_DDI_MAX;
  if (!isHatch && !pattern) return FALSE;
  // The colour count is a 16-bit field: a larger table would not be read back whole.
  const uint32_t count = translation ? (translation->cEntries > 0xFFFF ? 0xFFFF : translation->cEntries) : 0;
  const uint32_t bitsBytes = isHatch ? 0 : pattern->cjBits;
  if (!isHatch && bitsBytes && !pattern->pvBits) return FALSE;
  const uint32_t size = RealizedBrushSize(bitsBytes, count);
  if (size == 0) return FALSE;
  uint8_t* record = static_cast<uint8_t*>(BRUSHOBJ_pvAllocRbrush(brush, size));
  if (!record) return FALSE;
  StoreLittle32(record, kRealizedBrushSignature);
  StoreLittle32(record + 4, size);
  StoreLow16(record + 8, count);
  for (uint32_t i = 0; i < count; ++i) {
    ULONG colour = translation->pulXlate ? translation->pulXlate[i] : XLATEOBJ_iXlate(translation, i);
    StoreLittle32(record + kRealizedBrushHeader + 4 * i, colour);
  }
  if (isHatch) {
    StoreLow16(record + 10, hatch);
    StoreLow16(record + 12, 1);
  } else {
    StoreLow16(record + 10, kRealizedBrushPattern);
    StoreLow16(record + 12, PatternBitsPerPixel(pattern->iBitmapFormat));
    StoreLow16(record + 14, uint32_t(pattern->sizlBitmap.cy));
    StoreLow16(record + 16, uint32_t(pattern->sizlBitmap.cx));
    StoreLow16(record + 18, bitsBytes & 0xFFFF);
    StoreLittle32(record + 20, (pattern->fjBitmap & BMF_TOPDOWN) ? 0 : 1);
    if (bitsBytes) std::memcpy(record + kRealizedBrushHeader + 4 * count, pattern->pvBits, bitsBytes);
  }
  StoreLittle32(record + size - 4, kRealizedBrushSignature);
  return TRUE;
}

namespace {

// Whether both signatures and the size of a record hold.
bool IsValidRecord(const uint8_t* record) {
  if (!record || LoadLittle32(record) != kRealizedBrushSignature) return false;
  const uint32_t size = LoadLittle32(record + 4);
  return size >= RealizedBrushSize(0, LoadLittle16(record + 8)) &&
         LoadLittle32(record + size - 4) == kRealizedBrushSignature;
}

// Colour i of a record's table, or the fallback when the table is shorter.
ULONG RecordColour(const uint8_t* record, uint16_t i, ULONG fallback) {
  return LoadLittle16(record + 8) > i ? LoadLittle32(record + kRealizedBrushHeader + 4u * i) : fallback;
}

}  // namespace

bool RealizedHatchOf(const void* data, int32_t* style, ULONG* lines, ULONG* background) {
  const uint8_t* record = static_cast<const uint8_t*>(data);
  if (!IsValidRecord(record) || LoadLittle16(record + 10) == kRealizedBrushPattern) return false;
  *style = HatchStyle(LoadLittle16(record + 10));
  *lines = RecordColour(record, 0, 0);
  *background = RecordColour(record, 1, kWhite);
  return true;
}

GPaint* RealizedBrushToPaint(const void* data) {
  const uint8_t* record = static_cast<const uint8_t*>(data);
  if (!IsValidRecord(record)) return nullptr;
  const uint32_t size = LoadLittle32(record + 4);
  const uint16_t count = LoadLittle16(record + 8);
  const uint16_t kind = LoadLittle16(record + 10);
  if (kind == kRealizedBrushPattern) return PatternPaint(record, size, count);
  GHatchPattern hatch(HatchStyle(kind), RGBOf(RecordColour(record, 0, 0)), RGBOf(RecordColour(record, 1, kWhite)));
  if (hatch.IsNull()) return nullptr;
  GRasterPaint* paint = new (std::nothrow) GRasterPaint(hatch, 0, 0);
  if (paint && !paint->GetImp()) {
    delete paint;
    return nullptr;
  }
  return paint;
}

namespace {

// The see-through hatch brush of a hatch's record with its lines and its gaps in the given
// colours; white is what the paint's see-through value lets the page show through.
GBrush* SeeThroughHatchBrush(int32_t style, ULONG lines, ULONG gaps, bool scalePatterns) {
  GHatchPattern hatch(style, RGBOf(lines), RGBOf(gaps));
  if (hatch.IsNull()) return nullptr;
  // A see-through paint is printed at its pixels' size unless its first value asks for the
  // printer's pattern size, which Scale Patterns gives a hatch.
  GRasterPaint* paint = new (std::nothrow) GRasterPaint(hatch, scalePatterns ? 1 : 0, scalePatterns ? 0 : 1);
  if (!paint) return nullptr;
  if (!paint->GetImp()) {
    delete paint;
    return nullptr;
  }
  // Paints are told apart by their images and tags, not their values: without a tag of its own
  // a state holding the opaque hatch would keep it for this one.
  paint->SetTag(kSeeThroughHatchTag);
  GBrush* result = new (std::nothrow) GBrush(paint, 0);
  if (!result) delete paint;
  return result;
}

// The hatch record a brush object holds, or null when it holds none.
const void* HatchRecordOf(BRUSHOBJ* brush) {
  if (!brush || brush->iSolidColor != BRUSHOBJ_NOT_SOLID) return nullptr;
  return brush->pvRbrush ? brush->pvRbrush : BRUSHOBJ_pvGetRbrush(brush);
}

}  // namespace

GBrush* MakeSeeThroughHatchBrush(BRUSHOBJ* brush, bool scalePatterns) {
  const void* record = HatchRecordOf(brush);
  int32_t style = 0;
  ULONG lines = 0, background = 0;
  if (!record || !RealizedHatchOf(record, &style, &lines, &background)) return nullptr;
  // The gaps are white whatever the background colour.
  return SeeThroughHatchBrush(style, lines, kWhite, scalePatterns);
}

GBrush* MakeHatchInkBrush(BRUSHOBJ* brush, HatchInk ink, bool scalePatterns) {
  const void* record = HatchRecordOf(brush);
  int32_t style = 0;
  ULONG lines = 0, background = 0;
  if (!record || !RealizedHatchOf(record, &style, &lines, &background)) return nullptr;
  switch (ink) {
    case HatchInk::kLinesBlack:
      return SeeThroughHatchBrush(style, 0, kWhite, scalePatterns);
    case HatchInk::kLinesColour:
      return SeeThroughHatchBrush(style, lines, kWhite, scalePatterns);
    case HatchInk::kGapsBlack:
      return SeeThroughHatchBrush(style, kWhite, 0, scalePatterns);
    case HatchInk::kGapsColour:
      return SeeThroughHatchBrush(style, kWhite, background, scalePatterns);
    case HatchInk::kAsRealised:
      break;
  }
  return nullptr;
}

bool HatchColoursOf(BRUSHOBJ* brush, ULONG* lines, ULONG* gaps) {
  const void* record = HatchRecordOf(brush);
  int32_t style = 0;
  return record && RealizedHatchOf(record, &style, lines, gaps);
}

namespace {

// A ROP2 code (1-16) as two maps of a page bit: under a black pen (bits 0-1) and under a white
// one (bits 2-3), each map the page's result for page 0 (its low bit) and page 1 (its high bit).
// So 0 is "always 0", 2 "the page", 1 "the page inverted" and 3 "always 1".
constexpr ULONG kPageMap = 2;
constexpr ULONG kPageInverted = 1;

// The ROP2 that does the given map to the page under a black pen and leaves it under white.
ULONG UnderBlackOnly(ULONG map) { return ((kPageMap << 2) | map) + 1; }

}  // namespace

SeeThroughHatchPasses PlanSeeThroughHatchPasses(ULONG rop2) {
  SeeThroughHatchPasses passes;
  if (rop2 < 1 || rop2 > 16) {
    passes.lines = rop2;
    return passes;
  }
  const ULONG underBlack = (rop2 - 1) & 3;
  const ULONG underWhite = ((rop2 - 1) >> 2) & 3;
  // What the dark dots need once the clearing pass has run over them.
  ULONG darkDots = underBlack;
  if (underWhite == kPageInverted) {
    darkDots = ((underBlack & 1) << 1) | (underBlack >> 1);
  } else if (underWhite != kPageMap) {
    const bool constantUnderBlack = underBlack == 0 || underBlack == 3;
    if (!constantUnderBlack) {
      passes.lines = rop2;
      passes.exact = false;
      return passes;
    }
    if (underBlack == underWhite) darkDots = kPageMap;
  }
  if (underWhite != kPageMap) passes.clear = UnderBlackOnly(underWhite);
  // The ROP2 itself where it already does what the dark dots need and under white sets what the
  // clearing pass set (a colour printer applies it to a dot's white channel when the others are
  // dark): the bytes stay the ones a copy always sent.
  if (darkDots == kPageMap) {
    passes.lines = 0;
  } else if (darkDots == underBlack && underWhite != kPageInverted) {
    passes.lines = rop2;
  } else {
    passes.lines = UnderBlackOnly(darkDots);
  }
  return passes;
}

namespace {

// What a ROP2 does to the page bit under a pen bit: its map under black or under white.
ULONG MapUnder(ULONG rop2, int penBit) { return penBit ? ((rop2 - 1) >> 2) & 3 : (rop2 - 1) & 3; }

// The bit every channel of a colour holds when it is black (0) or white (1); -1 for any other.
int PureBit(ULONG colour) {
  colour &= kWhite;
  return colour == 0 ? 0 : colour == kWhite ? 1 : -1;
}

void AddPass(HatchPlan* plan, HatchInk ink, ULONG rop2) {
  if (plan->count < int(sizeof plan->pass / sizeof plan->pass[0])) {
    plan->pass[plan->count++] = HatchPass{ink, rop2, R2_NOP};
  }
}

// The passes that do what `rop2` does with `colour` to one part of a hatch (its lines, or its
// gaps) and leave the other part alone: through that part in black, and in its colour where
// the colour is neither black nor white.
void AddPartPasses(HatchPlan* plan, ULONG rop2, ULONG colour, HatchInk black, HatchInk coloured) {
  const int bit = PureBit(colour);
  if (bit >= 0) {
    const ULONG map = MapUnder(rop2, bit);
    if (map != kPageMap) AddPass(plan, black, UnderBlackOnly(map));
    return;
  }
  const SeeThroughHatchPasses passes = PlanSeeThroughHatchPasses(rop2);
  if (passes.clear != 0) AddPass(plan, black, passes.clear);
  if (passes.lines != 0) AddPass(plan, coloured, passes.lines);
  if (!passes.exact) plan->exact = false;
}

}  // namespace

HatchPlan PlanHatchPasses(ULONG foreground, ULONG background, ULONG lines, ULONG gaps) {
  HatchPlan plan;
  plan.pass[0] = HatchPass{HatchInk::kAsRealised, foreground, background};
  plan.count = 1;
  if (foreground < 1 || foreground > 16 || background < 1 || background > 16) return plan;
  const bool kept = background == R2_NOP;
  const int lineBit = PureBit(lines), gapBit = PureBit(gaps);
  if (kept) {
    // Black lines under a ROP2 that reads the pen: the see-through hatch as it is, its white
    // gaps left alone wherever the operation reads the pattern.
    if (lineBit == 0 && MapUnder(foreground, 0) != MapUnder(foreground, 1)) return plan;
  } else {
    if (foreground == background) return plan;
    // Lines and gaps of two different bits: one ROP2 that does the foreground's map under the
    // lines' bit and the background's under the gaps'.
    if (lineBit >= 0 && gapBit >= 0 && lineBit != gapBit) {
      ULONG maps[2];
      maps[lineBit] = MapUnder(foreground, lineBit);
      maps[gapBit] = MapUnder(background, gapBit);
      // Over an opaque pattern: a background ROP2 that keeps the page under white would make
      // it see-through, and white lines would keep the page too.
      plan.pass[0] = HatchPass{HatchInk::kAsRealised, ((maps[1] << 2) | maps[0]) + 1, R2_COPYPEN};
      return plan;
    }
  }
  plan.count = 0;
  if (!kept) AddPartPasses(&plan, background, gaps, HatchInk::kGapsBlack, HatchInk::kGapsColour);
  AddPartPasses(&plan, foreground, lines, HatchInk::kLinesBlack, HatchInk::kLinesColour);
  return plan;
}

GColor* DeviceColorToEngine(ULONG color) { return new (std::nothrow) GRGBColor(RGBOf(color)); }

GPaint* MakeGdiBrushPaint(BRUSHOBJ* brush, int textBlack) {
  if (!brush) return nullptr;
  if (brush->iSolidColor != BRUSHOBJ_NOT_SOLID) {
    ULONG colour = brush->iSolidColor & 0x00FFFFFF;
    if (textBlack && colour != kWhite) colour = 0;
    GColor* engineColour = DeviceColorToEngine(colour);
    if (!engineColour) return nullptr;
    GColorPaint* paint = new (std::nothrow) GColorPaint(engineColour);
    if (!paint) delete engineColour;
    return paint;
  }
  const void* record = brush->pvRbrush ? brush->pvRbrush : BRUSHOBJ_pvGetRbrush(brush);
  return record ? RealizedBrushToPaint(record) : nullptr;
}

GBrush* MakeGdiBrush(BRUSHOBJ* brush, int textBlack) {
  GPaint* paint = MakeGdiBrushPaint(brush, textBlack);
  if (!paint) return new (std::nothrow) GNoBrush;
  GBrush* result = new (std::nothrow) GBrush(paint, 0);
  if (!result) delete paint;
  return result;
}

GBrush* MakeWatermarkBrush(ULONG colorRef) {
  GBitmap pattern =
      MakeGrayPatternBitmap(GRGBColor(uint8_t(colorRef), uint8_t(colorRef >> 8), uint8_t(colorRef >> 16), 255));
  if (pattern.IsNull()) return nullptr;
  // A watermark lies over the page: where its pattern is white it leaves what is beneath, which
  // the paint's transparent value tells every generator (a PCL XL page painted it opaque).
  GRasterPaint* paint = new (std::nothrow) GRasterPaint(pattern, 0, 1);
  if (!paint) return nullptr;
  if (!paint->GetImp()) {
    delete paint;
    return nullptr;
  }
  GBrush* result = new (std::nothrow) GBrush(paint, 0);
  if (!result) delete paint;
  return result;
}
