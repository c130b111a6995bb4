// Realised TrueType fonts through FreeType: the font object, its transform, and its glyphs as
// one-bit bitmaps or as outline paths.
#include <ft2build.h>
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <tuple>

#include <sys/mman.h>
#include <sys/stat.h>

#include "os/base/composite_rule.h"
#include "os/win32k/eng_font_internal.h"
#include "os/win32k/eng_host_objects.h"

namespace engobj {

namespace {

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
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

std::atomic<ULONG> fontSerial{0};

// GDI's number for a TrueType face (FONTOBJ::iTTUniq and iFile): the same for every realisation
// of one face of one file, whatever its size or transform, and another for each other face, so
// that a driver keeps what it sends of a face apart from another face of the same family (a
// condensed or bold one named alike).  A face is its file's bytes: files of one digest and size
// are compared byte by byte, as a file made to match another's digest is another face.
// A numbered file is known by its bytes while anything holds them (a realised font, the files
// kept below) and, beyond that, while it is among the last kRememberedFaceFiles numbered (within
// kRememberedFaceBytes beyond the newest): a later copy of it is compared, not trusted, and gets
// its number again.  A file forgotten gets a new number when it comes back; numbers are never
// given twice, so a driver that still knows the old one takes the face for a new one (and sends
// it again) but never for another face.  A process that prints thousands of fonts holds only
// these, not every font file it ever read.
constexpr size_t kRememberedFaceFiles = 16;
constexpr size_t kRememberedFaceBytes = 32u << 20;

struct FaceNumbers {
  struct Numbered {
    std::weak_ptr<FontFileData> file;
    ULONG number;
  };
  std::mutex lock;
  std::map<std::tuple<uint64_t, size_t, ULONG>, std::vector<Numbered>> numbers;
  // The files last numbered or asked for, newest first: what keeps a face's number when no font
  // of it is realised for a while.
  std::deque<std::shared_ptr<FontFileData>> remembered;
  size_t entries = 0;
  size_t entriesAfterSweep = 0;
  ULONG count = 0;

  void Remember(const std::shared_ptr<FontFileData>& file) {
    const auto found = std::find(remembered.begin(), remembered.end(), file);
    if (found != remembered.end()) remembered.erase(found);
    remembered.push_front(file);
    size_t kept = 0, files = 0;
    for (const auto& held : remembered) {
      if (files > 0 && (files >= kRememberedFaceFiles || kept + held->size() > kRememberedFaceBytes)) break;
      kept += held->size();
      ++files;
    }
    remembered.resize(files);
  }

  // Drops the entries of files nothing holds any more: once the entries have doubled since the
  // last sweep, so that each costs a constant share of a sweep.
  void Sweep() {
    if (entries < 2 * std::max<size_t>(entriesAfterSweep, 64)) return;
    for (auto it = numbers.begin(); it != numbers.end();) {
      auto& alike = it->second;
      alike.erase(std::remove_if(alike.begin(), alike.end(), [](const Numbered& n) { return n.file.expired(); }),
                  alike.end());
      it = alike.empty() ? numbers.erase(it) : std::next(it);
    }
    entries = 0;
    for (const auto& [key, alike] : numbers) entries += alike.size();
    entriesAfterSweep = entries;
  }
};

FaceNumbers& Faces() {
  static FaceNumbers faces;
  return faces;
}

ULONG FaceNumber(const std::shared_ptr<FontFileData>& file, ULONG faceIndex) {
  FaceNumbers& faces = Faces();
  const auto key = std::make_tuple(file->Digest(), file->size(), faceIndex);
  std::lock_guard<std::mutex> hold(faces.lock);
  std::vector<FaceNumbers::Numbered>& alike = faces.numbers[key];
  for (auto it = alike.begin(); it != alike.end();) {
    const std::shared_ptr<FontFileData> known = it->file.lock();
    if (known == nullptr) {
      it = alike.erase(it);
      --faces.entries;
      continue;
    }
    if (known == file || file->size() == 0 || std::memcmp(known->data(), file->data(), file->size()) == 0) {
      faces.Remember(known);
      return it->number;
    }
    ++it;
  }
  alike.push_back({file, ++faces.count});
  ++faces.entries;
  const ULONG number = faces.count;
  faces.Remember(file);
  faces.Sweep();
  return number;
}

// The files of the last fonts realised by path.  A job realises the same few fonts for every
// line of text, and reading a font file of most of a megabyte each time cost far more than the
// line itself; a file that changed on disk (another size, time or inode) is read again.
struct FontFileEntry {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  std::shared_ptr<FontFileData> bytes;
};
constexpr size_t kKeptFontFiles = 8;
// Beyond the newest file, the kept files hold no more than this many bytes: a few large faces
// (a CJK face is some 20 MB) are read again rather than held for the whole process.
constexpr size_t kKeptFontBytes = 64u << 20;
std::mutex fontFilesLock;
std::deque<FontFileEntry>& FontFiles() {
  static std::deque<FontFileEntry> files;
  return files;
}

bool SameFile(const FontFileEntry& entry, const struct stat& info) {
  return entry.device == info.st_dev && entry.inode == info.st_ino && entry.size == info.st_size &&
         entry.modified.tv_sec == info.st_mtim.tv_sec && entry.modified.tv_nsec == info.st_mtim.tv_nsec;
}

void TrimKeptFiles(std::deque<FontFileEntry>& files) {
  size_t kept = 0;
  size_t count = 0;
  for (const FontFileEntry& entry : files) {
    if (count > 0 && (count >= kKeptFontFiles || kept + entry.bytes->size() > kKeptFontBytes)) break;
    kept += entry.bytes->size();
    ++count;
  }
  files.resize(count);
}

// The file's bytes as they stand at `size`, read into memory.  Never mapped: a mapping shares
// the file's pages, and a file truncated or rewritten shorter under a running job (a font being
// updated) would fault every later read past its new end with SIGBUS.  The copy keeps the font
// as it was when it was realised, whatever happens to the file.
std::shared_ptr<FontFileData> ReadFontFile(std::FILE* file, off_t size) {
  std::shared_ptr<FontFileData> bytes = FontFileData::Reserve(static_cast<size_t>(size));
  if (bytes == nullptr) return nullptr;
  if (size > 0 && std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) return nullptr;
  // Nothing may follow the size the file had when it was opened.
  if (std::fgetc(file) != EOF || std::ferror(file)) return nullptr;
  return bytes;
}

// 26.6 to 28.4, device y growing downwards.
FIX ToFix(FT_Pos v) { return static_cast<FIX>(v / 4); }
POINTFIX ToPoint(const FT_Vector* v) { return {ToFix(v->x), ToFix(-v->y)}; }

struct OutlineBuilder {
  PATHOBJ* path;
  POINTFIX last;
  bool open = false;
  bool ok = true;
};

int OutlineMoveTo(const FT_Vector* to, void* user) {
  auto* b = static_cast<OutlineBuilder*>(user);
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
  POINTFIX pts[3] = {{s.x + 2 * (c.x - s.x) / 3, s.y + 2 * (c.y - s.y) / 3},
                     {e.x + 2 * (c.x - e.x) / 3, e.y + 2 * (c.y - e.y) / 3},
                     e};
  b->ok &= PATHOBJ_bPolyBezierTo(b->path, pts, 3) != FALSE;
  b->last = e;
  return 0;
}

// GDI's simulated bold widens every stroke by a 24th of the em and the advance by as much.
void Embolden(FontObject& font) {
  FT_GlyphSlot slot = font.face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  const FT_Pos strength = FT_MulFix(font.face->units_per_EM, font.face->size->metrics.y_scale) / 24;
  if (FT_Outline_Embolden(&slot->outline, strength) != 0) return;
  slot->advance.x += std::lround(static_cast<double>(strength) * font.baselineX);
  slot->advance.y -= std::lround(static_cast<double>(strength) * font.baselineY);
}

// FreeType follows the components of a composite glyph by recursion, a level of its stack for
// each level of the glyph, and loads every component instance: a font whose glyph is a chain of
// thousands of composites, names itself, or names the same parts over and over takes the process
// down or never ends.  A glyph is handed to FreeType whole only when it meets the composite rule
// the driver's font downloads follow (composite_rule.h), each composite read alone for it
// (FreeType's NO_RECURSE).
bool NestsWithinLimit(FontObject& font, HGLYPH hg) {
  const auto known = font.nestsWithinLimit.find(hg);
  if (known != font.nestsWithinLimit.end()) return known->second;
  FT_Face face = font.face;
  const auto componentsOf = [face](uint32_t glyph, std::vector<uint32_t>* components, uint32_t* points) {
    // A glyph FreeType cannot read alone fails its own load later, without recursion.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_RECURSE | FT_LOAD_NO_SCALE) != 0) return;
    if (face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) {
      if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) *points = uint32_t(face->glyph->outline.n_points);
      return;
    }
    for (FT_UInt i = 0; i < face->glyph->num_subglyphs; ++i) {
      FT_Int index = 0;
      FT_UInt flags = 0;
      FT_Int arg1 = 0, arg2 = 0;
      FT_Matrix transform{};
      if (FT_Get_SubGlyph_Info(face->glyph, i, &index, &flags, &arg1, &arg2, &transform) != 0) continue;
      components->push_back(static_cast<uint32_t>(index));
    }
  };
  const bool within = composite_rule::Within(static_cast<uint32_t>(hg), componentsOf);
  font.nestsWithinLimit.emplace(hg, within);
  return within;
}

bool LoadGlyph(FontObject& font, HGLYPH hg, FT_Int32 flags) {
  if (hg >= static_cast<HGLYPH>(font.face->num_glyphs)) return false;
  // A glyph beyond the composite rule is drawn as the font's missing glyph, as the driver prints
  // it.
  if (!NestsWithinLimit(font, hg)) {
    if (hg == 0 || !NestsWithinLimit(font, 0)) return false;
    hg = 0;
  }
  // A strike drawn for upright text cannot be turned or simulated.
  if (font.transformed || font.simulations != 0) flags |= FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(font.face, hg, flags) != 0) return false;
  if ((font.simulations & FO_SIM_BOLD) != 0) Embolden(font);
  return true;
}

// FreeType's advance (y growing upwards) on the device.
DeviceVector SlotAdvance(const FontObject& font) {
  const FT_Vector& advance = font.face->glyph->advance;
  return {advance.x, -advance.y};
}

void FillGlyphData(FontObject& font, HGLYPH hg) {
  FT_GlyphSlot slot = font.face->glyph;
  GLYPHDATA& d = font.data;
  d = GLYPHDATA();
  d.hg = hg;
  const DeviceVector advance = SlotAdvance(font);
  d.fxD = advance.y == 0 ? ToFix(advance.x)
                         : static_cast<FIX>(std::lround(
                               std::hypot(static_cast<double>(advance.x), static_cast<double>(advance.y)) / 4));
  d.fxA = ToFix(slot->metrics.horiBearingX);
  d.fxAB = ToFix(slot->metrics.horiBearingX + slot->metrics.width);
  d.fxInkTop = -ToFix(slot->metrics.horiBearingY);
  d.fxInkBottom = ToFix(slot->metrics.height - slot->metrics.horiBearingY);
  d.rclInk = {d.fxA >> 4, d.fxInkTop >> 4, (d.fxAB + 15) >> 4, (d.fxInkBottom + 15) >> 4};
  // 28.4 to 32.32.
  d.ptqD.x = static_cast<int64_t>(ToFix(advance.x)) * (int64_t{1} << 28);
  d.ptqD.y = static_cast<int64_t>(ToFix(advance.y)) * (int64_t{1} << 28);
}

// The largest glyph image drawn: no side longer than a 16-bit placement holds, and no more
// dots than some 8 MB of one bit a dot (a letter filling a Letter page at 600 dpi has less).
constexpr int64_t kMostGlyphSide = 32767;
constexpr int64_t kMostGlyphPixels = int64_t{1} << 26;

const FontObject::CachedGlyph* GlyphBits(FontObject& font, HGLYPH hg) {
  auto found = font.bits.find(hg);
  if (found != font.bits.end()) return &found->second;
  if (!LoadGlyph(font, hg, FT_LOAD_TARGET_MONO)) return nullptr;
  // An image larger than any page is not drawn: a glyph whose parts a font sets the coordinate
  // range apart would cost hundreds of megabytes and seconds for each image.  It is kept as an
  // empty image with the glyph's metrics, so that it costs nothing the next time it is asked.
  const bool outline = font.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
  FT_BBox box{};
  if (outline) FT_Outline_Get_CBox(&font.face->glyph->outline, &box);
  const int64_t boxWidth = (int64_t{box.xMax} + 63) / 64 - int64_t{box.xMin} / 64;
  const int64_t boxHeight = (int64_t{box.yMax} + 63) / 64 - int64_t{box.yMin} / 64;
  const bool tooLarge =
      outline && (boxWidth > kMostGlyphSide || boxHeight > kMostGlyphSide || boxWidth * boxHeight > kMostGlyphPixels);
  if (!tooLarge && font.face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(font.face->glyph, FT_RENDER_MODE_MONO) != 0) {
    return nullptr;
  }
  FT_Bitmap empty{};
  empty.pixel_mode = FT_PIXEL_MODE_MONO;
  const FT_Bitmap& bm = tooLarge ? empty : font.face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows != 0) return nullptr;
  size_t rowBytes = (bm.width + 7) / 8;
  FontObject::CachedGlyph glyph;
  glyph.bits.resize(std::max(sizeof(GLYPHBITS), offsetof(GLYPHBITS, aj) + rowBytes * bm.rows));
  auto* gb = reinterpret_cast<GLYPHBITS*>(glyph.bits.data());
  gb->ptlOrigin = tooLarge ? POINTL{0, 0} : POINTL{font.face->glyph->bitmap_left, -font.face->glyph->bitmap_top};
  gb->sizlBitmap = {static_cast<LONG>(bm.width), static_cast<LONG>(bm.rows)};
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
  EngDeletePath(font.outline);
  font.outline = EngCreatePath();
  if (font.outline == nullptr) return false;
  FT_Outline_Funcs funcs = {OutlineMoveTo, OutlineLineTo, OutlineConicTo, OutlineCubicTo, 0, 0};
  OutlineBuilder builder{font.outline, {0, 0}};
  if (FT_Outline_Decompose(&font.face->glyph->outline, &funcs, &builder) != 0) return false;
  if (builder.open) builder.ok &= PATHOBJ_bCloseFigure(font.outline) != FALSE;
  return builder.ok;
}

// The em matrix the host accepts: finite, invertible, and no em stretched beyond 16 times
// (FreeType's 16.16 matrix and the 16-bit metrics stay in range).
bool UsableMatrix(const XFORML& m) {
  const double entries[] = {m.eM11, m.eM12, m.eM21, m.eM22};
  for (double e : entries) {
    if (!std::isfinite(e) || std::fabs(e) > 16) return false;
  }
  return std::fabs(static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21) > 1e-6;
}

FT_Fixed ToFixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536)); }

// The em matrix in FreeType's terms (y growing upwards), slanted first for simulated italic as
// GDI slants the upright glyph before it turns it.
void SetGlyphTransform(FontObject& font, const XFORML& m) {
  const double slant = (font.simulations & FO_SIM_ITALIC) != 0 ? 0x0366A / 65536.0 : 0;
  const double xx = m.eM11, xy = -m.eM21, yx = -m.eM12, yy = m.eM22;
  font.matrix = {ToFixed(xx), ToFixed(xx * slant + xy), ToFixed(yx), ToFixed(yx * slant + yy)};
  font.transformed =
      font.matrix.xx != 0x10000 || font.matrix.xy != 0 || font.matrix.yx != 0 || font.matrix.yy != 0x10000;
  if (font.transformed) FT_Set_Transform(font.face, &font.matrix, nullptr);
  const double length = std::hypot(static_cast<double>(m.eM11), static_cast<double>(m.eM12));
  font.baselineX = m.eM11 / length;
  font.baselineY = m.eM12 / length;
  const double upLength = std::hypot(static_cast<double>(m.eM21), static_cast<double>(m.eM22));
  font.upX = -m.eM21 / upLength;
  font.upY = -m.eM22 / upLength;
}

FONTOBJ* CreateFont(std::shared_ptr<FontFileData> file, const ENGHOSTFONT& desc) {
  const ULONG emPixels = desc.emPixels;
  XFORML em = desc.mxEm;
  if (em.eM11 == 0 && em.eM12 == 0 && em.eM21 == 0 && em.eM22 == 0) em = {1, 0, 0, 1, 0, 0};
  if (file == nullptr || file->empty() || emPixels == 0 || emPixels > 0x7FFF || desc.iFace > 0xFFFF ||
      !UsableMatrix(em) || (desc.flSim & ~(FO_SIM_BOLD | FO_SIM_ITALIC)) != 0) {
    return nullptr;
  }
  auto* font = new (std::nothrow) FontObject();
  if (font == nullptr) return nullptr;
  font->file = std::move(file);
  font->simulations = desc.flSim;
  {
    std::lock_guard<std::mutex> hold(libraryLock);
    FT_Library library = Library();
    if (library == nullptr || FT_New_Memory_Face(library, font->file->data(), static_cast<FT_Long>(font->file->size()),
                                                 static_cast<FT_Long>(desc.iFace), &font->face) != 0) {
      font->face = nullptr;
    }
  }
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
  SetGlyphTransform(*font, em);
  font->emPixels = emPixels;
  float scale = static_cast<float>(emPixels) / font->face->units_per_EM;
  XFORML notionalToDevice = {scale * em.eM11, scale * em.eM12, scale * em.eM21, scale * em.eM22, 0, 0};
  font->xform = EngHostCreateXform(&notionalToDevice);
  ULONG id = desc.iUniq != 0 ? desc.iUniq : ++fontSerial + 0x10000;
  font->iUniq = id;
  font->iFace = 1;
  font->cxMax = static_cast<ULONG>((font->face->size->metrics.max_advance + 63) >> 6);
  font->flFontType = FO_TYPE_TRUETYPE | desc.flSim;
  ULONG face = id;
  try {
    face = FaceNumber(font->file, desc.iFace);
  } catch (const std::bad_alloc&) {
    // Without room for the number the realisation stands for its face alone.
  }
  font->iTTUniq = face;
  font->iFile = face;
  font->sizLogResPpi = {600, 600};
  font->ulStyleSize = 0;
  font->pvConsumer = nullptr;
  font->pvProducer = nullptr;
  LiveFonts().Add(static_cast<FONTOBJ*>(font));
  return font;
}

}  // namespace

std::shared_ptr<FontFileData> FontFileData::Take(std::vector<BYTE> bytes) {
  auto data = std::shared_ptr<FontFileData>(new (std::nothrow) FontFileData());
  if (data == nullptr) return nullptr;
  data->copy_ = std::move(bytes);
  data->bytes_ = data->copy_.data();
  data->size_ = data->copy_.size();
  return data;
}

std::shared_ptr<FontFileData> FontFileData::Copy(const BYTE* bytes, size_t size) {
  return Take(std::vector<BYTE>(bytes, bytes + size));
}

// A font file is most of a megabyte that is read over at once.  Pages the read touched one by
// one cost a fault each, and faults cost more than the read on a virtual machine (some 40 us
// apiece: 12 ms for DejaVu Sans); mapped populated, the pages come in one call, and nothing is
// zeroed that the read overwrites anyway.
std::shared_ptr<FontFileData> FontFileData::Reserve(size_t size) {
  auto data = std::shared_ptr<FontFileData>(new (std::nothrow) FontFileData());
  if (data == nullptr) return nullptr;
  if (size == 0) return data;
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  data->bytes_ = static_cast<BYTE*>(pages);
  data->size_ = size;
  data->mapped_ = size;
  return data;
}

uint64_t FontFileData::Digest() {
  std::call_once(digested_, [this] {
    // A quick hash of the bytes, eight at a time: it only sorts files, equal ones are compared.
    uint64_t hash = 0xCBF29CE484222325ull;
    size_t i = 0;
    for (; i + 8 <= size_; i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes_ + i, 8);
      hash = (hash ^ word) * 0x100000001B3ull;
    }
    for (; i < size_; ++i) hash = (hash ^ bytes_[i]) * 0x100000001B3ull;
    digest_ = hash;
  });
  return digest_;
}

FontFileData::~FontFileData() {
  if (mapped_ != 0) munmap(bytes_, mapped_);
}

std::shared_ptr<FontFileData> FontFileBytes(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  struct stat info = {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(fontFilesLock);
  std::deque<FontFileEntry>& files = FontFiles();
  for (const FontFileEntry& entry : files) {
    if (entry.path == path && SameFile(entry, info)) {
      std::fclose(file);
      return entry.bytes;
    }
  }
  std::shared_ptr<FontFileData> bytes = ReadFontFile(file, info.st_size);
  std::fclose(file);
  if (bytes == nullptr) return nullptr;
  try {
    files.push_front({path, info.st_dev, info.st_ino, info.st_size, info.st_mtim, bytes});
    TrimKeptFiles(files);
  } catch (const std::bad_alloc&) {
    // The font is still usable; only the next realisation reads its file again.
  }
  return bytes;
}

FontObject* AsFont(FONTOBJ* pfo) { return LiveFonts().Has(pfo) ? static_cast<FontObject*>(pfo) : nullptr; }

bool GlyphInkBounds(FONTOBJ* pfo, RECTL* box) {
  FontObject* font = AsFont(pfo);
  if (font == nullptr || box == nullptr) return false;
  std::lock_guard<std::mutex> hold(font->lock);
  if (font->face == nullptr || font->face->size == nullptr || font->transformed || font->simulations != 0) return false;
  const FT_Size_Metrics& metrics = font->face->size->metrics;
  const FT_BBox& design = font->face->bbox;
  // 26.6 pixels, y growing upwards.
  const FT_Pos xMin = FT_MulFix(design.xMin, metrics.x_scale), xMax = FT_MulFix(design.xMax, metrics.x_scale);
  const FT_Pos yMin = FT_MulFix(design.yMin, metrics.y_scale), yMax = FT_MulFix(design.yMax, metrics.y_scale);
  // Hinting moves outlines by a pixel or two; a strike's images may stand a little outside.
  const LONG slack = 2 + static_cast<LONG>(font->emPixels / 8);
  box->left = static_cast<LONG>(xMin >> 6) - slack;
  box->right = static_cast<LONG>((xMax + 63) >> 6) + slack;
  box->top = -static_cast<LONG>((yMax + 63) >> 6) - slack;
  box->bottom = -static_cast<LONG>(yMin >> 6) + slack;
  return box->left < box->right && box->top < box->bottom;
}

DeviceVector GlyphAdvance(FontObject& font, HGLYPH hg) {
  const auto known = font.advances.find(hg);
  if (known != font.advances.end()) return known->second;
  if (!LoadGlyph(font, hg, FT_LOAD_TARGET_MONO)) return {};
  const DeviceVector advance = SlotAdvance(font);
  font.advances.emplace(hg, advance);
  return advance;
}

}  // namespace engobj

FONTOBJ* EngHostRealizeFontFromMemory(const BYTE* pjFile, ULONG cjFile, const ENGHOSTFONT* pdesc) {
  if (pjFile == nullptr || pdesc == nullptr) return nullptr;
  try {
    std::shared_ptr<engobj::FontFileData> bytes = engobj::FontFileData::Copy(pjFile, cjFile);
    if (bytes == nullptr) return nullptr;
    return engobj::CreateFont(std::move(bytes), *pdesc);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

FONTOBJ* EngHostRealizeFont(const char* pszPath, const ENGHOSTFONT* pdesc) {
  if (pszPath == nullptr || pdesc == nullptr) return nullptr;
  std::shared_ptr<engobj::FontFileData> bytes = engobj::FontFileBytes(pszPath);
  if (bytes == nullptr) return nullptr;
  return engobj::CreateFont(std::move(bytes), *pdesc);
}

XFORML EngHostEmMatrix(LONG lEscapement, FLOATL eWidthScale) {
  const double radians = lEscapement * (3.14159265358979323846 / 1800);
  // Quarter turns are exact: no stray 1e-16 may tilt a baseline that lies along an axis.
  const auto snap = [](double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; };
  const double c = snap(std::cos(radians)), s = snap(std::sin(radians));
  // Counter-clockwise on a page whose y grows downwards: the baseline (1, 0) goes to (c, -s).
  return {static_cast<FLOATL>(c * eWidthScale),
          static_cast<FLOATL>(-s * eWidthScale),
          static_cast<FLOATL>(s),
          static_cast<FLOATL>(c),
          0,
          0};
}

FONTOBJ* EngHostCreateFontFaceFromMemory(const BYTE* pjFile, ULONG cjFile, ULONG iFace, ULONG emPixels, ULONG iUniq) {
  const ENGHOSTFONT desc = {iFace, emPixels, {}, 0, iUniq};
  return EngHostRealizeFontFromMemory(pjFile, cjFile, &desc);
}

FONTOBJ* EngHostCreateFontFromMemory(const BYTE* pjFile, ULONG cjFile, ULONG emPixels, ULONG iUniq) {
  return EngHostCreateFontFaceFromMemory(pjFile, cjFile, 0, emPixels, iUniq);
}

FONTOBJ* EngHostCreateFontFace(const char* pszPath, ULONG iFace, ULONG emPixels, ULONG iUniq) {
  const ENGHOSTFONT desc = {iFace, emPixels, {}, 0, iUniq};
  return EngHostRealizeFont(pszPath, &desc);
}

FONTOBJ* EngHostCreateFont(const char* pszPath, ULONG emPixels, ULONG iUniq) {
  return EngHostCreateFontFace(pszPath, 0, emPixels, iUniq);
}

void EngHostDeleteFont(FONTOBJ* pfo) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr) return;
  engobj::LiveFonts().Remove(pfo);
  EngDeletePath(font->outline);
  EngHostDeleteXform(font->xform);
  {
    std::lock_guard<std::mutex> hold(engobj::libraryLock);
    FT_Done_Face(font->face);
  }
  delete font;
}

BOOL EngHostSetFontResolution(FONTOBJ* pfo, LONG cx, LONG cy) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr || cx <= 0 || cy <= 0 || cx > 0x7FFF || cy > 0x7FFF) return FALSE;
  font->sizLogResPpi = {cx, cy};
  return TRUE;
}

ULONG EngHostGlyphRequests(FONTOBJ* pfo) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr) return 0;
  std::lock_guard<std::mutex> hold(font->lock);
  return font->glyphRequests;
}

ULONG EngHostGlyphImageRequests(FONTOBJ* pfo) {
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr) return 0;
  std::lock_guard<std::mutex> hold(font->lock);
  return font->imageRequests;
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
  if (pcjFile != nullptr) *pcjFile = font == nullptr ? 0 : static_cast<ULONG>(font->file->size());
  return font == nullptr ? nullptr : font->file->data();
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  if (ppvGlyph != nullptr) *ppvGlyph = nullptr;
  engobj::FontObject* font = engobj::AsFont(pfo);
  if (font == nullptr || cGlyph == 0 || phg == nullptr || ppvGlyph == nullptr) return 0;
  std::lock_guard<std::mutex> hold(font->lock);
  ++font->glyphRequests;
  try {
    HGLYPH hg = *phg;
    if (iMode == FO_GLYPHBITS) {
      ++font->imageRequests;
      const engobj::FontObject::CachedGlyph* glyph = engobj::GlyphBits(*font, hg);
      if (glyph == nullptr) return 0;
      font->data = glyph->data;
    } else if (iMode == FO_PATHOBJ) {
      if (!engobj::GlyphOutline(*font, hg)) return 0;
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
