// The PCL 5e generator's cache of fonts on the printer, with the rules that decide whether a
// font was already sent: outline (TrueType) soft fonts are scaled by the printer and match an
// equal face at any size, bitmap soft fonts only at the size and scale they were made for.
#pragma once

#include "engine/graphics/downloaded_font_cache.h"

class GPcl5eDownloadedFontCache : public GDownloadedFontCache {
 public:
  // The kind of record a font needs: a device font when its instance asks for a
  // printer-resident font, else a TrueType soft font when it can be sent as an outline, else a
  // bitmap soft font.
  static int32_t WantedKind(const GFont& font);

  // The first entry made for an equal font; a clone of its proxy is attached to the font and
  // answered.  Null when no entry matches, or when the font cannot hold a record.
  GDownloadedFontProxy* Find(GFont* font) override;
};
