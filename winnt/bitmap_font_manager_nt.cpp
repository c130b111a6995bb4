// Glyph images from the GDI engine: the glyph's byte-aligned rows copied into a 1-bit
// top-down engine bitmap, whose 32-bit rows are the image the manager keeps.
#include "winnt/bitmap_font_manager_nt.h"

#include "os/win32k/eng_font_objects.h"
#include "os/win32k/eng_surface.h"

#include <cstring>
#include <memory>
#include <new>

TRV_DEFINE_CLASS(GBitmapFontManagerNT, GBitmapFontManager);

namespace {

// The glyph as the engine renders it: its placement, and with `image` its bytes in rows of
// whole 32-bit words.  False when the engine gives no glyph, when the glyph is too large for
// the 16-bit placement (an application may ask for a huge font) or when no surface can be made;
// `lasting` then tells whether the answer is the glyph's own (an empty image, one too large),
// which another try would give again.
bool RenderGlyph(GFontSource source, uint16_t glyph, GGlyphBitmapPlacement& placement,
                 std::unique_ptr<uint8_t[]>* image, uint32_t* size, bool* lasting = nullptr) {
  if (lasting) *lasting = false;
  HGLYPH handle = glyph;
  PVOID answer = nullptr;
  FONTOBJ* font = static_cast<FONTOBJ*>(source);
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, &answer) != 1 || !answer) return false;
  const GLYPHBITS* bits = static_cast<const GLYPHDATA*>(answer)->gdf.pgb;
  if (!bits) return false;
  const LONG width = bits->sizlBitmap.cx;
  const LONG rows = bits->sizlBitmap.cy;
  const int64_t x = bits->ptlOrigin.x;
  const int64_t y = -int64_t(bits->ptlOrigin.y);
  if (width <= 0 || rows <= 0 || !GBitmapFontManager::FitsPlacement(x, y, width, rows)) {
    if (lasting) *lasting = true;
    return false;
  }
  const HBITMAP bitmap = EngCreateBitmap(SIZEL{width, rows}, static_cast<LONG>(GBitmapFontManager::RowBytes(width)),
                                         BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (!bitmap) return false;
  SURFOBJ* surface = EngLockSurface(bitmap);
  if (!surface) {
    (void)EngDeleteSurface(bitmap);  // the handle was just made
    return false;
  }
  const size_t sourceRowBytes = (static_cast<size_t>(width) + 7) / 8;
  const size_t rowBytes = static_cast<size_t>(surface->lDelta);
  const size_t bytes = rowBytes * static_cast<size_t>(rows);
  uint8_t* scan0 = static_cast<uint8_t*>(surface->pvScan0);
  for (LONG r = 0; r < rows; ++r) {
    uint8_t* row = scan0 + rowBytes * static_cast<size_t>(r);
    std::memcpy(row, bits->aj + sourceRowBytes * static_cast<size_t>(r), sourceRowBytes);
    std::memset(row + sourceRowBytes, 0, rowBytes - sourceRowBytes);
  }
  placement.x = static_cast<int16_t>(x);
  placement.y = static_cast<int16_t>(y);
  placement.rowBits = static_cast<int16_t>(8 * rowBytes);
  placement.rows = static_cast<int16_t>(rows);
  placement.width = static_cast<int16_t>(width);
  bool copied = true;
  if (image) {
    image->reset(new (std::nothrow) uint8_t[bytes]);
    copied = *image != nullptr;
    if (copied) std::memcpy(image->get(), scan0, bytes);
    *size = static_cast<uint32_t>(bytes);
  }
  EngUnlockSurface(surface);
  (void)EngDeleteSurface(bitmap);  // its lock is gone: it goes at once
  return copied;
}

}  // namespace

uint32_t GBitmapFontManagerNT::GetGlyphBitmap(const GGlyphBitmapRequest& request) {
  if (!request.placement || !request.buffer) return 0;
  if (GetCachedGlyph(request.glyph, request.buffer, request.placement)) {
    return *request.buffer ? (*request.buffer)->GetSize() : 0;
  }
  if (!request.fontSource) return EmptyAnswer(request);
  GGlyphBitmapPlacement placement;
  std::unique_ptr<uint8_t[]> image;
  uint32_t size = 0;
  if (!RenderGlyph(request.fontSource, request.glyph, placement, &image, &size)) return EmptyAnswer(request);
  GByteBuffer* buffer = nullptr;
  if (request.embolden) {
    EmboldenGlyph(image.release(), placement.width, placement.rows, request.escapement, request.xFactor,
                  request.yFactor, request.boldBase, placement, size, buffer);
  } else {
    buffer = new (std::nothrow) GByteBuffer(image.get(), size, 1);
    if (buffer) image.release();
  }
  if (!buffer) return EmptyAnswer(request);
  if (request.cacheFlag) {
    // The cache keeps a copy of its own, so the caller's image never depends on whether the
    // cache found memory for it.
    GByteBuffer view(buffer->GetData(), buffer->GetSize(), 0);
    GByteBuffer* kept = view.CloneDetached();
    if (kept) CacheGlyph(request.glyph, kept, placement);
  }
  *request.placement = placement;
  *request.buffer = buffer;
  return size;
}

int32_t GBitmapFontManagerNT::GetGlyphPlacement(GFontSource fontSource, uint16_t glyph, GAngle,
                                                GGlyphBitmapPlacement* placement) {
  if (!placement) return 0;
  if (GetCachedPlacement(glyph, placement)) return 1;
  if (!fontSource) return 0;
  const ULONG uniq = static_cast<FONTOBJ*>(fontSource)->iUniq;
  if (fontSource != placementsSource_ || uniq != placementsUniq_) {
    renderedPlacements_.clear();
    placementsSource_ = fontSource;
    placementsUniq_ = uniq;
  }
  const auto known = renderedPlacements_.find(glyph);
  if (known != renderedPlacements_.end()) {
    if (known->second.width == 0 && known->second.rows == 0) return 0;
    *placement = known->second;
    return 1;
  }
  // Glyphs that rendered are remembered, and those without an image of their own (empty, or
  // too large to place): each glyph of a line is placed once, whatever its size.  A failure
  // that may be a passing lack of memory is not.
  GGlyphBitmapPlacement rendered;
  bool lasting = false;
  if (!RenderGlyph(fontSource, glyph, rendered, nullptr, nullptr, &lasting)) {
    if (lasting) {
      try {
        renderedPlacements_.emplace(glyph, GGlyphBitmapPlacement());
      } catch (const std::bad_alloc&) {
        // Not remembered: the next request asks the engine again.
      }
    }
    return 0;
  }
  try {
    renderedPlacements_.emplace(glyph, rendered);
  } catch (const std::bad_alloc&) {
    // Not remembered: the next request renders the glyph again.
  }
  *placement = rendered;
  return 1;
}

RWspace GBitmapFontManagerNT::binaryStoreSize() const { return GBitmapFontManager::binaryStoreSize() + 4; }

void GBitmapFontManagerNT::saveGuts(RWvostream& stream) const {
  GBitmapFontManager::saveGuts(stream);
  stream << kVersion;
}

void GBitmapFontManagerNT::saveGuts(RWFile& file) const {
  GBitmapFontManager::saveGuts(file);
  file << kVersion;
}

void GBitmapFontManagerNT::restoreGuts(RWvistream& stream) {
  GBitmapFontManager::restoreGuts(stream);
  // Nothing follows the version, whatever it is.
  (void)ReadVersion(stream, kVersion);
}

void GBitmapFontManagerNT::restoreGuts(RWFile& file) {
  GBitmapFontManager::restoreGuts(file);
  (void)ReadVersion(file, kVersion);
}
