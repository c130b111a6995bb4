// Little- and big-endian 16- and 32-bit values in byte buffers: the one place where the system
// assembles and splits multi-byte values, for every stream, file and record reader.  The Load
// and Store forms serve callers that have checked their bounds; the Read and Write forms check
// them themselves against the buffer's size, in 64 bits so that no offset from outside input
// wraps around, and leave the value or the buffer untouched when the field does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace byteorder {

inline uint16_t LoadLittle16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t LoadLittle32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline uint16_t LoadBig16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint32_t LoadBig32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void StoreLittle16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLittle32(uint8_t* p, uint32_t v) {
  StoreLittle16(p, static_cast<uint16_t>(v));
  StoreLittle16(p + 2, static_cast<uint16_t>(v >> 16));
}

inline void StoreBig16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline void StoreBig32(uint8_t* p, uint32_t v) {
  StoreBig16(p, static_cast<uint16_t>(v >> 16));
  StoreBig16(p + 2, static_cast<uint16_t>(v));
}

// Whether [at, at + width) lies inside a buffer of size bytes.
inline bool Fits(size_t size, uint64_t at, uint64_t width) { return at <= size && width <= size - at; }

[[nodiscard]] inline bool ReadLittle16(const uint8_t* data, size_t size, uint64_t at, uint16_t* value) {
  if (!Fits(size, at, 2)) return false;
  *value = LoadLittle16(data + at);
  return true;
}

[[nodiscard]] inline bool ReadLittle32(const uint8_t* data, size_t size, uint64_t at, uint32_t* value) {
  if (!Fits(size, at, 4)) return false;
  *value = LoadLittle32(data + at);
  return true;
}

[[nodiscard]] inline bool ReadBig16(const uint8_t* data, size_t size, uint64_t at, uint16_t* value) {
  if (!Fits(size, at, 2)) return false;
  *value = LoadBig16(data + at);
  return true;
}

[[nodiscard]] inline bool ReadBig32(const uint8_t* data, size_t size, uint64_t at, uint32_t* value) {
  if (!Fits(size, at, 4)) return false;
  *value = LoadBig32(data + at);
  return true;
}

[[nodiscard]] inline bool WriteLittle16(uint8_t* data, size_t size, uint64_t at, uint16_t value) {
  if (!Fits(size, at, 2)) return false;
  StoreLittle16(data + at, value);
  return true;
}

[[nodiscard]] inline bool WriteLittle32(uint8_t* data, size_t size, uint64_t at, uint32_t value) {
  if (!Fits(size, at, 4)) return false;
  StoreLittle32(data + at, value);
  return true;
}

[[nodiscard]] inline bool WriteBig16(uint8_t* data, size_t size, uint64_t at, uint16_t value) {
  if (!Fits(size, at, 2)) return false;
  StoreBig16(data + at, value);
  return true;
}

[[nodiscard]] inline bool WriteBig32(uint8_t* data, size_t size, uint64_t at, uint32_t value) {
  if (!Fits(size, at, 4)) return false;
  StoreBig32(data + at, value);
  return true;
}

inline void AppendLittle16(std::vector<uint8_t>& out, uint16_t v) {
  const size_t at = out.size();
  out.resize(at + 2);
  StoreLittle16(&out[at], v);
}

inline void AppendLittle32(std::vector<uint8_t>& out, uint32_t v) {
  AppendLittle16(out, static_cast<uint16_t>(v));
  AppendLittle16(out, static_cast<uint16_t>(v >> 16));
}

inline void AppendBig16(std::vector<uint8_t>& out, uint16_t v) {
  // Stored into room made first: two push_backs inlined into a reserved buffer make GCC 12's
  // optimiser see a free of a pointer into the array (-Wfree-nonheap-object), which it is not.
  const size_t at = out.size();
  out.resize(at + 2);
  StoreBig16(&out[at], v);
}

inline void AppendBig32(std::vector<uint8_t>& out, uint32_t v) {
  AppendBig16(out, static_cast<uint16_t>(v >> 16));
  AppendBig16(out, static_cast<uint16_t>(v));
}

}  // namespace byteorder
