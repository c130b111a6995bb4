// The bitmap font manager's platform-independent part: the glyph cache, the shifted OR and
// smearing of 1-bit images, emboldening, and persistence.
#include "engine/fonts/bitmap_font_manager.h"

#include "engine/fonts/glyph_cache.h"
#include "engine/fonts/restore_owned.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

TRV_DEFINE_ABSTRACT(GBitmapFontManager, MPersistentObject);

namespace {

// Works in 64 bits so that the lowest 32-bit value can be negated without overflow.
int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

bool FitsInt16(int64_t v) {
  return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// One row ORed in moved right by bitShift bits (left when negative); bits moved past either
// end of the row are lost.
void OrRowShifted(const uint8_t* source, uint8_t* destination, int64_t rowBytes, int64_t bitShift) {
  // Splits the shift into whole bytes and remaining bits: 11 is 1 byte and 3 bits. The highest bit
  // of a byte is its leftmost pixel, so moving right is a right shift.
  const int64_t whole = Magnitude(bitShift) / 8;
  const int bits = static_cast<int>(Magnitude(bitShift) % 8);
  if (whole >= rowBytes) return;
  if (bitShift >= 0) {
    // Runs from the right end, so each source byte is read before a write could reach it, should
    // both rows be the same memory. For a shift of 11, byte 2 gets byte 1 shifted right by 3 and
    // the low 3 bits of byte 0 at its top.
    for (int64_t j = rowBytes - 1; j >= whole; --j) {
      const int64_t from = j - whole;
      unsigned value = static_cast<unsigned>(source[from]) >> bits;
      // The first byte of a row has no left neighbour. Without the test on from, bits of the row
      // above, or memory before the image, would be mixed in.
      if (bits && from > 0) value |= static_cast<unsigned>(source[from - 1]) << (8 - bits);
      destination[j] |= static_cast<uint8_t>(value);
    }
    return;
  }
  // The mirror case, run from the left end. For a shift of -11, byte 0 gets byte 1 shifted left by
  // 3 and the top 3 bits of byte 2. The last byte of the row has no right neighbour to take bits
  // from.
  for (int64_t j = 0; j < rowBytes - whole; ++j) {
    const int64_t from = j + whole;
    unsigned value = static_cast<unsigned>(source[from]) << bits;
    if (bits && from + 1 < rowBytes) value |= static_cast<unsigned>(source[from + 1]) >> (8 - bits);
    destination[j] |= static_cast<uint8_t>(value);
  }
}

// The point k of g on the line to d, rounded half away from zero.
int64_t LinePoint(int64_t d, int64_t k, int64_t g) {
  // Integer division cuts towards zero, so half the divisor is added or subtracted according to
  // the sign of d. With k 2 and g 4, d 3 gives 16 / 8 = 2 and d -3 gives -16 / 8 = -2. The value g
  // must be above 0.
  return d >= 0 ? (2 * d * k + g) / (2 * g) : (2 * d * k - g) / (2 * g);
}

}  // namespace

// Only the base part is copied. The cache pointer and the stamp take their member defaults, so the
// copy owns nothing of the other manager and has a stamp of its own.
GBitmapFontManager::GBitmapFontManager(const GBitmapFontManager& other) : MPersistentObject(other) {}

uint64_t GBitmapFontManager::NextStamp() {
  static std::atomic<uint64_t> next{1};
  // Relaxed order is enough: the atomic increment alone makes the numbers distinct, and no other
  // data is published through them.
  return next.fetch_add(1, std::memory_order_relaxed);
}

GBitmapFontManager::~GBitmapFontManager() { delete cache_; }

bool GBitmapFontManager::FitsPlacement(int64_t x, int64_t y, int64_t width, int64_t rows) {
  // The padded row width is tested, not the width itself, since rowBits holds the padded value. A
  // width of 32736 fits, but 32737 pads to 32768 and does not.
  return FitsInt16(x) && FitsInt16(y) && width >= 0 && rows >= 0 && FitsInt16(RowBytes(width) * 8) && FitsInt16(rows);
}

// Either output pointer may be null and is then skipped. The buffer handed out can itself be null
// when memory runs out.
uint32_t GBitmapFontManager::EmptyAnswer(const GGlyphBitmapRequest& request) {
  if (request.placement) *request.placement = GGlyphBitmapPlacement();
  if (request.buffer) *request.buffer = new (std::nothrow) GByteBuffer(nullptr, 0, 1);
  return 0;
}

int32_t GBitmapFontManager::OrShifted(const uint8_t* source, uint8_t* destination, int32_t rowBytes, int32_t rows,
                                      int32_t rowShift, int32_t bitShift) {
  // A shift by the whole image or more leaves nothing inside it.
  const int64_t rowMagnitude = Magnitude(rowShift);
  if (rowBytes <= 0 || rows <= 0 || rowMagnitude >= rows) return rowBytes;
  const int64_t processed = rows - rowMagnitude;
  // Rows are stored from the top, so moving up means skipping source rows and moving down means
  // skipping destination rows. With 10 rows and a rowShift of 3, source row 3 lands on row 0 and 7
  // rows are processed; with -3, source row 0 lands on row 3.
  const uint8_t* from = source + (rowShift > 0 ? rowMagnitude * rowBytes : 0);
  uint8_t* to = destination + (rowShift < 0 ? rowMagnitude * rowBytes : 0);
  if (bitShift > 0) {
    for (int64_t r = processed - 1; r >= 0; --r)
      OrRowShifted(from + r * rowBytes, to + r * rowBytes, rowBytes, bitShift);
    return rowBytes;
  }
  for (int64_t r = 0; r < processed; ++r) OrRowShifted(from + r * rowBytes, to + r * rowBytes, rowBytes, bitShift);
  return rowBytes;
}

int32_t GBitmapFontManager::SmearAlong(uint8_t* source, uint8_t* destination, int32_t rowBytes, int32_t rows,
                                       int32_t dx, int32_t dy, int32_t diagonalDone) {
  (void)OrShifted(source, destination, rowBytes, rows, 0, 0);  // answers rowBytes
  // The longer axis sets the number of steps, so neighbouring points are at most one pixel apart
  // on each axis and the stroke has no holes along it.
  const int64_t g = std::max(Magnitude(dx), Magnitude(dy));
  if (g == 0) return 0;
  for (int64_t k = 1; k <= g; ++k) {
    // For dx 4 and dy 2 the points are (1, 1), (2, 1), (3, 2) and (4, 2); the start point was
    // drawn by the unshifted OR above.
    const int64_t x = LinePoint(dx, k, g);
    const int64_t y = LinePoint(dy, k, g);
    // The longer axis advances by one each step, so only the first step can meet this test. The
    // source image is changed: it takes in the copy moved one pixel right, and the following
    // points are drawn with the thicker strokes.
    if (!diagonalDone && Magnitude(x) == 1 && Magnitude(y) == 1) {
      (void)OrShifted(source, destination, rowBytes, rows, 0, 1);
      (void)OrShifted(destination, source, rowBytes, rows, 0, 0);
      diagonalDone = 1;
    }
    (void)OrShifted(source, destination, rowBytes, rows, static_cast<int32_t>(y), static_cast<int32_t>(x));
  }
  return diagonalDone;
}

// The source, destination and scratch must be separate memory, and the last two must each hold the
// grown size computed here. EmboldenGlyph allocates them from the same sums.
int32_t GBitmapFontManager::Embolden(const uint8_t* source, int32_t width, int32_t rows, uint8_t* destination,
                                     GGlyphBitmapPlacement& placement, uint8_t* scratch, int32_t x1, int32_t y1,
                                     int32_t x2, int32_t y2) {
  const int64_t newWidth = width + Magnitude(x1) + Magnitude(x2);
  const int64_t newRows = rows + Magnitude(y1) + Magnitude(y2);
  const int64_t rowBytes = RowBytes(width);
  const int64_t newRowBytes = RowBytes(newWidth);
  // Negative x components grow the image to the left, negative y components downwards, positive y
  // components upwards. Growth to the right needs no offset.
  const int64_t left = (x1 < 0 ? -int64_t(x1) : 0) + (x2 < 0 ? -int64_t(x2) : 0);
  const int64_t down = (y1 < 0 ? -int64_t(y1) : 0) + (y2 < 0 ? -int64_t(y2) : 0);
  const int64_t up = (y1 > 0 ? int64_t(y1) : 0) + (y2 > 0 ? int64_t(y2) : 0);
  const size_t size = static_cast<size_t>(newRowBytes * newRows);
  // Both buffers must start at zero, because the drawing below only ORs bits in and never clears
  // any.
  std::memset(destination, 0, size);
  std::memset(scratch, 0, size);
  // The plain image under the room for growing upwards, then moved for the growth to the left
  // and downwards; the destination serves as the first place.
  const int64_t top = Magnitude(y1) + Magnitude(y2);
  // The image first sits in the bottom rows. With y1 2 and y2 -1 it starts at row 3 and the shift
  // then lifts it by 1 to row 2, which leaves two rows above and one below for the growth.
  for (int64_t r = 0; r < rows; ++r) {
    std::memcpy(destination + (top + r) * newRowBytes, source + r * rowBytes, static_cast<size_t>(rowBytes));
  }
  const int32_t rowCount = static_cast<int32_t>(newRows);
  const int32_t bytes = static_cast<int32_t>(newRowBytes);
  (void)OrShifted(destination, scratch, bytes, rowCount, static_cast<int32_t>(down), static_cast<int32_t>(left));
  // The first, unmoved image has to go, or it would show through in the result.
  std::memset(destination, 0, size);
  // Only the origin offsets change here. The row width and row count are left to the caller, which
  // EmboldenGlyph sets afterwards.
  placement.x = static_cast<int16_t>(placement.x - left);
  placement.y = static_cast<int16_t>(placement.y + up);
  // The second pass draws the result of the first, so the two growths combine: with the vectors
  // (2, 0) and (0, 2) a single pixel becomes 3 wide and then a block of 3 by 3. Passing
  // diagonalDone on keeps the extra thickening to one time for the whole glyph.
  const int32_t diagonalDone = SmearAlong(scratch, destination, bytes, rowCount, x1, y1, 0);
  (void)OrShifted(destination, scratch, bytes, rowCount, 0, 0);
  (void)SmearAlong(scratch, destination, bytes, rowCount, x2, y2, diagonalDone);
  return 1;
}

void GBitmapFontManager::GetBoldAmount(int32_t& xAmount, int32_t& yAmount, int16_t boldBase) {
  int32_t amount = (GReal(boldBase) * GReal(kBoldFactor)).ToLong();
  // Small sizes would otherwise not get bolder at all: a base of 10 gives about 0.3 and is raised
  // to 1, while a base of 67 gives about 2.004 and so 2.
  if (amount == 0) amount = 1;
  xAmount = amount;
  yAmount = amount;
}

void GBitmapFontManager::GetBoldVectors(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, GAngle escapement,
                                        GReal xFactor, GReal yFactor, int32_t xAmount, int32_t yAmount) {
  // The four right angles need no sine: exact vectors, without the factors.
  const GReal degrees = escapement.GetDegrees();
  struct Right {
    int32_t degrees, x1, y1, x2, y2;
  };
  // The second vector is the first direction turned by 90 degrees. At 90 degrees with both amounts
  // 3 they are (0, 3) and (-3, 0).
  const Right rights[] = {{0, xAmount, 0, 0, yAmount},
                          {90, 0, xAmount, -yAmount, 0},
                          {180, -xAmount, 0, 0, -yAmount},
                          {270, 0, -xAmount, yAmount, 0}};
  for (const Right& right : rights) {
    if (degrees != GReal(right.degrees)) continue;
    x1 = right.x1;
    y1 = right.y1;
    x2 = right.x2;
    y2 = right.y2;
    return;
  }
  // Any other angle turns both vectors with sine and cosine. The x factor scales the one along the
  // baseline, the y factor the one across it. A vector that ends up as (0, 0) is harmless, since
  // SmearAlong then just copies the image.
  const GReal cosine = escapement.Cos();
  const GReal sine = escapement.Sin();
  x1 = (GReal(xAmount) * xFactor * cosine).ToLong();
  y1 = (GReal(xAmount) * xFactor * sine).ToLong();
  x2 = (-(GReal(yAmount) * yFactor * sine)).ToLong();
  y2 = (GReal(yAmount) * yFactor * cosine).ToLong();
}

void GBitmapFontManager::EmboldenGlyph(uint8_t* image, int32_t width, int32_t rows, GAngle escapement, GReal xFactor,
                                       GReal yFactor, int16_t boldBase, GGlyphBitmapPlacement& placement,
                                       uint32_t& size, GByteBuffer*& buffer) {
  int32_t xAmount = 0;
  int32_t yAmount = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  GetBoldAmount(xAmount, yAmount, boldBase);
  GetBoldVectors(x1, y1, x2, y2, escapement, xFactor, yFactor, xAmount, yAmount);
  // These sums repeat the ones in Embolden and must stay equal to them, because they size the two
  // buffers it writes to.
  const int64_t newWidth = int64_t(width) + Magnitude(x1) + Magnitude(x2);
  const int64_t newRows = int64_t(rows) + Magnitude(y1) + Magnitude(y2);
  const int64_t left = (x1 < 0 ? -int64_t(x1) : 0) + (x2 < 0 ? -int64_t(x2) : 0);
  const int64_t up = (y1 > 0 ? int64_t(y1) : 0) + (y2 > 0 ? int64_t(y2) : 0);
  std::unique_ptr<uint8_t[]> bold;
  std::unique_ptr<uint8_t[]> scratch;
  // A bold image the placement cannot describe is not made: the plain one stands.
  if (width > 0 && rows > 0 && FitsPlacement(placement.x - left, placement.y + up, newWidth, newRows)) {
    const size_t boldSize = static_cast<size_t>(RowBytes(newWidth) * newRows);
    bold.reset(new (std::nothrow) uint8_t[boldSize]);
    scratch.reset(new (std::nothrow) uint8_t[boldSize]);
  }
  // Reached when the bold image was ruled out or either allocation failed. The placement and size
  // still describe the plain image, which passes to the buffer. If even the buffer cannot be made,
  // the image is freed and buffer is null, so callers have to test it.
  if (!bold || !scratch) {
    buffer = new (std::nothrow) GByteBuffer(image, size, 1);
    if (!buffer) delete[] image;
    return;
  }
  // Works on a copy, so that the caller's placement still fits the plain image if the bold buffer
  // cannot be made.
  GGlyphBitmapPlacement grown = placement;
  (void)Embolden(image, width, rows, bold.get(), grown, scratch.get(), x1, y1, x2, y2);  // answers 1
  const uint32_t boldSize = static_cast<uint32_t>(RowBytes(newWidth) * newRows);
  buffer = new (std::nothrow) GByteBuffer(bold.get(), boldSize, 1);
  // The bold array still belongs to its unique_ptr here and is freed on return, while the plain
  // image gets one more try.
  if (!buffer) {
    buffer = new (std::nothrow) GByteBuffer(image, size, 1);
    if (!buffer) delete[] image;
    return;
  }
  // Released only now that the buffer owns the array; earlier, a failed allocation would have
  // leaked it. The plain image is no longer needed.
  bold.release();
  delete[] image;
  // FitsPlacement has accepted these same values, so the casts lose nothing. A grown width of 43
  // gives 8 bytes a row and thus 64 rowBits. The width field keeps the plain glyph's value.
  grown.rowBits = static_cast<int16_t>(RowBytes(newWidth) * 8);
  grown.rows = static_cast<int16_t>(newRows);
  placement = grown;
  size = boldSize;
}

uint32_t GBitmapFontManager::GetCachedGlyphCount() const { return cache_ ? cache_->GetNodeCount() : 0; }

void GBitmapFontManager::CacheGlyph(uint16_t glyph, GByteBuffer* buffer, const GGlyphBitmapPlacement& placement) {
  // The cache is made with the first glyph, so a manager that never cached one has a null pointer
  // here.
  if (!cache_) cache_ = new (std::nothrow) GGlyphCache;
  if (!cache_) {
    // The buffer belongs to this method from the call on, so the paths that cannot store it delete
    // it. The caller must not use it afterwards in either case.
    delete buffer;
    return;
  }
  GGlyphPlacement kept;
  kept.x = placement.x;
  kept.y = placement.y;
  kept.rowBits = placement.rowBits;
  kept.rows = placement.rows;
  GBitmapGlyphCacheNode* node = new (std::nothrow) GBitmapGlyphCacheNode(buffer, kept);
  if (!node) {
    delete buffer;
    return;
  }
  cache_->Put(glyph, node);
}

int32_t GBitmapFontManager::GetCachedGlyph(uint16_t glyph, GByteBuffer** buffer,
                                           GGlyphBitmapPlacement* placement) const {
  const GGlyphCacheNode* node = cache_ ? cache_->Get(glyph) : nullptr;
  // The kind is checked because the static_casts to the bitmap node in the methods below rely on
  // it; a node of another kind counts as not cached.
  if (!node || !node->IsKindOf(GBitmapGlyphCacheNodeId)) return 0;
  if (placement) (void)GetCachedPlacement(glyph, placement);  // the node is there
  if (buffer) {
    // The caller deletes this buffer but not the image behind it, which stays with the cache. A
    // node without data still yields an empty buffer.
    GByteBuffer* view = node->GetGlyphData();
    *buffer = view ? view : new (std::nothrow) GByteBuffer(nullptr, 0, 1);
  }
  return 1;
}

int32_t GBitmapFontManager::GetCachedPlacement(uint16_t glyph, GGlyphBitmapPlacement* placement) const {
  const GGlyphCacheNode* node = cache_ ? cache_->Get(glyph) : nullptr;
  if (!node || !node->IsKindOf(GBitmapGlyphCacheNodeId)) return 0;
  GGlyphPlacement kept;
  static_cast<const GBitmapGlyphCacheNode*>(node)->GetPlacement(&kept);
  // Copies the four values the cache keeps. The placement's width is not among them and stays as
  // the caller had it.
  placement->x = kept.x;
  placement->y = kept.y;
  placement->rowBits = kept.rowBits;
  placement->rows = kept.rows;
  return 1;
}

int16_t GBitmapFontManager::GetCachedInkWidth(uint16_t glyph) const {
  const GGlyphCacheNode* node = cache_ ? cache_->Get(glyph) : nullptr;
  if (!node || !node->IsKindOf(GBitmapGlyphCacheNodeId)) return -1;
  return static_cast<const GBitmapGlyphCacheNode*>(node)->GetInkWidth();
}

// The request is taken by value, so the flag and output pointers can be replaced without touching
// the caller's. The answer is 1 even when no glyph was had; a caller that needs to know compares
// GetCachedGlyphCount, as GBitmapFontImp::PrepareGlyph does.
int32_t GBitmapFontManager::PrefetchGlyph(GGlyphBitmapRequest request) {
  GGlyphBitmapPlacement placement;
  GByteBuffer* buffer = nullptr;
  request.cacheFlag = 1;
  request.placement = &placement;
  request.buffer = &buffer;
  (void)GetGlyphBitmap(request);  // what was got is in the cache
  delete buffer;
  return 1;
}

bool GBitmapFontManager::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!MPersistentObject::IsEqualTo(other)) return false;
  const GBitmapFontManager* manager = DynCast<GBitmapFontManager>(other);
  if (!manager) return false;
  // Equal pointers include two managers without a cache. One with an empty cache and one with none
  // are unequal. The stamps are not compared, as they differ between any two managers.
  if (cache_ == manager->cache_) return true;
  return cache_ && manager->cache_ && cache_->IsEqualTo(manager->cache_);
}

RWspace GBitmapFontManager::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + 4 + rwStoreSize(cache_);
}

template <class Stream>
void GBitmapFontManager::SaveFields(Stream& stream) const {
  // The stamp is not saved: it has a meaning only within the running process.
  stream << kVersion;
  rwSaveObject(stream, cache_);
}

template <class Stream>
void GBitmapFontManager::RestoreFields(Stream& stream) {
  // With another version or a failed stream the old cache and its stamp both stay, unlike in
  // GBitmapFontImp, which drops its manager.
  if (!ReadVersion(stream, kVersion) || rwFailed(stream)) return;
  GGlyphCache* cache = RestoreOwnedObject<GGlyphCache>(stream);
  // Buffers from GetCachedGlyph that refer to the old images are no longer valid after this, which
  // is why a new stamp follows. The new cache may be null; CacheGlyph then makes one when needed.
  delete cache_;
  cache_ = cache;
  // Images cached before may be gone.
  stamp_ = NextStamp();
}

void GBitmapFontManager::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GBitmapFontManager::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

// Reads the base part first, as saveGuts wrote it; in the other order the version would be taken
// from the wrong bytes.
void GBitmapFontManager::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GBitmapFontManager::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
