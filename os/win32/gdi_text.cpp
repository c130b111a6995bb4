// Text on a DC: the DC's font realised at its height in device units, the string laid out by
// the engine with the font's advances (widened by the font's width, then moved by the character
// extra or the caller's advances), placed by the text alignment along the font's escapement, and
// drawn by EngTextOut through the DC's clip, or from the glyphs' outlines when turned or widened.
#include "os/win32/gdi_text.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/utf.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct StringOwner {
  STROBJ* p = nullptr;
  ~StringOwner() {
    if (p) EngHostDeleteString(p);
  }
};

const GdiRealFont* RealFontOf(GdiDc& dc) {
  const GdiRealFont* real = dc.state.font->Realise(dc.HeightToDevice(dc.state.font->logFont.lfHeight));
  if (!real) EngSetLastError(ERROR_FILE_NOT_FOUND);
  return real;
}

// A stretch of the text drawn in one face: the font's own, or a fallback that holds letters the
// font's face lacks, as GDI links a face to others for the scripts it has no glyphs of.
struct TextRun {
  const GdiRealFont* real = nullptr;
  ULONG start = 0;
  ULONG count = 0;
};

// The units of the text each character begins at, and the text's length after the last: a pair
// of surrogates is one character, one glyph of the font.
std::vector<ULONG> CharacterStarts(const WCHAR* text, ULONG c) {
  std::vector<ULONG> starts;
  starts.reserve(size_t{c} + 1);
  for (size_t i = 0; i < c; ++i) {
    starts.push_back(static_cast<ULONG>(i));
    (void)CharacterAt(text, c, &i);
  }
  starts.push_back(c);
  return starts;
}

// The runs of the text: each character in the font's face when it has a glyph there, else in the
// first fallback face that has one (a character no face holds stays with the font's face, which
// draws its missing-glyph box).  One run of the font's face for text it holds whole.  A run's
// start and count are in the text's units.  False without memory.
bool SplitRuns(GdiDc& dc, const GdiRealFont& primary, const WCHAR* text, ULONG c, std::vector<TextRun>& runs) {
  runs.clear();
  const std::vector<ULONG> starts = CharacterStarts(text, c);
  const size_t characters = starts.size() - 1;
  std::vector<uint8_t> face;  // 0 the font's own, else 1 + the fallback's index; one a character
  {
    StringOwner own;
    own.p = EngHostCreateString(primary.font, text, c, POINTL{0, 0}, TRUE);
    if (!own.p) return c == 0 ? (runs.push_back(TextRun{&primary, 0, 0}), true) : false;
    if (own.p->cGlyphs != characters) return false;
    std::vector<bool> open(characters, false);
    bool lacking = false;
    for (size_t k = 0; k < characters; ++k) {
      open[k] = own.p->pgp[k].hg == 0 && text[starts[k]] >= 0x20;
      lacking |= open[k];
    }
    if (!lacking) {
      runs.push_back(TextRun{&primary, 0, c});
      return true;
    }
    face.assign(characters, 0);
    for (size_t index = 0; index < GdiHostFallbackCount() && lacking; ++index) {
      const GdiRealFont* fallback = dc.state.font->RealiseFallback(index, primary.em);
      if (!fallback) continue;
      StringOwner other;
      other.p = EngHostCreateString(fallback->font, text, c, POINTL{0, 0}, TRUE);
      if (!other.p || other.p->cGlyphs != characters) return false;
      lacking = false;
      for (size_t k = 0; k < characters; ++k) {
        if (!open[k] || other.p->pgp[k].hg == 0) {
          lacking |= open[k];
          continue;
        }
        face[k] = static_cast<uint8_t>(1 + index);
        open[k] = false;
      }
    }
  }
  for (size_t k = 0; k < characters;) {
    size_t end = k + 1;
    while (end < characters && face[end] == face[k]) ++end;
    const GdiRealFont* real = face[k] == 0 ? &primary : dc.state.font->RealiseFallback(face[k] - 1, primary.em);
    runs.push_back(TextRun{real, starts[k], starts[end] - starts[k]});
    k = end;
  }
  return true;
}

// The string's glyphs with their origins on a baseline through (0, 0), in device units, and its
// advance width.  The font's own advances are widened by the width factor; the caller's
// advances (one a unit of the text, a character beyond the BMP moving by both of its units') and
// the character extra are the caller's units as they stand.  False without memory.
bool LayOut(GdiDc& dc, const GdiRealFont& real, const WCHAR* text, ULONG c, const INT* dx, StringOwner& str,
            LONG& width) {
  const double factor = WidthFactorOf(dc, real);
  str.p = EngHostCreateString(real.font, text, c, POINTL{0, 0}, TRUE);
  if (!str.p) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  GLYPHPOS* glyphs = str.p->pgp;
  const ULONG count = str.p->cGlyphs;
  if (dx) {
    const std::vector<ULONG> starts = CharacterStarts(text, c);
    LONG pen = 0;
    for (ULONG k = 0; k < count && k + 1 < starts.size(); ++k) {
      glyphs[k].ptl.x = pen;
      for (ULONG i = starts[k]; i < starts[k + 1]; ++i) pen += dc.WidthToDevice(dx[i]) * (dx[i] < 0 ? -1 : 1);
    }
    width = pen;
    return true;
  }
  const LONG extra = dc.WidthToDevice(dc.state.charExtra) * (dc.state.charExtra < 0 ? -1 : 1);
  for (ULONG i = 0; i < count; ++i) {
    glyphs[i].ptl.x = std::lround(glyphs[i].ptl.x * factor) + extra * static_cast<LONG>(i);
  }
  width = std::lround(str.p->rclBkGround.right * factor) + extra * static_cast<LONG>(count);
  return true;
}

// A line of the font (underline or strike-out) across the text, `position` font units above
// the baseline.
TextBand BandOf(const GdiRealFont& real, const IFIMETRICS& ifi, FWORD position, FWORD size) {
  TextBand band;
  band.top = -static_cast<LONG>(static_cast<int64_t>(position) * real.em / ifi.fwdUnitsPerEm);
  band.thickness = std::max<LONG>(1, static_cast<LONG>(static_cast<int64_t>(size) * real.em / ifi.fwdUnitsPerEm));
  return band;
}

TextBands BandsOf(const GdiDc& dc, const GdiRealFont& real) {
  TextBands bands;
  const IFIMETRICS* ifi = FONTOBJ_pifi(real.font);
  if (!ifi || ifi->fwdUnitsPerEm <= 0) return bands;
  if (dc.state.font->logFont.lfUnderline) {
    bands.band[bands.count++] = BandOf(real, *ifi, ifi->fwdUnderscorePosition, ifi->fwdUnderscoreSize);
  }
  if (dc.state.font->logFont.lfStrikeOut) {
    bands.band[bands.count++] = BandOf(real, *ifi, ifi->fwdStrikeoutPosition, ifi->fwdStrikeoutSize);
  }
  return bands;
}

// Tenths of a degree, counterclockwise, as a cosine and a sine; whole quarter turns exactly.
void Direction(LONG tenths, double& cosine, double& sine) {
  const LONG t = ((tenths % 3600) + 3600) % 3600;
  if (t % 900 == 0) {
    static const double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
    cosine = kCos[t / 900];
    sine = kSin[t / 900];
    return;
  }
  const double a = t * M_PI / 1800.0;
  cosine = std::cos(a);
  sine = std::sin(a);
}

// A point of the text's frame (u along the baseline, v downwards across it) from the anchor.
POINT Along(POINT anchor, const GdiTextLine& line, LONG u, LONG v) {
  return POINT{anchor.x + static_cast<LONG>(std::lround(u * line.cosE + v * line.sinE)),
               anchor.y + static_cast<LONG>(std::lround(-u * line.sinE + v * line.cosE))};
}

// Adds the text call to a printer DC's log, with the file of the face that draws it.
void Record(GdiDc& dc, const char* name, POINT anchor, POINT start, UINT options, const RECTL* rect, const WCHAR* text,
            ULONG c, const INT* dx, const std::string& fontFile, unsigned fontFace) {
  if (!dc.printer) return;
  GdiPrinterCall call = NewPrinterCall(dc, name);
  call.points = {anchor, start};
  if (rect) call.rect = *rect;
  call.options = options;
  if (c) call.text.assign(text, text + c);
  for (ULONG i = 0; dx && i < c; ++i) call.dx.push_back(dc.WidthToDevice(dx[i]) * (dx[i] < 0 ? -1 : 1));
  call.fontFile = fontFile;
  call.fontFace = fontFace;
  RecordPrinterCall(dc, std::move(call));
}

// The runs of a text, each laid out in its face; their strings are the layout's own.
struct LaidOut {
  std::vector<TextRun> runs;
  std::vector<STROBJ*> strings;
  std::vector<LONG> widths;
  LONG width = 0;
  ~LaidOut() {
    for (STROBJ* str : strings) EngHostDeleteString(str);
  }
};

bool LayOutRuns(GdiDc& dc, const GdiRealFont& primary, const WCHAR* text, ULONG c, const INT* dx, LaidOut& laid) {
  if (!SplitRuns(dc, primary, text, c, laid.runs)) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  for (const TextRun& run : laid.runs) {
    StringOwner str;
    LONG width = 0;
    if (!LayOut(dc, *run.real, text + run.start, run.count, dx ? dx + run.start : nullptr, str, width)) return false;
    laid.strings.push_back(str.p);
    str.p = nullptr;
    laid.widths.push_back(width);
    laid.width += width;
  }
  return true;
}

// Draws one run whose baseline starts at line.start, through the clip.
BOOL DrawRun(GdiDc& dc, GdiTextLine& line, CLIPOBJ* clip, const RECTL* opaque, bool boxOpaque, bool turned) {
  const GdiRealFont* real = line.real;
  const TextBands bands = line.width > 0 ? BandsOf(dc, *real) : TextBands{};
  if (turned) {
    const BOOL done = DrawTurnedText(dc, line, clip, opaque, boxOpaque, bands);
    if (!done) EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return done;
  }
  STROBJ* str = line.str;
  const LONG left = line.start.x, baseline = line.start.y, width = line.width;
  for (ULONG i = 0; i < str->cGlyphs; ++i) {
    str->pgp[i].ptl.x += left;
    str->pgp[i].ptl.y += baseline;
  }
  RECTL box{left, baseline - real->ascent, left + width, baseline + real->descent};
  str->rclBkGround = box;
  RECTL lines[2] = {};
  for (int i = 0; i < bands.count; ++i) {
    const LONG top = baseline + bands.band[i].top;
    lines[i] = RECTL{left, top, left + width, top + bands.band[i].thickness};
  }
  BOOL done = FALSE;
  BRUSHOBJ* fore = EngHostCreateSolidBrush(dc.DeviceColor(dc.state.textColor));
  BRUSHOBJ* back = EngHostCreateSolidBrush(dc.DeviceColor(dc.state.backColor));
  if (fore && back) {
    POINTL origin{0, 0};
    RECTL given = opaque ? *opaque : RECTL{};
    RECTL* opaqueRect = opaque ? &given : boxOpaque ? &box : nullptr;
    std::lock_guard<std::mutex> glyphs(*real->glyphLock);
    done = EngTextOut(dc.bitmap->bits, str, real->font, clip, bands.count ? lines : nullptr, opaqueRect, fore, back,
                      &origin, R2_COPYPEN | (R2_COPYPEN << 8));
  } else {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (fore) EngHostDeleteBrush(fore);
  if (back) EngHostDeleteBrush(back);
  return done;
}

BOOL DrawText(GdiDc& dc, const char* name, INT x, INT y, UINT options, const RECT* lprect, const WCHAR* text, ULONG c,
              const INT* dx) {
  if (c != 0 && !text) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const GdiRealFont* real = RealFontOf(dc);
  if (!real) return FALSE;
  LaidOut laid;
  if (!LayOutRuns(dc, *real, text, c, dx, laid)) return FALSE;
  const LONG width = laid.width;

  GdiTextLine line;
  line.real = real;
  line.width = width;
  line.widthFactor = WidthFactorOf(dc, *real);
  const LOGFONTW& lf = dc.state.font->logFont;
  Direction(lf.lfEscapement, line.cosE, line.sinE);
  // A compatible DC turns the glyphs with the baseline; an advanced one by their orientation.
  Direction(dc.state.graphicsMode == GM_ADVANCED ? lf.lfOrientation : lf.lfEscapement, line.cosO, line.sinO);

  // Alignment in the text's own frame: along the baseline for left, centre and right, across it
  // for top, baseline and bottom; the font's own face gives the line's ascent and descent.
  const UINT align = dc.state.textAlign;
  const bool updateCp = (align & TA_UPDATECP) != 0;
  const POINT anchor = dc.ToDevice(updateCp ? dc.state.current : POINT{x, y});
  LONG u = 0;
  if ((align & TA_CENTER) == TA_CENTER) {
    u = -width / 2;
  } else if (align & TA_RIGHT) {
    u = -width;
  }
  LONG v = real->ascent;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    v = 0;
  } else if (align & TA_BOTTOM) {
    v = -real->descent;
  }
  line.start = Along(anchor, line, u, v);
  if (updateCp) {
    // The current position moves past the text, or back before it when the text ends there.
    const LONG moved = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -width : width;
    dc.state.current = dc.ToLogical(Along(anchor, line, moved, 0));
  }

  RECT area = dc.DrawableArea();
  RECTL given{0, 0, 0, 0};
  if (lprect) given = dc.RectToDevice(lprect->left, lprect->top, lprect->right, lprect->bottom);
  // Each run is its own call to the printer, in its own face, as GDI hands a linked face's
  // glyphs to the driver.
  LONG along = u;
  for (size_t k = 0; k < laid.runs.size(); ++k) {
    const TextRun& run = laid.runs[k];
    Record(dc, name, anchor, Along(anchor, line, along, v), options, lprect ? &given : nullptr, text + run.start,
           run.count, dx ? dx + run.start : nullptr, run.real == real ? std::string() : run.real->file, run.real->face);
    along += laid.widths[k];
  }
  if (lprect && (options & ETO_CLIPPED)) area = IntersectRect(area, given);
  if (IsEmptyRect(area)) return TRUE;
  CLIPOBJ* clip = EngCreateClip();
  if (!clip || !EngHostSetClipRegion(clip, &area, 1)) {
    if (clip) EngDeleteClip(clip);
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // ETO_OPAQUE paints the caller's rectangle in the background colour, which then stands for
  // the text's own box; otherwise an opaque background mode paints the box.
  const RECTL* opaque = lprect && (options & ETO_OPAQUE) ? &given : nullptr;
  const bool boxOpaque = !opaque && dc.state.backMode == OPAQUE && width > 0;
  BOOL done = TRUE;
  along = u;
  for (size_t k = 0; k < laid.runs.size() && done; ++k) {
    GdiTextLine runLine = line;
    runLine.real = laid.runs[k].real;
    runLine.str = laid.strings[k];
    runLine.width = laid.widths[k];
    runLine.widthFactor = WidthFactorOf(dc, *runLine.real);
    runLine.start = Along(anchor, line, along, v);
    along += laid.widths[k];
    const bool turned =
        runLine.sinE != 0 || runLine.cosE != 1 || runLine.sinO != 0 || runLine.cosO != 1 || runLine.widthFactor != 1;
    // The caller's rectangle is painted once, under the first run.
    done = DrawRun(dc, runLine, clip, k == 0 ? opaque : nullptr, boxOpaque, turned);
  }
  EngDeleteClip(clip);
  return done;
}

}  // namespace

UINT SetTextAlign(HDC hdc, UINT align) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  const UINT old = dc->state.textAlign;
  dc->state.textAlign = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
  return old;
}

UINT GetTextAlign(HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  return dc->state.textAlign;
}

INT SetTextCharacterExtra(HDC hdc, INT extra) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return static_cast<INT>(0x80000000);
  }
  const INT old = dc->state.charExtra;
  dc->state.charExtra = extra;
  return old;
}

INT GetTextCharacterExtra(HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return static_cast<INT>(0x80000000);
  }
  return dc->state.charExtra;
}

BOOL GetTextExtentPoint32W(HDC hdc, const WCHAR* lpString, INT c, LPSIZE psizl) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || c < 0 || !psizl || (c > 0 && !lpString)) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const GdiRealFont* real = RealFontOf(*dc);
  if (!real) return FALSE;
  LaidOut laid;
  if (!LayOutRuns(*dc, *real, lpString, static_cast<ULONG>(c), nullptr, laid)) return FALSE;
  const LONG width = laid.width;
  const POINT origin = dc->ToLogical(POINT{0, 0});
  const POINT corner = dc->ToLogical(POINT{width, real->ascent + real->descent});
  *psizl = SIZE{std::abs(corner.x - origin.x), std::abs(corner.y - origin.y)};
  return TRUE;
}

BOOL TextOutW(HDC hdc, INT x, INT y, const WCHAR* lpString, INT c) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || c < 0) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DrawText(*dc, "TextOutW", x, y, 0, nullptr, lpString, static_cast<ULONG>(c), nullptr);
}

BOOL ExtTextOutW(HDC hdc, INT x, INT y, UINT options, const RECT* lprect, const WCHAR* lpString, UINT c,
                 const INT* lpDx) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || c > 0x7FFFFFFF) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DrawText(*dc, "ExtTextOutW", x, y, options, lprect, lpString, c, lpDx);
}
