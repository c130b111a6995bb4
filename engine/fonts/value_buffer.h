// The small buffer record that holds the codes of a text string, the advances of text
// escapements and the width lists of a font: 8-bit or 16-bit values, as the owner says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class RWFile;

struct GValueBuffer {
  // A block of `bytes` bytes for a buffer to own, zeroed; null when no memory is left.  Every
  // owned block given to a buffer comes from here and goes back through FreeBlock (the values of
  // a buffer made by CreateOwned lie in the buffer's own allocation instead).
  static void* AllocateBlock(size_t bytes);
  static void FreeBlock(void* block);
  // A new buffer owning zeroed room for `count` values of `width` bytes, in one allocation with
  // the buffer; an empty buffer for count 0; null when no memory is left.
  static GValueBuffer* CreateOwned(uint32_t count, size_t width);
  // A new buffer owning a copy of the values; null when no memory is left.
  static GValueBuffer* CreateCopy(const void* values, uint32_t count, size_t width);
  // A new buffer holding `count` values of `width` bytes (1 or 2) read from a kit file, where
  // they lie side by side little-endian, read straight into the buffer's block.  `taken` says
  // whether the file was read: false, with null and nothing read, when the run is longer than
  // one read piece or no memory is left (the caller then reads it its general way); true with
  // null when the read failed, which fails the file.
  static GValueBuffer* ReadFrom(RWFile& file, uint32_t count, size_t width, bool& taken);

  // A buffer made by CreateOwned shares one allocation with its values, so these pair every
  // buffer with the plain global allocation whatever its size.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void* buffer) noexcept;

  GValueBuffer() = default;
  // Takes the block over when `owns` is 1.
  GValueBuffer(void* values, uint32_t valueCount, int32_t owns)
      : owned(owns), data(values), cursor(values), count(valueCount) {}
  ~GValueBuffer();
  GValueBuffer(const GValueBuffer&) = delete;
  GValueBuffer& operator=(const GValueBuffer&) = delete;

  // Gives the buffer its own copy of the values when it does not own them yet: 1 on success (or
  // when nothing had to be copied), 0 when no memory was left, the buffer then unchanged.
  int MakePrivate(size_t width);

  uint8_t* Bytes() const { return static_cast<uint8_t*>(data); }
  uint16_t* Words() const { return static_cast<uint16_t*>(data); }
  int16_t* SignedWords() const { return static_cast<int16_t*>(data); }

  int32_t owned = 0;
  void* data = nullptr;
  // Where values are read from; always equal to data.
  void* cursor = nullptr;
  uint32_t count = 0;

 private:
  // The owned values lie in the buffer's own allocation, right after it: they go with it.
  bool valuesInside_ = false;
};
