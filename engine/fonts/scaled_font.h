// A light view of a font at a page scale, for bitmap soft fonts built while a page prints
// scaled: vertical metrics scaled by the y factor, horizontal ones by the x factor, glyph images
// enlarged or reduced pixel by pixel.  Generators make one on the stack for one text call.
#pragma once

#include "engine/fonts/bitmap_font_manager.h"
#include "engine/fonts/font_info.h"

class GFont;
class GFontDownloadRecord;

class GScaledFont {
 public:
  // The font is not counted: the caller keeps it alive.  A factor of 0, and one that is
  // negative or not finite (page scales come from settings), counts as 1.
  GScaledFont(GFont* font, GReal xFactor, GReal yFactor);
  virtual ~GScaledFont() = default;
  GScaledFont(const GScaledFont&) = delete;
  GScaledFont& operator=(const GScaledFont&) = delete;

  // The font's own answers.
  GFontDownloadRecord* GetDownloadRecord() const;
  int16_t GetXResolution() const;
  int16_t GetResolution() const;
  uint16_t GetFirstChar() const;
  uint16_t GetLastChar() const;
  GAngle GetBaselineAngle() const;
  const RWCString& GetFaceName() const;

  // The em height, scaled by the y factor.
  int16_t GetHeight() const;
  // The font's description with ascent, leadings and height scaled by the y factor and the
  // average and maximum widths by the x factor.
  void GetInfo(GFontInfo& out) const;
  // The code's image at the scale, in a new buffer the caller deletes (null without an image),
  // with the placement scaled; answers the image size in bytes.  Unscaled, the font's own
  // answer.  An image whose scaled size the 16-bit placement cannot hold is not made: 0, no
  // buffer and placement 0.
  uint32_t GetGlyphBitmap(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement, GByteBuffer** out);

  // The font viewed.
  GFont* GetFont() const { return font_; }
  GReal GetXFactor() const { return xFactor_; }
  GReal GetYFactor() const { return yFactor_; }

 private:
  GFont* font_;
  GReal xFactor_;
  GReal yFactor_;
};
