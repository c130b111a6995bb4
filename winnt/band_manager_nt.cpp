// The NT device's band manager: band geometry, the band bitmap, the band sequence of a page
// and the sending of each finished band, and the scaling of the calls punted into the band.
#include "winnt/band_manager_nt.h"

#include "os/win32k/eng_host_objects.h"

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_objects.h"
#include "os/win32k/eng_palette.h"
#include "os/win32k/eng_print.h"
#include "winnt/ddi_draw_clip.h"
#include "winnt/gdi_path.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

GBandSink::~GBandSink() = default;

namespace {

// Rows a band height is a multiple of.
constexpr LONG kBandRowMultiple = 16;

// White in each band format.
ULONG WhiteOf(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 7;
    case BMF_8BPP:
      return 255;
    default:
      return 0xFFFFFF;
  }
}

LONG Scaled(LONG value, GReal scale) { return (GReal(int32_t(value)) * scale).ToLong(); }

// A 28.4 coordinate moved by `from` pixels, times the scale, rounded, less `to` pixels and
// held within 32 bits.
FIX ScaledFix(FIX v, float s, LONG from, LONG to) {
  double r = std::round((static_cast<double>(v) + 16.0 * from) * s) - 16.0 * to;
  return static_cast<FIX>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// A rectangle clip (DC_RECT) of the bounds, made by the engine; null without memory.
CLIPOBJ* NewRectClip(const RECTL& bounds) {
  CLIPOBJ* clip = MakeRectangleClip(bounds);
  if (clip) clip->fjOptions = OC_BANK_CLIP;
  return clip;
}

}  // namespace

PATHOBJ* ScaledPath(PATHOBJ* ppo, float sx, float sy, POINTL origin, POINTL bandTopLeft) {
  return MappedPath(ppo, [=](POINTFIX p) {
    return POINTFIX{ScaledFix(p.x, sx, origin.x, bandTopLeft.x), ScaledFix(p.y, sy, origin.y, bandTopLeft.y)};
  });
}

namespace {

// The fonts destroyed most recently, in the order they went; a manager that missed more than
// the log holds forgets all of its glyphs.
struct DestroyedFont {
  const void* object;
  uint32_t unique;
};
constexpr uint64_t kDestroyedFontsKept = 256;
std::mutex destroyedFontsLock;
DestroyedFont destroyedFonts[kDestroyedFontsKept];
std::atomic<uint64_t> destroyedFontCount{0};

}  // namespace

void NoteFontDestroyed(const FONTOBJ* pfo) {
  if (!pfo) return;
  std::lock_guard<std::mutex> hold(destroyedFontsLock);
  const uint64_t count = destroyedFontCount.load(std::memory_order_relaxed);
  destroyedFonts[count % kDestroyedFontsKept] = DestroyedFont{pfo, pfo->iUniq};
  destroyedFontCount.store(count + 1, std::memory_order_release);
}

GlyphFormCache& GBandManagerNT::GetGlyphForms() {
  if (destroyedFontCount.load(std::memory_order_acquire) == fontsForgotten_) return glyphForms_;
  std::lock_guard<std::mutex> hold(destroyedFontsLock);
  const uint64_t count = destroyedFontCount.load(std::memory_order_relaxed);
  if (count - fontsForgotten_ > kDestroyedFontsKept) {
    glyphForms_.Clear();
  } else {
    for (uint64_t i = fontsForgotten_; i < count; ++i) {
      const DestroyedFont& font = destroyedFonts[i % kDestroyedFontsKept];
      glyphForms_.DropFont(font.object, font.unique);
    }
  }
  fontsForgotten_ = count;
  return glyphForms_;
}

GBandManagerNT::~GBandManagerNT() { Destroy(); }

void GBandManagerNT::ComputeBandHeight(LONG width, LONG height, ULONG bitsPerPixel, int singleBand, LONG* bandHeight,
                                       int* banding) {
  *banding = 0;
  *bandHeight = height > 0 ? height : 0;
  if (singleBand || width <= 0 || height <= 0 || bitsPerPixel == 0) return;
  int64_t rowBytes = ((int64_t(bitsPerPixel) * width + 31) / 32) * 4;
  int64_t third = (int64_t(height) * rowBytes / 3) / rowBytes;
  LONG rounded = LONG(third - third % kBandRowMultiple);
  // A page too short for a band of 16 rows keeps one band (a band of 0 rows would never end).
  if (third >= height || rounded <= 0) return;
  *bandHeight = rounded;
  *banding = 1;
}

void GBandManagerNT::ComputeBands() {
  ComputeBandHeight(bitmapSize_.cx, bitmapSize_.cy, EngBitsPerPixel(format_), singleBand_, &bandHeight_, &banding_);
  bandCount_ = bandHeight_ > 0 ? uint32_t((bitmapSize_.cy + bandHeight_ - 1) / bandHeight_) : 0;
}

void GBandManagerNT::Init(GBandSink* sink, HDEV hdev, SIZEL pageSize, ULONG format, int singleBand) {
  // A bitmap of another size or format cannot hold the new pages.
  if (pageSize.cx != pageSize_.cx || pageSize.cy != pageSize_.cy || format != format_) DeleteBandBitmap();
  sink_ = sink;
  hdev_ = hdev;
  format_ = format;
  pageSize_ = pageSize;
  bitmapSize_ = pageSize;
  sheetReach_ = SIZEL{0, 0};
  scaleX_ = scaleY_ = savedScaleX_ = savedScaleY_ = GReal(1.0f);
  singleBand_ = singleBand;
  ComputeBands();
  bandIndex_ = 0;
  pending_ = 0;
}

void GBandManagerNT::AdoptGeometry(const GBandManagerNT& other) {
  if (other.bitmapSize_.cx != bitmapSize_.cx || other.bitmapSize_.cy != bitmapSize_.cy || other.format_ != format_ ||
      other.bandHeight_ != bandHeight_) {
    DeleteBandBitmap();
  }
  pageSize_ = other.pageSize_;
  printableSize_ = other.printableSize_;
  sheetReach_ = other.sheetReach_;
  eraseWhole_ = true;
  bitmapSize_ = other.bitmapSize_;
  format_ = other.format_;
  bandHeight_ = other.bandHeight_;
  bandCount_ = other.bandCount_;
  banding_ = other.banding_;
}

void GBandManagerNT::TakeScale(GRealPoint scale) {
  if (scale.GetX() == scaleX_ && scale.GetY() == scaleY_) return;
  bitmapSize_ = pageSize_;
  scaleX_ = savedScaleX_ = scale.GetX();
  scaleY_ = savedScaleY_ = scale.GetY();
  bitmapSize_.cx = Scaled(pageSize_.cx, scaleX_);
  bitmapSize_.cy = Scaled(pageSize_.cy, scaleY_);
  DeleteBandBitmap();
  ComputeBands();
}

LONG GBandManagerNT::NeededWidth() const {
  if (sheetReach_.cx <= 0 || sheetReach_.cy <= 0) return bitmapSize_.cx;
  return std::min(bitmapSize_.cx, sheetReach_.cx);
}

void GBandManagerNT::SetBandRect() {
  bandRect_ = RECTL{0, 0, bitmapSize_.cx, bandHeight_};
  if (bandSurface_) bandRect_.right = std::min(bandRect_.right, bandSurface_->sizlBitmap.cx);
  if (sheetReach_.cx <= 0 || sheetReach_.cy <= 0) return;
  bandRect_.right = std::min(bandRect_.right, sheetReach_.cx);
  bandRect_.bottom = std::clamp<LONG>(sheetReach_.cy - GetBandTopLeft().y, 0, bandHeight_);
}

void GBandManagerNT::CreateBandBitmap() {
  const LONG width = NeededWidth();
  // A page that reaches farther across the sheet than the one before needs a wider bitmap.
  if (bandSurface_ && bandSurface_->sizlBitmap.cx < width) DeleteBandBitmap();
  if (bandBitmap_ || width <= 0 || bandHeight_ <= 0) return;
  SIZEL size = {width, bandHeight_ + kBandSpareRows};
  HBITMAP bitmap = EngCreateBitmap(size, 0, format_, BMF_TOPDOWN, nullptr);
  if (!bitmap) bitmap = EngCreateBitmap(size, 0, format_, BMF_TOPDOWN | BMF_USERMEM, nullptr);
  if (!bitmap) return;
  SURFOBJ* surface = EngAssociateSurface(bitmap, hdev_, 0) ? EngLockSurface(bitmap) : nullptr;
  if (!surface) {
    EngDeleteSurface(bitmap);
    return;
  }
  bandBitmap_ = bitmap;
  bandSurface_ = surface;
  SetBandRect();
  EngEraseSurface(bandSurface_, nullptr, WhiteOf(format_));
}

void GBandManagerNT::DeleteBandBitmap() {
  if (bandSurface_) EngUnlockSurface(bandSurface_);
  if (bandBitmap_) EngDeleteSurface(bandBitmap_);
  bandSurface_ = nullptr;
  bandBitmap_ = nullptr;
}

void GBandManagerNT::EraseBand() {
  if (!bandSurface_) return;
  // Rows past the sheet's reach are not drawn (the band rectangle stops there) and never
  // print, whatever an earlier band left in them: an enlarged page's bands would otherwise be
  // erased whole, half of them and more for nothing.  A page that reaches less than the one
  // before is erased whole once.
  if (eraseWhole_) {
    eraseWhole_ = false;
    EngEraseSurface(bandSurface_, nullptr, WhiteOf(format_));
    return;
  }
  const LONG rows = bandRect_.bottom >= bandHeight_ ? bandSurface_->sizlBitmap.cy : bandRect_.bottom;
  if (rows <= 0 || bandRect_.right <= 0) return;
  RECTL erased = {0, 0, std::min(bandRect_.right, bandSurface_->sizlBitmap.cx),
                  std::min(rows, bandSurface_->sizlBitmap.cy)};
  EngEraseSurface(bandSurface_, &erased, WhiteOf(format_));
}

void GBandManagerNT::Destroy() {
  EndCall();
  DropKeptTexts();
  DropHeldParts();
  DeleteBandBitmap();
  glyphForms_.Clear();
}

int32_t GBandManagerNT::BeginPage(GRealPoint scale) {
  if (banding_) {
    TakeScale(scale);
    CreateBandBitmap();
    return kBandContinue;
  }
  TakeScale(scale);
  pending_ = 1;
  bandIndex_ = 0;
  POINTL origin;
  return NextBand(&origin, scale);
}

int32_t GBandManagerNT::NextBand(POINTL* origin, GRealPoint scale) {
  int32_t code = kBandContinue;
  textCalls_ = 0;
  keptTextArea_ = 0;
  if (bandIndex_ == 0) {
    DropHeldParts();
    code = kBandFirstStarted;
    TakeScale(scale);
    CreateBandBitmap();
    bandIndex_ = 1;
  } else {
    SendBand();
    if (bandIndex_ >= bandCount_) {
      code = kBandLastDone;
      bandIndex_ = 0;
      DropHeldParts();
    } else {
      ++bandIndex_;
    }
  }
  POINTL next = {-1, -1};
  if (bandIndex_ != 0) {
    next.x = (GReal(0) / scaleX_).ToLong();
    next.y = (GReal(int32_t(bandHeight_ * LONG(bandIndex_ - 1))) / scaleY_).ToLong();
    SetBandRect();
    EraseBand();
  }
  if (origin) *origin = next;
  return code;
}

int32_t GBandManagerNT::FlushPage() {
  if (banding_ || !pending_) return kBandContinue;
  pending_ = 0;
  POINTL origin;
  return NextBand(&origin, GRealPoint(scaleX_, scaleY_));
}

void GBandManagerNT::SendBand() {
  if (!bandSurface_ || !sink_) {
    DropKeptTexts();
    return;
  }
  SendPart(RECTL{0, 0, bitmapSize_.cx, bandHeight_});
  // Covered text: its part as the band holds it (what lay under it, the text, what covered
  // it) replaces what the printer has there.
  for (KeptText& kept : keptTexts_) {
    if (!kept.covered) continue;
    SendPart(kept.part, 0xCCCC);
    if (!kept.textLater) continue;
    // The text itself goes later and would print over the part: the part is held as sent, to
    // go again after it.
    RECTL whole = {0, 0, kept.part.right - kept.part.left, kept.part.bottom - kept.part.top};
    POINTL at = {kept.part.left, kept.part.top};
    if (!EngCopyBits(kept.locked, bandSurface_, nullptr, nullptr, &whole, &at)) continue;
    try {
      heldParts_.push_back(HeldPart{kept.part, bandIndex_, kept.text, kept.surface, kept.locked});
      kept.surface = nullptr;
      kept.locked = nullptr;
    } catch (const std::bad_alloc&) {
    }
  }
  DropKeptTexts();
}

void GBandManagerNT::SendHeldParts(uint32_t text) {
  for (HeldPart& held : heldParts_) {
    if (held.text != text || !held.locked) continue;
    SendPartOf(held.locked, POINTL{0, 0}, held.part, held.band, 0xCCCC);
    EngUnlockSurface(held.locked);
    EngDeleteSurface(held.surface);
    held.locked = nullptr;
    held.surface = nullptr;
  }
  heldParts_.erase(
      std::remove_if(heldParts_.begin(), heldParts_.end(), [](const HeldPart& held) { return held.locked == nullptr; }),
      heldParts_.end());
}

void GBandManagerNT::DropHeldParts() {
  for (HeldPart& held : heldParts_) {
    if (held.locked) EngUnlockSurface(held.locked);
    if (held.surface) EngDeleteSurface(held.surface);
  }
  heldParts_.clear();
}

void GBandManagerNT::DropKeptTexts() {
  for (KeptText& kept : keptTexts_) {
    if (kept.locked) EngUnlockSurface(kept.locked);
    if (kept.surface) EngDeleteSurface(kept.surface);
  }
  keptTexts_.clear();
}

void GBandManagerNT::KeepTextBox(const RECTL& callRect, uint32_t text, const std::function<bool()>& drawText) {
  if (!bandSurface_ || !sink_ || bandIndex_ == 0) return;
  RECTL part = InBand(callRect);
  if (part.left >= part.right || part.top >= part.bottom) return;
  KeptText kept{part, nullptr, nullptr, false, text, HoldsLastRowOf(callRect) == 0};
  const SIZEL size = {part.right - part.left, part.bottom - part.top};
  kept.surface = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, format_, BMF_TOPDOWN, nullptr));
  kept.locked = kept.surface ? EngLockSurface(kept.surface) : nullptr;
  RECTL whole = {0, 0, size.cx, size.cy};
  POINTL at = {part.left, part.top};
  POINTL origin = {0, 0};
  bool ok = kept.locked && EngCopyBits(kept.locked, bandSurface_, nullptr, nullptr, &whole, &at);
  // What lies under the text goes first, as before; then the text is drawn over a copy of it.
  SendUnder(callRect);
  if (ok) ok = EngCopyBits(bandSurface_, kept.locked, nullptr, nullptr, &part, &origin) && drawText();
  if (ok) ok = EngCopyBits(kept.locked, bandSurface_, nullptr, nullptr, &whole, &at);
  EngEraseSurface(bandSurface_, &part, WhiteOf(format_));
  if (ok) {
    // A covered text's part goes out opaque after the band as the band then holds it: where
    // this text lies over such a part (new words typed over a white box laid on old ones) the
    // band must hold this text too, or that part would wipe it out.  It goes opaque as well.
    const bool overCovered = std::any_of(keptTexts_.begin(), keptTexts_.end(), [&](const KeptText& other) {
      return other.covered && other.part.left < part.right && part.left < other.part.right &&
             other.part.top < part.bottom && part.top < other.part.bottom;
    });
    if (overCovered) {
      RECTL into = part;
      kept.covered = EngCopyBits(bandSurface_, kept.locked, nullptr, nullptr, &into, &origin) != FALSE;
    }
    try {
      keptTexts_.push_back(kept);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  if (kept.locked) EngUnlockSurface(kept.locked);
  if (kept.surface) EngDeleteSurface(kept.surface);
}

void GBandManagerNT::CoverTexts(const RECTL& callRect) {
  if (keptTexts_.empty()) return;
  const RECTL reach = InBand(callRect);
  for (KeptText& kept : keptTexts_) {
    if (kept.covered || reach.left >= kept.part.right || kept.part.left >= reach.right ||
        reach.top >= kept.part.bottom || kept.part.top >= reach.bottom) {
      continue;
    }
    RECTL part = kept.part;
    POINTL origin = {0, 0};
    kept.covered = EngCopyBits(bandSurface_, kept.locked, nullptr, nullptr, &part, &origin) != FALSE;
  }
}

void GBandManagerNT::SendPart(const RECTL& part, ULONG rop4) {
  if (!bandSurface_) return;
  SendPartOf(bandSurface_, POINTL{part.left, part.top}, part, bandIndex_, rop4);
}

void GBandManagerNT::SendPartOf(SURFOBJ* sourceSurface, POINTL sourcePoint, const RECTL& part, uint32_t band,
                                ULONG rop4) {
  if (!sourceSurface || !sink_ || band == 0) return;
  LONG top = bandHeight_ * LONG(band - 1);
  RECTL target = {part.left, top + part.top, part.right,
                  std::min<LONG>(top + part.bottom, std::min<LONG>(bandHeight_ * LONG(band), bitmapSize_.cy))};
  // The surface is the whole paper while the page is its printable area.  Printed at its own
  // size on its own paper the printer's printable area ends where the page does; reduced, or put
  // on a larger sheet at its size, the page ends inside the sheet's printable area, and what the
  // drawing has past the page's edge would print beside the page (in the neighbouring cell, or
  // the sheet's margin).  The band stops at the page's edge, scaled or not.
  if (printableSize_.cx > 0 && printableSize_.cy > 0) {
    target.right = std::min(target.right, Scaled(printableSize_.cx, scaleX_));
    target.bottom = std::min(target.bottom, Scaled(printableSize_.cy, scaleY_));
  }
  if (target.top >= target.bottom || target.left >= target.right) return;
  ULONG table[256];
  XLATEOBJ translation{};
  translation.flXlate = XO_TABLE;
  translation.iSrcType = USHORT(PAL_RGB);
  translation.iDstType = USHORT(PAL_RGB);
  if (format_ == BMF_1BPP) {
    table[0] = 0x000000;
    table[1] = 0xFFFFFF;
    translation.cEntries = 2;
    translation.pulXlate = table;
  } else if (format_ == BMF_8BPP) {
    for (ULONG i = 0; i < 256; ++i) table[i] = i * 0x010101;
    translation.cEntries = 256;
    translation.pulXlate = table;
  }
  // The band goes onto its whole target as always, under a clip of it; a bitmap that stops at
  // the sheet's reach covers only the part of the target up to there, and only that part is
  // transferred.  The rest lies past the sheet's printable edge, where the stages after the
  // device cut every band: they print the same.
  RECTL drawn = target;
  drawn.right = std::min<LONG>(drawn.right, drawn.left + (sourceSurface->sizlBitmap.cx - sourcePoint.x));
  if (drawn.left >= drawn.right) return;
  RECTL savedRect = bandRect_;
  bandRect_ = target;
  CLIPOBJ* clip = NewRectClip(target);
  POINTL source = sourcePoint;
  if (clip) sink_->SendBand(sourceSurface, clip, &translation, &drawn, &source, rop4);
  EngDeleteClip(clip);
  bandRect_ = savedRect;
}

POINTL GBandManagerNT::GetBandOrigin() const {
  if (bandIndex_ == 0) return POINTL{0, 0};
  return POINTL{(GReal(0) / scaleX_).ToLong(), (GReal(int32_t(bandHeight_ * LONG(bandIndex_ - 1))) / scaleY_).ToLong()};
}

RECTL GBandManagerNT::InBand(const RECTL& callRect) const {
  RECTL rect = callRect;
  ScaleCorners(&rect);
  if (!ClampToBand(&rect)) return RECTL{0, 0, 0, 0};
  return rect;
}

POINTL GBandManagerNT::GetBandTopLeft() const {
  return POINTL{0, bandIndex_ == 0 ? 0 : bandHeight_ * LONG(bandIndex_ - 1)};
}

LONG GBandManagerNT::ToBand(LONG v, LONG origin, LONG bandStart, GReal scale) {
  // Unscaled, the origin is the band's start itself.
  if (scale == GReal(1.0f)) return v;
  const int64_t onPage = std::clamp<int64_t>(int64_t(v) + origin, INT32_MIN, INT32_MAX);
  return LONG(std::clamp<int64_t>(int64_t(Scaled(LONG(onPage), scale)) - bandStart, INT32_MIN, INT32_MAX));
}

void GBandManagerNT::ScaleCorners(RECTL* rect) const {
  // GDI's band origin is the band's top scaled back and cut to a whole pixel: the page's scale
  // applied to the band's coordinates as they are would put the band's rows up to a row below
  // where the same scale puts them on the page, where the printer puts what it draws itself,
  // and where the band above puts the rows it holds of the same drawing.  Each corner is found
  // on the page first.
  const POINTL origin = GetBandOrigin();
  const POINTL top = GetBandTopLeft();
  const GReal x = GetScaleX();
  const GReal y = GetScaleY();
  rect->left = ToBand(rect->left, origin.x, top.x, x);
  rect->right = ToBand(rect->right, origin.x, top.x, x);
  rect->top = ToBand(rect->top, origin.y, top.y, y);
  rect->bottom = ToBand(rect->bottom, origin.y, top.y, y);
}

void GBandManagerNT::GetScaledShift(POINTL* origin, POINTL* bandTopLeft) const {
  // A direction kept at its own size (unscaled, or scaling suspended) keeps GDI's band
  // coordinates, as ToBand keeps them.
  const POINTL from = GetBandOrigin();
  const POINTL to = GetBandTopLeft();
  const bool x = GetScaleX() != GReal(1.0f), y = GetScaleY() != GReal(1.0f);
  *origin = POINTL{x ? from.x : 0, y ? from.y : 0};
  *bandTopLeft = POINTL{x ? to.x : 0, y ? to.y : 0};
}

PATHOBJ* GBandManagerNT::BandScaledPath(PATHOBJ* ppo) const {
  POINTL origin, top;
  GetScaledShift(&origin, &top);
  return ScaledPath(ppo, GetScaleX().ToFloat(), GetScaleY().ToFloat(), origin, top);
}

bool GBandManagerNT::IsWhite(const RECTL& part) const {
  const auto* bits = static_cast<const uint8_t*>(bandSurface_->pvScan0);
  const LONG stride = bandSurface_->lDelta;
  for (LONG row = part.top; row < part.bottom; ++row) {
    const uint8_t* line = bits + ptrdiff_t(row) * stride;
    for (LONG x = part.left; x < part.right; ++x) {
      switch (format_) {
        case BMF_1BPP:
          if (((line[x >> 3] >> (7 - (x & 7))) & 1) == 0) return false;
          break;
        case BMF_8BPP:
          if (line[x] != 0xFF) return false;
          break;
        default:
          if (line[3 * x] != 0xFF || line[3 * x + 1] != 0xFF || line[3 * x + 2] != 0xFF) return false;
          break;
      }
    }
  }
  return true;
}

void GBandManagerNT::SendUnder(const RECTL& callRect) {
  if (!bandSurface_ || !sink_ || bandIndex_ == 0) return;
  const RECTL part = InBand(callRect);
  if (part.left >= part.right || part.top >= part.bottom || IsWhite(part)) return;
  SendPart(part);
  RECTL erased = part;
  EngEraseSurface(bandSurface_, &erased, WhiteOf(format_));
}

bool GBandManagerNT::KeepsTextOf(const RECTL& callRect) {
  // A page drawn in one pass keeps nothing of its texts.
  if (!bandSurface_ || !sink_ || bandIndex_ == 0) return true;
  if (callRect.left >= callRect.right || callRect.top >= callRect.bottom) return true;
  const SIZEL page = bitmapSize_.cx > 0 && bitmapSize_.cy > 0 ? bitmapSize_ : pageSize_;
  const auto within = [](double length, GReal scale, LONG most) {
    return static_cast<uint64_t>(
        std::clamp(length * scale.ToFloat(), 0.0, static_cast<double>(std::max<LONG>(most, 0))));
  };
  const uint64_t width = within(double(callRect.right) - callRect.left, GetScaleX(), page.cx);
  const uint64_t height = within(double(callRect.bottom) - callRect.top, GetScaleY(), page.cy);
  const uint64_t pageArea = uint64_t(std::max<LONG>(page.cx, 0)) * uint64_t(std::max<LONG>(page.cy, 0));
  // A text larger than half the page is no word or line of it: a letter whose parts a font sets
  // pages apart, which would bring the whole page's raster into every band again when covered.
  if (2 * width * height > pageArea || keptTextArea_ + width * height > kKeptTextPages * pageArea) return false;
  keptTextArea_ += width * height;
  return true;
}

int GBandManagerNT::HoldsLastRowOf(const RECTL& callRect) const {
  if (bandIndex_ == 0 || bandHeight_ <= 0) return 1;
  // The row is found on the page, not in the band: GDI's band origin is the band's top scaled
  // back and cut to a whole pixel, so a bottom scaled in one band's coordinates and in the next
  // one's can land on either side of their border (the row below the one band, above the next)
  // and the text would go on neither.  On the page every band's round finds the same row.
  const int64_t bottom = int64_t(callRect.bottom) + GetBandOrigin().y;
  const LONG onPage = Scaled(LONG(std::clamp<int64_t>(bottom, INT32_MIN / 2, INT32_MAX / 2)), GetScaleY());
  const int64_t lastRow = int64_t(onPage) - 1;
  int64_t band = lastRow < 0 ? 1 : lastRow / bandHeight_ + 1;
  band = std::clamp<int64_t>(band, 1, std::max<int64_t>(bandCount_, 1));
  return band == int64_t(bandIndex_) ? 1 : 0;
}

int GBandManagerNT::ScaleRect(RECTL* rect) {
  if (bandInformation_ || !rect) return 0;
  ScaleCorners(rect);
  return IsScaling();
}

void GBandManagerNT::ScaleSize(SIZEL* size) {
  if (!size) return;
  size->cx = Scaled(size->cx, GetScaleX());
  size->cy = Scaled(size->cy, GetScaleY());
}

int GBandManagerNT::ClampToBand(RECTL* rect) const {
  if (!rect) return 0;
  rect->left = std::max(rect->left, bandRect_.left);
  rect->top = std::max(rect->top, bandRect_.top);
  rect->right = std::min(rect->right, bandRect_.right);
  rect->bottom = std::min(rect->bottom, bandRect_.bottom);
  return rect->left < rect->right && rect->top < rect->bottom ? 1 : 0;
}

int GBandManagerNT::IsScaling() const { return GetScaleX() != GReal(1.0f) || GetScaleY() != GReal(1.0f) ? 1 : 0; }

void GBandManagerNT::SuspendScaling() { ++suspended_; }

void GBandManagerNT::ResumeScaling() {
  if (suspended_ > 0) --suspended_;
  if (suspended_ == 0) {
    scaleX_ = savedScaleX_;
    scaleY_ = savedScaleY_;
  }
}

void GBandManagerNT::SetFurtherClip(std::shared_ptr<const BandRegion> region) {
  furtherClip_ = region ? std::move(region) : std::make_shared<const BandRegion>();
}

void GBandManagerNT::ClearFurtherClip() { furtherClip_.reset(); }

void GBandManagerNT::EndCall() {
  if (restoreClip_ && savedClip_) {
    savedClip_->rclBounds = savedBounds_;
    savedClip_->iDComplexity = savedComplexity_[0];
    savedClip_->iFComplexity = savedComplexity_[1];
    savedClip_->iMode = savedComplexity_[2];
    savedClip_->fjOptions = savedComplexity_[3];
  }
  restoreClip_ = 0;
  savedClip_ = nullptr;
  if (scaledPath_) EngDeletePath(scaledPath_);
  scaledPath_ = nullptr;
  if (bandClip_) EngDeleteClip(bandClip_);
  bandClip_ = nullptr;
}

int GBandManagerNT::ClipToBand(CLIPOBJ** clip) {
  if (!clip) return 0;
  // A band wholly past the sheet's reach draws nothing.
  if (bandRect_.left >= bandRect_.right || bandRect_.top >= bandRect_.bottom) return 0;
  CLIPOBJ* given = *clip;
  if (!given || given->iDComplexity == DC_TRIVIAL) {
    if (!bandClip_) bandClip_ = NewRectClip(bandRect_);
    if (!bandClip_) return 0;
    bandClip_->rclBounds = bandRect_;
    *clip = bandClip_;
    return 1;
  }
  if (given->rclBounds.top >= bandRect_.bottom || given->rclBounds.bottom < 0) return 0;
  savedClip_ = given;
  savedBounds_ = given->rclBounds;
  savedComplexity_[0] = given->iDComplexity;
  savedComplexity_[1] = given->iFComplexity;
  savedComplexity_[2] = given->iMode;
  savedComplexity_[3] = given->fjOptions;
  restoreClip_ = 1;
  given->fjOptions |= OC_BANK_CLIP;
  RECTL& bounds = given->rclBounds;
  bounds.left = std::max<LONG>(bounds.left, 0);
  bounds.top = std::max<LONG>(bounds.top, 0);
  bounds.right = std::min(bounds.right, bandRect_.right);
  bounds.bottom = std::min(bounds.bottom, bandRect_.bottom);
  if (bounds.left < bounds.right && bounds.top < bounds.bottom) return 1;
  EndCall();
  return 0;
}

int GBandManagerNT::ScalePath(PATHOBJ** path) {
  if (!path || !*path || suspended_ || bandInformation_ || !IsScaling()) return 0;
  PATHOBJ* scaled = BandScaledPath(*path);
  if (!scaled) return 0;
  if (scaledPath_) EngDeletePath(scaledPath_);
  scaledPath_ = scaled;
  *path = scaled;
  return 1;
}

GBandClipIterator::GBandClipIterator(GBandManagerNT& bands, CLIPOBJ* clip) : bands_(bands), given_(clip) {
  const RECTL& band = bands_.GetBandRect();
  const BandRegion* further = bands_.GetFurtherClip();
  bool inside = clip && clip->rclBounds.left >= band.left && clip->rclBounds.top >= band.top &&
                clip->rclBounds.right <= band.right && clip->rclBounds.bottom <= band.bottom;
  single_ =
      !further &&
      (!clip || (!bands_.IsScaling() && (clip->iDComplexity == DC_TRIVIAL || clip->iDComplexity == DC_RECT || inside)));
  if (single_) return;
  if (further) {
    further_ = further;
    // GDI's own pieces first: the band itself for a call without a clip.
    if (!given_ || given_->iDComplexity == DC_TRIVIAL) {
      pieces_.push_back(bands_.GetBandRect());
    } else if (given_->iDComplexity == DC_RECT) {
      RECTL rect = given_->rclBounds;
      bands_.ScaleRect(&rect);
      if (bands_.ClampToBand(&rect)) pieces_.push_back(rect);
    } else {
      EnumeratePieces();
    }
    own_.swap(pieces_);
    return;
  }
  EnumeratePieces();
}

bool GBandClipIterator::MakeRegionClip() {
  // A drawing is made once under the region of a stretch's pieces: drawn once a piece, a
  // drawing of many points under a clip path of many rows would cost their product.
  if (pieces_.size() < 2) return false;
  std::sort(pieces_.begin(), pieces_.end(),
            [](const RECTL& a, const RECTL& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
  if (!regionClip_) regionClip_ = EngCreateClip();
  if (!regionClip_) return false;
  if (!EngHostSetClipRegion(regionClip_, pieces_.data(), static_cast<ULONG>(pieces_.size()))) return false;
  regionClip_->fjOptions = OC_BANK_CLIP;
  return true;
}

bool GBandClipIterator::NextStretch() {
  const BandRegion& further = *further_;
  pieces_.clear();
  next_ = 0;
  while (nextRow_ < further.RowCount()) {
    // The rows of the stretch: at least one, and up to kStretchRuns runs.
    const size_t first = nextRow_;
    size_t end = first, runs = 0;
    while (end < further.RowCount() && (end == first || runs + further.RunCount(end) <= kStretchRuns)) {
      runs += further.RunCount(end++);
    }
    nextRow_ = end;
    const LONG top = further.RowAt(first).top, bottom = further.RowAt(end - 1).bottom;
    for (const RECTL& piece : own_) {
      if (piece.bottom <= top || piece.top >= bottom || piece.left >= piece.right) continue;
      // The rows a piece meets start after every row that ends above it, and the runs of a row
      // it meets after every run that ends left of it.
      size_t low = first, high = end;
      while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (further.RowAt(mid).bottom <= piece.top) {
          low = mid + 1;
        } else {
          high = mid;
        }
      }
      for (size_t row = low; row < end && further.RowAt(row).top < piece.bottom; ++row) {
        const BandRegion::Row& r = further.RowAt(row);
        const LONG rowTop = std::max(piece.top, r.top), rowBottom = std::min(piece.bottom, r.bottom);
        const BandRegion::Run* run =
            std::partition_point(further.RunsBegin(row), further.RunsEnd(row),
                                 [&piece](const BandRegion::Run& x) { return x.right <= piece.left; });
        for (; run != further.RunsEnd(row) && run->left < piece.right; ++run) {
          const RECTL both = {std::max(piece.left, run->left), rowTop, std::min(piece.right, run->right), rowBottom};
          if (both.left < both.right && both.top < both.bottom) pieces_.push_back(both);
        }
      }
    }
    if (!pieces_.empty()) return true;
  }
  return false;
}

void GBandClipIterator::EnumeratePieces() {
  CLIPOBJ* clip = given_;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  struct {
    ULONG c;
    RECTL rect;
  } batch;
  BOOL more = TRUE;
  while (more) {
    batch.c = 0;
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    if (batch.c == 0) continue;
    RECTL rect = batch.rect;
    bands_.ScaleRect(&rect);
    if (!bands_.ClampToBand(&rect)) continue;
    // Rectangles of one row of the region that touch become one piece.
    if (!pieces_.empty()) {
      RECTL& last = pieces_.back();
      // Only rectangles of one row (same top and bottom) merge: the merged piece never covers
      // what neither of them covered.
      if (last.top == rect.top && last.bottom == rect.bottom && rect.left <= last.right && rect.right >= last.left) {
        last.left = std::min(last.left, rect.left);
        last.right = std::max(last.right, rect.right);
        continue;
      }
    }
    pieces_.push_back(rect);
  }
}

GBandClipIterator::~GBandClipIterator() {
  if (pieceClip_) EngDeleteClip(pieceClip_);
  if (regionClip_) EngDeleteClip(regionClip_);
}

CLIPOBJ* GBandClipIterator::Next() {
  if (done_) return nullptr;
  if (single_) {
    done_ = true;
    CLIPOBJ* clip = given_;
    return bands_.ClipToBand(&clip) ? clip : nullptr;
  }
  if (further_) {
    // A stretch's pieces go as one region clip, or one by one where none could be made.  A job
    // being stopped (SIGTERM, a cancel) draws no further stretch.
    while (next_ >= pieces_.size()) {
      if ((nextRow_ > 0 && EngCheckAbort(bands_.GetBandSurface())) || !NextStretch()) {
        done_ = true;
        return nullptr;
      }
      if (MakeRegionClip()) {
        next_ = pieces_.size();
        return regionClip_;
      }
    }
  }
  if (next_ >= pieces_.size()) {
    done_ = true;
    return nullptr;
  }
  if (!pieceClip_) pieceClip_ = NewRectClip(pieces_[next_]);
  if (!pieceClip_) {
    done_ = failed_ = true;
    return nullptr;
  }
  pieceClip_->rclBounds = pieces_[next_++];
  return pieceClip_;
}
