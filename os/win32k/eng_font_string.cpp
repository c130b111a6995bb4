// Strings of glyphs: a line of text laid out with a font's hinted advances along its baseline,
// with the code page it came from, and the enumeration of its glyph positions in batches.
#include <algorithm>
#include <cmath>
#include <new>

#include "os/win32k/eng_code_page.h"
#include "os/win32k/eng_font_internal.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/utf.h"

namespace engobj {

namespace {

LiveSet& LiveStrings() {
  static LiveSet live;
  return live;
}

// Positions handed out a batch at a time when the driver must enumerate them.
constexpr size_t kBatch = 16;

}  // namespace

StringObject* AsString(STROBJ* pstro) { return LiveStrings().Has(pstro) ? static_cast<StringObject*>(pstro) : nullptr; }

}  // namespace engobj

STROBJ* EngHostCreateStringEx(FONTOBJ* pfo, const WCHAR* pwsz, ULONG c, POINTL ptlOrigin, BOOL bPositions,
                              DWORD dwCodePage, FLONG flOptions) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr || (pwsz == nullptr && c != 0) ||
      (flOptions & ~(SO_GLYPHINDEX_TEXTOUT | SO_DO_NOT_SUBSTITUTE_DEVICE_FONT)) != 0) {
    return nullptr;
  }
  const bool glyphIndices = (flOptions & SO_GLYPHINDEX_TEXTOUT) != 0;
  auto* str = new (std::nothrow) engobj::StringObject();
  if (str == nullptr) return nullptr;
  try {
    // One glyph a character: a pair of surrogates is one character beyond the BMP, looked up
    // whole, and the text the driver is shown holds one unit a glyph (the pair's high half, which
    // no 16-bit code set covers, stands for it).  Glyph indices are one unit each.
    std::vector<char32_t> characters;
    characters.reserve(c);
    str->text.reserve(size_t{c} + 1);
    for (size_t i = 0; i < c; ++i) {
      const char32_t character = glyphIndices ? char32_t{pwsz[i]} : CharacterAt(pwsz, c, &i);
      characters.push_back(character);
      str->text.push_back(character > 0xFFFF ? HighSurrogate(character) : static_cast<WCHAR>(character));
    }
    str->text.push_back(0);
    str->glyphs.resize(characters.size());
    std::lock_guard<std::mutex> hold(font->lock);
    // The pen in 26.6 device pixels.
    const int64_t x0 = static_cast<int64_t>(ptlOrigin.x) * 64, y0 = static_cast<int64_t>(ptlOrigin.y) * 64;
    int64_t penX = x0, penY = y0;
    for (size_t i = 0; i < characters.size(); ++i) {
      HGLYPH hg = glyphIndices ? HGLYPH{characters[i]} : FT_Get_Char_Index(font->face, characters[i]);
      str->glyphs[i] = {hg, nullptr, {static_cast<LONG>((penX + 32) >> 6), static_cast<LONG>((penY + 32) >> 6)}};
      const engobj::DeviceVector advance = engobj::GlyphAdvance(*font, hg);
      penX += advance.x;
      penY += advance.y;
    }
    str->end = {static_cast<LONG>((penX + 32) >> 6), static_cast<LONG>((penY + 32) >> 6)};
    // The box from the ascender above the baseline to the descender below it, along the
    // whole run, bounded on the device; "up" is the device's image of the notional up.
    const FT_Size_Metrics& metrics = font->face->size->metrics;
    const double up = static_cast<double>(metrics.ascender), down = static_cast<double>(-metrics.descender);
    const double upX = font->upX, upY = font->upY;
    const double xs[] = {double(x0), double(penX)}, ys[] = {double(y0), double(penY)};
    double left = xs[0], right = xs[0], top = ys[0], bottom = ys[0];
    for (int end = 0; end < 2; ++end) {
      for (double reach : {up, -down}) {
        const double x = xs[end] + upX * reach, y = ys[end] + upY * reach;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    str->rclBkGround = {static_cast<LONG>(std::floor(left / 64)), static_cast<LONG>(std::floor(top / 64)),
                        static_cast<LONG>(std::ceil(right / 64)), static_cast<LONG>(std::ceil(bottom / 64))};
  } catch (const std::bad_alloc&) {
    delete str;
    return nullptr;
  }
  FLONG axis = 0;
  if (font->baselineY == 0) axis = SO_HORIZONTAL | (font->baselineX < 0 ? SO_REVERSED : 0);
  if (font->baselineX == 0) axis = SO_VERTICAL | (font->baselineY < 0 ? SO_REVERSED : 0);
  str->cGlyphs = static_cast<ULONG>(str->glyphs.size());
  str->flAccel = axis | SO_FLAG_DEFAULT_PLACEMENT | flOptions;
  str->ulCharInc = 0;
  str->pgp = bPositions ? str->glyphs.data() : nullptr;
  str->pwszOrg = str->text.data();
  str->codePage = dwCodePage;
  engobj::LiveStrings().Add(static_cast<STROBJ*>(str));
  return str;
}

STROBJ* EngHostCreateString(FONTOBJ* pfo, const WCHAR* pwsz, ULONG c, POINTL ptlOrigin, BOOL bPositions) {
  return EngHostCreateStringEx(pfo, pwsz, c, ptlOrigin, bPositions, 1252, 0);
}

void EngHostDeleteString(STROBJ* pstro) {
  engobj::StringObject* str = engobj::AsString(pstro);
  if (str == nullptr) return;
  engobj::LiveStrings().Remove(pstro);
  delete str;
}

BOOL EngHostGetStringEnd(STROBJ* pstro, POINTL* pptlEnd) {
  engobj::StringObject* str = engobj::AsString(pstro);
  if (str == nullptr || pptlEnd == nullptr) return FALSE;
  *pptlEnd = str->end;
  return TRUE;
}

void STROBJ_vEnumStart(STROBJ* pstro) {
  engobj::StringObject* str = engobj::AsString(pstro);
  if (str != nullptr) str->enumNext = 0;
}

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
  size_t left = str->glyphs.size() - std::min(str->enumNext, str->glyphs.size());
  size_t n = std::min(left, engobj::kBatch);
  *pc = static_cast<ULONG>(n);
  *ppgpos = n != 0 ? str->glyphs.data() + str->enumNext : nullptr;
  str->enumNext += n;
  return str->enumNext < str->glyphs.size() ? TRUE : FALSE;
}

BOOL STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) { return STROBJ_bEnum(pstro, pc, ppgpos); }

// A string the host did not make has no code page to tell: it answers the machine's ANSI page.
DWORD STROBJ_dwGetCodePage(STROBJ* pstro) {
  engobj::StringObject* str = engobj::AsString(pstro);
  return str != nullptr ? str->codePage : EngHostAnsiCodePage();
}
