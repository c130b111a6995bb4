// A PCL XL reader for tests: turns a stream (with or without its PJL frame) into records of
// operators with their attributes and the data that follows them, checking every tag and id
// against the protocol's tables and every length against the bytes that remain.  It also knows
// the places where the generator writes outside that grammar: the raw data after VendorUnique
// 0x71781003, arrays counted by a ubyte, and raw strings that the test names in advance.  A byte
// that is no tag of the protocol (0xBA among them) fails the reading; the PassThrough operator
// (0xBF) must come without attributes and with its data as one embedded block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pclxl_test {

// Operator tags and attribute ids of the protocol, as ranges.
inline bool IsOperatorTag(unsigned tag) {
  static const unsigned kRanges[][2] = {{0x41, 0x44}, {0x46, 0x4C}, {0x4F, 0x56}, {0x5B, 0x82}, {0x84, 0x86},
                                        {0x91, 0x91}, {0x93, 0x93}, {0x95, 0x99}, {0x9B, 0x9B}, {0x9D, 0xA3},
                                        {0xA8, 0xAA}, {0xB0, 0xB6}, {0xB8, 0xB9}, {0xBF, 0xBF}};
  for (const auto& range : kRanges) {
    if (tag >= range[0] && tag <= range[1]) return true;
  }
  return false;
}

inline bool IsAttributeId(unsigned id) {
  static const unsigned kRanges[][2] = {{1, 28},    {33, 45},   {47, 54},   {65, 84},   {97, 105},  {107, 115},
                                        {129, 130}, {134, 134}, {136, 140}, {143, 143}, {145, 173}, {175, 177}};
  for (const auto& range : kRanges) {
    if (id >= range[0] && id <= range[1]) return true;
  }
  return false;
}

// One attribute: its id, the data-type tag of its value (0xC0-0xE5) and the value's numbers
// (one for a scalar, two for a point, four for a box, the elements of an array).  Numbers are
// doubles, which hold every 32-bit integer and every real32 exactly.
struct Attribute {
  uint8_t id = 0;
  uint8_t type = 0;
  std::vector<double> values;
  // The tag of an array's count: 0xC1 normally, 0xC0 for a ubyte-counted array.
  uint8_t countType = 0;
};

struct Record {
  enum Kind {
    kOperator,     // tag, attributes, data (embedded blocks or VendorUnique raw data)
    kPassThrough,  // PassThrough (0xBF) and its embedded data block
    kRaw,          // one of the raw strings named in the options
  };
  Kind kind = kOperator;
  uint8_t tag = 0;
  std::vector<Attribute> attributes;
  std::vector<uint8_t> data;
  // Number of embedded data blocks that make up data.
  int blocks = 0;
  size_t offset = 0;

  const Attribute* Find(uint8_t id) const {
    for (const Attribute& attribute : attributes) {
      if (attribute.id == id) return &attribute;
    }
    return nullptr;
  }
};

struct Options {
  // Byte strings written straight to the output between items, in the order expected; each is
  // taken as a raw record where it next appears at an item boundary.
  std::vector<std::string> rawStrings;
  // False: the input starts with the first item, without a header line.
  bool header = true;
};

struct Decoded {
  std::string pjlHeader;  // everything before the stream header, when the job has a PJL frame
  std::string header;     // the header line without its line feed
  std::vector<Record> records;
  std::string pjlTrailer;  // from the universal exit language after the last item to the end
  std::string error;       // empty when the whole input was read
  size_t errorOffset = 0;

  bool ok() const { return error.empty(); }
  // Operator tags in order, for quick comparisons.
  std::vector<uint8_t> Tags() const {
    std::vector<uint8_t> tags;
    for (const Record& record : records) {
      if (record.kind == Record::kOperator) tags.push_back(record.tag);
    }
    return tags;
  }
};

class Decoder {
 public:
  Decoder(const uint8_t* data, size_t size, const Options& options) : data_(data), size_(size), options_(options) {}

  Decoded Run() {
    if (StartsWith(kUniversalExit) && !SkipPjlHeader()) return std::move(out_);
    if (options_.header && !ReadHeader()) return std::move(out_);
    while (position_ < size_ && out_.ok()) {
      if (TakeRawString()) continue;
      if (StartsWith(kUniversalExit)) {
        out_.pjlTrailer.assign(reinterpret_cast<const char*>(data_ + position_), size_ - position_);
        position_ = size_;
        break;
      }
      ReadItem();
    }
    if (!pending_.empty()) Fail(pendingOffset_, "attributes without an operator at the end");
    if (hasValue_) Fail(valueOffset_, "a value without an attribute id at the end");
    if (nextRaw_ < options_.rawStrings.size()) {
      Fail(size_, "raw string " + std::to_string(nextRaw_) + " not found");
    }
    return std::move(out_);
  }

 private:
  static constexpr const char* kUniversalExit = "\x1b%-12345X";

  bool StartsWith(const std::string& text) const {
    return size_ - position_ >= text.size() && std::memcmp(data_ + position_, text.data(), text.size()) == 0;
  }

  // Keeps the first error only.
  void Fail(size_t offset, const std::string& message) {
    if (!out_.ok()) return;
    out_.error = message + " at offset " + std::to_string(offset);
    out_.errorOffset = offset;
  }
  bool FailHere(size_t offset, const std::string& message) {
    Fail(offset, message);
    return false;
  }

  static std::string Hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v & 0xFFu);
    return text;
  }

  // The universal exit language and the PJL lines up to the stream header.
  bool SkipPjlHeader() {
    size_t start = position_;
    position_ += std::strlen(kUniversalExit);
    while (position_ < size_ && data_[position_] == '@') {
      const void* end = std::memchr(data_ + position_, '\n', size_ - position_);
      if (!end) return FailHere(position_, "unterminated PJL line");
      position_ = static_cast<size_t>(static_cast<const uint8_t*>(end) - data_) + 1;
    }
    out_.pjlHeader.assign(reinterpret_cast<const char*>(data_ + start), position_ - start);
    return true;
  }

  bool ReadHeader() {
    if (position_ >= size_ || data_[position_] != ')') {
      return FailHere(position_, "no little-endian stream header");
    }
    const void* end = std::memchr(data_ + position_, '\n', size_ - position_);
    if (!end) return FailHere(position_, "unterminated stream header");
    size_t stop = static_cast<size_t>(static_cast<const uint8_t*>(end) - data_);
    out_.header.assign(reinterpret_cast<const char*>(data_ + position_), stop - position_);
    position_ = stop + 1;
    return true;
  }

  bool TakeRawString() {
    if (nextRaw_ >= options_.rawStrings.size()) return false;
    const std::string& raw = options_.rawStrings[nextRaw_];
    if (raw.empty() || !StartsWith(raw)) return false;
    if (!pending_.empty() || hasValue_) return false;
    Record record;
    record.kind = Record::kRaw;
    record.offset = position_;
    record.data.assign(raw.begin(), raw.end());
    out_.records.push_back(std::move(record));
    position_ += raw.size();
    ++nextRaw_;
    return true;
  }

  bool Need(size_t count, size_t itemOffset, const char* what) {
    if (size_ - position_ >= count) return true;
    return FailHere(itemOffset, std::string("truncated ") + what);
  }

  uint32_t Little(size_t at, int bytes) const {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | data_[at + static_cast<size_t>(i)];
    return v;
  }

  // One number of a scalar type (0-5: ubyte, uint16, uint32, sint16, sint32, real32).
  double Number(int scalar) {
    static const int kWidths[] = {1, 2, 4, 2, 4, 4};
    uint32_t bits = Little(position_, kWidths[scalar]);
    position_ += static_cast<size_t>(kWidths[scalar]);
    switch (scalar) {
      case 3:
        return static_cast<int16_t>(bits);
      case 4:
        return static_cast<int32_t>(bits);
      case 5: {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
      }
      default:
        return bits;
    }
  }

  static int Width(int scalar) {
    static const int kWidths[] = {1, 2, 4, 2, 4, 4};
    return kWidths[scalar];
  }

  bool ReadValue(uint8_t tag, size_t itemOffset) {
    Attribute value;
    value.type = tag;
    int scalar = tag & 0x07;
    if (scalar > 5) return FailHere(itemOffset, "invalid data type " + Hex(tag));
    size_t width = static_cast<size_t>(Width(scalar));
    size_t count = 0;
    switch (tag & 0xF8) {
      case 0xC0:
        count = 1;
        break;
      case 0xC8: {
        if (!Need(1, itemOffset, "array")) return false;
        uint8_t countTag = data_[position_++];
        if (countTag != 0xC0 && countTag != 0xC1) {
          return FailHere(itemOffset, "array count of type " + Hex(countTag));
        }
        value.countType = countTag;
        size_t countWidth = countTag == 0xC0 ? 1 : 2;
        if (!Need(countWidth, itemOffset, "array count")) return false;
        count = Little(position_, static_cast<int>(countWidth));
        position_ += countWidth;
        break;
      }
      case 0xD0:
        count = 2;
        break;
      case 0xE0:
        count = 4;
        break;
      default:
        return FailHere(itemOffset, "invalid data type " + Hex(tag));
    }
    if (!Need(count * width, itemOffset, "value")) return false;
    for (size_t i = 0; i < count; ++i) value.values.push_back(Number(scalar));
    if (hasValue_) return FailHere(valueOffset_, "a value without an attribute id");
    value_ = std::move(value);
    hasValue_ = true;
    valueOffset_ = itemOffset;
    return true;
  }

  bool ReadAttributeId(size_t itemOffset) {
    if (!Need(1, itemOffset, "attribute id")) return false;
    uint8_t id = data_[position_++];
    if (!IsAttributeId(id)) return FailHere(itemOffset, "invalid attribute id " + std::to_string(id));
    if (!hasValue_) return FailHere(itemOffset, "attribute id " + std::to_string(id) + " without a value");
    value_.id = id;
    if (pending_.empty()) pendingOffset_ = valueOffset_;
    pending_.push_back(std::move(value_));
    hasValue_ = false;
    return true;
  }

  bool ReadOperator(uint8_t tag, size_t itemOffset) {
    if (hasValue_) return FailHere(valueOffset_, "a value without an attribute id");
    Record record;
    record.tag = tag;
    record.offset = pending_.empty() ? itemOffset : pendingOffset_;
    record.attributes = std::move(pending_);
    pending_.clear();
    out_.records.push_back(std::move(record));
    if (tag == 0x46) return ReadVendorData(itemOffset);
    return true;
  }

  // VendorUnique 0x71781003 is followed by VUDataLength bytes without an embedded-data header.
  bool ReadVendorData(size_t itemOffset) {
    Record& record = out_.records.back();
    const Attribute* extension = record.Find(145);
    if (!extension || extension->values.size() != 1 || extension->values[0] != 0x71781003) {
      return true;
    }
    const Attribute* length = record.Find(146);
    if (!length || length->values.size() != 1) {
      return FailHere(itemOffset, "VendorUnique 0x71781003 without VUDataLength");
    }
    size_t count = static_cast<size_t>(length->values[0]);
    if (!Need(count, itemOffset, "VendorUnique data")) return false;
    record.data.assign(data_ + position_, data_ + position_ + count);
    position_ += count;
    return true;
  }

  bool ReadEmbedded(uint8_t tag, size_t itemOffset) {
    size_t width = tag == 0xFB ? 1 : 4;
    if (!Need(width, itemOffset, "embedded data length")) return false;
    size_t length = Little(position_, static_cast<int>(width));
    position_ += width;
    if (out_.records.empty() || out_.records.back().kind == Record::kRaw || !pending_.empty() || hasValue_) {
      return FailHere(itemOffset, "embedded data without an operator");
    }
    if (!Need(length, itemOffset, "embedded data")) return false;
    Record& record = out_.records.back();
    record.data.insert(record.data.end(), data_ + position_, data_ + position_ + length);
    ++record.blocks;
    position_ += length;
    return true;
  }

  bool ReadPassThrough(size_t itemOffset) {
    if (!pending_.empty() || hasValue_) return FailHere(itemOffset, "pass-through with attributes");
    if (position_ >= size_ || (data_[position_] != 0xFA && data_[position_] != 0xFB)) {
      return FailHere(itemOffset, "pass-through without embedded data");
    }
    Record record;
    record.kind = Record::kPassThrough;
    record.tag = 0xBF;
    record.offset = itemOffset;
    out_.records.push_back(std::move(record));
    const size_t blockOffset = position_;
    const uint8_t blockTag = data_[position_++];
    return ReadEmbedded(blockTag, blockOffset);
  }

  void ReadItem() {
    size_t itemOffset = position_;
    uint8_t tag = data_[position_++];
    if (tag >= 0xC0 && tag <= 0xEF) {
      ReadValue(tag, itemOffset);
      return;
    }
    if (tag == 0xF8) {
      ReadAttributeId(itemOffset);
      return;
    }
    if (tag == 0xFA || tag == 0xFB) {
      ReadEmbedded(tag, itemOffset);
      return;
    }
    if (tag == 0xBF) {
      ReadPassThrough(itemOffset);
      return;
    }
    if (IsOperatorTag(tag)) {
      ReadOperator(tag, itemOffset);
      return;
    }
    Fail(itemOffset, "invalid tag " + Hex(tag));
  }

  const uint8_t* data_;
  size_t size_;
  const Options& options_;
  size_t position_ = 0;
  size_t nextRaw_ = 0;
  Decoded out_;
  std::vector<Attribute> pending_;
  size_t pendingOffset_ = 0;
  Attribute value_;
  bool hasValue_ = false;
  size_t valueOffset_ = 0;
};

inline Decoded Decode(const uint8_t* data, size_t size, const Options& options = Options()) {
  return Decoder(data, size, options).Run();
}

inline Decoded Decode(const std::string& bytes, const Options& options = Options()) {
  return Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options);
}

}  // namespace pclxl_test
