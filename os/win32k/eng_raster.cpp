// Packed-row painting with raster operations, colour conversion and brush patterns.
#include "os/win32k/eng_raster.h"

#include "os/win32k/eng_surface.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace engrast {

ULONG FormatBits(ULONG iBitmapFormat) { return EngBitsPerPixel(iBitmapFormat); }

bool TargetOf(SURFOBJ* pso, Target& target) {
  if (pso == nullptr || pso->pvScan0 == nullptr) return false;
  ULONG bpp = FormatBits(pso->iBitmapFormat);
  if (bpp == 0 || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) return false;
  // A row must hold its pixels, or painting would run past it.
  ptrdiff_t rowBytes = (static_cast<ptrdiff_t>(pso->sizlBitmap.cx) * bpp + 7) / 8;
  ptrdiff_t delta = pso->lDelta;
  if ((delta >= 0 ? delta : -delta) < rowBytes) return false;
  target.scan0 = static_cast<BYTE*>(pso->pvScan0);
  target.delta = delta;
  target.cx = pso->sizlBitmap.cx;
  target.cy = pso->sizlBitmap.cy;
  target.bpp = bpp;
  return true;
}

namespace {

// The ROP3 on the bits of a word of any width, eight pixels of a byte or more at once: bit k of
// each result bit is bit (p, s, d) of rop.
template <class Word>
inline __attribute__((always_inline)) Word RopBits(BYTE rop, Word p, Word s, Word d) {
  switch (rop) {
    case 0x00:
      return 0;
    case 0xFF:
      return static_cast<Word>(~Word{0});
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0xAA:
      return d;
    case 0x55:
      return static_cast<Word>(~d);
    case 0x33:
      return static_cast<Word>(~s);
    case 0x0F:
      return static_cast<Word>(~p);
    case 0x88:
      return s & d;
    case 0xEE:
      return s | d;
    case 0x66:
      return s ^ d;
    case 0x5A:
      return p ^ d;
    case 0xA0:
      return p & d;
    case 0xFA:
      return p | d;
    case 0xB8:  // the pattern where the source is 0, else the destination
      return static_cast<Word>((s & d) | (~s & p));
    case 0xE2:  // the pattern where the source is 1, else the destination
      return static_cast<Word>((s & p) | (~s & d));
    default:
      break;
  }
  Word result = 0;
  for (int k = 0; k < 8; ++k) {
    if (!((rop >> k) & 1)) continue;
    Word term = (k & 4) ? p : static_cast<Word>(~p);
    term &= (k & 2) ? s : static_cast<Word>(~s);
    term &= (k & 1) ? d : static_cast<Word>(~d);
    result |= term;
  }
  return result;
}

}  // namespace

BYTE RopByte(BYTE rop, BYTE p, BYTE s, BYTE d) { return RopBits<BYTE>(rop, p, s, d); }

BYTE MixToRop3(MIX mix) {
  BYTE rop = Rop2ToRop3(mix & 0xFF);
  return (mix & 0xFF) >= 1 && (mix & 0xFF) <= 16 ? rop : ROP3_PATCOPY;
}

namespace {

ULONG Luminance(ULONG rgb) {
  ULONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (r * 30 + g * 59 + b * 11) / 100;
}

ULONG DefaultPaletteColour(ULONG bpp, ULONG index) {
  switch (bpp) {
    case 1:
      return index ? 0xFFFFFF : 0;
    case 4:
      return (index & 0x0F) * 0x111111;
    default:
      return (index & 0xFF) * 0x010101;
  }
}

ULONG TrueColourToRgb(ULONG pixel, ULONG bpp) {
  if (bpp != 16) return pixel & 0xFFFFFF;
  ULONG r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
  return ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
}

}  // namespace

ULONG RgbToTarget(ULONG rgb, ULONG targetBpp) {
  switch (targetBpp) {
    case 1:
      return Luminance(rgb) >= 128 ? 1 : 0;
    case 4:
      return Luminance(rgb) >> 4;
    case 8:
      return Luminance(rgb);
    case 16:
      return ((((rgb >> 16) & 0xFF) >> 3) << 11) | ((((rgb >> 8) & 0xFF) >> 2) << 5) | ((rgb & 0xFF) >> 3);
    default:
      return rgb & 0xFFFFFF;
  }
}

ColourMap::ColourMap(ULONG sourceBpp, ULONG targetBpp, XLATEOBJ* xlate)
    : sourceBpp_(sourceBpp), targetBpp_(targetBpp), xlate_(xlate) {
  bool trivial = xlate == nullptr || (xlate->flXlate & XO_TRIVIAL);
  if (trivial && sourceBpp == targetBpp) {
    identity_ = true;
    return;
  }
  if (sourceBpp > 8) return;
  ULONG entries = 1u << sourceBpp;
  bool table = xlate != nullptr && (xlate->flXlate & XO_TABLE) && xlate->pulXlate != nullptr;
  for (ULONG i = 0; i < entries; ++i) {
    if (table || (xlate != nullptr && !trivial)) {
      lut_[i] = XLATEOBJ_iXlate(xlate, i);
    } else if (trivial && xlate != nullptr) {
      lut_[i] = i;
    } else {
      lut_[i] = RgbToTarget(DefaultPaletteColour(sourceBpp, i), targetBpp);
    }
  }
}

ULONG ColourMap::MapTrueColour(ULONG pixel) const {
  if (xlate_ != nullptr && !(xlate_->flXlate & XO_TRIVIAL) && (xlate_->flXlate & XO_TABLE) == 0) {
    return XLATEOBJ_iXlate(xlate_, pixel);
  }
  return RgbToTarget(TrueColourToRgb(pixel, sourceBpp_), targetBpp_);
}

bool PatternOf(BRUSHOBJ* pbo, const POINTL* pptlOrg, const Target& target, Pattern& pattern) {
  pattern = Pattern();
  if (pbo == nullptr) return false;
  if (pbo->iSolidColor != BRUSHOBJ_NOT_SOLID) {
    pattern.colour = pbo->iSolidColor;
    return true;
  }
  engobj::BrushObject* brush = engobj::AsBrush(pbo);
  if (brush == nullptr || brush->kind == engobj::BrushKind::Solid) return false;
  pattern.solid = false;
  if (pptlOrg != nullptr) {
    pattern.orgX = pptlOrg->x;
    pattern.orgY = pptlOrg->y;
  }
  if (brush->kind == engobj::BrushKind::Hatch) {
    const BYTE* rows = engobj::HatchRows(brush->hatch);
    pattern.cx = pattern.cy = 8;
    pattern.pixels.resize(64);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        pattern.pixels[y * 8 + x] = ((rows[y] >> (7 - x)) & 1) ? brush->fore : brush->back;
      }
    }
    return true;
  }
  Target source;
  if (!TargetOf(brush->pattern, source)) return false;
  ColourMap map(source.bpp, target.bpp, brush->xlate);
  pattern.cx = source.cx;
  pattern.cy = source.cy;
  pattern.pixels.resize(static_cast<size_t>(source.cx) * source.cy);
  for (LONG y = 0; y < source.cy; ++y) {
    const BYTE* row = source.Row(y);
    for (LONG x = 0; x < source.cx; ++x) {
      pattern.pixels[static_cast<size_t>(y) * source.cx + x] = map.Map(GetPixel(row, x, source.bpp));
    }
  }
  return true;
}

RowPainter::RowPainter(const Target& target, ROP4 rop4, const Pattern* pattern)
    : target_(target), fg_(static_cast<BYTE>(rop4)), bg_(static_cast<BYTE>(rop4 >> 8)), pattern_(pattern) {
  allOnes_ = target.bpp >= 32 ? 0xFFFFFFFFu : (1u << target.bpp) - 1;
  // Glyphs: a solid brush where the mask is set, the target kept elsewhere, a byte a pixel.
  solidThroughMask_ =
      target.bpp == 8 && bg_ == 0xAA && fg_ != bg_ && !RopUsesSource(fg_) && pattern_ != nullptr && pattern_->solid;
  if (solidThroughMask_) {
    // With the colour fixed, the ROP of each bit is a function of the target's bit alone:
    // kept (keep 1, flip 0), inverted (1, 1), or set to the flip bit (keep 0).  Worked out once
    // here, the painting loop does no look-up of the ROP.
    const uint64_t colours = uint64_t{static_cast<BYTE>(pattern_->colour)} * 0x0101010101010101u;
    inkFlip_ = RopBits(fg_, colours, uint64_t{0}, uint64_t{0});
    inkKeep_ = inkFlip_ ^ RopBits(fg_, colours, uint64_t{0}, ~uint64_t{0});
  }
}

void RowPainter::PrepareRows() {
  const size_t pixelBytes = (static_cast<size_t>(target_.cx) * target_.bpp + 7) / 8;
  const size_t rowBytes = pixelBytes + 4;
  patternRow_.assign(rowBytes, 0);
  sourceRow_.assign(rowBytes, 0);
  maskRow_.assign(rowBytes, 0);
  // A solid pattern is laid out once for the whole row: the bytes of the pixels of one byte
  // (or of one pixel, from 16 bits on), repeated.  Painters are made for every text string and
  // every band, so the row is not laid pixel by pixel.
  if (pattern_ != nullptr && pattern_->solid && pixelBytes != 0) {
    const size_t period = target_.bpp <= 8 ? 1 : target_.bpp / 8;
    const LONG periodPixels = static_cast<LONG>(std::min<size_t>(period * 8 / target_.bpp, target_.cx));
    BYTE* pat = patternRow_.data();
    for (LONG x = 0; x < periodPixels; ++x) PutPixel(pat, x, target_.bpp, pattern_->colour);
    if (period == 1) {
      std::fill(pat + 1, pat + pixelBytes, pat[0]);
    } else {
      for (size_t i = period; i < pixelBytes; ++i) pat[i] = pat[i - period];
    }
  }
}

const std::array<uint64_t, 256>& SpreadBits() {
  static const std::array<uint64_t, 256> spread = [] {
    std::array<uint64_t, 256> table{};
    for (size_t bits = 0; bits < 256; ++bits) {
      for (size_t k = 0; k < 8; ++k) {
        if ((bits >> (7 - k)) & 1) table[bits] |= uint64_t{0xFF} << (8 * k);
      }
    }
    return table;
  }();
  return spread;
}

namespace {

// The ROP rop on the bytes [from, to) of row, eight at a time while eight remain; answers
// where it stopped.
template <BYTE rop>
size_t RopWords(BYTE* row, const BYTE* pat, const BYTE* src, size_t from, size_t to) {
  size_t i = from;
  for (; i + 8 <= to; i += 8) {
    uint64_t p, s, d;
    std::memcpy(&p, pat + i, 8);
    std::memcpy(&s, src + i, 8);
    std::memcpy(&d, row + i, 8);
    const uint64_t r = RopBits<uint64_t>(rop, p, s, d);
    std::memcpy(row + i, &r, 8);
  }
  return i;
}

bool MaskBit(const BYTE* mask, LONG bit) { return ((mask[bit >> 3] >> (7 - (bit & 7))) & 1) != 0; }

// The span [x0, x1) narrowed to its first and last pixels whose mask bit (from maskBit0 at x0)
// is set, maskBit0 moved with x0; false when none is.  Whole bytes of mask are passed a byte at
// a time: a glyph's image is mostly blank, and that of a letter whose parts lie a page apart is
// a page of blank bytes with a few boxes in it.
bool NarrowToMask(const BYTE* mask, LONG* x0, LONG* x1, LONG* maskBit0) {
  const LONG begin = *maskBit0, end = *maskBit0 + (*x1 - *x0);
  LONG first = begin;
  while (first < end) {
    if ((first & 7) == 0 && end - first >= 8) {
      if (mask[first >> 3] == 0) {
        first += 8;
        continue;
      }
    }
    if (MaskBit(mask, first)) break;
    ++first;
  }
  if (first == end) return false;
  LONG last = end - 1;
  while (last > first) {
    if ((last & 7) == 7 && last - first >= 8 && mask[last >> 3] == 0) {
      last -= 8;
      continue;
    }
    if (MaskBit(mask, last)) break;
    --last;
  }
  *x1 = *x0 + (last + 1 - begin);
  *x0 += first - begin;
  *maskBit0 = first;
  return true;
}

}  // namespace

void RowPainter::Paint(LONG y, LONG x0, LONG x1, const ULONG* source, const BYTE* mask, LONG maskBit0) {
  x0 = std::max<LONG>(x0, 0);
  x1 = std::min(x1, target_.cx);
  if (x0 >= x1 || y < 0 || y >= target_.cy) return;
  if (mask != nullptr && bg_ == 0xAA) {
    // Where the mask is clear the target stays as it is: only the span of its set bits is painted.
    const LONG from = x0;
    if (!NarrowToMask(mask, &x0, &x1, &maskBit0)) return;
    if (source != nullptr) source += x0 - from;
  }
  if (mask != nullptr && solidThroughMask_) {
    PaintSolidThroughMask(target_.Row(y), x0, x1, mask, maskBit0);
    return;
  }
  // The rows of pattern, source and mask are made when first needed: the glyphs of a string in
  // a solid brush, painted for every band, need none of them.
  if (patternRow_.empty()) PrepareRows();
  const bool usesSource = RopUsesSource(fg_) || (mask != nullptr && RopUsesSource(bg_));
  if (usesSource && source != nullptr) {
    BYTE* src = sourceRow_.data();
    for (LONG x = x0; x < x1; ++x) PutPixel(src, x, target_.bpp, source[x - x0]);
  }
  PaintRow(y, x0, x1, mask, maskBit0);
}

void RowPainter::PaintLaid(LONG y, LONG x0, LONG x1, const BYTE* mask, LONG maskBit0) {
  x0 = std::max<LONG>(x0, 0);
  x1 = std::min(x1, target_.cx);
  if (x0 >= x1 || y < 0 || y >= target_.cy) return;
  if (mask != nullptr && bg_ == 0xAA && !NarrowToMask(mask, &x0, &x1, &maskBit0)) return;
  if (mask != nullptr && solidThroughMask_) {
    PaintSolidThroughMask(target_.Row(y), x0, x1, mask, maskBit0);
    return;
  }
  if (patternRow_.empty()) PrepareRows();
  PaintRow(y, x0, x1, mask, maskBit0);
}

void RowPainter::PaintRow(LONG y, LONG x0, LONG x1, const BYTE* mask, LONG maskBit0) {
  const ULONG bpp = target_.bpp;
  bool usesPattern = RopUsesPattern(fg_) || (mask != nullptr && RopUsesPattern(bg_));
  BYTE* pat = patternRow_.data();
  BYTE* src = sourceRow_.data();
  BYTE* msk = maskRow_.data();
  if (usesPattern && pattern_ != nullptr && !pattern_->solid) LayPattern(y, x0, x1);
  bool masked = mask != nullptr && fg_ != bg_;
  if (masked) LayMask(x0, x1, mask, maskBit0);
  size_t bitStart = static_cast<size_t>(x0) * bpp, bitEnd = static_cast<size_t>(x1) * bpp;
  size_t first = bitStart >> 3, last = (bitEnd - 1) >> 3;
  BYTE firstMask = static_cast<BYTE>(0xFF >> (bitStart & 7));
  BYTE lastMask = static_cast<BYTE>(0xFF << ((8 - (bitEnd & 7)) & 7));
  BYTE* row = target_.Row(y);
  const BYTE fg = fg_, bg = bg_;
  // The raster operations of a byte or of eight bytes: the ROP is looked up once a byte or a
  // word, never called per byte.
  const auto combine = [fg, bg, masked](auto p, auto s, auto d, auto m) {
    auto r = RopBits(fg, p, s, d);
    if (masked) r = static_cast<decltype(r)>((r & m) | (RopBits(bg, p, s, d) & ~m));
    return r;
  };
  const auto paintByte = [&](size_t i, BYTE keep) {
    const BYTE d = row[i];
    const BYTE r = combine(pat[i], src[i], d, msk[i]);
    row[i] = static_cast<BYTE>((r & keep) | (d & ~keep));
  };
  if (first == last) {
    paintByte(first, static_cast<BYTE>(firstMask & lastMask));
    return;
  }
  paintByte(first, firstMask);
  size_t i = first + 1;
  if (!masked) {
    // The operations of copies and of a text stencil over its brush, with the ROP fixed when
    // the loop is compiled: eight bytes a step without a look-up of the ROP in it.
    switch (fg) {
      case 0xCC:
        if (last > i) std::memcpy(row + i, src + i, last - i);
        i = last;
        break;
      case 0x88:
        i = RopWords<0x88>(row, pat, src, i, last);
        break;
      case 0xEE:
        i = RopWords<0xEE>(row, pat, src, i, last);
        break;
      case 0x66:
        i = RopWords<0x66>(row, pat, src, i, last);
        break;
      case 0xB8:
        i = RopWords<0xB8>(row, pat, src, i, last);
        break;
      case 0xE2:
        i = RopWords<0xE2>(row, pat, src, i, last);
        break;
      default:
        break;
    }
  }
  for (; i + 8 <= last; i += 8) {
    uint64_t p, s, d, m;
    std::memcpy(&p, pat + i, 8);
    std::memcpy(&s, src + i, 8);
    std::memcpy(&d, row + i, 8);
    std::memcpy(&m, msk + i, 8);
    const uint64_t r = combine(p, s, d, m);
    std::memcpy(row + i, &r, 8);
  }
  for (; i < last; ++i) paintByte(i, 0xFF);
  paintByte(last, lastMask);
}

void RowPainter::PaintMaskRows(LONG y0, LONG y1, LONG x0, LONG x1, const BYTE* mask, LONG rowBytes, LONG maskBit0) {
  if (!solidThroughMask_) {
    for (LONG y = y0; y < y1; ++y, mask += rowBytes) Paint(y, x0, x1, nullptr, mask, maskBit0);
    return;
  }
  // The checks of Paint, made once for all the rows.
  if (y0 < 0) {
    mask += static_cast<ptrdiff_t>(rowBytes) * (0 - y0);
    y0 = 0;
  }
  y1 = std::min(y1, target_.cy);
  if (x0 < 0) {
    maskBit0 += 0 - x0;
    x0 = 0;
  }
  x1 = std::min(x1, target_.cx);
  if (x0 >= x1) return;
  for (LONG y = y0; y < y1; ++y, mask += rowBytes) PaintSolidThroughMask(target_.Row(y), x0, x1, mask, maskBit0);
}

void RowPainter::PaintSolidThroughMask(BYTE* row, LONG x0, LONG x1, const BYTE* mask, LONG maskBit0) {
  const std::array<uint64_t, 256>& spread = SpreadBits();
  const uint64_t keep = inkKeep_, flip = inkFlip_;
  // Only the mask's bytes that hold the span's bits are read.
  const LONG lastMaskByte = (maskBit0 + (x1 - x0) - 1) >> 3;
  const auto paintEight = [&](LONG x, unsigned bits) {
    if (bits == 0) return;  // most of a glyph's box is not ink
    if (bits == 0xFF && keep == 0) {
      // Eight pixels of ink under a ROP that does not read the target: stored without reading
      // what was there.
      std::memcpy(row + x, &flip, 8);
      return;
    }
    const uint64_t m = spread[bits];
    uint64_t d;
    std::memcpy(&d, row + x, 8);
    const uint64_t r = d ^ ((((d & keep) ^ flip) ^ d) & m);
    std::memcpy(row + x, &r, 8);
  };
  LONG x = x0;
  if ((maskBit0 & 7) == 0) {
    // The span starts on a mask byte (a glyph not cut on its left): its bytes are read as they
    // are.
    const BYTE* bytes = mask + (maskBit0 >> 3);
    for (; x + 8 <= x1; x += 8, ++bytes) paintEight(x, *bytes);
  } else {
    for (; x + 8 <= x1; x += 8) paintEight(x, BitsAt(mask, maskBit0 + (x - x0), 0, lastMaskByte));
  }
  if (x == x1) return;
  // The last few pixels: as eight, their bits alone kept, when the row holds eight pixels from
  // here (those past the span are written back as they were read).
  if (x + 8 <= target_.cx) {
    paintEight(x, BitsAt(mask, maskBit0 + (x - x0), 0, lastMaskByte) & (0xFF00u >> (x1 - x)));
    return;
  }
  for (; x < x1; ++x) {
    const LONG bit = maskBit0 + (x - x0);
    if ((mask[bit >> 3] >> (7 - (bit & 7))) & 1) row[x] = static_cast<BYTE>((row[x] & keep) ^ flip);
  }
}

void RowPainter::LayMask(LONG x0, LONG x1, const BYTE* mask, LONG maskBit0) {
  const ULONG bpp = target_.bpp;
  BYTE* msk = maskRow_.data();
  if (bpp == 8) {
    // A byte a pixel: each mask byte becomes eight bytes of ones or zeros, from a table.  Only
    // the mask's bytes that hold the span's bits are read.
    const std::array<uint64_t, 256>& kSpread = SpreadBits();
    const LONG lastMaskByte = (maskBit0 + (x1 - x0) - 1) >> 3;
    LONG x = x0;
    for (; x + 8 <= x1; x += 8) {
      const uint64_t spread = kSpread[BitsAt(mask, maskBit0 + (x - x0), 0, lastMaskByte)];
      std::memcpy(msk + x, &spread, 8);
    }
    for (; x < x1; ++x) {
      const LONG bit = maskBit0 + (x - x0);
      msk[x] = static_cast<BYTE>(0 - ((mask[bit >> 3] >> (7 - (bit & 7))) & 1));
    }
    return;
  }
  for (LONG x = x0; x < x1; ++x) {
    LONG bit = maskBit0 + (x - x0);
    PutPixel(msk, x, bpp, ((mask[bit >> 3] >> (7 - (bit & 7))) & 1) ? allOnes_ : 0);
  }
}

void RowPainter::LayPattern(LONG y, LONG x0, LONG x1) {
  const ULONG bpp = target_.bpp;
  BYTE* pat = patternRow_.data();
  const size_t periodBits = static_cast<size_t>(pattern_->cx) * bpp;
  if (periodBits % 8 != 0) {
    for (LONG x = x0; x < x1; ++x) PutPixel(pat, x, bpp, pattern_->At(x, y));
    return;
  }
  // A pattern whose width fills whole bytes repeats in the packed row every periodBits / 8
  // bytes: one period is laid pixel by pixel, the rest copied a byte at a time.
  const size_t first = static_cast<size_t>(x0) * bpp / 8, last = (static_cast<size_t>(x1) * bpp - 1) / 8;
  const size_t periodBytes = periodBits / 8;
  const LONG from = static_cast<LONG>(first * 8 / bpp);
  const LONG to = static_cast<LONG>(std::min<size_t>((last + 1) * 8 / bpp, static_cast<size_t>(from) + pattern_->cx));
  for (LONG x = from; x < to; ++x) PutPixel(pat, x, bpp, pattern_->At(x, y));
  for (size_t i = first + periodBytes; i <= last; ++i) pat[i] = pat[i - periodBytes];
}

ClipRows::ClipRows(std::vector<RECTL> rects) : rects_(std::move(rects)) {
  std::stable_sort(rects_.begin(), rects_.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECTL& r = rects_[i];
    if (i == 0) {
      bounds_ = r;
      continue;
    }
    bounds_ = {std::min(bounds_.left, r.left), std::min(bounds_.top, r.top), std::max(bounds_.right, r.right),
               std::max(bounds_.bottom, r.bottom)};
  }
}

void ClipRows::Seek(LONG y) {
  if (!started_ || y < lastY_) {
    active_.clear();
    next_ = 0;
    started_ = true;
  }
  lastY_ = y;
  const size_t before = active_.size();
  active_.erase(std::remove_if(active_.begin(), active_.end(), [&](size_t i) { return rects_[i].bottom <= y; }),
                active_.end());
  bool changed = active_.size() != before;
  while (next_ < rects_.size() && rects_[next_].top <= y) {
    if (rects_[next_].bottom > y) {
      active_.push_back(next_);
      changed = true;
    }
    ++next_;
  }
  if (!changed) return;
  // A region of many rectangles a row (a clip path's runs) is searched rather than walked for
  // each span.
  std::sort(active_.begin(), active_.end(), [&](size_t a, size_t b) { return rects_[a].left < rects_[b].left; });
  disjoint_ = true;
  for (size_t k = 1; k < active_.size() && disjoint_; ++k) {
    disjoint_ = rects_[active_[k - 1]].right <= rects_[active_[k]].left;
  }
}

}  // namespace engrast

BYTE Rop2ToRop3(ULONG rop2) {
  if (rop2 < 1 || rop2 > 16) return 0;
  ULONG table = rop2 - 1;  // bit (2p + d) is the result for pen p and destination d
  BYTE rop3 = 0;
  for (int k = 0; k < 8; ++k) {
    int p = (k >> 2) & 1, d = k & 1;
    if ((table >> (2 * p + d)) & 1) rop3 |= static_cast<BYTE>(1 << k);
  }
  return rop3;
}
