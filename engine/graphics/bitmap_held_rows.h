// The form in which a large bitmap's pixels lie in a held page's file.  A page raster of render
// modes 2 and 3 is mostly paper: rows that repeat the row above (blank paper, a picture drawn
// larger) are counted, and every other row is kept as its difference from the row above in runs
// and literal bytes, so that the few pixels a line of text changes are all that is written.  Made
// in one pass over the pixels and read back straight into the bitmap's block, the form costs
// about what one copy of the raster costs, where deflating the raster cost several.
#pragma once

#include "engine/graphics/held_pictures.h"

#include <cstdint>
#include <memory>

// The compression kind a stored bitmap names when its pixels are in the held form.  It is never a
// kind of a bitmap in memory: the form is decoded as the bitmap is read back.
constexpr int32_t kBitmapHeldRows = 0x100;
// Pixels fewer than this are stored as they are.
constexpr uint32_t kSmallestHeldRows = 65536;

// The coded form of `size` bytes of pixels in rows of `rowBytes` (the last may be shorter), or
// empty when the coding would not save an eighth.  Its block goes to the held pictures as it is.
GHeldBytes EncodeHeldRows(const uint8_t* pixels, uint32_t size, uint32_t rowBytes);

// How many rasters this thread has coded: a store that sees the count grow while it saves an
// object knows the object's pixels are already in the held form.
uint64_t HeldRowsCoded();

// The pixels of a coded form, in a block of their own, and their count; null when the bytes are
// not a coded form as EncodeHeldRows makes it (they are then left alone).
std::unique_ptr<uint8_t[]> DecodeHeldRows(const uint8_t* coded, uint32_t codedSize, uint32_t* size);

// Reads a coded form a row at a time into one row buffer of the caller's, which holds the row
// above while the next is read.  A held page raster goes to the printer's row pipeline this way,
// never decoded whole: the pipeline reads the rows in order, and most of them repeat the row
// above and cost nothing to read.
class GHeldRowsReader {
 public:
  // False when the bytes do not start as a coded form; they are not copied and must outlive
  // the reader.
  bool Open(const uint8_t* coded, uint32_t codedSize);
  // The pixels' count and the length of a row, as EncodeHeldRows was given them.
  uint32_t GetSize() const { return total_; }
  uint32_t GetRowBytes() const { return rowBytes_; }
  // The bytes of the next row, written over the row read last (GetRowBytes() bytes; the last row
  // may be shorter, see NextRowLength).  Null only reads past the row.  False at the end and on
  // bytes that are not the form.
  bool Next(uint8_t* row);
  // The length of the row Next reads next, 0 at the end.
  uint32_t NextRowLength() const;
  // Reads every row that is left without writing any; true when the bytes are the form to their
  // end.
  bool CheckRest();

 private:
  const uint8_t* at_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t total_ = 0;
  uint64_t rowBytes_ = 0;
  uint64_t done_ = 0;
  uint64_t pendingRepeats_ = 0;
};

// Checks that the bytes are a coded form, whole, without decoding it, and gives its pixel count.
bool CheckHeldRows(const uint8_t* coded, uint32_t codedSize, uint32_t* size);
