// Strings of glyphs: a line of text laid out with a font's hinted advances, and the
// enumeration of its glyph positions in batches.
#include <algorithm>
#include <new>

#include "os/win32k/engfontint.h"
#include "os/win32k/engobjhost.h"

namespace engobj {

namespace {

// Lays out text as glyph positions and hands them to a driver, either whole through pgp or in
// batches. EngHostCreateString maps characters to glyphs and moves a pen by each hinted advance;
// STROBJ_bEnum then reads the stored positions through a cursor kept in the string, which
// STROBJ_vEnumStart rewinds. Strings made here are kept in a live set until they are deleted.
LiveSet& LiveStrings() {
  static LiveSet live;
  return live;
}

// Positions handed out a batch at a time when the driver must enumerate them.
constexpr size_t kBatch = 16;

}  // namespace

StringObject* AsString(STROBJ* pstro) {
  return LiveStrings().Has(pstro) ? static_cast<StringObject*>(pstro) : nullptr;
}

}  // namespace engobj

STROBJ* EngHostCreateString(FONTOBJ* pfo, const WCHAR* pwsz, ULONG c, POINTL ptlOrigin,
                            BOOL bPositions) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr || (pwsz == nullptr && c != 0)) return nullptr;
  auto* str = new (std::nothrow) engobj::StringObject();
  if (str == nullptr) return nullptr;
  try {
    str->text.assign(pwsz, pwsz + c);
    str->text.push_back(0);
    str->glyphs.resize(c);
    // Loading glyphs for their advances changes the face's slot, which glyph requests use too.
    std::lock_guard<std::mutex> hold(font->lock);
    int64_t pen = static_cast<int64_t>(ptlOrigin.x) * 64;  // 26.6
    for (ULONG i = 0; i < c; ++i) {
      HGLYPH hg = FT_Get_Char_Index(font->face, pwsz[i]);
      // Rounds to the nearest pixel while the pen keeps its fraction: from origin 10, an advance
      // of 650 makes the pen 1290, and 1322 >> 6 = 20.
      LONG x = static_cast<LONG>((pen + 32) >> 6);
      str->glyphs[i] = {hg, nullptr, {x, ptlOrigin.y}};
      pen += engobj::GlyphAdvance(*font, hg);
    }
    const FT_Size_Metrics& metrics = font->face->size->metrics;
    // Each extent rounds outwards. The descender is negative below the baseline: -130 gives (130 +
    // 63) >> 6 = 3 rows under it.
    str->rclBkGround = {ptlOrigin.x, ptlOrigin.y - static_cast<LONG>((metrics.ascender + 63) >> 6),
                        static_cast<LONG>((pen + 63) >> 6),
                        ptlOrigin.y + static_cast<LONG>((-metrics.descender + 63) >> 6)};
  } catch (const std::bad_alloc&) {
    delete str;
    return nullptr;
  }
  str->cGlyphs = c;
  str->flAccel = SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT;
  str->ulCharInc = 0;
  // Null here is what makes STROBJ_bEnum deal out batches.
  str->pgp = bPositions ? str->glyphs.data() : nullptr;
  str->pwszOrg = str->text.data();
  engobj::LiveStrings().Add(static_cast<STROBJ*>(str));
  return str;
}

void EngHostDeleteString(STROBJ* pstro) {
  engobj::StringObject* str = engobj::AsString(pstro);
  if (str == nullptr) return;
  engobj::LiveStrings().Remove(pstro);
  delete str;
}

void STROBJ_vEnumStart(STROBJ* pstro) {
  engobj::StringObject* str = engobj::AsString(pstro);
  if (str != nullptr) str->enumNext = 0;
}

// TRUE means more follows, so the last batch arrives with FALSE and the caller must use *pc before
// it tests the result. For 40 glyphs: 16 and TRUE, 16 and TRUE, 8 and FALSE.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  if (pc == nullptr || ppgpos == nullptr) return FALSE;
  *pc = 0;
  *ppgpos = nullptr;
  if (pstro == nullptr) return FALSE;
  engobj::StringObject* str = engobj::AsString(pstro);
  // A string with its positions in hand (a driver's copy among them) comes in one batch.
  if (str == nullptr || pstro->pgp != nullptr) {
    if (pstro->pgp == nullptr) return FALSE;
    *pc = pstro->cGlyphs;
    *ppgpos = pstro->pgp;
    return FALSE;
  }
  // The min keeps the unsigned subtraction from wrapping. A call after the end gives no glyphs and
  // FALSE.
  size_t left = str->glyphs.size() - std::min(str->enumNext, str->glyphs.size());
  size_t n = std::min(left, engobj::kBatch);
  *pc = static_cast<ULONG>(n);
  *ppgpos = n != 0 ? str->glyphs.data() + str->enumNext : nullptr;
  str->enumNext += n;
  return str->enumNext < str->glyphs.size() ? TRUE : FALSE;
}

// Moves the same cursor as STROBJ_bEnum, so mixing the two calls continues one enumeration.
BOOL STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  return STROBJ_bEnum(pstro, pc, ppgpos);
}

DWORD STROBJ_dwGetCodePage(STROBJ*) { return 1252; }
