// CRC-32 by folding: four 128-bit lanes of the message are carried forward by multiplying them,
// without carries, by powers of x modulo the CRC's polynomial (bit-reflected, as zlib's CRC is),
// then folded into one and reduced to 32 bits (Barrett).  What is left past the last whole
// 16 bytes, and short items, go to zlib.
#include "engine/graphics/item_checksum.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

uint32_t byTables(uint32_t crc, const uint8_t* bytes, size_t size) {
  uLong value = crc;
  while (size > 0) {
    const uInt step = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    value = crc32(value, bytes, step);
    bytes += step;
    size -= step;
  }
  return static_cast<uint32_t>(value);
}

#if defined(__x86_64__)
// Shorter items are not worth the set-up.
constexpr size_t kShortestFolded = 64;

// x^(4*128+32) and x^(4*128-32), x^(128+32) and x^(128-32), x^64 modulo P, bit-reflected and
// shifted as the reflected multiplication wants them; then P and floor(x^64 / P) for the
// reduction.
alignas(16) const uint64_t kFoldBy4[2] = {0x0154442bd4ull, 0x01c6e41596ull};
alignas(16) const uint64_t kFoldBy1[2] = {0x01751997d0ull, 0x00ccaa009eull};
alignas(16) const uint64_t kFold64[2] = {0x0163cd6124ull, 0};
alignas(16) const uint64_t kBarrett[2] = {0x01db710641ull, 0x01f7011641ull};

#define TRV_FOLDING __attribute__((target("pclmul,sse4.1")))

TRV_FOLDING inline __m128i load16(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// The lane carried past the next 128 bits (or 512, as `k` says) and added to them.
TRV_FOLDING inline __m128i fold(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), next);
}

// The folded CRC of `size` bytes (64 or more, a multiple of 16), from and to the inverted
// register zlib keeps between its calls.
TRV_FOLDING uint32_t folded(uint32_t state, const uint8_t* bytes, size_t size) {
  __m128i x1 = _mm_xor_si128(load16(bytes), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = load16(bytes + 16);
  __m128i x3 = load16(bytes + 32);
  __m128i x4 = load16(bytes + 48);
  bytes += 64;
  size -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFoldBy4));
  while (size >= 64) {
    x1 = fold(x1, k, load16(bytes));
    x2 = fold(x2, k, load16(bytes + 16));
    x3 = fold(x3, k, load16(bytes + 32));
    x4 = fold(x4, k, load16(bytes + 48));
    bytes += 64;
    size -= 64;
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFoldBy1));
  x1 = fold(x1, k, x2);
  x1 = fold(x1, k, x3);
  x1 = fold(x1, k, x4);
  while (size >= 16) {
    x1 = fold(x1, k, load16(bytes));
    bytes += 16;
    size -= 16;
  }
  // 128 bits to 64, then to 32 by Barrett reduction.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x00), _mm_srli_si128(x, 4));
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool canFold() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return supported;
}
#undef TRV_FOLDING
#endif

}  // namespace

uint32_t ItemChecksum(uint32_t crc, const uint8_t* bytes, size_t size) {
#if defined(__x86_64__)
  if (size >= kShortestFolded && canFold()) {
    const size_t whole = size & ~size_t(15);
    crc = ~folded(~crc, bytes, whole);
    bytes += whole;
    size -= whole;
  }
#endif
  return byTables(crc, bytes, size);
}
