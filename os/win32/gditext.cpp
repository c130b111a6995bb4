// Text on a DC: the DC's font realised at its height in device units, the string laid out by
// the engine with the font's advances (then moved by the character extra or the caller's
// advances), placed by the text alignment and drawn by EngTextOut through the DC's clip.
#include "os/win32/gdiobjects.h"

#include "os/win32k/engdebug.h"
#include "os/win32k/engdraw.h"
#include "os/win32k/engobjhost.h"

#include <cstdlib>

namespace {

// Owns the engine string for one call. LayOut fills p, and the callers, DrawText and
// GetTextExtentPoint32W, keep the owner on their stack, so every early return frees the string. It
// can be copied, but two owners of one p would delete it twice, so it is passed by reference.
struct StringOwner {
  STROBJ* p = nullptr;
  ~StringOwner() {
    if (p) EngHostDeleteString(p);
  }
};

// The height is converted through the DC on each call, so a changed mapping is picked up by the
// next draw or measurement. Null means the last error is already set and the caller just returns.
const GdiRealFont* RealFontOf(GdiDc& dc) {
  const GdiRealFont* real = dc.state.font->Realise(dc.HeightToDevice(dc.state.font->logFont.lfHeight));
  if (!real) EngSetLastError(ERROR_FILE_NOT_FOUND);
  return real;
}

// The string's glyphs with their origins on a baseline through (0, 0), in device units, and its
// advance width.  False without memory.
bool LayOut(GdiDc& dc, const GdiRealFont& real, const WCHAR* text, ULONG c, const INT* dx, StringOwner& str,
            LONG& width) {
  str.p = EngHostCreateString(real.font, text, c, POINTL{0, 0}, TRUE);
  if (!str.p) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  GLYPHPOS* glyphs = str.p->pgp;
  if (dx) {
    LONG pen = 0;
    for (ULONG i = 0; i < c; ++i) {
      // The caller's advances replace the font's positions outright, and this path returns before
      // the character extra is applied. Advances that convert to 10, -3 and 5 put the glyphs at 0,
      // 10 and 7 and give a width of 12.
      glyphs[i].ptl.x = pen;
      pen += dc.WidthToDevice(dx[i]) * (dx[i] < 0 ? -1 : 1);
    }
    width = pen;
    return true;
  }
  const LONG extra = dc.WidthToDevice(dc.state.charExtra) * (dc.state.charExtra < 0 ? -1 : 1);
  // Glyph i has i extras before it, while the width also counts one after the last glyph: an extra
  // of 2 over three glyphs shifts them by 0, 2 and 4 and widens the line by 6.
  for (ULONG i = 0; i < c; ++i) glyphs[i].ptl.x += extra * static_cast<LONG>(i);
  width = str.p->rclBkGround.right + extra * static_cast<LONG>(c);
  return true;
}

// A line of the font (underline or strike-out) across the text, `position` font units above
// the baseline.
RECTL LineAcross(const GdiRealFont& real, const IFIMETRICS& ifi, FWORD position, FWORD size, LONG left, LONG width,
                 LONG baseline) {
  // The product is taken in 64 bits before the division, which truncates toward zero. With em 16
  // and 2048 units per em, a position of -200 gives -1, so the top is one pixel below the
  // baseline. The caller must have checked that fwdUnitsPerEm is above zero.
  const LONG top = baseline - static_cast<LONG>(static_cast<int64_t>(position) * real.em / ifi.fwdUnitsPerEm);
  LONG thickness = static_cast<LONG>(static_cast<int64_t>(size) * real.em / ifi.fwdUnitsPerEm);
  // A size of 100 units at that scale truncates to 0; the minimum keeps the line visible in small
  // fonts.
  if (thickness < 1) thickness = 1;
  return RECTL{left, top, left + width, top + thickness};
}

BOOL DrawText(GdiDc& dc, INT x, INT y, UINT options, const RECT* lprect, const WCHAR* text, ULONG c,
              const INT* dx) {
  if (c != 0 && !text) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const GdiRealFont* real = RealFontOf(dc);
  if (!real) return FALSE;
  StringOwner str;
  LONG width = 0;
  if (!LayOut(dc, *real, text, c, dx, str, width)) return FALSE;

  const POINT anchor = dc.ToDevice(POINT{x, y});
  const UINT align = dc.state.textAlign;
  LONG left = anchor.x;
  // TA_CENTER contains the TA_RIGHT bit, so it is compared whole and tested first; otherwise
  // centred text would be taken as right-aligned. TA_BASELINE and TA_BOTTOM below are related in
  // the same way.
  if ((align & TA_CENTER) == TA_CENTER) {
    left -= width / 2;
  } else if (align & TA_RIGHT) {
    left -= width;
  }
  // Default is top alignment: the anchor is the top of the cell, so the baseline lies one ascent
  // below it.
  LONG baseline = anchor.y + real->ascent;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    baseline = anchor.y;
  } else if (align & TA_BOTTOM) {
    baseline = anchor.y - real->descent;
  }
  // LayOut placed the glyphs from (0, 0); the shift has to wait until the width has settled the
  // alignment.
  for (ULONG i = 0; i < c; ++i) {
    str.p->pgp[i].ptl.x += left;
    str.p->pgp[i].ptl.y += baseline;
  }
  RECTL box{left, baseline - real->ascent, left + width, baseline + real->descent};
  str.p->rclBkGround = box;

  RECT area = dc.DrawableArea();
  RECTL given{0, 0, 0, 0};
  if (lprect) given = dc.RectToDevice(lprect->left, lprect->top, lprect->right, lprect->bottom);
  if (lprect && (options & ETO_CLIPPED)) area = IntersectRect(area, given);
  // Nothing visible to paint counts as success, and leaves before any clip or brush exists.
  if (IsEmptyRect(area)) return TRUE;
  CLIPOBJ* clip = EngCreateClip();
  if (!clip || !EngHostSetClipRegion(clip, &area, 1)) {
    if (clip) EngDeleteClip(clip);
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // ETO_OPAQUE paints the caller's rectangle in the background colour, which then stands for
  // the text's own box; otherwise an opaque background mode paints the box.
  RECTL* opaque = nullptr;
  if (lprect && (options & ETO_OPAQUE)) {
    opaque = &given;
  } else if (dc.state.backMode == OPAQUE && width > 0) {
    opaque = &box;
  }
  // At most two entries are filled, so the last stays all zero, which is how EngTextOut finds the
  // end of the list.
  RECTL lines[3] = {};
  int nLines = 0;
  const IFIMETRICS* ifi = FONTOBJ_pifi(real->font);
  if (ifi && ifi->fwdUnitsPerEm > 0 && width > 0) {
    if (dc.state.font->logFont.lfUnderline) {
      lines[nLines++] = LineAcross(*real, *ifi, ifi->fwdUnderscorePosition, ifi->fwdUnderscoreSize, left, width,
                                   baseline);
    }
    if (dc.state.font->logFont.lfStrikeOut) {
      lines[nLines++] = LineAcross(*real, *ifi, ifi->fwdStrikeoutPosition, ifi->fwdStrikeoutSize, left, width,
                                   baseline);
    }
  }
  BRUSHOBJ* fore = EngHostCreateSolidBrush(dc.DeviceColor(dc.state.textColor));
  BRUSHOBJ* back = EngHostCreateSolidBrush(dc.DeviceColor(dc.state.backColor));
  BOOL done = FALSE;
  if (fore && back) {
    POINTL origin{0, 0};
    // The mix holds the foreground operation in its low byte and the background one in the next;
    // both simply copy.
    done = EngTextOut(dc.bitmap->bits, str.p, real->font, clip, nLines ? lines : nullptr, opaque, fore, back, &origin,
                      R2_COPYPEN | (R2_COPYPEN << 8));
  } else {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (fore) EngHostDeleteBrush(fore);
  if (back) EngHostDeleteBrush(back);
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
  // The two masks also cover TA_RIGHT and TA_BOTTOM. Other bits are dropped, so GetTextAlign does
  // not return them.
  dc->state.textAlign = align & (TA_CENTER | TA_BASELINE);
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
  // Kept in the caller's units and converted only at layout, so it follows later changes of
  // mapping.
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
  StringOwner str;
  LONG width = 0;
  if (!LayOut(*dc, *real, lpString, static_cast<ULONG>(c), nullptr, str, width)) return FALSE;
  const POINT origin = dc->ToLogical(POINT{0, 0});
  // Subtracting the converted origin leaves only the scaled size, and the absolute values below
  // cover axes that run the other way. The height comes from the font alone, even for an empty
  // string.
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
  return DrawText(*dc, x, y, 0, nullptr, lpString, static_cast<ULONG>(c), nullptr);
}

BOOL ExtTextOutW(HDC hdc, INT x, INT y, UINT options, const RECT* lprect, const WCHAR* lpString, UINT c,
                 const INT* lpDx) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  // A negative count passed as unsigned, such as -1 becoming 0xFFFFFFFF, is refused here.
  if (!dc || c > 0x7FFFFFFF) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DrawText(*dc, x, y, options, lprect, lpString, c, lpDx);
}
