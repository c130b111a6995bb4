// The engine's own dictionary compressor for byte streams: variable-width codes from 9 to
// 15 bits, most significant bit first, with end (256), widen (257) and clear (258) codes.
// Large bitmaps waiting in the display list and old DEVMODE settings blobs use it.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class GBitStream;

class GLzwCodec {
 public:
  static constexpr uint32_t kEndCode = 256;
  static constexpr uint32_t kWidenCode = 257;
  static constexpr uint32_t kClearCode = 258;
  static constexpr uint32_t kFirstCode = 259;
  static constexpr uint32_t kLargestCode = 32767;
  static constexpr uint32_t kTableSize = 35023;  // prime, for double hashing
  static constexpr int kFirstWidth = 9;
  static constexpr int kLastWidth = 15;

  GLzwCodec();
  ~GLzwCodec();
  GLzwCodec(const GLzwCodec&) = delete;
  GLzwCodec& operator=(const GLzwCodec&) = delete;

  // Compresses the input to its end; 1 for success, 0 when the dictionary cannot be made or
  // the output fails.  Worst case: 15 bits per input byte plus two codes, in whole bytes.
  int Compress(std::istream& input, std::ostream& output);
  // Expands up to the end code; 1 for success, 0 when the input ends first, holds a code the
  // dictionary cannot have yet, or the output fails.  Partial output may have been written.
  int Decompress(std::istream& input, std::ostream& output);

 private:
  struct Entry {
    int32_t code;
    int32_t prefix;
    uint8_t byte;
  };
  static constexpr uint32_t kBlockEntries = 256;
  static constexpr uint32_t kBlocks = (kTableSize + kBlockEntries - 1) / kBlockEntries;  // 137

  bool StartRun();
  void FreeBlocks();
  void Reset();
  Entry& At(uint32_t index) { return blocks_[index / kBlockEntries][index % kBlockEntries]; }
  uint32_t Lookup(uint32_t prefix, uint8_t byte);
  // Writes a code with the current width, then widens or clears when the dictionary asks.
  bool Expand(uint32_t code, uint8_t& first, std::ostream& output);

  Entry* blocks_[kBlocks] = {};
  std::unique_ptr<uint8_t[]> strings_;
  uint32_t nextCode_ = kFirstCode;
  int width_ = kFirstWidth;
  uint32_t largestOfWidth_ = 511;
};
