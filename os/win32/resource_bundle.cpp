// Bundle encoding with bounds-checked reads: every count and length is checked against what
// is left before anything is allocated or copied.
#include "os/win32/resource_bundle.h"

#include "os/win32/version.h"

#include <zlib.h>
#include <cstring>
#include <fstream>

namespace {

// Single characters rather than a string literal, so there is no closing zero and sizeof is
// exactly the eight bytes written and compared.
constexpr char kMagic[8] = {'T', 'R', 'V', 'R', 'S', 'R', 'C', '1'};
constexpr uint32_t kFormatVersion = 1;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Builds little-endian output by shifting, whatever the byte order of the host: U32 of 0x12345678
// appends 78 56 34 12.
class Writer {
 public:
  void U16(uint32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(const std::u16string& text) {
    U32(static_cast<uint32_t>(text.size()));
    Units(text);
  }
  // Writes no count, unlike Text; a string entry uses it because the entry's own size already
  // gives the length.
  void Units(const std::u16string& text) {
    for (char16_t c : text) U16(c);
  }
  void Raw(const std::vector<uint8_t>& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads forward through bytes it does not own, which must outlive it. Each read checks what is
// left first and returns false when too little remains. A failed U32 may already have consumed its
// low half, so callers give up on the whole input after a failure instead of retrying.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
  bool U16(uint16_t& v) {
    if (left_ < 2) return false;
    v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    Skip(2);
    return true;
  }
  bool I16(SHORT& v) {
    uint16_t u;
    if (!U16(u)) return false;
    v = static_cast<SHORT>(u);
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t low, high;
    if (!U16(low) || !U16(high)) return false;
    v = low | (static_cast<uint32_t>(high) << 16);
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Units(size_t count, std::u16string& text) {
    // Dividing what is left, rather than doubling the count, cannot overflow, and it runs before
    // the resize. With 10 bytes left, any count above 5 is refused without allocating.
    if (left_ / 2 < count) return false;
    text.resize(count);
    for (size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(p_[2 * i] | (p_[2 * i + 1] << 8));
    Skip(2 * count);
    return true;
  }
  bool Text(std::u16string& text) {
    uint32_t count;
    return U32(count) && Units(count, text);
  }
  bool Bytes(size_t count, std::vector<uint8_t>& out) {
    if (left_ < count) return false;
    out.assign(p_, p_ + count);
    Skip(count);
    return true;
  }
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
  // The inner call with Z_NULL yields zlib's starting value for a CRC.
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
}

// GetDialog reads the fields in exactly this order, and nothing in the payload labels them, so the
// two functions must change together. Signed coordinates go out as their 16-bit pattern: -1 is
// written as 0xFFFF and I16 turns it back into -1.
void PutDialog(Writer& out, const DialogTemplate& dialog) {
  for (SHORT v : {dialog.x, dialog.y, dialog.cx, dialog.cy}) out.U16(static_cast<uint16_t>(v));
  out.U32(dialog.style);
  out.U32(dialog.extendedStyle);
  out.U32(dialog.helpId);
  out.Text(dialog.title);
  out.Text(dialog.fontFace);
  out.U16(dialog.pointSize);
  out.U32(static_cast<uint32_t>(dialog.controls.size()));
  for (const DialogControl& control : dialog.controls) {
    out.U32(static_cast<uint32_t>(control.id));
    out.Text(control.className);
    out.Text(control.text);
    out.U32(control.style);
    out.U32(control.extendedStyle);
    out.U32(control.helpId);
    for (SHORT v : {control.x, control.y, control.cx, control.cy}) out.U16(static_cast<uint16_t>(v));
  }
}

bool GetDialog(Reader& in, DialogTemplate& dialog) {
  uint32_t count;
  if (!in.I16(dialog.x) || !in.I16(dialog.y) || !in.I16(dialog.cx) || !in.I16(dialog.cy) || !in.U32(dialog.style) ||
      !in.U32(dialog.extendedStyle) || !in.U32(dialog.helpId) || !in.Text(dialog.title) || !in.Text(dialog.fontFace) ||
      !in.U16(dialog.pointSize) || !in.U32(count))
    return false;
  // A control takes at least 32 bytes.
  if (count > in.Left() / 32) return false;
  // The check above keeps this allocation in proportion to the payload. The 32 bytes are 4 for the
  // id, 8 for two empty texts' counts, 12 for the styles and help id, and 8 for the coordinates;
  // 320 bytes left allow at most 10 controls.
  dialog.controls.resize(count);
  for (DialogControl& control : dialog.controls) {
    if (!in.I32(control.id) || !in.Text(control.className) || !in.Text(control.text) || !in.U32(control.style) ||
        !in.U32(control.extendedStyle) || !in.U32(control.helpId) || !in.I16(control.x) || !in.I16(control.y) ||
        !in.I16(control.cx) || !in.I16(control.cy))
      return false;
  }
  // Bytes after the last control make the payload invalid.
  return in.Left() == 0;
}

template <class Map, class Value>
bool AddOnce(Map& map, UINT id, Value&& value) {
  // emplace keeps an existing element and reports false, so a repeated id fails the decode instead
  // of replacing the first resource.
  return map.emplace(id, std::forward<Value>(value)).second;
}

// Decodes one payload into the map of its kind. A false answer can leave earlier entries in the
// output; DecodeBundle clears them.
bool GetEntry(uint32_t kind, UINT id, const uint8_t* payload, size_t size, ResourceBundle& out) {
  Reader in(payload, size);
  switch (kind) {
    case kStringResource: {
      std::u16string text;
      // The payload holds no count, so the text length comes from the entry size, and an odd size
      // cannot be whole UTF-16 units.
      return size % 2 == 0 && in.Units(size / 2, text) && AddOnce(out.strings, id, std::move(text));
    }
    case kDialogResource: {
      DialogTemplate dialog;
      return GetDialog(in, dialog) && AddOnce(out.dialogs, id, std::move(dialog));
    }
    case kBitmapResource:
    case kIconResource: {
      std::vector<uint8_t> png(payload, payload + size);
      // Only the signature is checked here; the picture itself is decoded when it is loaded.
      return IsPng(png) && AddOnce(kind == kBitmapResource ? out.bitmaps : out.icons, id, std::move(png));
    }
    case kCursorResource: {
      CursorImage cursor;
      // The operands run left to right, so the two hot-spot fields are consumed before in.Left()
      // is taken, and the image is all that follows them.
      return in.I16(cursor.hotspotX) && in.I16(cursor.hotspotY) && in.Bytes(in.Left(), cursor.png) &&
             IsPng(cursor.png) && AddOnce(out.cursors, id, std::move(cursor));
    }
    case kVersionResource:
      // A non-empty block means one was already read, so a second is refused whatever its id.
      if (!out.version.empty() || !IsVersionBlock(payload, size)) return false;
      out.version.assign(payload, payload + size);
      return true;
    default:
      return false;
  }
}

// The header is three 32-bit fields, 12 bytes, which is the figure DecodeBundle uses to bound the
// entry count.
void PutEntry(Writer& out, uint32_t kind, UINT id, const std::vector<uint8_t>& payload) {
  out.U32(kind);
  out.U32(id);
  out.U32(static_cast<uint32_t>(payload.size()));
  out.Raw(payload);
}

}  // namespace

bool IsPng(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool LooksLikeBundle(const uint8_t* bytes, size_t size) {
  return bytes && size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

bool StartsLikeBundle(const std::string& path) {
  uint8_t head[sizeof kMagic] = {};
  std::ifstream in(path, std::ios::binary);
  // A file that is missing or shorter than the magic fails the read and counts as no bundle.
  return in.read(reinterpret_cast<char*>(head), sizeof head) && LooksLikeBundle(head, sizeof head);
}

std::vector<uint8_t> EncodeBundle(const ResourceBundle& bundle) {
  // Entries are collected first because their number is written ahead of them. Kinds are added in
  // ascending order and the maps iterate by id, so equal bundles encode to equal bytes.
  std::vector<std::pair<std::pair<uint32_t, UINT>, std::vector<uint8_t>>> entries;
  for (const auto& [id, text] : bundle.strings) {
    Writer payload;
    payload.Units(text);
    entries.push_back({{kStringResource, id}, payload.Bytes()});
  }
  for (const auto& [id, dialog] : bundle.dialogs) {
    Writer payload;
    PutDialog(payload, dialog);
    entries.push_back({{kDialogResource, id}, payload.Bytes()});
  }
  for (const auto& [id, png] : bundle.bitmaps) entries.push_back({{kBitmapResource, id}, png});
  for (const auto& [id, cursor] : bundle.cursors) {
    Writer payload;
    payload.U16(static_cast<uint16_t>(cursor.hotspotX));
    payload.U16(static_cast<uint16_t>(cursor.hotspotY));
    payload.Raw(cursor.png);
    entries.push_back({{kCursorResource, id}, payload.Bytes()});
  }
  for (const auto& [id, png] : bundle.icons) entries.push_back({{kIconResource, id}, png});
  if (!bundle.version.empty()) entries.push_back({{kVersionResource, 1}, bundle.version});

  Writer out;
  for (char c : kMagic) out.Bytes().push_back(static_cast<uint8_t>(c));
  out.U32(kFormatVersion);
  out.U32(static_cast<uint32_t>(entries.size()));
  for (const auto& entry : entries) PutEntry(out, entry.first.first, entry.first.second, entry.second);
  std::vector<uint8_t>& bytes = out.Bytes();
  // The checksum is computed as the argument, before U32 appends to the same vector, so it covers
  // everything up to but not including itself.
  out.U32(Checksum(bytes.data(), bytes.size()));
  return bytes;
}

DWORD DecodeBundle(const uint8_t* bytes, size_t size, ResourceBundle& out) {
  out = ResourceBundle();
  // The 12 bytes beyond the magic are the version, the entry count and the checksum, so even an
  // empty bundle takes 20 bytes.
  if (!LooksLikeBundle(bytes, size) || size < sizeof kMagic + 12) return ERROR_BAD_FORMAT;
  size_t bodySize = size - 4;
  Reader trailer(bytes + bodySize, 4);
  uint32_t stored = 0;
  // The checksum is compared before any entry is parsed, so ordinary damage is caught before the
  // structure is read.
  if (!trailer.U32(stored) || stored != Checksum(bytes, bodySize)) return ERROR_BAD_FORMAT;
  Reader in(bytes + sizeof kMagic, bodySize - sizeof kMagic);
  uint32_t version = 0, count = 0;
  // Each entry has at least its 12-byte header, so a count above the remaining bytes divided by 12
  // cannot be honest.
  bool good = in.U32(version) && version == kFormatVersion && in.U32(count) && count <= in.Left() / 12;
  for (uint32_t i = 0; good && i < count; ++i) {
    uint32_t kind = 0, id = 0, length = 0;
    std::vector<uint8_t> payload;
    good = in.U32(kind) && in.U32(id) && in.U32(length) && in.Bytes(length, payload) &&
           GetEntry(kind, id, payload.data(), payload.size(), out);
  }
  // Bytes left between the last entry and the checksum are an error too. On failure the output is
  // emptied, so a caller never sees part of a bundle.
  if (good && in.Left() == 0) return ERROR_SUCCESS;
  out = ResourceBundle();
  return ERROR_BAD_FORMAT;
}
