// The shared pixels of bitmaps: layout, run-length decoding, deep copy, equality and the
// stored form.
#include "engine/graphics/bitmap_implementation.h"

#include "engine/core/byte_io.h"
#include "engine/graphics/bitmap_held_rows.h"
#include "engine/graphics/held_pictures.h"
#include "engine/graphics/owned_object.h"
#include "engine/graphics/palette.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

TRV_DEFINE_CLASS(GBitmapImp, MPersistentObject);

namespace {

// Rows of the segmented layout never straddle one of these.
constexpr uint64_t kSegmentBytes = 65536;
// The stored form whose pixels are in the folder's held pictures (GHeldPictures), written only
// into held page files.
constexpr int32_t kHeldPixelsVersion = 2;

GPixelComponent ComponentOf(uint32_t mask, uint8_t bitsPerPlane) {
  GPixelComponent component;
  component.mask = mask;
  const uint32_t usable = bitsPerPlane >= 32 ? mask : mask & ((1u << bitsPerPlane) - 1);
  if (usable == 0) return component;
  uint8_t shift = 0;
  while (((usable >> shift) & 1) == 0) ++shift;
  component.shift = shift;
  component.bits = static_cast<uint8_t>(__builtin_popcount(usable));
  return component;
}

GPixelComponent FixedComponent(uint32_t mask, uint8_t shift, uint8_t bits) {
  GPixelComponent component;
  component.mask = mask;
  component.shift = shift;
  component.bits = bits;
  return component;
}

}  // namespace

GBitmapImp::GBitmapImp(const GBitmapDescription& description)
    : ownsData_(description.ownsData),
      dataSize_(description.data ? description.dataSize : 0),
      bounds_(description.bounds),
      bitsPerPlane_(description.bitsPerPlane),
      planes_(description.planes),
      compression_(description.compression),
      componentOrder_(description.componentOrder),
      bottomUp_(description.bottomUp),
      data_(description.data),
      rowAlignment_(description.rowAlignment),
      palette_(description.palette),
      rowsPerSegment_(description.rowsPerSegment),
      segmentValue_(description.segmentValue),
      segmentStep_(description.segmentStep),
      masksGiven_(description.masksGiven) {
  red_.mask = description.redMask;
  green_.mask = description.greenMask;
  blue_.mask = description.blueMask;
  DeriveLayout();
}

GBitmapImp::GBitmapImp(const GBitmapImp& other)
    : MPersistentObject(other),
      ownsData_(1),
      dataSize_(other.dataSize_),
      bounds_(other.bounds_),
      bitsPerPlane_(other.bitsPerPlane_),
      planes_(other.planes_),
      compression_(other.compression_),
      componentOrder_(other.componentOrder_),
      bottomUp_(other.bottomUp_),
      rowAlignment_(other.rowAlignment_),
      rowsPerSegment_(other.rowsPerSegment_),
      segmentValue_(other.segmentValue_),
      segmentStep_(other.segmentStep_),
      expandedSize_(other.expandedSize_),
      expandedSizeCached_(other.expandedSizeCached_),
      rowBytes_(other.rowBytes_),
      stride_(other.stride_),
      masksGiven_(other.masksGiven_),
      red_(other.red_),
      green_(other.green_),
      blue_(other.blue_),
      greyConverter_(other.greyConverter_) {
  if (other.heldRows_) {
    // The held rows are never written: a copy shares them and decodes its own pixels.
    heldRows_ = other.heldRows_;
    heldRowsSize_ = other.heldRowsSize_;
  } else if (other.data_ && other.dataSize_ > 0) {
    data_ = new (std::nothrow) uint8_t[other.dataSize_];
    if (data_) std::memcpy(data_, other.data_, other.dataSize_);
  }
  if (!data_ && !heldRows_) dataSize_ = 0;
  if (other.palette_) palette_ = static_cast<GPaletteTable*>(other.palette_->copy());
}

GBitmapImp::~GBitmapImp() {
  FreeData();
  delete palette_;
}

void GBitmapImp::FreeData() {
  if (sharedPixels_) {
    sharedPixels_.reset();
  } else if (ownsData_) {
    delete[] data_;
  }
  data_ = nullptr;
  heldRows_.reset();
  heldRowsSize_ = 0;
  dataSize_ = 0;
  ownsData_ = 0;
}

void GBitmapImp::DeriveLayout() {
  const uint64_t width = static_cast<uint64_t>(GetWidth());
  rowBytes_ = static_cast<uint32_t>((bitsPerPlane_ * width + 7) / 8);
  const uint32_t alignment = rowAlignment_ ? rowAlignment_ : 1;
  stride_ = (rowBytes_ + alignment - 1) / alignment * alignment;
  if (bitsPerPlane_ != 16 && bitsPerPlane_ != 32) {
    red_ = GPixelComponent{red_.mask, 0, 0};
    green_ = GPixelComponent{green_.mask, 0, 0};
    blue_ = GPixelComponent{blue_.mask, 0, 0};
    return;
  }
  if (masksGiven_) {
    red_ = ComponentOf(red_.mask, bitsPerPlane_);
    green_ = ComponentOf(green_.mask, bitsPerPlane_);
    blue_ = ComponentOf(blue_.mask, bitsPerPlane_);
    return;
  }
  if (bitsPerPlane_ == 16) {
    red_ = FixedComponent(0x7C00, 10, 5);
    green_ = FixedComponent(0x03E0, 5, 5);
    blue_ = FixedComponent(0x001F, 0, 5);
    return;
  }
  red_ = FixedComponent(0xFF0000, 16, 8);
  green_ = FixedComponent(0x00FF00, 8, 8);
  blue_ = FixedComponent(0x0000FF, 0, 8);
}

bool GBitmapImp::DecodeRunLengthData() {
  if (compression_ != kBitmapRle4 && compression_ != kBitmapRle8) return true;
  const uint64_t height = static_cast<uint64_t>(GetHeight());
  // One row more than the image holds, as the decoder has always allocated.
  const uint64_t total = static_cast<uint64_t>(stride_) * (height + 1);
  if (total > std::numeric_limits<uint32_t>::max()) return false;
  uint8_t* rows = new (std::nothrow) uint8_t[total]();
  if (!rows) return false;
  GRleTarget target;
  target.pixels = rows;
  target.size = static_cast<size_t>(stride_ * height);
  target.width = static_cast<uint32_t>(GetWidth());
  target.height = static_cast<uint32_t>(height);
  target.stride = stride_;
  DecodeRunLength(compression_, data_, dataSize_, target);
  FreeData();
  data_ = rows;
  ownsData_ = 1;
  dataSize_ = static_cast<uint32_t>(total);
  compression_ = kBitmapUncompressed;
  // The decoded rows follow each other without segments.
  segmentStep_ = 0;
  expandedSizeCached_ = 0;
  return true;
}

int32_t GBitmapImp::GetWidth() const { return std::max(0, bounds_.right - bounds_.left); }
int32_t GBitmapImp::GetHeight() const { return std::max(0, bounds_.bottom - bounds_.top); }

uint8_t GBitmapImp::GetBitsPerPixel() const {
  if (bitsPerPlane_ == 1 && planes_ == 3) return 4;
  if (bitsPerPlane_ == 16 || bitsPerPlane_ == 32) return 24;
  return static_cast<uint8_t>(bitsPerPlane_ * planes_);
}

uint32_t GBitmapImp::GetRowBytes(int32_t left, int32_t right) const {
  if (right <= left) return 0;
  return static_cast<uint32_t>((static_cast<uint64_t>(GetBitsPerPixel()) * (right - left) + 7) / 8);
}

uint32_t GBitmapImp::GetExpandedSize() {
  if (!expandedSizeCached_) {
    expandedSize_ = compression_ != kBitmapUncompressed ? dataSize_ * 2 : dataSize_;
    expandedSizeCached_ = 1;
  }
  return expandedSize_;
}

void GBitmapImp::SetPalette(GPaletteTable* palette) {
  if (palette == palette_) return;
  delete palette_;
  palette_ = palette;
}

bool GBitmapImp::MakePixels() const {
  if (!heldRows_) return true;
  // The rows were checked as they were read back: only memory can fail here.
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> pixels = DecodeHeldRows(heldRows_.get(), heldRowsSize_, &size);
  if (!pixels || size != dataSize_) return false;
  data_ = pixels.release();
  heldRows_.reset();
  return true;
}

bool GBitmapImp::MakeDataPrivate() {
  if (ownsData_ || !data_) return true;
  uint8_t* copy = new (std::nothrow) uint8_t[dataSize_];
  if (!copy) return false;
  std::memcpy(copy, data_, dataSize_);
  data_ = copy;
  ownsData_ = 1;
  return true;
}

const uint8_t* GBitmapImp::RowAddress(int32_t row) const {
  if (row < 0 || !MakePixels() || !data_) return nullptr;
  const uint64_t planeBytes = static_cast<uint64_t>(planes_) * stride_;
  uint64_t offset = 0;
  if (segmentStep_ != 0) {
    if (rowsPerSegment_ == 0) return nullptr;
    const uint64_t segment = static_cast<uint64_t>(row) / rowsPerSegment_;
    offset = segment * kSegmentBytes + planeBytes * (static_cast<uint64_t>(row) % rowsPerSegment_) % kSegmentBytes;
  } else {
    offset = planeBytes * static_cast<uint64_t>(row);
  }
  const uint64_t end = offset + static_cast<uint64_t>(planes_ - 1) * stride_ + rowBytes_;
  if (end > dataSize_) return nullptr;
  return data_ + offset;
}

bool GBitmapImp::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  const GBitmapImp& o = *static_cast<const GBitmapImp*>(other);
  auto sameComponent = [](const GPixelComponent& a, const GPixelComponent& b) {
    return a.mask == b.mask && a.bits == b.bits && a.shift == b.shift;
  };
  if (dataSize_ != o.dataSize_ || expandedSize_ != o.expandedSize_ || bounds_.left != o.bounds_.left ||
      bounds_.top != o.bounds_.top || bounds_.right != o.bounds_.right || bounds_.bottom != o.bounds_.bottom ||
      bitsPerPlane_ != o.bitsPerPlane_ || planes_ != o.planes_ || componentOrder_ != o.componentOrder_ ||
      compression_ != o.compression_ || bottomUp_ != o.bottomUp_ || rowAlignment_ != o.rowAlignment_ ||
      rowsPerSegment_ != o.rowsPerSegment_ || segmentValue_ != o.segmentValue_ || segmentStep_ != o.segmentStep_ ||
      expandedSizeCached_ != o.expandedSizeCached_ || stride_ != o.stride_ || rowBytes_ != o.rowBytes_ ||
      masksGiven_ != o.masksGiven_ || !sameComponent(red_, o.red_) || !sameComponent(green_, o.green_) ||
      !sameComponent(blue_, o.blue_)) {
    return false;
  }
  if (palette_ && o.palette_ && !palette_->IsEqualTo(o.palette_)) return false;
  if (dataSize_ == 0 || (heldRows_ && heldRows_ == o.heldRows_)) return true;
  if (!MakePixels() || !o.MakePixels()) return false;
  if (data_ == o.data_) return true;
  return std::memcmp(data_, o.data_, dataSize_) == 0;
}

RWspace GBitmapImp::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + 81 + rwStoreSize(palette_) + (data_ || heldRows_ ? dataSize_ : 0);
}

template <class Stream>
void GBitmapImp::SaveFields(Stream& stream) const {
  // A large raster saved in a kit file (a held page's file) goes in the held form: a page raster
  // is mostly paper, and its rows as they are cost many times the page the printer is sent.
  GHeldBytes heldRows;
  GHeldPictureRef held;
  bool inStore = false;
  // The same pixels saved a page before (a picture on every page) are not coded again: the page
  // names the pictures' entry that holds them.
  bool savedBefore = false;
  uint32_t savedSize = 0;
  int32_t savedCompression = compression_;
  bool codable = false;
  // Held rows read back and saved again (a page held twice) are saved from their pixels.
  if (!MakePixels()) {
    rwMarkFailed(stream);
    return;
  }
  if constexpr (std::is_same_v<Stream, RWFile>) {
    const uint64_t rowUnit = uint64_t(planes_) * stride_;
    codable = data_ && dataSize_ >= kSmallestHeldRows && compression_ == kBitmapUncompressed && segmentStep_ == 0 &&
              rowUnit > 0 && rowUnit <= dataSize_;
    GHeldPictures* pictures = GHeldPictures::Current();
    if (codable && pictures && pictures->FindSaved(data_, dataSize_, held, savedSize, savedCompression)) {
      savedBefore = inStore = true;
    } else if (codable) {
      heldRows = EncodeHeldRows(data_, dataSize_, static_cast<uint32_t>(rowUnit));
    }
  }
  const uint8_t* pixels = heldRows.empty() ? data_ : heldRows.data();
  const uint32_t dataSize = savedBefore ? savedSize : heldRows.empty() ? dataSize_ : heldRows.size();
  const int32_t compression = savedBefore ? savedCompression : heldRows.empty() ? compression_ : kBitmapHeldRows;
  if constexpr (std::is_same_v<Stream, RWFile>) {
    // Saved into a held page: large pixels go to the folder's held pictures, once for every page
    // that draws them, and the page keeps where they are.  Rows already in the held form are
    // not coded again there.
    GHeldPictures* pictures = GHeldPictures::Current();
    if (!savedBefore && pictures && pixels && dataSize >= GHeldPictures::kSmallestShared) {
      // The coded rows go to the store as they are, not copied.
      if (heldRows.empty() ? !pictures->Put(pixels, dataSize, held) : !pictures->Put(heldRows, held)) {
        rwMarkFailed(stream);
        return;
      }
      inStore = true;
      if (codable) pictures->RememberSaved(data_, dataSize_, held, dataSize, compression);
    }
  }
  stream << (inStore ? kHeldPixelsVersion : int32_t(1)) << ownsData_ << dataSize << bounds_.left << bounds_.top
         << bounds_.right << bounds_.bottom << bitsPerPlane_ << planes_ << componentOrder_ << compression << bottomUp_
         << rowAlignment_ << rowsPerSegment_ << segmentValue_ << segmentStep_ << expandedSize_ << expandedSizeCached_
         << stride_ << rowBytes_ << masksGiven_;
  for (const GPixelComponent* component : {&red_, &green_, &blue_}) {
    stream << component->mask << component->shift << component->bits;
  }
  rwSaveObject(stream, palette_);
  if (inStore) {
    stream << held.entry << held.checksum;
    return;
  }
  if (pixels) WriteByteRun(stream, pixels, dataSize);
}

template <class Stream>
void GBitmapImp::RestoreFields(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  constexpr bool kFileForm = std::is_same<Stream, RWFile>::value;
  GHeldPictures* pictures = kFileForm ? GHeldPictures::Current() : nullptr;
  if (kFileForm && version == kHeldPixelsVersion && !pictures) {
    // Pixels held beside a page file that is read without its folder's pictures.
    rwMarkFailed(stream);
    return;
  }
  if (version != 1 && !(kFileForm && version == kHeldPixelsVersion)) return;
  FreeData();
  uint32_t dataSize = 0;
  stream >> ownsData_ >> dataSize >> bounds_.left >> bounds_.top >> bounds_.right >> bounds_.bottom >> bitsPerPlane_ >>
      planes_ >> componentOrder_ >> compression_ >> bottomUp_ >> rowAlignment_ >> rowsPerSegment_ >> segmentValue_ >>
      segmentStep_ >> expandedSize_ >> expandedSizeCached_ >> stride_ >> rowBytes_ >> masksGiven_;
  for (GPixelComponent* component : {&red_, &green_, &blue_}) {
    stream >> component->mask >> component->shift >> component->bits;
  }
  shares_ = 1;
  ownsData_ = 0;
  // Row bytes, stride and components always follow from the fields they derive from, so that
  // a damaged record cannot make rows be read from outside the pixels.
  DeriveLayout();
  // A palette is owned by one image: a back-reference to another's fails the stream.
  GPaletteTable* palette = RestoreOwnedAs<GPaletteTable>(stream);
  SetPalette(palette);
  if (rwFailed(stream) || dataSize == 0) return;
  if (version == kHeldPixelsVersion) {
    GHeldPictureRef held;
    stream >> held.entry >> held.checksum;
    // Never null here (only a page file's form holds pictures), but said so for the compiler,
    // which in an optimised build of the stream form sees a null store called.
    if (rwFailed(stream) || !pictures) {
      rwMarkFailed(stream);
      return;
    }
    // Pixels this job saved a page before come back as they were saved, not decoded again;
    // either form is the store's own copy, shared.
    GHeldBytes pixels;
    const bool plain = compression_ == kBitmapHeldRows && pictures->GetSaved(held, dataSize, pixels);
    if (!plain && !pictures->Get(held, dataSize, pixels)) {
      rwMarkFailed(stream);
      return;
    }
    sharedPixels_ = std::move(pixels.block);
    data_ = const_cast<uint8_t*>(sharedPixels_.get());
    if (plain) {
      dataSize_ = pixels.length;
      ownsData_ = 1;
      compression_ = kBitmapUncompressed;
      return;
    }
  } else if (!ReadOwnedByteRun(stream, dataSize, data_)) {
    // Read straight into the pixels' own block: a page raster is not copied again.
    return;
  }
  if (!data_) {
    rwMarkFailed(stream);
    return;
  }
  dataSize_ = dataSize;
  ownsData_ = 1;
  if (compression_ != kBitmapHeldRows) return;
  // The held form is the rows as they were: the bitmap is the one that was saved, its rows
  // decoded as they are read (GHeldRowsReader) or when its pixels are asked for.  The form is
  // checked whole here, so that bytes that are not the form fail the stream, not the printing.
  uint32_t size = 0;
  const bool checked = CheckHeldRows(data_, dataSize_, &size);
  compression_ = kBitmapUncompressed;
  if (!checked) {
    FreeData();
    rwMarkFailed(stream);
    return;
  }
  if (sharedPixels_) {
    // The form is the held pictures' own copy: the rows share it instead of owning it.
    heldRows_ = std::shared_ptr<uint8_t[]>(sharedPixels_, data_);
    sharedPixels_.reset();
  } else {
    heldRows_.reset(data_);
  }
  heldRowsSize_ = dataSize_;
  data_ = nullptr;
  dataSize_ = size;
  ownsData_ = 1;
}

void GBitmapImp::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GBitmapImp::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GBitmapImp::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GBitmapImp::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
