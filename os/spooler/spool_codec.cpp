// Store encoding with bounds-checked reads: every length is checked against the bytes that
// remain before anything is allocated or copied.
#include "os/spooler/spool_codec.h"

#include "os/kit/rwbyteorder.h"

#include <zlib.h>
#include <cstring>

namespace {

// Turns a StoreContents into one checksummed run of bytes and back. EncodeStore appends the fields
// through Writer and ends with a CRC-32 of everything written so far. DecodeStore checks the magic
// and that checksum first, then has DecodeBody pull the fields through Reader in the order
// EncodeStore wrote them. The two field orders must change together.
constexpr char kMagic[8] = {'T', 'R', 'V', 'P', 'S', 'T', 'O', 'R'};
constexpr uint32_t kVersion = 2;
// Stores written before the publishing state existed end after the DEVMODE.
constexpr uint32_t kVersionWithoutPublishing = 1;

class Writer {
 public:
  void U32(uint32_t v) { byteorder::AppendLittle32(bytes_, v); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  // The length counts UTF-16 units, not bytes, so "A4" takes 4 + 2 * 2 = 8 bytes.
  void Name(const std::u16string& s) {
    U32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) byteorder::AppendLittle16(bytes_, static_cast<uint16_t>(c));
  }
  void Blob(const std::vector<uint8_t>& data) {
    U32(static_cast<uint32_t>(data.size()));
    Raw(data.data(), data.size());
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A cursor over bytes it does not own, which must outlive it. p_ and left_ move together in Skip,
// and only after a check that enough bytes remain. A failed Name or Blob may already have consumed
// its length, so a false answer has to end the decode.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
  bool U32(uint32_t& v) {
    if (!byteorder::ReadLittle32(p_, left_, 0, &v)) return false;
    Skip(4);
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Name(std::u16string& s) {
    uint32_t units;
    // Dividing left_ avoids doubling a 32-bit count that could wrap. With 7 bytes left, at most 3
    // units pass, and the test runs before resize allocates.
    if (!U32(units) || units > kMaxStoreNameUnits || left_ / 2 < units) return false;
    s.resize(units);
    for (uint32_t i = 0; i < units; ++i) s[i] = static_cast<char16_t>(byteorder::LoadLittle16(p_ + 2 * i));
    Skip(2 * static_cast<size_t>(units));
    return true;
  }
  bool Blob(std::vector<uint8_t>& data) {
    uint32_t size;
    if (!U32(size) || size > kMaxStoreValueBytes || size > left_) return false;
    data.assign(p_, p_ + size);
    Skip(size);
    return true;
  }
  // A count of records that each take at least `minimum` bytes cannot exceed what is left.
  bool Count(uint32_t& count, size_t minimum) { return U32(count) && count <= left_ / minimum; }
  size_t Left() const { return left_; }

 private:
  void Skip(size_t n) {
    p_ += n;
    left_ -= n;
  }
  const uint8_t* p_;
  size_t left_;
};

uint32_t Checksum(const uint8_t* bytes, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
}

bool DecodeBody(Reader& in, StoreContents& out) {
  uint32_t version;
  if (!in.U32(version) || (version != kVersion && version != kVersionWithoutPublishing)) return false;
  uint32_t count;
  // The smallest value takes 12 bytes: name length, type and data size, 4 each. With 30 bytes left
  // a count of 3 fails, because 30 / 12 is 2.
  if (!in.Count(count, 12)) return false;
  out.values.resize(count);
  for (PrinterDataValue& value : out.values) {
    if (!in.Name(value.name) || !in.U32(value.type) || !in.Blob(value.data)) return false;
  }
  // The smallest form is eight 4-byte fields: flags, an empty name's length and six coordinates.
  if (!in.Count(count, 32)) return false;
  out.forms.resize(count);
  for (FormRecord& form : out.forms) {
    if (!in.U32(form.flags) || !in.Name(form.name) || !in.I32(form.size.cx) || !in.I32(form.size.cy) ||
        !in.I32(form.imageableArea.left) || !in.I32(form.imageableArea.top) || !in.I32(form.imageableArea.right) ||
        !in.I32(form.imageableArea.bottom))
      return false;
  }
  if (!in.Blob(out.devMode)) return false;
  // For version 1 both fields keep the defaults that DecodeStore put in place.
  if (version == kVersion && (!in.U32(out.publishAction) || !in.Name(out.objectGuid))) return false;
  // Leftover bytes mean the counts and the data disagree, so they fail the decode.
  return in.Left() == 0;
}

}  // namespace

std::vector<uint8_t> EncodeStore(const StoreContents& contents) {
  Writer out;
  out.Raw(kMagic, sizeof kMagic);
  out.U32(kVersion);
  out.U32(static_cast<uint32_t>(contents.values.size()));
  for (const PrinterDataValue& value : contents.values) {
    out.Name(value.name);
    out.U32(value.type);
    out.Blob(value.data);
  }
  out.U32(static_cast<uint32_t>(contents.forms.size()));
  for (const FormRecord& form : contents.forms) {
    out.U32(form.flags);
    out.Name(form.name);
    out.I32(form.size.cx);
    out.I32(form.size.cy);
    out.I32(form.imageableArea.left);
    out.I32(form.imageableArea.top);
    out.I32(form.imageableArea.right);
    out.I32(form.imageableArea.bottom);
  }
  out.Blob(contents.devMode);
  out.U32(contents.publishAction);
  out.Name(contents.objectGuid);
  std::vector<uint8_t>& bytes = out.Bytes();
  // The checksum is computed before U32 appends it, so it does not cover itself.
  out.U32(Checksum(bytes.data(), bytes.size()));
  return bytes;
}

DWORD DecodeStore(const uint8_t* bytes, size_t size, StoreContents& out) {
  out = StoreContents();
  // The minimum of 16 bytes (magic, version, checksum) keeps both size subtractions below from
  // wrapping.
  if (!bytes || size < sizeof kMagic + 8 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return ERROR_FILE_CORRUPT;
  size_t bodySize = size - 4;
  Reader trailer(bytes + bodySize, 4);
  uint32_t stored = 0;
  if (!trailer.U32(stored) || stored != Checksum(bytes, bodySize)) return ERROR_FILE_CORRUPT;
  Reader in(bytes + sizeof kMagic, bodySize - sizeof kMagic);
  if (!DecodeBody(in, out)) {
    // DecodeBody may have filled some fields before failing, so the caller gets an empty store
    // instead of half of one.
    out = StoreContents();
    return ERROR_FILE_CORRUPT;
  }
  return ERROR_SUCCESS;
}
