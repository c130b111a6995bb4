// The PCL XL generator's font bookkeeping: the character-code map of its downloaded fonts, the
// record of a font it selected or sent (printer-resident, bitmap or TrueType), the proxy that
// holds it, and the cache that finds a font already on the printer.
#pragma once

#include "engine/core/status.h"
#include "engine/fonts/char_code_map.h"
#include "engine/graphics/downloaded_font_cache.h"
#include "engine/graphics/downloaded_font_proxy.h"

#include <cstdint>

class GFont;
class GTamsel;

// A name's bytes as the writer takes them.
inline const uint8_t* BytesOf(const RWCString& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Codes handed to characters of downloaded fonts: from 256 on, past 0x2000-0x20FF, which every
// font carries unchanged.
class GTamselCharCodeMap : public GCharCodeMap {
 public:
  static constexpr uint16_t kSkipFirst = 0x2000;
  static constexpr uint16_t kSkipEnd = 0x2100;
  void Advance() override;
};

class GTamselDownloadedFont : public GDownloadedFont {
 public:
  // Flag-word value of a TrueType font sent with its vertical metrics.
  static constexpr uint32_t kVerticalFlag = 1;

  explicit GTamselDownloadedFont(GTamsel* generator);

  int32_t GetExtra() const { return extra_; }
  void SetExtra(int32_t value) { extra_ = value; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }

 private:
  int32_t extra_ = 0;
  uint32_t flags_ = 0;
};

class GTamselDownloadedFontProxy : public GDownloadedFontProxy {
 public:
  // A proxy on a new record for the generator.
  explicit GTamselDownloadedFontProxy(GTamsel* generator);
  // A further proxy on a record.
  explicit GTamselDownloadedFontProxy(GTamselDownloadedFont& record);

  GDownloadedFontProxy* Clone() const override;
  GTamselDownloadedFont& Record() const { return *static_cast<GTamselDownloadedFont*>(GetRecord()); }
};

class GTamselDownloadedFontCache : public GDownloadedFontCache {
 public:
  // The kind of record a font needs: resident when its instance asks for a printer font, else
  // TrueType for an outline TrueType face while outlines are sent, else bitmap.
  int32_t WantedKind(const GFont& font) const;
  // The first entry of the wanted kind made for an equal font (face, style and encoding; for
  // resident and bitmap fonts also size, scale and instance, except that a scalable resident
  // font matches at any size).  A clone of its proxy is attached to the font and answered.
  GDownloadedFontProxy* Find(GFont* font) override;

  // Whether TrueType fonts go to the printer as outlines; otherwise they go as bitmaps.
  void SetOutlineFonts(bool outlines) { outlineFonts_ = outlines; }

 private:
  bool outlineFonts_ = false;
};
