// The kernel build's bitmap font manager: glyph images from the GDI engine's glyph bits
// (FONTOBJ_cGetGlyphs), laid out in 1-bit engine bitmaps with rows of whole 32-bit words.
#pragma once

#include "engine/fonts/bitmap_font_manager.h"
#include "os/win32k/wintypes.h"

#include <unordered_map>

constexpr RWClassID GBitmapFontManagerNTId = 865;

class GBitmapFontManagerNT : public GBitmapFontManager {
 public:
  TRV_DECLARE_CLASS(GBitmapFontManagerNT);
  static constexpr int32_t kVersion = 1;

  GBitmapFontManagerNT() = default;
  // The copy starts with an empty cache.
  GBitmapFontManagerNT(const GBitmapFontManagerNT& other) = default;

  // From the cache when it holds the glyph; else rendered by the engine (the font source is
  // the FONTOBJ), emboldened when asked, and cached when asked.
  uint32_t GetGlyphBitmap(const GGlyphBitmapRequest& request) override;
  // From the cache when it can (the glyph width then stays as the caller set it), else from a
  // render whose image is not kept; its placement is remembered for the font object.
  int32_t GetGlyphPlacement(GFontSource fontSource, uint16_t glyph, GAngle escapement,
                            GGlyphBitmapPlacement* placement) override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

 private:
  // Placements of glyphs rendered only to be placed: text asks for every character's place on
  // every line, and rendering each again cost more than the rest of the line.  They hold for
  // one realised font (the FONTOBJ and its iUniq); another one starts them afresh.
  std::unordered_map<uint16_t, GGlyphBitmapPlacement> renderedPlacements_;
  GFontSource placementsSource_ = nullptr;
  ULONG placementsUniq_ = 0;
};
