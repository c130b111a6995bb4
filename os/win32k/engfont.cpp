// Realised TrueType fonts through FreeType: the font object, its transform, and its glyphs as
// one-bit bitmaps or as outline paths.
#include <ft2build.h>
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <new>

#include "os/win32k/engfontint.h"
#include "os/win32k/engobjhost.h"

namespace engobj {

namespace {

// Opens a font file image with FreeType and answers a driver's requests for glyphs, transform,
// metrics and file bytes from it. CreateFont builds the object and enters it in a set of live
// fonts; the calls that take a FONTOBJ go through AsFont, so a pointer outside that set gets null
// or zero. Glyph requests run under the font's own lock, because loading a glyph replaces the
// face's single glyph slot. Bitmaps are cached per glyph, while an outline is rebuilt at each
// request and replaces the previous one.
LiveSet& LiveFonts() {
  static LiveSet live;
  return live;
}

// One FreeType library for the process; it is only used under the library lock while faces
// are made and dropped.
std::mutex libraryLock;
FT_Library Library() {
  static FT_Library library = nullptr;
  static bool tried = false;
  if (!tried) {
    // Set before the attempt, so a failed start is remembered and later calls get null without
    // trying again.
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

// Atomic because CreateFont draws numbers from it after the library lock has been released.
std::atomic<ULONG> fontSerial{0};

// 26.6 to 28.4, device y growing downwards.
FIX ToFix(FT_Pos v) { return static_cast<FIX>(v / 4); }
// FreeType's y grows upwards, so it is negated here: (64, 128) in 26.6 becomes (16, -32) in 28.4.
POINTFIX ToPoint(const FT_Vector* v) { return {ToFix(v->x), ToFix(-v->y)}; }

struct OutlineBuilder {
  PATHOBJ* path;
  // The current point. FreeType does not pass a curve's start to the callbacks, and OutlineConicTo
  // needs it.
  POINTFIX last;
  bool open = false;
  // Collects failures of the path calls. The callbacks still return 0, so the walk runs to its end
  // and GlyphOutline answers with this flag.
  bool ok = true;
};

int OutlineMoveTo(const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
  // FreeType has no callback for the end of a contour, so a new start closes the figure before it;
  // GlyphOutline closes the last one.
  if (b->open) b->ok &= PATHOBJ_bCloseFigure(b->path) != FALSE;
  b->last = ToPoint(to);
  b->ok &= PATHOBJ_bMoveTo(b->path, b->last) != FALSE;
  b->open = true;
  return 0;
}

int OutlineLineTo(const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
  b->last = ToPoint(to);
  b->ok &= PATHOBJ_bPolyLineTo(b->path, &b->last, 1) != FALSE;
  return 0;
}

int OutlineCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
  POINTFIX pts[3] = {ToPoint(c1), ToPoint(c2), ToPoint(to)};
  b->ok &= PATHOBJ_bPolyBezierTo(b->path, pts, 3) != FALSE;
  b->last = pts[2];
  return 0;
}

// A quadratic curve is the cubic whose controls lie two thirds of the way to its control point.
int OutlineConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
  POINTFIX c = ToPoint(control), e = ToPoint(to), s = b->last;
  // With start 0, control 30 and end 60 on one axis, the cubic controls are 0 + 2 * 30 / 3 = 20
  // and 60 + 2 * -30 / 3 = 40.
  POINTFIX pts[3] = {{s.x + 2 * (c.x - s.x) / 3, s.y + 2 * (c.y - s.y) / 3},
                     {e.x + 2 * (c.x - e.x) / 3, e.y + 2 * (c.y - e.y) / 3},
                     e};
  b->ok &= PATHOBJ_bPolyBezierTo(b->path, pts, 3) != FALSE;
  b->last = e;
  return 0;
}

// The caller must hold the font's lock and read what it needs from the glyph slot before the next
// load overwrites it.
bool LoadGlyph(FontObject& font, HGLYPH hg, FT_Int32 flags) {
  if (hg >= static_cast<HGLYPH>(font.face->num_glyphs)) return false;
  return FT_Load_Glyph(font.face, hg, flags) == 0;
}

// Reads the slot as the last LoadGlyph left it, so the measures are hinted or not as that load
// was. It clears the whole record first; pointers to bits or a path must be set afterwards.
void FillGlyphData(FontObject& font, HGLYPH hg) {
  FT_GlyphSlot slot = font.face->glyph;
  GLYPHDATA& d = font.data;
  d = GLYPHDATA();
  d.hg = hg;
  d.fxD = ToFix(slot->advance.x);
  d.fxA = ToFix(slot->metrics.horiBearingX);
  d.fxAB = ToFix(slot->metrics.horiBearingX + slot->metrics.width);
  // The ink box is relative to the baseline with y downwards. A bearing of 640 and a height of 768
  // in 26.6 give a top of -160 and a bottom of 32 in 28.4.
  d.fxInkTop = -ToFix(slot->metrics.horiBearingY);
  d.fxInkBottom = ToFix(slot->metrics.height - slot->metrics.horiBearingY);
  // Left and top round down and right and bottom round up, so partly covered pixels count: fxA -5
  // gives -1, fxAB 37 gives 3.
  d.rclInk = {d.fxA >> 4, d.fxInkTop >> 4, (d.fxAB + 15) >> 4, (d.fxInkBottom + 15) >> 4};
  // From 4 fraction bits to 32: an advance of 10 pixels is 160 in 28.4, and 160 << 28 equals 10 <<
  // 32.
  d.ptqD.x = static_cast<int64_t>(d.fxD) << 28;
}

// Finds the glyph in the cache or renders and keeps it. A hit leaves font.data alone, so the
// caller copies the measures from the entry.
const FontObject::CachedGlyph* GlyphBits(FontObject& font, HGLYPH hg) {
  auto found = font.bits.find(hg);
  if (found != font.bits.end()) return &found->second;
  if (!LoadGlyph(font, hg, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return nullptr;
  const FT_Bitmap& bm = font.face->glyph->bitmap;
  // A blank glyph has no rows and passes whatever its pixel mode; it is cached with just a header.
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows != 0) return nullptr;
  size_t rowBytes = (bm.width + 7) / 8;
  FontObject::CachedGlyph glyph;
  // At least the whole structure, so a blank glyph still has a valid header. A 10 by 12 glyph
  // needs 2 * 12 = 24 bytes from aj on.
  glyph.bits.resize(std::max(sizeof(GLYPHBITS), offsetof(GLYPHBITS, aj) + rowBytes * bm.rows));
  auto* gb = reinterpret_cast<GLYPHBITS*>(glyph.bits.data());
  gb->ptlOrigin = {font.face->glyph->bitmap_left, -font.face->glyph->bitmap_top};
  gb->sizlBitmap = {static_cast<LONG>(bm.width), static_cast<LONG>(bm.rows)};
  // FreeType's rows lie pitch bytes apart, while the rows written here follow each other at
  // rowBytes.
  for (unsigned y = 0; y < bm.rows; ++y) {
    const BYTE* src = bm.buffer + static_cast<ptrdiff_t>(bm.pitch) * y;
    std::copy_n(src, rowBytes, gb->aj + rowBytes * y);
  }
  FillGlyphData(font, hg);
  glyph.data = font.data;
  FontObject::CachedGlyph& kept = font.bits.emplace(hg, std::move(glyph)).first->second;
  // The block's address is stable from here on: the map node owns it.
  kept.data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(kept.bits.data());
  return &kept;
}

bool GlyphOutline(FontObject& font, HGLYPH hg) {
  // Unhinted: the outline is the design scaled to the em, as a printer scales it itself.
  if (!LoadGlyph(font, hg, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) return false;
  if (font.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // The path given out by an earlier request dies here, so a driver must be done with it before
  // asking for another outline.
  EngDeletePath(font.outline);
  font.outline = EngCreatePath();
  if (font.outline == nullptr) return false;
  FT_Outline_Funcs funcs = {OutlineMoveTo, OutlineLineTo, OutlineConicTo, OutlineCubicTo, 0, 0};
  OutlineBuilder builder{font.outline, {0, 0}};
  if (FT_Outline_Decompose(&font.face->glyph->outline, &funcs, &builder) != 0) return false;
  if (builder.open) builder.ok &= PATHOBJ_bCloseFigure(font.outline) != FALSE;
  return builder.ok;
}

// Takes over the file bytes and answers null for an empty file, an em height outside 1 to 0x7FFF,
// or a face FreeType cannot open and scale.
FONTOBJ* CreateFont(std::vector<BYTE>&& file, ULONG face, ULONG emPixels, ULONG iUniq) {
  if (file.empty() || emPixels == 0 || emPixels > 0x7FFF || face > 0xFFFF) return nullptr;
  auto* font = new (std::nothrow) FontObject();
  if (font == nullptr) return nullptr;
  // FreeType reads a memory face from this buffer without copying it, so the bytes must outlive
  // the face.
  font->file = std::move(file);
  {
    std::lock_guard<std::mutex> hold(libraryLock);
    FT_Library library = Library();
    if (library == nullptr ||
        FT_New_Memory_Face(library, font->file.data(), static_cast<FT_Long>(font->file.size()),
                           static_cast<FT_Long>(face),
                           &font->face) != 0) {
      font->face = nullptr;
    }
  }
  // The last test also protects the division by units_per_EM below.
  bool usable = font->face != nullptr && FT_IS_SCALABLE(font->face) &&
                FT_Set_Pixel_Sizes(font->face, 0, emPixels) == 0 && font->face->units_per_EM != 0;
  bool built = false;
  try {
    built = usable && BuildIfiMetrics(*font);
  } catch (const std::bad_alloc&) {
    built = false;
  }
  if (!built) {
    if (font->face != nullptr) {
      std::lock_guard<std::mutex> hold(libraryLock);
      FT_Done_Face(font->face);
    }
    delete font;
    return nullptr;
  }
  font->emPixels = emPixels;
  // Design units to pixels: an em of 512 pixels over 2048 units gives 0.25.
  float scale = static_cast<float>(emPixels) / font->face->units_per_EM;
  XFORML notionalToDevice = {scale, 0, 0, scale, 0, 0};
  font->xform = EngHostCreateXform(&notionalToDevice);
  // Fresh ids start at 0x10001. The same id serves as iUniq, iTTUniq and iFile.
  ULONG id = iUniq != 0 ? iUniq : ++fontSerial + 0x10000;
  font->iUniq = id;
  font->iFace = 1;
  // Rounded up to whole pixels: 650 in 26.6 gives 713 >> 6 = 11.
  font->cxMax = static_cast<ULONG>((font->face->size->metrics.max_advance + 63) >> 6);
  font->flFontType = FO_TYPE_TRUETYPE;
  font->iTTUniq = id;
  font->iFile = id;
  font->sizLogResPpi = {600, 600};
  font->ulStyleSize = 0;
  font->pvConsumer = nullptr;
  font->pvProducer = nullptr;
  LiveFonts().Add(static_cast<FONTOBJ*>(font));
  return font;
}

}  // namespace

// The downcast is made just for pointers CreateFont registered; for others the answer is null.
FontObject* AsFont(FONTOBJ* pfo) {
  return LiveFonts().Has(pfo) ? static_cast<FontObject*>(pfo) : nullptr;
}

// The hinted advance in 26.6, or 0 when the glyph cannot be loaded, which leaves a string's pen
// where it was. The caller holds the font's lock.
int64_t GlyphAdvance(FontObject& font, HGLYPH hg) {
  if (!LoadGlyph(font, hg, FT_LOAD_TARGET_MONO)) return 0;
  return font.face->glyph->advance.x;
}

}  // namespace engobj

FONTOBJ* EngHostCreateFontFaceFromMemory(const BYTE* pjFile, ULONG cjFile, ULONG iFace, ULONG emPixels,
                                         ULONG iUniq) {
  if (pjFile == nullptr) return nullptr;
  try {
    return engobj::CreateFont(std::vector<BYTE>(pjFile, pjFile + cjFile), iFace, emPixels, iUniq);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

FONTOBJ* EngHostCreateFontFromMemory(const BYTE* pjFile, ULONG cjFile, ULONG emPixels, ULONG iUniq) {
  return EngHostCreateFontFaceFromMemory(pjFile, cjFile, 0, emPixels, iUniq);
}

FONTOBJ* EngHostCreateFontFace(const char* pszPath, ULONG iFace, ULONG emPixels, ULONG iUniq) {
  if (pszPath == nullptr) return nullptr;
  std::FILE* file = std::fopen(pszPath, "rb");
  if (file == nullptr) return nullptr;
  std::vector<BYTE> bytes;
  BYTE chunk[65536];
  size_t n;
  bool ok = true;
  try {
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  } catch (const std::bad_alloc&) {
    // Noted instead of returned at once, so that the file is still closed below.
    ok = false;
  }
  // A short read ends the loop both at the end of the file and on an error; only this test tells
  // them apart.
  ok = ok && !std::ferror(file);
  std::fclose(file);
  if (!ok) return nullptr;
  return engobj::CreateFont(std::move(bytes), iFace, emPixels, iUniq);
}

FONTOBJ* EngHostCreateFont(const char* pszPath, ULONG emPixels, ULONG iUniq) {
  return EngHostCreateFontFace(pszPath, 0, emPixels, iUniq);
}

void EngHostDeleteFont(FONTOBJ* pfo) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr) return;
  // Leaves the live set first, so later lookups no longer find the font. The face is dropped
  // before the object, whose file bytes it reads.
  engobj::LiveFonts().Remove(pfo);
  EngDeletePath(font->outline);
  EngHostDeleteXform(font->xform);
  {
    std::lock_guard<std::mutex> hold(engobj::libraryLock);
    FT_Done_Face(font->face);
  }
  delete font;
}

ULONG EngHostGlyphRequests(FONTOBJ* pfo) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr) return 0;
  std::lock_guard<std::mutex> hold(font->lock);
  return font->glyphRequests;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  return font == nullptr ? nullptr : font->xform;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  return font == nullptr ? nullptr : reinterpret_cast<IFIMETRICS*>(font->ifi.data());
}

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (pcjFile != nullptr) *pcjFile = font == nullptr ? 0 : static_cast<ULONG>(font->file.size());
  return font == nullptr ? nullptr : font->file.data();
}

// Answers one glyph a call, the first of phg, however large cGlyph is. The result points to the
// font's single data record, which a later request overwrites.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  if (ppvGlyph != nullptr) *ppvGlyph = nullptr;
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr || cGlyph == 0 || phg == nullptr || ppvGlyph == nullptr) return 0;
  std::lock_guard<std::mutex> hold(font->lock);
  // Counted before the mode and the glyph are tried, so a request that fails there still counts.
  ++font->glyphRequests;
  try {
    HGLYPH hg = *phg;
    if (iMode == FO_GLYPHBITS) {
      const engobj::FontObject::CachedGlyph* glyph = engobj::GlyphBits(*font, hg);
      if (glyph == nullptr) return 0;
      font->data = glyph->data;
    } else if (iMode == FO_PATHOBJ) {
      if (!engobj::GlyphOutline(*font, hg)) return 0;
      // Uses the unhinted glyph GlyphOutline left in the slot. The path pointer is set after it
      // because this call clears the record.
      engobj::FillGlyphData(*font, hg);
      font->data.gdf.ppo = font->outline;
    } else {
      return 0;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  *ppvGlyph = &font->data;
  return 1;
}
