// What the engine keeps behind a realised TrueType font and a string of its glyphs.  FreeType
// reads the font file; one face serves one realisation at one em height.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "os/win32k/eng_objects_internal.h"

namespace engobj {

struct XformObject : XFORMOBJ {
  XFORML m{};
};

XformObject* AsXform(XFORMOBJ* pxo);

// A glyph's advance on the device (see GlyphAdvance).
struct DeviceVector {
  int64_t x = 0;
  int64_t y = 0;
};

// A font file's bytes: a copy held in memory, read from the file or handed in by the caller, so
// that nothing done to the file afterwards reaches a realised font.
class FontFileData {
 public:
  static std::shared_ptr<FontFileData> Copy(const BYTE* bytes, size_t size);
  static std::shared_ptr<FontFileData> Take(std::vector<BYTE> bytes);
  // Room for `size` bytes the caller fills before sharing them, in private pages mapped whole
  // (see FontFileBytes); null when there is no memory for them.
  static std::shared_ptr<FontFileData> Reserve(size_t size);
  FontFileData() = default;
  FontFileData(const FontFileData&) = delete;
  FontFileData& operator=(const FontFileData&) = delete;
  ~FontFileData();

  BYTE* data() const { return bytes_; }
  // A quick digest of the bytes, worked out once: files of equal digest and size may still differ.
  uint64_t Digest();
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  BYTE* bytes_ = nullptr;
  size_t size_ = 0;
  std::vector<BYTE> copy_;
  size_t mapped_ = 0;  // the length of the pages bytes_ lies in when Reserve mapped them
  std::once_flag digested_;
  uint64_t digest_ = 0;
};

struct FontObject : FONTOBJ {
  // The font file's bytes, shared by every realisation of one file as GDI shares its view of it.
  std::shared_ptr<FontFileData> file;
  FT_Face face = nullptr;
  ULONG emPixels = 0;
  std::vector<BYTE> ifi;  // IFIMETRICS followed by its strings and character sets
  XFORMOBJ* xform = nullptr;
  // What FreeType turns every glyph by (its y grows upwards), the simulated italic's slant
  // included; identity for upright text.
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  bool transformed = false;
  // The device's image of the baseline's unit vector, y growing downwards.
  double baselineX = 1;
  double baselineY = 0;
  // The device's image of the notional up (towards the ascender), y growing downwards: a
  // mirroring matrix turns it to the other side of the baseline than a rotation would.
  double upX = 0;
  double upY = -1;
  FLONG simulations = 0;  // FO_SIM_BOLD, FO_SIM_ITALIC
  std::mutex lock;        // a FreeType face serves one caller at a time
  // Each glyph asked for as a bitmap: its GLYPHBITS and metrics, rendered once.
  struct CachedGlyph {
    std::vector<BYTE> bits;
    GLYPHDATA data{};
  };
  std::map<HGLYPH, CachedGlyph> bits;
  // Each glyph's advance once loaded, as GDI keeps a realisation's widths: a string asks for
  // every character's, and loading a hinted glyph for it each time cost more than the string.
  std::unordered_map<HGLYPH, DeviceVector> advances;
  // Whether each glyph asked for can be handed to FreeType: false for one whose components nest
  // too deep or lead back to it, which is drawn as the missing glyph (see LoadGlyph).
  std::unordered_map<HGLYPH, bool> nestsWithinLimit;
  ULONG glyphRequests = 0;  // calls of FONTOBJ_cGetGlyphs, counted under the lock
  ULONG imageRequests = 0;  // those of them for glyph images (FO_GLYPHBITS)
  GLYPHDATA data{};
  PATHOBJ* outline = nullptr;
};

FontObject* AsFont(FONTOBJ* pfo);

// The bytes of the font file at a path, read once and shared while the file stays the same;
// null when it cannot be read.
std::shared_ptr<FontFileData> FontFileBytes(const char* path);

// Fills the metrics record from the font's tables; false when out of memory.
bool BuildIfiMetrics(FontObject& font);

// Advance of a glyph in 26.6 device pixels (hinted), y growing downwards, along the font's
// baseline and with the simulated bold's extra width; 0 for a glyph it lacks.
DeviceVector GlyphAdvance(FontObject& font, HGLYPH hg);

struct StringObject : STROBJ {
  std::vector<GLYPHPOS> glyphs;
  std::vector<WCHAR> text;
  size_t enumNext = 0;
  DWORD codePage = 0;
  POINTL end{};  // the pen after the last glyph
};

StringObject* AsString(STROBJ* pstro);

// A box every glyph image of the font lies in, relative to the glyph's origin (y growing
// downwards), in pixels: the face's design box scaled to the em, with room for hinting and
// embedded strikes.  False when it cannot be told (no live host font, a turned or simulated
// face): then each glyph must be fetched to be placed.
bool GlyphInkBounds(FONTOBJ* pfo, RECTL* box);

}  // namespace engobj
