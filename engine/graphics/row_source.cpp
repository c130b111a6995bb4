// Bitmap rows as the source of a raster pipeline.
#include "engine/graphics/row_source.h"

#include "engine/graphics/bitmap_implementation.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/rect_operations.h"

#include <new>

namespace {

// Serves the rows of a bitmap's clipped rectangle, top down, to the next raster stage. The
// constructor settles the rectangle, the output depth and whether inversion happens in the bytes
// or in the palette, then tries to open a forward reader over the held rows. ReadRow copies a row
// out and LendRow points at one; both ask HeldLine first and fall back to the bitmap itself. They
// share currentRow_ and outputRow_ with SkipRows, so a call goes on where the last one stopped.
GPaletteTable* invertedCopy(const GPaletteTable& palette) {
  RWTPtrOrderedVector<GColor> none;
  GPaletteTable* inverted = new (std::nothrow) GPaletteTable(none);
  if (!inverted) return nullptr;
  // One entry is appended per source entry, so pixel indices keep their meaning. An entry that is
  // not a GRGBColor counts as black and comes out white; red 200 becomes 55.
  for (size_t i = 0; i < palette.Count(); ++i) {
    const GRGBColor* colour = DynCast<GRGBColor>(palette.At(i));
    uint8_t red = colour ? colour->GetRed() : 0;
    uint8_t green = colour ? colour->GetGreen() : 0;
    uint8_t blue = colour ? colour->GetBlue() : 0;
    inverted->Append(new GRGBColor(uint8_t(255 - red), uint8_t(255 - green), uint8_t(255 - blue), 255));
  }
  return inverted;
}

}  // namespace

GBitmapRowSource::GBitmapRowSource(int32_t kind, const GRect& rectangle, const GBitmap& bitmap)
    : bitmap_(bitmap), kind_(kind) {
  IntersectRectangles(rectangle, rectangle_, bitmap.GetBounds());
  currentRow_ = rectangle_.top;
  bitsPerPixel_ = bitmap.GetBitsPerPixel();
  if (ReadsGrey() && bitsPerPixel_ == 24) bitsPerPixel_ = 8;
  bool greyRead24 = bitmap.GetBitsPerPixel() == 24 && ReadsGrey();
  // A negative is made in one place only: in the bytes when grey is computed from 24 bits,
  // otherwise in the palette, with the pixel indices untouched.
  invertBytes_ = kind == kRowKindGreyInverted || (kind == kRowKindGreyNegative && greyRead24);
  GPaletteTable* palette = bitmap.GetPalette();
  if (kind == kRowKindGreyNegative && palette && !greyRead24) invertedPalette_.reset(invertedCopy(*palette));
  OpenHeldRows();
}

void GBitmapRowSource::OpenHeldRows() {
  const GBitmapImp* imp = bitmap_.GetImp();
  if (!imp || !imp->GetHeldRows() || imp->IsBottomUp() || imp->GetSegmentStep() != 0) return;
  // A held row is the bitmap's stored row with all its planes.
  const uint64_t rowUnit = uint64_t(imp->GetPlanes()) * imp->GetStride();
  GHeldRowsReader reader;
  // The reader fills heldRow_ a whole row at a time, so its row size must equal the buffer's.
  if (!reader.Open(imp->GetHeldRows().get(), imp->GetHeldRowsSize()) || reader.GetRowBytes() != rowUnit ||
      reader.GetSize() != imp->GetDataSize()) {
    return;
  }
  try {
    heldRow_.assign(static_cast<size_t>(rowUnit), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  // Set only once the buffer and reader are ready: a null heldBytes_ is what sends HeldLine's
  // callers to the bitmap.
  heldBytes_ = imp->GetHeldRows();
  heldReader_ = reader;
}

const uint8_t* GBitmapRowSource::HeldLine(int32_t row) {
  if (!heldBytes_) return nullptr;
  const GBitmapImp* imp = bitmap_.GetImp();
  const int64_t stored = int64_t(row) - imp->GetBounds().top;
  // The bytes a stored row is read from (the last row may end there, without its padding).
  const uint64_t needed = uint64_t(imp->GetPlanes() - 1) * imp->GetStride() + imp->GetPlaneRowBytes();
  // The reader only moves forward, so rows passed over by SkipRows are still read here: from index
  // -1, asking for stored row 3 reads rows 0 to 3.
  while (heldRowIndex_ < stored) {
    if (heldReader_.NextRowLength() < needed || !heldReader_.Next(heldRow_.data())) {
      // One failed row ends held reading for good; later calls return null at once.
      heldBytes_.reset();
      return nullptr;
    }
    ++heldRowIndex_;
  }
  // Asking again for the current row returns the same buffer without reading on.
  return heldRowIndex_ == stored ? heldRow_.data() : nullptr;
}

GBitmapRowSource::~GBitmapRowSource() = default;

bool GBitmapRowSource::ReadsGrey() const {
  return kind_ == kRowKindGrey || kind_ == kRowKindGreyNegative || kind_ == kRowKindGreyInverted;
}

uint16_t GBitmapRowSource::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                   uint8_t& rowStep) {
  rowIndex = static_cast<uint16_t>(outputRow_++);
  repeatCount = 1;
  rowStep = 1;
  length = 0;
  // The end is reported as length 0 with a return of 0, not as an error.
  if (currentRow_ >= rectangle_.bottom) return 0;
  const uint8_t* held = HeldLine(currentRow_);
  const uint32_t read = held ? bitmap_.GetImp()->ReadSpan(held, buffer, rectangle_.left, rectangle_.right, kind_)
                             : bitmap_.GetScanLine(buffer, rectangle_.left, rectangle_.right, currentRow_, kind_);
  length = read;
  ++currentRow_;
  // The count is a local: the buffer's bytes could be the length's, so a loop to length would
  // be read again after every byte instead of running a word at a time.
  if (invertBytes_) {
    for (uint32_t i = 0; i < read; ++i) buffer[i] = uint8_t(~buffer[i]);
  }
  return 0;
}

GRowLending GBitmapRowSource::GetLending() {
  // Only one plane of 1, 4 or 8 bits is stored as it is read (ScanLineInPlace); the grey of
  // other depths is computed.
  const GBitmapImp* imp = bitmap_.GetImp();
  if (!imp || imp->GetCompression() != kBitmapUncompressed || imp->GetPlanes() != 1) return kRowsNotLent;
  if (bitmap_.GetBitsPerPixel() != bitsPerPixel_ || bitsPerPixel_ > 8) return kRowsNotLent;
  return invertBytes_ ? kRowsLentInverted : kRowsLentAsIs;
}

uint16_t GBitmapRowSource::LendRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                   uint8_t& rowStep) {
  row = nullptr;
  length = 0;
  if (currentRow_ < rectangle_.bottom) {
    const uint8_t* held = HeldLine(currentRow_);
    row = held ? bitmap_.GetImp()->SpanInPlace(held, rectangle_.left, rectangle_.right, length)
               : bitmap_.ScanLineInPlace(rectangle_.left, rectangle_.right, currentRow_, length);
    // Nothing has advanced yet, so ReadRow can still deliver this same row.
    if (!row) return kRasterRowNotLent;
    ++currentRow_;
  }
  rowIndex = static_cast<uint16_t>(outputRow_++);
  repeatCount = 1;
  rowStep = 1;
  return 0;
}

void GBitmapRowSource::SkipRows(uint32_t count) {
  outputRow_ += count;
  // The sum is taken in 64 bits so that a large count cannot overflow. With bottom 100, skipping
  // 10 from row 95 stops at 100, while outputRow_ still grows by 10.
  int64_t next = int64_t(currentRow_) + count;
  currentRow_ = static_cast<int32_t>(next < rectangle_.bottom ? next : rectangle_.bottom);
}

uint32_t GBitmapRowSource::GetRowBytes() { return bitmap_.GetRowBytes(rectangle_.left, rectangle_.right); }

GPaletteTable* GBitmapRowSource::GetPalette() {
  if (bitmap_.GetBitsPerPixel() == 24 && ReadsGrey()) return nullptr;
  // The inverted palette belongs to this stage, so the pointer is good only while the stage lives.
  if (invertedPalette_) return invertedPalette_.get();
  return bitmap_.GetPalette();
}
