// Text strings: copies, conversions between encodings, equality and persistence.
#include "engine/fonts/text_string.h"

#include "engine/core/byte_io.h"
#include "engine/fonts/char_code_map.h"
#include "engine/services/unicode.h"

#include <cstring>
#include <new>
#include <vector>

TRV_DEFINE_CLASS(GTextString, MPersistentObject);

GTextString::GTextString(GValueBuffer* buffer, uint16_t length, int32_t kind, int32_t encoding)
    : buffer_(buffer), length_(length), kind_(kind), encoding_(encoding) {}

// The kind is set in the initialiser list because CodeWidth() reads it to size the copy. If the
// allocation fails, buffer_ stays null while length_ keeps its value, and GetCode then answers 0
// at any index.
GTextString::GTextString(const GTextString& other)
    : MPersistentObject(other), length_(other.length_), kind_(other.kind_), encoding_(other.encoding_) {
  if (kind_ != kByteCodes && kind_ != kWordCodes) return;
  if (!other.buffer_ || other.buffer_->count == 0) {
    buffer_ = new (std::nothrow) GValueBuffer;
    return;
  }
  // Copies as many codes as the source buffer holds, not length_, so a string whose length
  // promises more than its buffer has gives a copy with the same shortfall.
  buffer_ = GValueBuffer::CreateCopy(other.buffer_->data, other.buffer_->count, CodeWidth());
}

GTextString::GTextString(const GTextString& source, int32_t target, GCharCodeMap* map)
    : length_(source.length_), encoding_(target) {
  const int32_t from = source.encoding_;
  // 1: the same encoding, a plain copy.  2: a downloaded font's codes; only 16-bit codes need
  // the map.
  if (target == from || target == GEncoding::kDownloadedFont) {
    // Must come before CodeWidth() and PutCode, which both choose between 8-bit and 16-bit storage
    // by kind_.
    kind_ = source.kind_;
    if (kind_ != kByteCodes && kind_ != kWordCodes) return;
    buffer_ = GValueBuffer::CreateOwned(length_, CodeWidth());
    if (!buffer_) return;
    // Codes already in the downloaded font's encoding are not mapped a second time, and without a
    // map 16-bit codes pass through unchanged.
    bool mapped = target != from && kind_ == kWordCodes && map;
    for (uint32_t i = 0; i < length_; ++i) {
      // GetCode answers 0 where the source holds fewer codes than its length, so the new buffer is
      // still filled up to length_.
      uint16_t code = source.GetCode(i);
      PutCode(i, mapped ? map->Map(code) : code);
    }
    return;
  }
  // 3: glyph indices and downloaded codes have no meaning in another encoding; 4: Unicode to
  // a single-byte page; 5: to Unicode; 6: Unicode values to a multi-byte page.
  const bool meaningless =
      from == GEncoding::kGlyphIndex || from == GEncoding::kDownloadedFont || target == GEncoding::kGlyphIndex;
  const bool toSingleByte = !meaningless && from == GEncoding::kUnicode && IsSingleByteEncoding(target);
  // The result's width follows from the direction: Unicode (16) to Windows Latin-1 (4) gives byte
  // codes, while 4 to 16 gives 16-bit codes. This has to be settled before the buffer is made,
  // since CodeWidth() depends on it.
  kind_ = meaningless || toSingleByte ? kByteCodes : kWordCodes;
  buffer_ = GValueBuffer::CreateOwned(length_, CodeWidth());
  // Where the codes have no meaning in the target, the string keeps its length and byte kind, but
  // no code is converted or written.
  if (!buffer_ || meaningless) return;
  GUnicodeConverter* converter = GUnicodeConverter::GetInstance();
  if (!converter) return;
  for (uint32_t i = 0; i < length_; ++i) {
    uint16_t code = source.GetCode(i);
    if (toSingleByte) {
      PutCode(i, converter->FromUnicode(code, target) & 0xFF);
    } else if (target == GEncoding::kUnicode) {
      PutCode(i, converter->ToUnicode(code, from));
    } else {
      PutCode(i, static_cast<uint16_t>(converter->FromUnicode(code, target)));
    }
  }
}

GTextString::~GTextString() { delete buffer_; }

const void* GTextString::GetData() const { return buffer_ && buffer_->count ? buffer_->data : nullptr; }

uint16_t GTextString::GetCode(uint32_t index) const {
  // Checked: a length that promises more codes than the buffer holds must not read past it.
  if (!buffer_ || index >= buffer_->count) return 0;
  if (kind_ == kByteCodes) return buffer_->Bytes()[index];
  if (kind_ == kWordCodes) return buffer_->Words()[index];
  return 0;
}

// A non-null answer promises length_ codes behind the pointer, so a caller can loop up to the
// length without the check GetCode makes at each index.
const uint8_t* GTextString::HeldBytes() const {
  return kind_ == kByteCodes && buffer_ && buffer_->data && buffer_->count >= length_ ? buffer_->Bytes() : nullptr;
}

const uint16_t* GTextString::HeldWords() const {
  return kind_ == kWordCodes && buffer_ && buffer_->data && buffer_->count >= length_ ? buffer_->Words() : nullptr;
}

// Checks nothing: the caller must already have made buffer_ in the width of kind_, with the index
// below its count. Byte codes keep the low 8 bits, so 0x1234 is stored as 0x34.
void GTextString::PutCode(uint32_t index, uint16_t code) {
  if (kind_ == kByteCodes) {
    buffer_->Bytes()[index] = static_cast<uint8_t>(code);
    return;
  }
  buffer_->Words()[index] = code;
}

// The gaps matter: 13 and 16 to 23 answer 0, and that range takes in Unicode (16), Shift-JIS (17)
// and Big5 (23).
int GTextString::IsSingleByteEncoding(int32_t tag) {
  return (tag >= 3 && tag <= 12) || tag == 14 || tag == 15 || (tag >= 24 && tag <= 52) ? 1 : 0;
}

int GTextString::MakePrivate() {
  if (!buffer_ || buffer_->count == 0) return 0;
  // The width is passed along because the buffer counts codes, not bytes; the string's kind says
  // how wide one code is.
  return buffer_->MakePrivate(CodeWidth());
}

bool GTextString::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class is compared before the cast below, which would be invalid for an object of another
  // class.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GTextString& text = *static_cast<const GTextString*>(other);
  if (text.length_ != length_ || text.kind_ != kind_ || text.encoding_ != encoding_) return false;
  // Also settles the case where both buffers are null, so the next line rejects a pair with just
  // one buffer.
  if (text.buffer_ == buffer_) return true;
  if (!text.buffer_ || !buffer_ || text.buffer_->count != buffer_->count) return false;
  // The comparison runs over the codes held, in bytes: five 16-bit codes compare 10 bytes. An
  // empty buffer is settled first, so memcmp is not handed its data pointer.
  return buffer_->count == 0 || std::memcmp(text.buffer_->data, buffer_->data, buffer_->count * CodeWidth()) == 0;
}

RWspace GTextString::binaryStoreSize() const {
  // The 14 bytes are the version (4), length (2), kind (4) and encoding (4) that SaveFields
  // writes. Five 16-bit codes add 10, making 24 on top of the base part. Change this together with
  // SaveFields.
  RWspace codes = kind_ == kByteCodes ? length_ : kind_ == kWordCodes ? 2u * length_ : 0u;
  return MPersistentObject::binaryStoreSize() + 14 + codes;
}

// Writes exactly length_ codes whatever the buffer holds, because RestoreFields reads that many
// back. Full buffers go out in one run; a short or absent one is rebuilt through GetCode, with 0
// for the codes it lacks.
template <class Stream>
void GTextString::SaveFields(Stream& stream) const {
  stream << kVersion << length_ << kind_ << encoding_;
  if (length_ == 0) return;
  if (const uint8_t* held = HeldBytes()) {
    WriteByteRun(stream, held, length_);
  } else if (const uint16_t* words = HeldWords()) {
    WriteWordRun(stream, words, length_);
  } else if (kind_ == kByteCodes) {
    std::vector<uint8_t> bytes(length_);
    for (uint32_t i = 0; i < length_; ++i) bytes[i] = static_cast<uint8_t>(GetCode(i));
    WriteByteRun(stream, bytes.data(), length_);
  } else if (kind_ == kWordCodes) {
    std::vector<uint16_t> codes(length_);
    for (uint32_t i = 0; i < length_; ++i) codes[i] = GetCode(i);
    WriteWordRun(stream, codes.data(), length_);
  }
}

namespace {

// The codes one value at a time: a damaged length reads no further than the stream holds.
// False when the stream failed; a buffer that could not be had is null.
template <class Stream>
bool ReadTextCodesByValue(Stream& stream, uint16_t length, size_t width, GValueBuffer*& buffer) {
  if (width == 1) {
    std::vector<uint8_t> bytes;
    if (!ReadByteRun(stream, length, bytes)) return false;
    // A failed copy still returns true, since the stream itself is sound; the null buffer tells
    // RestoreFields to leave the length at 0.
    buffer = GValueBuffer::CreateCopy(bytes.data(), length, 1);
    return true;
  }
  std::vector<uint16_t> codes;
  if (!ReadWordRun(stream, length, codes)) return false;
  buffer = GValueBuffer::CreateCopy(codes.data(), length, 2);
  return true;
}

bool ReadTextCodes(RWvistream& stream, uint16_t length, size_t width, GValueBuffer*& buffer) {
  return ReadTextCodesByValue(stream, length, width, buffer);
}

// The codes of a kit file, read straight into the string's buffer: every held text line
// restores one, and going through a list first made two more blocks.
bool ReadTextCodes(RWFile& file, uint16_t length, size_t width, GValueBuffer*& buffer) {
  bool taken = false;
  buffer = GValueBuffer::ReadFrom(file, length, width, taken);
  // Once ReadFrom has taken the read, a null buffer counts as failure and the codes are not read
  // again by value.
  if (taken) return buffer != nullptr;
  return ReadTextCodesByValue(file, length, width, buffer);
}

}  // namespace

// The header is read into locals first, so a failure there leaves the string as it was. After that
// the old codes are dropped, and a failure while reading the new ones leaves an empty string with
// the new kind and encoding.
template <class Stream>
void GTextString::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, kVersion)) return;
  uint16_t length = 0;
  int32_t kind = kNoCodes;
  int32_t encoding = 0;
  stream >> length >> kind >> encoding;
  if (rwFailed(stream)) return;
  delete buffer_;
  buffer_ = nullptr;
  length_ = 0;
  kind_ = kind;
  encoding_ = encoding;
  if (kind == kByteCodes || kind == kWordCodes) {
    if (!ReadTextCodes(stream, length, kind == kByteCodes ? 1 : 2, buffer_)) return;
  }
  // The length is set last, and for byte or 16-bit codes just when a buffer arrived, so a restored
  // string does not announce codes it failed to get. Other kinds carry no codes and keep the
  // stored length.
  if (buffer_ || (kind_ != kByteCodes && kind_ != kWordCodes)) length_ = length;
}

void GTextString::saveGuts(RWvostream& stream) const {
  // The base part goes first; both restoreGuts overloads read in the same order.
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GTextString::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GTextString::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GTextString::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
