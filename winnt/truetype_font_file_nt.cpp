// TrueType files read from the fonts GDI realised: tables through the face's directory in the
// file view, glyph programs mapped from "glyf", outlines from the engine's glyph paths, and
// underline and strike-out metrics scaled to the font's em.
#include "winnt/truetype_font_file_nt.h"

#include "engine/fonts/font_info.h"
#include "engine/fonts/glyph_cache.h"
#include "winnt/truetype_face.h"

#include <cmath>
#include <cstring>
#include <new>

TRV_DEFINE_CLASS(GTTFontFileNT, GTTFontFileImp);

namespace {

// A table of the font's face, found and checked against the image.
struct TableSpan {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

// -1 for a tag the face lacks (or a table not inside the image), else 0 with the span.
int FindTable(const GTrueTypeView& view, uint32_t tag, TableSpan* span) {
  uint32_t offset = 0;
  const int32_t length = FindTrueTypeTable(view.data, view.size, view.directory, tag, &offset);
  if (length < 0 || !RangeInside(view.size, offset, static_cast<uint32_t>(length))) return -1;
  span->data = view.data + offset;
  span->length = static_cast<uint32_t>(length);
  return 0;
}

constexpr uint16_t kLineRecord = 1;
constexpr uint16_t kCurveRecord = 0x82;
constexpr size_t kOutlineHeaderBytes = 10;
constexpr size_t kPointBytes = 8;
constexpr uint32_t kOutlineSpare = 64;

// Writes the outline format little-endian into a buffer of fixed size, or only counts when it
// has none; a write past the end is refused and remembered.
class OutlineBytes {
 public:
  OutlineBytes(uint8_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  size_t Position() const { return at_; }
  bool Overflowed() const { return overflowed_; }
  void Skip(size_t count) { at_ += count; }
  void Put16(uint16_t value) {
    PutAt(at_, value, 2);
    at_ += 2;
  }
  void Put32(uint32_t value) {
    PutAt(at_, value, 4);
    at_ += 4;
  }
  void PutAt(size_t at, uint32_t value, size_t bytes) {
    if (!buffer_) return;
    if (!RangeInside(capacity_, at, bytes)) {
      overflowed_ = true;
      return;
    }
    for (size_t i = 0; i < bytes; ++i) buffer_[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

 private:
  uint8_t* buffer_;
  size_t capacity_;
  size_t at_ = 0;
  bool overflowed_ = false;
};

// A device point in 28.4 taken back to whole font units, y pointing up.
struct FontPoint {
  int32_t x;
  int32_t y;
};

int32_t RoundSixteenths(LONG value) { return ((value >> 3) + 1) >> 1; }

FontPoint ToFontUnits(XFORMOBJ* xform, const POINTFIX& point) {
  POINTL in = {point.x, point.y};
  POINTL out = {0, 0};
  if (!XFORMOBJ_bApplyXform(xform, XF_INV_LTOL, 1, &in, &out)) return {0, 0};
  return {RoundSixteenths(out.x), -RoundSixteenths(out.y)};
}

// A coordinate as a 16.16 value with no fraction.
uint32_t Fixed(int32_t value) { return static_cast<uint32_t>(value) << 16; }

void PutPoint(OutlineBytes& bytes, XFORMOBJ* xform, const POINTFIX& point) {
  const FontPoint converted = ToFontUnits(xform, point);
  bytes.Put32(Fixed(converted.x));
  bytes.Put32(Fixed(converted.y));
}

// Walks the glyph path batch by batch into the outline's contours.  The sizing pass (no
// buffer) and the writing pass go through the same steps, so they cannot disagree.
void WalkOutline(PATHOBJ* path, XFORMOBJ* xform, OutlineBytes& bytes) {
  bytes.Skip(kOutlineHeaderBytes);
  const bool writing = xform != nullptr;
  bool contourPending = true;
  bool contourOpen = false;
  bool newLineRecord = true;
  size_t contourAt = 0;
  size_t lineCountAt = 0;
  uint32_t lineCount = 0;
  auto closeContour = [&] {
    if (contourOpen) bytes.PutAt(contourAt, static_cast<uint32_t>(bytes.Position() - contourAt), 4);
    contourOpen = false;
  };
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  BOOL more = FALSE;
  do {
    more = PATHOBJ_bEnum(path, &data);
    const POINTFIX* points = data.pptfx;
    ULONG count = points ? data.count : 0;
    if ((data.flags & PD_BEGINSUBPATH) && contourPending && count > 0) {
      contourAt = bytes.Position();
      contourOpen = true;
      contourPending = false;
      newLineRecord = true;
      bytes.Put32(0);
      bytes.Put32(0);
      if (writing) {
        const FontPoint start = ToFontUnits(xform, points[0]);
        bytes.Put32(Fixed(start.x));
        bytes.Put32(Fixed(start.y));
      } else {
        bytes.Skip(8);
      }
      ++points;
      --count;
    }
    if (data.flags & PD_BEZIERS) {
      for (ULONG group = 0; group + 3 <= count; group += 3) {
        bytes.Put16(kCurveRecord);
        bytes.Put16(3);
        for (ULONG i = 0; i < 3; ++i) writing ? PutPoint(bytes, xform, points[group + i]) : bytes.Skip(kPointBytes);
      }
      newLineRecord = true;
    } else if (count > 0) {
      if (newLineRecord) {
        lineCountAt = bytes.Position() + 2;
        lineCount = 0;
        bytes.Put16(kLineRecord);
        bytes.Put16(0);
        newLineRecord = false;
      }
      for (ULONG i = 0; i < count; ++i) writing ? PutPoint(bytes, xform, points[i]) : bytes.Skip(kPointBytes);
      lineCount += count;
      bytes.PutAt(lineCountAt, lineCount, 2);
    }
    if (data.flags & PD_ENDSUBPATH) {
      closeContour();
      contourPending = true;
      newLineRecord = true;
    }
  } while (more);
  closeContour();
}

// The glyph's path from the engine, or null when it has none or its box is empty.
PATHOBJ* GlyphPath(FONTOBJ* pfo, uint16_t glyph, RECTFX* bounds) {
  HGLYPH handle = glyph;
  void* delivered = nullptr;
  if (!pfo || FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &handle, &delivered) != 1 || !delivered) return nullptr;
  PATHOBJ* path = static_cast<GLYPHDATA*>(delivered)->gdf.ppo;
  if (!path) return nullptr;
  PATHOBJ_vGetBounds(path, bounds);
  // A glyph without ink (a space) has a box of no area.  A box whose right or bottom edge is
  // merely 0 still has ink: a glyph resting on the baseline ends at y 0.
  if (bounds->xRight <= bounds->xLeft || bounds->yBottom <= bounds->yTop) return nullptr;
  return path;
}

}  // namespace

int GTTFontFileNT::DecorationMetrics(GFontSource source, bool underline, int16_t* position, int16_t* thickness) {
  auto* pfo = static_cast<FONTOBJ*>(source);
  const IFIMETRICS* ifi = pfo ? FONTOBJ_pifi(pfo) : nullptr;
  if (!ifi) {
    if (position) *position = 0;
    if (thickness) *thickness = 0;
    return 0;
  }
  const int16_t pixels = GetPixelsPerEm(pfo);
  const auto units = static_cast<uint16_t>(ifi->fwdUnitsPerEm);
  const int16_t where = underline ? ifi->fwdUnderscorePosition : ifi->fwdStrikeoutPosition;
  const int16_t size = underline ? ifi->fwdUnderscoreSize : ifi->fwdStrikeoutSize;
  if (position) *position = ScaleFontUnits(where, pixels, units);
  if (thickness) *thickness = ScaleFontUnits(size, pixels, units);
  return 1;
}

int GTTFontFileNT::GetUnderlineMetrics(GFontSource source, int32_t, int16_t* position, int16_t* thickness) {
  return DecorationMetrics(source, true, position, thickness);
}

int GTTFontFileNT::GetStrikeoutMetrics(GFontSource source, int32_t, int16_t* position, int16_t* thickness) {
  return DecorationMetrics(source, false, position, thickness);
}

uint32_t GTTFontFileNT::ReadTable(GFontSource source, uint32_t tag, GByteBuffer** out, uint32_t length) {
  if (!out) return 0;
  *out = nullptr;
  if (!source) {
    *out = new (std::nothrow) GByteBuffer(nullptr, 0, 1);
    return 0;
  }
  const uint8_t* mapped = nullptr;
  auto* pfo = static_cast<FONTOBJ*>(source);
  if (length == 0 || MapTableData(pfo, tag, 0, &mapped, length) != static_cast<int32_t>(length)) return 0;
  *out = new (std::nothrow) GByteBuffer(const_cast<uint8_t*>(mapped), length, 0);
  return *out ? length : 0;
}

uint32_t GTTFontFileNT::ReadTableRange(GFontSource source, uint32_t tag, uint32_t offset, uint8_t* destination,
                                       uint32_t length) {
  if (!destination || length == 0) return 0;
  const int32_t read = ReadTableData(static_cast<FONTOBJ*>(source), tag, offset, destination, length);
  return read == static_cast<int32_t>(length) ? length : 0;
}

uint32_t GTTFontFileNT::GetTableLength(GFontSource source, uint32_t tag) {
  if (!source) return 0;
  const int32_t length = ReadTableData(static_cast<FONTOBJ*>(source), tag, 0, nullptr, 0);
  return length < 0 ? 0 : static_cast<uint32_t>(length);
}

int32_t GTTFontFileNT::ReadTableData(FONTOBJ* pfo, uint32_t tag, uint32_t offset, uint8_t* destination,
                                     uint32_t length) {
  if (!pfo) return 0;
  const GTrueTypeView view = TrueTypeViewOf(pfo);
  if (!view.data) return tag ? -1 : 0;
  const uint8_t* from = nullptr;
  if (tag) {
    TableSpan table;
    if (FindTable(view, tag, &table) < 0) return -1;
    if (!destination && length == 0) return static_cast<int32_t>(table.length);
    if (length == 0 && offset == 0) length = table.length;
    if (!RangeInside(table.length, offset, length)) return 0;
    from = table.data + offset;
  } else {
    // Raw bytes of the face from its directory on.
    if (!RangeInside(view.size, view.directory, 0) || !RangeInside(view.size - view.directory, offset, length))
      return 0;
    from = view.data + view.directory + offset;
  }
  if (length > 0x7FFFFFFF || (!destination && length != 0)) return 0;
  if (length) std::memcpy(destination, from, length);
  return static_cast<int32_t>(length);
}

int32_t GTTFontFileNT::MapTableData(FONTOBJ* pfo, uint32_t tag, uint32_t offset, const uint8_t** pointer,
                                    uint32_t length) {
  if (pointer) *pointer = nullptr;
  if (!pfo) return 0;
  const GTrueTypeView view = TrueTypeViewOf(pfo);
  if (!view.data) return tag ? -1 : 0;
  const uint8_t* start = nullptr;
  uint32_t room = 0;
  if (tag) {
    TableSpan table;
    if (FindTable(view, tag, &table) < 0) return -1;
    start = table.data;
    room = table.length;
  } else {
    if (!RangeInside(view.size, view.directory, 0)) return 0;
    start = view.data + view.directory;
    room = static_cast<uint32_t>(view.size - view.directory > 0xFFFFFFFFu ? 0xFFFFFFFFu : view.size - view.directory);
  }
  if (offset > room) return 0;
  const uint32_t answer = length ? length : room - offset;
  if (answer > room - offset || answer > 0x7FFFFFFF) return 0;
  if (pointer) *pointer = start + offset;
  return static_cast<int32_t>(answer);
}

uint32_t GTTFontFileNT::GetGlyphData(GFontSource source, int32_t cache, uint16_t glyph, GByteBuffer** out) {
  if (!out) return 0;
  *out = nullptr;
  if (uint32_t size = GetCachedGlyphData(glyph, out)) return size;
  if (!source) {
    *out = new (std::nothrow) GByteBuffer(nullptr, 0, 1);
    return 0;
  }
  uint32_t start = 0;
  uint32_t end = 0;
  if (!GlyphRange(source, glyph, &start, &end)) return 0;
  if (end <= start) {
    *out = new (std::nothrow) GByteBuffer(nullptr, 0, 1);
    return 0;
  }
  const uint32_t length = end - start;
  const uint8_t* mapped = nullptr;
  if (MapTableData(static_cast<FONTOBJ*>(source), TableTagOf(GTTTable::kGlyf), start, &mapped, length) !=
          static_cast<int32_t>(length) ||
      !IsUsableGlyphProgram(source, mapped, length)) {
    return 0;
  }
  GByteBuffer* program = new (std::nothrow) GByteBuffer(const_cast<uint8_t*>(mapped), length, 0);
  if (!program) return 0;
  if (cache) {
    // A copy: the font's own bytes go with the font object.
    if (GByteBuffer* cached = program->CloneDetached()) CacheGlyph(glyph, cached, nullptr);
  }
  *out = program;
  return length;
}

uint32_t GTTFontFileNT::GetGlyphOutlineSize(const GGlyphOutlineRequest& request) {
  RECTFX bounds{};
  PATHOBJ* path = GlyphPath(static_cast<FONTOBJ*>(request.source), request.glyph, &bounds);
  if (!path) return 0;
  OutlineBytes counter(nullptr, 0);
  WalkOutline(path, nullptr, counter);
  return static_cast<uint32_t>(counter.Position()) + kOutlineSpare;
}

uint32_t GTTFontFileNT::GetGlyphOutline(const GGlyphOutlineRequest& request) {
  if (request.outline) *request.outline = nullptr;
  GByteBuffer* cached = nullptr;
  if (uint32_t size = GetCachedGlyphOutline(request.glyph, &cached)) {
    if (request.outline) {
      *request.outline = cached;
    } else {
      delete cached;
    }
    return size;
  }
  auto* pfo = static_cast<FONTOBJ*>(request.source);
  const uint32_t size = GetGlyphOutlineSize(request);
  XFORMOBJ* xform = pfo ? FONTOBJ_pxoGetXform(pfo) : nullptr;
  if (size == 0 || !xform) return 0;
  uint8_t* bytes = new (std::nothrow) uint8_t[size]();
  if (!bytes) return 0;
  RECTFX bounds{};
  PATHOBJ* path = GlyphPath(pfo, request.glyph, &bounds);
  OutlineBytes writer(bytes, size);
  if (path) {
    const FontPoint topLeft = ToFontUnits(xform, {bounds.xLeft, bounds.yTop});
    const FontPoint bottomRight = ToFontUnits(xform, {bounds.xRight, bounds.yBottom});
    writer.Put16(static_cast<uint16_t>(request.fontInfo ? request.fontInfo->height : 0));
    writer.Put16(static_cast<uint16_t>(topLeft.x));
    writer.Put16(static_cast<uint16_t>(bottomRight.x));
    writer.Put16(static_cast<uint16_t>(topLeft.y));
    writer.Put16(static_cast<uint16_t>(bottomRight.y));
    OutlineBytes contours(bytes, size);
    WalkOutline(path, xform, contours);
    writer = contours;
  }
  // The path is fetched twice; one that grew in between is refused rather than overrun.
  if (!path || writer.Overflowed()) {
    delete[] bytes;
    return 0;
  }
  const auto written = static_cast<uint32_t>(writer.Position());
  GByteBuffer* outline = new (std::nothrow) GByteBuffer(bytes, written, 1);
  if (!outline) {
    delete[] bytes;
    return 0;
  }
  if (request.cache) {
    uint8_t* copy = new (std::nothrow) uint8_t[written];
    GByteBuffer* kept = copy ? new (std::nothrow) GByteBuffer(copy, written, 1) : nullptr;
    if (kept) {
      std::memcpy(copy, bytes, written);
      CacheGlyph(request.glyph, nullptr, kept);
    } else {
      delete[] copy;
    }
  }
  if (request.outline) {
    *request.outline = outline;
  } else {
    delete outline;
  }
  return written;
}

int16_t GTTFontFileNT::GetPixelsPerEm(FONTOBJ* pfo) {
  const IFIMETRICS* ifi = pfo ? FONTOBJ_pifi(pfo) : nullptr;
  XFORMOBJ* xform = pfo ? FONTOBJ_pxoGetXform(pfo) : nullptr;
  if (!ifi || !xform) return 0;
  FLOATOBJ_XFORM transform{};
  (void)XFORMOBJ_iGetFloatObjXform(xform, &transform);  // the kind of transform is not needed
  // The length of the transformed vertical unit: eM22 itself for upright text, and still the
  // em height when the text is turned (eM22 is then 0 or negative).
  const float m21 = FLOATOBJ_GetFloat(&transform.eM21);
  const float m22 = FLOATOBJ_GetFloat(&transform.eM22);
  const float unit = (m21 == 0.0f && m22 > 0.0f) ? m22 : std::sqrt(m21 * m21 + m22 * m22);
  const float pixels = unit * static_cast<float>(static_cast<uint16_t>(ifi->fwdUnitsPerEm)) + 0.5f;
  if (!(pixels < 32767.0f)) return 32767;
  return static_cast<int16_t>(pixels);
}

int16_t GTTFontFileNT::ScaleFontUnits(int16_t value, int16_t pixelsPerEm, uint16_t unitsPerEm) {
  if (unitsPerEm == 0) return 0;
  const int32_t scaled = (int32_t(value) * pixelsPerEm + int32_t(unitsPerEm) - 1) / int32_t(unitsPerEm);
  return static_cast<int16_t>(scaled);
}

RWspace GTTFontFileNT::binaryStoreSize() const { return GTTFontFileImp::binaryStoreSize() + 4; }

void GTTFontFileNT::saveGuts(RWvostream& stream) const {
  GTTFontFileImp::saveGuts(stream);
  stream << kVersion;
}

void GTTFontFileNT::saveGuts(RWFile& file) const {
  GTTFontFileImp::saveGuts(file);
  file << kVersion;
}

// The class adds only its version: another one leaves nothing further to read.
void GTTFontFileNT::restoreGuts(RWvistream& stream) {
  GTTFontFileImp::restoreGuts(stream);
  (void)ReadVersion(stream, kVersion);
}

void GTTFontFileNT::restoreGuts(RWFile& file) {
  GTTFontFileImp::restoreGuts(file);
  (void)ReadVersion(file, kVersion);
}
