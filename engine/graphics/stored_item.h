// The framing of a record store's items: a checksum that tells a damaged item from a sound one,
// and the cheap codings that shrink what compresses.  Shared with the store of held pictures,
// whose items are framed as the page files' are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The stored form of an item's plain bytes; without `mayCode` (bytes coded compactly already)
// kept as they are, only framed.
std::string FrameStoredItem(std::string plain, bool mayCode = true);
// The plain bytes of a stored item; false for an item whose bytes are not those written.
bool UnframeStoredItem(std::string& stored, std::string& plain);

// A large item kept as it is need not be copied into its frame nor out of it: its header is
// written before its bytes and read apart from them.  The header of such an item is never
// longer than this.
constexpr size_t kLargestPlainItemHeader = 16;
// The header that FrameStoredItem(bytes, false) puts before `size` bytes whose checksum is `crc`
// (ItemChecksum of them).
std::string PlainItemHeader(uint32_t crc, size_t size);
// True when the `length` bytes are the whole header of an item kept as it is, of `size` bytes:
// `crc` is then the checksum they must have.
bool ReadPlainItemHeader(const uint8_t* header, size_t length, size_t size, uint32_t& crc);
