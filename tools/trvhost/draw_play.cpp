// Drawing commands of trvhost.
#include "tools/trvhost/draw_play.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/host_png.h"
#include "os/win32k/utf.h"
#include "tools/trvhost/fallback.h"
#include "tools/trvhost/picture_mask.h"
#include "tools/trvhost/player.h"
#include "tools/trvhost/run_length.h"

namespace trvhost {

const char kDefaultFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

struct ClipOwner {
  CLIPOBJ* p = nullptr;
  ~ClipOwner() { EngDeleteClip(p); }
};
struct PathOwner {
  PATHOBJ* p = nullptr;
  ~PathOwner() { EngDeletePath(p); }
};
struct BrushOwner {
  BRUSHOBJ* p = nullptr;
  ~BrushOwner() { EngHostDeleteBrush(p); }
};
struct FontOwner {
  FONTOBJ* p = nullptr;
  bool owned = true;  // false for a font a shelf keeps
  ~FontOwner() {
    if (owned) EngHostDeleteFont(p);
  }
};
struct StringOwner {
  STROBJ* p = nullptr;
  ~StringOwner() { EngHostDeleteString(p); }
};
struct XlateOwner {
  XLATEOBJ* p = nullptr;
  ~XlateOwner() { EngHostDeleteXlate(p); }
};
struct BitmapOwner {
  HSURF surface = nullptr;
  SURFOBJ* locked = nullptr;
  ~BitmapOwner() {
    if (locked) EngUnlockSurface(locked);
    if (surface) EngDeleteSurface(surface);
  }
};

// A colour 0xRRGGBB as the surface's format holds it: GDI hands drivers colours of the
// surface's palette (black and white, a grey ramp, or RGB).
ULONG DeviceColour(const SURFOBJ* surface, int64_t rgb) {
  ULONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  ULONG grey = (r * 30 + g * 59 + b * 11) / 100;
  if (surface->iBitmapFormat == BMF_1BPP) return grey >= 128 ? 1 : 0;
  if (surface->iBitmapFormat == BMF_8BPP) return grey;
  return static_cast<ULONG>(rgb & 0xFFFFFF);
}

// Whether the surface's palette holds the colour as it stands: black and white on 1 bit, the 16
// greys on 4 bits; the grey ramp of 8 bits and the RGB of deeper surfaces hold every grey GDI
// would make of it.
bool PaletteHolds(const SURFOBJ* surface, int64_t rgb) {
  const ULONG colour = static_cast<ULONG>(rgb & 0xFFFFFF);
  if (surface->iBitmapFormat == BMF_1BPP) return colour == 0 || colour == 0xFFFFFF;
  if (surface->iBitmapFormat == BMF_4BPP) return colour % 0x111111 == 0;
  return true;
}

// The brush GDI paints a colour with: a colour the palette lacks goes to the driver's
// DrvDitherColor first, and when it answers DCR_HALFTONE becomes the host layer's halftone
// pattern; any other answer (the NT device gives none) leaves the nearest colour, solid.
BRUSHOBJ* ColourBrush(const DrawEntries& e, SURFOBJ* surface, int64_t rgb) {
  if (e.ditherColor != nullptr && !PaletteHolds(surface, rgb)) {
    ULONG dither[64] = {};  // room for the 8 x 8 indices of a DCR_DRIVER answer
    const ULONG mode = surface->iBitmapFormat == BMF_1BPP ? DM_MONOCHROME : DM_DEFAULT;
    if (e.ditherColor(surface->dhpdev, mode, static_cast<ULONG>(rgb & 0xFFFFFF), dither) == DCR_HALFTONE) {
      return EngHostCreateHalftoneBrush(static_cast<ULONG>(rgb & 0xFFFFFF), surface);
    }
  }
  return EngHostCreateSolidBrush(DeviceColour(surface, rgb));
}

// The coordinates a script may give: what 28.4 holds with room for a band's offset.
constexpr long long kLargestCoordinate = 0x7FFFFFF;

// Whether one of the numbers of the text lies beyond the coordinates a script may give.
bool HasOutOfRangeNumber(const std::string& text) {
  std::string spaced = text;
  for (char& c : spaced) {
    if (c == ',') c = ' ';
  }
  std::istringstream in(spaced);
  long double v;
  while (in >> v) {
    if (v < -kLargestCoordinate || v > kLargestCoordinate) return true;
  }
  return false;
}

// What to say of a list of coordinates that did not parse: the range when a number lies beyond
// it, else the form the list takes.
std::string GroupsProblem(const char* name, const std::string& text, const std::string& form) {
  if (HasOutOfRangeNumber(text)) {
    return std::string(name) + "= takes coordinates from " + std::to_string(-kLargestCoordinate) + " to " +
           std::to_string(kLargestCoordinate);
  }
  return std::string(name) + "= wants " + form;
}

// "x,y x,y ..." or "l,t,r,b ..." as integers, n to a group; false for anything else.
bool ParseGroups(const std::string& text, size_t n, std::vector<LONG>* values) {
  std::string spaced = text;
  for (char& c : spaced) {
    if (c == ',') c = ' ';
  }
  std::istringstream in(spaced);
  long long v;
  while (in >> v) {
    if (v < -kLargestCoordinate || v > kLargestCoordinate) return false;
    values->push_back(static_cast<LONG>(v));
  }
  return in.eof() && !values->empty() && values->size() % n == 0;
}

// A script coordinate less the band's as 28.4, held within what 28.4 can hold.
FIX ToFix(LONG value, LONG bandOrigin) {
  const int64_t fixed = (int64_t(value) - bandOrigin) * 16;
  return static_cast<FIX>(std::clamp<int64_t>(fixed, INT32_MIN, INT32_MAX));
}

// The region the rectangles cover within the surface, as GDI hands a driver its clip: disjoint
// rectangles, top to bottom and left to right, those of one row of the region side by side,
// rows whose pieces repeat the row above joined to it.  A rectangle whose right or bottom
// does not lie past its left or top covers nothing.
std::vector<RECTL> DisjointRegion(const std::vector<RECTL>& written, const RECTL& surface) {
  std::vector<RECTL> cut;
  std::vector<LONG> rows;
  for (const RECTL& r : written) {
    const RECTL within = {std::max(r.left, surface.left), std::max(r.top, surface.top),
                          std::min(r.right, surface.right), std::min(r.bottom, surface.bottom)};
    if (within.left >= within.right || within.top >= within.bottom) continue;
    cut.push_back(within);
    rows.push_back(within.top);
    rows.push_back(within.bottom);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<RECTL> region;
  std::vector<std::pair<LONG, LONG>> above;
  size_t aboveFirst = 0;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    const LONG top = rows[i];
    const LONG bottom = rows[i + 1];
    std::vector<std::pair<LONG, LONG>> pieces;
    for (const RECTL& r : cut) {
      if (r.top <= top && r.bottom >= bottom) pieces.emplace_back(r.left, r.right);
    }
    std::sort(pieces.begin(), pieces.end());
    std::vector<std::pair<LONG, LONG>> joined;
    for (const auto& piece : pieces) {
      if (!joined.empty() && piece.first <= joined.back().second) {
        joined.back().second = std::max(joined.back().second, piece.second);
      } else {
        joined.push_back(piece);
      }
    }
    if (!joined.empty() && joined == above && region.size() > aboveFirst && region.back().bottom == top) {
      for (size_t k = aboveFirst; k < region.size(); ++k) region[k].bottom = bottom;
      continue;
    }
    aboveFirst = region.size();
    for (const auto& piece : joined) region.push_back({piece.first, top, piece.second, bottom});
    above = joined;
  }
  return region;
}

// The clip GDI would pass: the listed rectangles, or the whole surface, moved by the band origin.
// The rectangles are cut at the printable area, as GDI cuts a DC's clip at the device's
// bounds: a surface may reach past it into the margins.
// With `rectangles`, the clip's region as a list: the clip= rectangles, or the surface's bounds.
bool MakeClip(const DrawEntries& e, const ScriptCommand& command, SURFOBJ* surface, POINTL band, ClipOwner* clip,
              std::string* message, std::vector<RECTL>* rectangles = nullptr) {
  clip->p = EngCreateClip();
  if (!clip->p) {
    *message = "no memory for a clip";
    return false;
  }
  const ScriptValue& rects = command.Value("clip");
  if (!rects.present) {
    clip->p->rclBounds = {-band.x, -band.y, surface->sizlBitmap.cx - band.x, surface->sizlBitmap.cy - band.y};
    if (rectangles) rectangles->assign(1, clip->p->rclBounds);
    return true;
  }
  std::vector<LONG> v;
  if (!ParseGroups(rects.text, 4, &v)) {
    *message = GroupsProblem("clip", rects.text, "rectangles \"left,top,right,bottom ...\"");
    return false;
  }
  std::vector<RECTL> written;
  for (size_t i = 0; i < v.size(); i += 4) {
    written.push_back({v[i] - band.x, v[i + 1] - band.y, v[i + 2] - band.x, v[i + 3] - band.y});
  }
  const LONG width = e.printableWidth > 0 ? std::min(e.printableWidth, surface->sizlBitmap.cx) : surface->sizlBitmap.cx;
  const LONG height =
      e.printableHeight > 0 ? std::min(e.printableHeight, surface->sizlBitmap.cy) : surface->sizlBitmap.cy;
  const std::vector<RECTL> list = DisjointRegion(written, {-band.x, -band.y, width - band.x, height - band.y});
  if (rectangles) *rectangles = list;
  return EngHostSetClipRegion(clip->p, list.data(), static_cast<ULONG>(list.size())) != FALSE;
}

// The refused call and its error, as the note of a fallback starts.
std::string Refusal(const char* call) {
  const unsigned long error = EngGetLastError();
  std::string text = std::string(call) + " refused with Win32 error " + std::to_string(error);
  const char* name = Win32ErrorName(error);
  return *name ? text + " (" + name + ")" : text;
}

// A refused path call drawn as GDI would: the fill's region with the fill brush, then the
// stroke's region with the pen's.  The message says what was refused and how it was drawn.
bool FallBack(const DrawEntries& e, SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, const LINEATTRS* line, FLONG rule,
              BRUSHOBJ* fill, BRUSHOBJ* pen, POINTL* origin, MIX mix, std::string* message, const char** call) {
  const std::string refusal = Refusal(*call);
  std::string how;
  if (fill && !PaintPathRegion(e, surface, path, clip, nullptr, rule, fill, origin, mix, call, &how)) return false;
  if (pen && !PaintPathRegion(e, surface, path, clip, line, 0, pen, origin, mix, call, &how)) return false;
  *message = refusal + "; " + how;
  return true;
}

bool PlayPath(const DrawEntries& e, SURFOBJ* surface, const ScriptCommand& command, POINTL band, std::string* message,
              const char** call) {
  std::vector<LONG> v;
  if (!ParseGroups(command.Value("points").text, 2, &v) || v.size() < 4) {
    *message = GroupsProblem("points", command.Value("points").text, "at least two points \"x,y x,y ...\"");
    return false;
  }
  PathOwner path{EngCreatePath()};
  if (!path.p) return false;
  std::vector<POINTFIX> points;
  for (size_t i = 0; i < v.size(); i += 2) points.push_back({ToFix(v[i], band.x), ToFix(v[i + 1], band.y)});
  const bool curve = command.Value("curve").present;
  if (curve && (points.size() - 1) % 3 != 0) {
    *message = "a curve wants its points as a start and three points a curve \"x,y x,y x,y x,y ...\"";
    return false;
  }
  if (!PATHOBJ_bMoveTo(path.p, points[0]) ||
      !(curve ? PATHOBJ_bPolyBezierTo(path.p, points.data() + 1, static_cast<ULONG>(points.size() - 1))
              : PATHOBJ_bPolyLineTo(path.p, points.data() + 1, static_cast<ULONG>(points.size() - 1))) ||
      (command.Value("close").present && !PATHOBJ_bCloseFigure(path.p))) {
    *message = "the path cannot be built";
    return false;
  }
  ClipOwner clip;
  if (!MakeClip(e, command, surface, band, &clip, message)) return false;
  const ScriptValue& fill = command.Value("fill");
  const ScriptValue& pen = command.Value("pen");
  const ScriptValue& hatch = command.Value("hatch");
  BrushOwner fillBrush, penBrush;
  if (fill.present) {
    fillBrush.p = hatch.present
                      ? EngHostCreateHatchBrush(static_cast<ULONG>(hatch.integer), DeviceColour(surface, fill.integer),
                                                DeviceColour(surface, 0xFFFFFF), surface)
                      : ColourBrush(e, surface, fill.integer);
  }
  const ScriptValue& width = command.Value("width");
  const bool wide = width.present && width.integer > 1;
  // A wide pen is painted with a brush as a fill is; a one-pixel pen takes the nearest colour.
  if (pen.present) {
    penBrush.p =
        wide ? ColourBrush(e, surface, pen.integer) : EngHostCreateSolidBrush(DeviceColour(surface, pen.integer));
  }
  LINEATTRS line{};
  if (wide) {
    line.fl = LA_GEOMETRIC;
    line.elWidth.e = static_cast<FLOATL>(width.integer);
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
  } else {
    line.elWidth.l = 1;
  }
  // Dash lengths in pixels, held here for the whole call.
  std::vector<LONG> dashes;
  std::vector<FLOAT_LONG> styleArray;
  const ScriptValue& style = command.Value("style");
  if (style.present) {
    if (!ParseGroups(style.text, 1, &dashes) || dashes.size() > 16 ||
        std::any_of(dashes.begin(), dashes.end(), [](LONG d) { return d < 0 || d > 0x7FFF; })) {
      *message = "style= wants up to 16 dash lengths \"on,off,...\" from 0 to 32767";
      return false;
    }
    for (LONG d : dashes) {
      FLOAT_LONG entry;
      if (line.fl & LA_GEOMETRIC) {
        entry.e = static_cast<FLOATL>(d);
      } else {
        entry.l = d;
      }
      styleArray.push_back(entry);
    }
    line.fl |= LA_STYLED;
    line.cstyle = static_cast<ULONG>(styleArray.size());
    line.pstyle = styleArray.data();
  }
  MIX mix = command.Value("mix").present ? static_cast<MIX>(command.Value("mix").integer) : 0x0D0D;
  POINTL origin = {0, 0};
  FLONG rule = command.Value("winding").present ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  if (!fillBrush.p && !penBrush.p) {
    *message = "a path wants pen= or fill=";
    return false;
  }
  if (command.Value("region").present) {
    if (!fillBrush.p || penBrush.p) {
      *message = "region paints a fill: it wants fill= and no pen=";
      return false;
    }
    std::string how;
    return PaintPathRegion(e, surface, path.p, clip.p, nullptr, rule, fillBrush.p, &origin, mix, call, &how);
  }
  BOOL drawn = FALSE;
  if (fillBrush.p && penBrush.p) {
    *call = "DrvStrokeAndFillPath";
    drawn = e.strokeAndFillPath(surface, path.p, clip.p, nullptr, penBrush.p, &line, fillBrush.p, &origin, mix, rule);
  } else if (fillBrush.p) {
    *call = "DrvFillPath";
    drawn = e.fillPath(surface, path.p, clip.p, fillBrush.p, &origin, mix, rule);
  } else {
    *call = "DrvStrokePath";
    drawn = e.strokePath(surface, path.p, clip.p, nullptr, penBrush.p, &origin, &line, mix);
  }
  if (drawn) return true;
  if (!WasRefused()) return false;
  return FallBack(e, surface, path.p, clip.p, &line, rule, fillBrush.p, penBrush.p, &origin, mix, message, call);
}

// A picture decoded once: a script that draws one picture several times (or a banded page that
// plays its drawing once a band) decodes the file once, as an application holds its bitmap and
// hands GDI the same one for every call.  Kept per thread (each job of --threads is its own) and
// for a few files only; a file that changed on disk (size, time or inode) is read again.
struct DecodedPng {
  std::string path;
  struct stat identity {};
  LONG width = 0;
  LONG height = 0;
  std::vector<uint8_t> rows;   // 24 bpp rows, blue, green, red, width * 3 bytes each
  std::vector<uint8_t> alpha;  // a byte a pixel, top-down; empty when the picture is opaque
};
constexpr size_t kKeptPictures = 4;
constexpr size_t kLargestKeptPicture = size_t{64} << 20;

bool SameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool NewBitmap(LONG width, LONG height, BitmapOwner* bitmap, std::string* message) {
  SIZEL size = {width, height};
  bitmap->surface = EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  bitmap->locked = bitmap->surface ? EngLockSurface(bitmap->surface) : nullptr;
  if (!bitmap->locked) {
    *message = "no memory for the bitmap";
    return false;
  }
  return true;
}

// Reads a PNG file into a new 24 bpp top-down engine bitmap (bytes blue, green, red) and, when
// it has transparent parts, its alpha (a byte a pixel, top-down; left empty for an opaque one).
// The colours are the picture's own, not laid over anything: what shows through is the clip's
// business.
bool LoadPng(const std::string& path, BitmapOwner* bitmap, std::vector<uint8_t>* alpha, std::string* message) {
  thread_local std::vector<DecodedPng> kept;
  struct stat identity {};
  const bool known = stat(path.c_str(), &identity) == 0;
  for (size_t k = 0; known && k < kept.size(); ++k) {
    const DecodedPng& picture = kept[k];
    if (picture.path != path || !SameIdentity(picture.identity, identity)) continue;
    if (!NewBitmap(picture.width, picture.height, bitmap, message)) return false;
    const size_t rowBytes = size_t(picture.width) * 3;
    auto* out = static_cast<uint8_t*>(bitmap->locked->pvScan0);
    for (LONG y = 0; y < picture.height; ++y) {
      std::memcpy(out + y * bitmap->locked->lDelta, picture.rows.data() + size_t(y) * rowBytes, rowBytes);
    }
    *alpha = picture.alpha;
    return true;
  }
  // A folder opens as a file and fails at its first read, which the PNG reader calls a "Read
  // Error": said as what it is.
  if (known && S_ISDIR(identity.st_mode)) {
    *message = "cannot read PNG \"" + path + "\": it is a folder, not a file";
    return false;
  }
  HostPngReader png;
  if (!png.OpenFile(path.c_str())) {
    *message = "cannot read PNG \"" + path + "\": " + png.Message();
    return false;
  }
  if (png.Width() <= 0 || png.Height() <= 0 || png.Width() > 0x7FFF || png.Height() > 0x7FFF) {
    *message = "PNG \"" + path + "\" is too large";
    return false;
  }
  if (!NewBitmap(png.Width(), png.Height(), bitmap, message)) return false;
  alpha->clear();
  const size_t pixels = size_t(png.Width()) * size_t(png.Height());
  if (png.HasAlpha()) {
    std::vector<uint8_t> bgra;
    try {
      bgra.resize(pixels * 4);
      alpha->resize(pixels);
    } catch (const std::bad_alloc&) {
      *message = "no memory for the bitmap";
      return false;
    }
    if (!png.Read(4, bgra.data(), png.Width() * 4)) {
      *message = "cannot decode PNG \"" + path + "\": " + png.Message();
      return false;
    }
    auto* out = static_cast<uint8_t*>(bitmap->locked->pvScan0);
    bool opaque = true;
    for (LONG y = 0; y < png.Height(); ++y) {
      const uint8_t* in = bgra.data() + size_t(y) * size_t(png.Width()) * 4;
      uint8_t* row = out + y * bitmap->locked->lDelta;
      uint8_t* a = alpha->data() + size_t(y) * size_t(png.Width());
      for (LONG x = 0; x < png.Width(); ++x, in += 4, row += 3) {
        row[0] = in[0];
        row[1] = in[1];
        row[2] = in[2];
        a[x] = in[3];
        opaque = opaque && in[3] == 255;
      }
    }
    if (opaque) alpha->clear();
  } else if (!png.Read(3, bitmap->locked->pvScan0, bitmap->locked->lDelta)) {
    *message = "cannot decode PNG \"" + path + "\": " + png.Message();
    return false;
  }
  const size_t rowBytes = size_t(png.Width()) * 3;
  if (!known || rowBytes * size_t(png.Height()) > kLargestKeptPicture) return true;
  try {
    DecodedPng picture;
    picture.path = path;
    picture.identity = identity;
    picture.width = png.Width();
    picture.height = png.Height();
    picture.rows.resize(rowBytes * size_t(png.Height()));
    const auto* in = static_cast<const uint8_t*>(bitmap->locked->pvScan0);
    for (LONG y = 0; y < picture.height; ++y) {
      std::memcpy(picture.rows.data() + size_t(y) * rowBytes, in + y * bitmap->locked->lDelta, rowBytes);
    }
    picture.alpha = *alpha;
    if (kept.size() == kKeptPictures) kept.erase(kept.begin());
    kept.push_back(std::move(picture));
  } catch (const std::bad_alloc&) {
    // The picture is drawn all the same; only the next call decodes the file again.
  }
  return true;
}

// The PNG's pixels as the run-length DIB GDI would hand over, with the translation of its
// palette into the surface's colours.
bool MakeRunLengthSource(SURFOBJ* surface, const SURFOBJ* pixels, ULONG bitsPerIndex, BitmapOwner* bitmap,
                         XlateOwner* xlate, std::string* message) {
  RunLengthDib dib = EncodeRunLength(pixels, bitsPerIndex);
  std::vector<ULONG> table;
  for (ULONG rgb : dib.colours) table.push_back(DeviceColour(surface, rgb));
  const bool indexed = surface->iBitmapFormat == BMF_1BPP || surface->iBitmapFormat == BMF_8BPP;
  xlate->p = EngHostCreateXlate(XO_TABLE, PAL_INDEXED, indexed ? PAL_INDEXED : PAL_BGR, table.data(),
                                static_cast<ULONG>(table.size()));
  bitmap->surface = EngHostCreateRunLengthBitmap(pixels->sizlBitmap, bitsPerIndex == 4 ? BMF_4RLE : BMF_8RLE,
                                                 dib.data.data(), static_cast<ULONG>(dib.data.size()));
  bitmap->locked = bitmap->surface ? EngLockSurface(bitmap->surface) : nullptr;
  if (!xlate->p || !bitmap->locked) {
    *message = "no memory for the run-length bitmap";
    return false;
  }
  return true;
}

// The stretch mode a bitmap line names; COLORONCOLOR when it names none.
bool StretchModeOf(const ScriptValue& value, ULONG* mode) {
  if (!value.present) return true;
  const struct {
    const char* name;
    ULONG mode;
  } modes[] = {{"blackonwhite", BLACKONWHITE},
               {"whiteonblack", WHITEONBLACK},
               {"coloroncolor", COLORONCOLOR},
               {"halftone", HALFTONE}};
  for (const auto& m : modes) {
    if (value.text == m.name) {
      *mode = m.mode;
      return true;
    }
  }
  return false;
}

bool PlayBitmap(const DrawEntries& e, SURFOBJ* surface, const ScriptCommand& command, POINTL band, std::string* message,
                const char** call) {
  const ScriptValue& rle = command.Value("rle");
  if (rle.present && rle.integer != 4 && rle.integer != 8) {
    *message = "rle= takes 4 or 8";
    return false;
  }
  ULONG mode = COLORONCOLOR;
  if (!StretchModeOf(command.Value("mode"), &mode)) {
    *message = "mode= takes blackonwhite, whiteonblack, coloroncolor or halftone";
    return false;
  }
  BitmapOwner png;
  std::vector<uint8_t> alpha;
  if (!LoadPng(command.Value("file").text, &png, &alpha, message)) return false;
  BitmapOwner runLength;
  XlateOwner xlate;
  SURFOBJ* source = png.locked;
  if (rle.present) {
    if (!MakeRunLengthSource(surface, png.locked, ULONG(rle.integer), &runLength, &xlate, message)) return false;
    source = runLength.locked;
  }
  ClipOwner clip;
  std::vector<RECTL> clipRegion;
  if (!MakeClip(e, command, surface, band, &clip, message, &clipRegion)) return false;
  LONG x = static_cast<LONG>(command.Value("x").integer) - band.x;
  LONG y = static_cast<LONG>(command.Value("y").integer) - band.y;
  SIZEL size = source->sizlBitmap;
  LONG w = command.Value("w").present ? static_cast<LONG>(command.Value("w").integer) : size.cx;
  LONG h = command.Value("h").present ? static_cast<LONG>(command.Value("h").integer) : size.cy;
  RECTL target = {x, y, x + w, y + h};
  // The driver draws every pixel it is given: a picture with transparent parts goes through a
  // clip of the pixels it covers, so the page beneath the others stays as it is.
  if (!alpha.empty()) {
    const std::vector<RECTL> drawn = IntersectRegions(OpaqueRegion(alpha.data(), size.cx, size.cy, target), clipRegion);
    *call = w == size.cx && h == size.cy ? "DrvBitBlt" : "DrvStretchBlt";
    if (drawn.empty()) return true;
    if (!EngHostSetClipRegion(clip.p, drawn.data(), static_cast<ULONG>(drawn.size()))) {
      *message = "no memory for a clip";
      return false;
    }
  }
  if (w == size.cx && h == size.cy) {
    POINTL from = {0, 0};
    *call = "DrvBitBlt";
    return e.bitBlt(surface, source, nullptr, clip.p, xlate.p, &target, &from, nullptr, nullptr, nullptr, 0xCCCC) !=
           FALSE;
  }
  RECTL sourceRect = {0, 0, size.cx, size.cy};
  *call = "DrvStretchBlt";
  POINTL halftoneOrigin = {0, 0};
  return e.stretchBlt(surface, source, nullptr, clip.p, xlate.p, nullptr, &halftoneOrigin, &target, &sourceRect,
                      nullptr, mode) != FALSE;
}

// The font's matrix in ems for a text line's mirror= (all zero, upright, without one): what an
// application's flipping world transform makes of the font GDI realises.
bool MirrorOf(const ScriptValue& value, XFORML* em) {
  *em = {};
  if (!value.present) return true;
  if (value.text == "x") *em = {-1, 0, 0, 1, 0, 0};
  if (value.text == "y") *em = {1, 0, 0, -1, 0, 0};
  if (value.text == "xy") *em = {-1, 0, 0, -1, 0, 0};
  return em->eM11 != 0;
}

bool SameMatrix(const XFORML& a, const XFORML& b) {
  return a.eM11 == b.eM11 && a.eM12 == b.eM12 && a.eM21 == b.eM21 && a.eM22 == b.eM22;
}

// GDI realises a font for the device it draws on: the font tells the device's resolution.
FONTOBJ* ForDevice(const DrawEntries& e, FONTOBJ* font) {
  if (font && e.fontResolutionX > 0 && e.fontResolutionY > 0) {
    (void)EngHostSetFontResolution(font, e.fontResolutionX, e.fontResolutionY);  // checked above
  }
  return font;
}

FONTOBJ* RealiseFont(const DrawEntries& e, const FontFile& file, ULONG size, const XFORML& em) {
  const ENGHOSTFONT description = {file.face, size, em, 0, 0};
  return ForDevice(e, EngHostRealizeFont(file.path.c_str(), &description));
}

// A stretch of a text line drawn in one face: its units of the text and the face's file.
struct TextPiece {
  size_t face = 0;  // 0 the face named, else 1 + the index of a fallback face
  size_t start = 0;
  size_t count = 0;
};

// The name fontconfig is asked the fallback for: the family named, or for a font named by its
// file the family and style of the face in it, as fontconfig writes them.
std::string FallbackName(const std::string& named, FONTOBJ* font) {
  if (named.find('/') == std::string::npos) return named;
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (ifi == nullptr) return "sans-serif";
  const auto* base = reinterpret_cast<const BYTE*>(ifi);
  const std::string family = Utf16ToUtf8(reinterpret_cast<const char16_t*>(base + ifi->dpwszFamilyName));
  std::string name;
  for (char c : family) {
    if (c == '-' || c == ':' || c == ',' || c == '\\') name += '\\';
    name += c;
  }
  if ((ifi->fsSelection & FM_SEL_BOLD) != 0) name += ":bold";
  if ((ifi->fsSelection & FM_SEL_ITALIC) != 0) name += ":italic";
  return name;
}

// The characters as U+XXXX in their order, the first dozen of them: a line of thousands says
// how many more.
std::string CodePoints(const std::vector<char32_t>& characters) {
  constexpr size_t kShown = 12;
  std::string list;
  for (size_t i = 0; i < characters.size() && i < kShown; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(characters[i]));
    list += (list.empty() ? "" : " ") + std::string(code);
  }
  if (characters.size() > kShown) list += " and " + std::to_string(characters.size() - kShown) + " more";
  return list;
}

// Adds the character once, in the order met.
void AddOnce(std::vector<char32_t>* characters, std::set<char32_t>* seen, char32_t character) {
  if (seen->insert(character).second) characters->push_back(character);
}

// A note said once a run, however many bands and lines meet it.
bool FirstTimeSaid(const std::string& note) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> hold(lock);
  return said.insert(note).second;
}

void AddNote(std::string* notes, const std::string& note) {
  if (note.empty() || !FirstTimeSaid(note)) return;
  if (!notes->empty()) *notes += "; ";
  *notes += note;
}

// The pieces of the line: the characters the face named has stay in it; each one it lacks goes
// to the face fontconfig falls back to for it (the desktop's choice), kept in `faces`; one that
// no installed face has stays in the face named, which prints its missing glyph once.  The
// characters of each kind are told in `notes`.  An empty list when the face has every one.  The
// fallback faces are asked of the job's shelf when there is one.
std::vector<TextPiece> SplitByFace(const std::u16string& text, const std::string& named, const FontFile& own,
                                   FONTOBJ* font, FontShelf* shelf, std::vector<FontFile>* faces, std::string* notes) {
  std::vector<TextPiece> pieces;
  StringOwner probe{EngHostCreateString(font, text.data(), static_cast<ULONG>(text.size()), POINTL{0, 0}, TRUE)};
  if (!probe.p) return pieces;
  std::vector<size_t> faceOf;  // one a character
  std::vector<size_t> starts;
  bool lacking = false;
  std::string lookup;
  // Each fallback face's family and the characters it prints, by 1 + its index; and those no
  // face has.
  std::map<size_t, std::pair<std::string, std::vector<char32_t>>> moved;
  std::vector<char32_t> missing;
  std::set<char32_t> seen;
  for (size_t i = 0, k = 0; i < text.size() && k < probe.p->cGlyphs; ++i, ++k) {
    starts.push_back(i);
    const char32_t character = CharacterAt(text.data(), text.size(), &i);
    faceOf.push_back(0);
    if (probe.p->pgp[k].hg != 0 || character < 0x20) continue;
    lacking = true;
    if (lookup.empty()) lookup = FallbackName(named, font);
    FontFile other;
    std::string family;
    const bool fallsBack = shelf ? shelf->FaceWithCharacter(lookup, character, &other, &family)
                                 : FindFaceWithCharacter(lookup, character, &other, &family);
    if (!fallsBack || (other.path == own.path && other.face == own.face)) {
      AddOnce(&missing, &seen, character);
      continue;
    }
    size_t index = 0;
    while (index < faces->size() && ((*faces)[index].path != other.path || (*faces)[index].face != other.face)) ++index;
    if (index == faces->size()) faces->push_back(other);
    faceOf.back() = index + 1;
    auto& told = moved[index + 1];
    told.first = family;
    AddOnce(&told.second, &seen, character);
  }
  if (!lacking) return pieces;
  starts.push_back(text.size());
  for (size_t k = 0; k < faceOf.size();) {
    size_t end = k + 1;
    while (end < faceOf.size() && faceOf[end] == faceOf[k]) ++end;
    pieces.push_back(TextPiece{faceOf[k], starts[k], starts[end] - starts[k]});
    k = end;
  }
  const std::string asked = named.find('/') == std::string::npos ? "\"" + named + "\"" : named;
  for (const auto& [face, told] : moved) {
    AddNote(notes, "the font " + asked + " has no " + CodePoints(told.second) + "; fontconfig's \"" + told.first +
                       "\", which has them, prints them in its place");
  }
  if (!missing.empty()) {
    AddNote(notes, "no installed font has " + CodePoints(missing) + "; they print as the missing glyph of " + asked);
  }
  return pieces;
}

bool PlayText(const DrawEntries& e, SURFOBJ* surface, const ScriptCommand& command, POINTL band, std::string* message,
              const char** call, FontShelf* fonts) {
  const ScriptValue& fontPath = command.Value("font");
  const std::string named = fontPath.present ? fontPath.text : kDefaultFontPath;
  ULONG size = command.Value("size").present ? static_cast<ULONG>(command.Value("size").integer) : 50;
  XFORML em;
  if (!MirrorOf(command.Value("mirror"), &em)) {
    *message = "mirror= takes x, y or xy, not \"" + command.Value("mirror").text + "\"";
    return false;
  }
  FontFile file;
  if (!(fonts ? fonts->Find(named, &file, message) : FindFontFile(named, &file, message))) return false;
  // Said once the text is drawn, with the command's line.
  std::string notes = file.note;
  FontOwner font{fonts ? fonts->Realise(e, file, size, em) : RealiseFont(e, file, size, em), fonts == nullptr};
  if (!font.p) {
    *message = "cannot use the font \"" + named + "\": FreeType cannot read a scalable face from " + file.path;
    return false;
  }
  std::u16string text = Utf8ToUtf16(command.Value("text").text);
  POINTL at = {static_cast<LONG>(command.Value("x").integer) - band.x,
               static_cast<LONG>(command.Value("y").integer) - band.y};
  std::vector<FontFile> others;
  std::vector<TextPiece> pieces = SplitByFace(text, named, file, font.p, fonts, &others, &notes);
  if (pieces.empty()) pieces.push_back(TextPiece{0, 0, text.size()});
  // The faces the line falls back to, realised as the face named is.
  std::vector<std::unique_ptr<FontOwner>> otherFonts;
  for (const FontFile& other : others) {
    auto owner = std::make_unique<FontOwner>();
    owner->owned = fonts == nullptr;
    owner->p = fonts ? fonts->Realise(e, other, size, em) : RealiseFont(e, other, size, em);
    if (!owner->p) {
      *message = "cannot use the font \"" + other.path +
                 "\" that fontconfig falls back to: FreeType cannot read a scalable face from it";
      return false;
    }
    otherFonts.push_back(std::move(owner));
  }
  ClipOwner clip;
  if (!MakeClip(e, command, surface, band, &clip, message)) return false;
  int64_t rgb = command.Value("color").present ? command.Value("color").integer : 0;
  BrushOwner fore{EngHostCreateSolidBrush(DeviceColour(surface, rgb))};
  // The opaque box is the string's background box, painted as GDI paints any colour.
  const ScriptValue& opaqueColour = command.Value("opaque");
  BrushOwner opaque{opaqueColour.present ? ColourBrush(e, surface, opaqueColour.integer) : nullptr};
  // Each piece is a string of its own, from where the one before it left the pen, as GDI's
  // font linking draws the letters of a linked face.
  POINTL pen = at;
  BOOL ok = TRUE;
  *call = "DrvTextOut";
  for (const TextPiece& piece : pieces) {
    FONTOBJ* pieceFont = piece.face == 0 ? font.p : otherFonts[piece.face - 1]->p;
    StringOwner string{
        EngHostCreateString(pieceFont, text.data() + piece.start, static_cast<ULONG>(piece.count), pen, TRUE)};
    if (!string.p) {
      *message = "no memory for the text";
      return false;
    }
    RECTL box = string.p->rclBkGround;
    // The underline is one extra rectangle along the string at the face's underline position,
    // its size in design units scaled to the em; the list ends with an empty rectangle.
    RECTL extras[2] = {};
    if (command.Value("underline").present) {
      const IFIMETRICS* ifi = FONTOBJ_pifi(pieceFont);
      const LONG unitsPerEm = ifi && ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 1;
      const LONG below = ifi ? -LONG{ifi->fwdUnderscorePosition} * LONG(size) / unitsPerEm : 0;
      const LONG thickness = ifi ? std::max<LONG>(1, LONG{ifi->fwdUnderscoreSize} * LONG(size) / unitsPerEm) : 1;
      extras[0] = {box.left, at.y + below, box.right, at.y + below + thickness};
    }
    POINTL origin = {0, 0};
    ok = e.textOut(surface, string.p, pieceFont, clip.p, command.Value("underline").present ? extras : nullptr,
                   opaque.p ? &box : nullptr, fore.p, opaque.p, &origin, 0x0D0D);
    if (!ok) break;
    (void)EngHostGetStringEnd(string.p, &pen);  // the host's own string
  }
  // The driver's answer for text it cannot print in the font: the font is named, as any font
  // that cannot serve is.
  if (!ok && EngGetLastError() == ERROR_INVALID_DATA) {
    *message = "cannot use the font \"" + named + "\": the printer model cannot print text in it (" + *call +
               " failed with Win32 error 13 (ERROR_INVALID_DATA))";
  }
  if (ok && message->empty()) *message = notes;
  if (fonts == nullptr && e.destroyFont) {
    // GDI tells the driver when a font goes, so that it can free what it hung on it.
    e.destroyFont(font.p);
    for (const auto& other : otherFonts) e.destroyFont(other->p);
  }
  return ok != FALSE;
}

}  // namespace

FontShelf::~FontShelf() {
  for (const Kept& kept : kept_) EngHostDeleteFont(kept.font);
}

FONTOBJ* FontShelf::Realise(const DrawEntries& entries, const FontFile& file, ULONG size, const XFORML& em) {
  for (const Kept& kept : kept_) {
    if (kept.size == size && kept.path == file.path && kept.face == file.face && SameMatrix(kept.em, em)) {
      return kept.font;
    }
  }
  FONTOBJ* font = RealiseFont(entries, file, size, em);
  if (font) kept_.push_back({file.path, file.face, size, em, font});
  return font;
}

bool FontShelf::Find(const std::string& named, FontFile* file, std::string* message) {
  const auto at = found_.find(named);
  if (at != found_.end()) {
    *file = at->second;
    return true;
  }
  if (!FindFontFile(named, file, message)) return false;
  // The note about the choice is said with the first line only.
  FontFile kept = *file;
  kept.note.clear();
  found_.emplace(named, std::move(kept));
  return true;
}

bool FontShelf::FaceWithCharacter(const std::string& named, char32_t character, FontFile* file, std::string* family) {
  auto at = fallbacks_.find(std::make_pair(named, character));
  if (at == fallbacks_.end()) {
    Fallback answer;
    answer.found = FindFaceWithCharacter(named, character, &answer.file, &answer.family);
    at = fallbacks_.emplace(std::make_pair(named, character), std::move(answer)).first;
  }
  if (!at->second.found) return false;
  *file = at->second.file;
  *family = at->second.family;
  return true;
}

void FontShelf::Clear(const DrawEntries& entries) {
  for (const Kept& kept : kept_) {
    if (entries.destroyFont) entries.destroyFont(kept.font);
    EngHostDeleteFont(kept.font);
  }
  kept_.clear();
  found_.clear();
  fallbacks_.clear();
}

bool PlayDcText(const DrawEntries& entries, SURFOBJ* surface, const DcTextRun& run, POINTL bandOrigin,
                std::string* message, const char** call) {
  message->clear();
  *call = nullptr;
  if (run.text.empty()) return true;
  ENGHOSTFONT description = {};
  description.iFace = run.fontFace;
  description.emPixels = run.emPixels;
  description.mxEm = EngHostEmMatrix(run.escapement, 1.0f);
  FontOwner font{ForDevice(entries, EngHostRealizeFont(run.fontPath.c_str(), &description)), true};
  if (!font.p) {
    *message = "cannot realise " + run.fontPath + " at " + std::to_string(run.emPixels) + " pixels";
    return false;
  }
  const POINTL origin = {run.origin.x - bandOrigin.x, run.origin.y - bandOrigin.y};
  StringOwner string{
      EngHostCreateStringEx(font.p, run.text.data(), static_cast<ULONG>(run.text.size()), origin, TRUE, 0, 0)};
  if (!string.p) {
    *message = "cannot lay out the text";
    return false;
  }
  // The DC's clip reaches the driver as the whole page.
  ClipOwner clip{EngCreateClip()};
  if (!clip.p) {
    *message = "no memory for a clip";
    return false;
  }
  clip.p->rclBounds = {0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy};
  EngHostSetRealizeBrush(entries.realizeBrush);
  BrushOwner fore{EngHostCreateSolidBrush(DeviceColour(surface, run.rgb))};
  POINTL brushOrigin = {0, 0};
  *call = "DrvTextOut";
  const BOOL ok =
      entries.textOut(surface, string.p, font.p, clip.p, nullptr, nullptr, fore.p, nullptr, &brushOrigin, 0x0D0D);
  if (entries.destroyFont) entries.destroyFont(font.p);
  return ok != FALSE;
}

bool PlayDrawing(const DrawEntries& entries, SURFOBJ* surface, const ScriptCommand& command, POINTL bandOrigin,
                 std::string* message, const char** call, FontShelf* fonts) {
  message->clear();
  *call = nullptr;
  EngHostSetRealizeBrush(entries.realizeBrush);
  if (command.word == "path") return PlayPath(entries, surface, command, bandOrigin, message, call);
  if (command.word == "bitmap") return PlayBitmap(entries, surface, command, bandOrigin, message, call);
  if (command.word == "text") return PlayText(entries, surface, command, bandOrigin, message, call, fonts);
  *message = "not a drawing command";
  return false;
}

}  // namespace trvhost
