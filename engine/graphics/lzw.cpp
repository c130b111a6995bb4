// The LZW codec.
#include "engine/graphics/lzw.h"

#include "engine/graphics/bit_stream.h"

#include <cstring>
#include <new>

// Turns a byte stream into LZW codes and back. Both directions begin with StartRun, which
// allocates the dictionary and resets it, and free it again when they finish. They share the same
// blocks but index them differently: Compress finds a slot by hashing prefix and byte through
// Lookup, while Decompress stores each entry at its own code so that Expand can follow prefixes.
// The compressor announces each widening and clearing in the stream, and the decompressor changes
// width or resets only when told.
GLzwCodec::GLzwCodec() = default;

GLzwCodec::~GLzwCodec() { FreeBlocks(); }

void GLzwCodec::FreeBlocks() {
  for (Entry*& block : blocks_) {
    delete[] block;
    block = nullptr;
  }
  strings_.reset();
}

// The dictionary comes in 137 small blocks rather than one large one, which suits the
// kernel heap.
bool GLzwCodec::StartRun() {
  FreeBlocks();
  for (Entry*& block : blocks_) {
    block = new (std::nothrow) Entry[kBlockEntries];
    if (!block) {
      FreeBlocks();
      return false;
    }
    std::memset(block, 0, sizeof(Entry) * kBlockEntries);
  }
  strings_.reset(new (std::nothrow) uint8_t[kTableSize]);
  if (!strings_) {
    FreeBlocks();
    return false;
  }
  Reset();
  return true;
}

// A code of -1 marks a free slot. Lookup tests it first, so stale prefixes and bytes can stay.
void GLzwCodec::Reset() {
  for (Entry* block : blocks_)
    for (uint32_t i = 0; i < kBlockEntries; ++i) block[i].code = -1;
  nextCode_ = kFirstCode;
  width_ = kFirstWidth;
  largestOfWidth_ = 511;
}

uint32_t GLzwCodec::Lookup(uint32_t prefix, uint8_t byte) {
  int32_t h = static_cast<int32_t>(prefix ^ (static_cast<uint32_t>(byte) << 7));
  // Zero needs its own step, since a step of the whole table would return to the same slot
  // forever. Any other step is below the prime table size, so probing reaches every slot. Prefix
  // 65 with byte 66 starts at 8513, steps by 26510 and tries 17026 next.
  int32_t step = h == 0 ? 1 : static_cast<int32_t>(kTableSize) - h;
  for (;;) {
    Entry& entry = At(static_cast<uint32_t>(h));
    if (entry.code == -1 || (entry.prefix == static_cast<int32_t>(prefix) && entry.byte == byte)) {
      return static_cast<uint32_t>(h);
    }
    h -= step;
    if (h < 0) h += static_cast<int32_t>(kTableSize);
  }
}

int GLzwCodec::Compress(std::istream& input, std::ostream& output) {
  if (!StartRun()) return 0;
  GBitStream bits(output);
  std::streambuf* in = input.rdbuf();
  int first = in ? in->sbumpc() : std::char_traits<char>::eof();
  // Empty input makes the end code stand in for the pending string, so it is written twice and the
  // reader stops at the first.
  uint32_t a = first == std::char_traits<char>::eof() ? kEndCode : static_cast<uint8_t>(first);
  bool ok = true;
  if (first != std::char_traits<char>::eof()) {
    for (int c = in->sbumpc(); c != std::char_traits<char>::eof() && ok; c = in->sbumpc()) {
      uint8_t b = static_cast<uint8_t>(c);
      Entry& entry = At(Lookup(a, b));
      if (entry.code != -1) {
        a = static_cast<uint32_t>(entry.code);
        continue;
      }
      entry = Entry{static_cast<int32_t>(nextCode_), static_cast<int32_t>(a), b};
      ++nextCode_;
      ok = bits.WriteBits(a, width_) != 0;
      // Tested before widening, because 32768 also exceeds the 15-bit limit and would otherwise
      // ask for a 16th bit.
      if (nextCode_ > kLargestCode) {
        ok = ok && bits.WriteBits(kClearCode, width_) != 0;
        Reset();
      } else if (nextCode_ > largestOfWidth_) {
        // The notice goes out in the old width. When nextCode_ reaches 512 it takes 9 bits, and
        // later codes take 10, up to 1023.
        ok = ok && bits.WriteBits(kWidenCode, width_) != 0;
        ++width_;
        largestOfWidth_ = largestOfWidth_ * 2 + 1;
      }
      a = b;
    }
  }
  ok = ok && bits.WriteBits(a, width_) != 0;
  ok = ok && bits.WriteBits(kEndCode, width_) != 0;
  // Close comes first in the expression so that it runs even after a failed write.
  ok = bits.Close() != 0 && ok;
  FreeBlocks();
  return ok ? 1 : 0;
}

// Writes the string of a code and answers its first byte.  Prefixes always name earlier
// codes, so the walk ends, and no string is longer than the dictionary.
bool GLzwCodec::Expand(uint32_t code, uint8_t& first, std::ostream& output) {
  uint32_t length = 0;
  while (code >= kFirstCode) {
    if (length >= kTableSize) return false;
    Entry& entry = At(code);
    // The walk meets the last byte first, so the string is filled from the buffer's end backwards.
    strings_[kTableSize - 1 - length++] = entry.byte;
    code = static_cast<uint32_t>(entry.prefix);
  }
  if (code > 0xFF || length >= kTableSize) return false;
  strings_[kTableSize - 1 - length++] = static_cast<uint8_t>(code);
  first = static_cast<uint8_t>(code);
  output.write(reinterpret_cast<const char*>(&strings_[kTableSize - length]), length);
  return static_cast<bool>(output);
}

int GLzwCodec::Decompress(std::istream& input, std::ostream& output) {
  if (!StartRun()) return 0;
  GBitStream bits(input);
  int result = 0;
  for (;;) {
    // After a start or a clear the first code is a byte value.
    Reset();
    uint32_t a = 0;
    if (!bits.ReadBits(a, width_)) break;
    if (a == kEndCode) {
      result = 1;
      break;
    }
    if (a > 0xFF) break;
    uint8_t c = static_cast<uint8_t>(a);
    output.put(static_cast<char>(c));
    if (!output) break;
    bool cleared = false;
    bool failed = false;
    for (;;) {
      uint32_t b = 0;
      if (!bits.ReadBits(b, width_)) {
        failed = true;
        break;
      }
      if (b == kEndCode) {
        result = 1;
        break;
      }
      if (b == kClearCode) {
        cleared = true;
        break;
      }
      if (b == kWidenCode) {
        // A well-formed stream never widens past 15 bits.
        if (++width_ > kLastWidth) {
          failed = true;
          break;
        }
        continue;
      }
      uint8_t firstByte = 0;
      // For the input "aaa" the codes are 97, 259, 256. When 259 arrives it is still unassigned,
      // so the string of 97 is written, followed by its first byte c, which gives the remaining
      // two bytes.
      if (b >= nextCode_) {
        // Only the code about to be assigned may appear early: the string of a and its first byte.
        if (b != nextCode_ || !Expand(a, firstByte, output) || !output.put(static_cast<char>(c))) {
          failed = true;
          break;
        }
      } else if (!Expand(b, firstByte, output)) {
        failed = true;
        break;
      }
      c = firstByte;
      if (nextCode_ >= kTableSize) {
        failed = true;
        break;
      }
      At(nextCode_) = Entry{static_cast<int32_t>(nextCode_), static_cast<int32_t>(a), c};
      ++nextCode_;
      a = b;
    }
    // Only a clear code starts another round; an end code leaves with result already 1.
    if (!cleared || failed) break;
  }
  FreeBlocks();
  return result;
}
