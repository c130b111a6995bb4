// The framing of a record store's items: a checksum that tells a damaged item from a sound one,
// and the cheap codings that shrink what compresses.  Shared with the store of held pictures,
// whose items are framed as the page files' are.
#pragma once

#include <string>

// The stored form of an item's plain bytes; without `mayCode` (bytes coded compactly already)
// kept as they are, only framed.
std::string FrameStoredItem(std::string plain, bool mayCode = true);
// The plain bytes of a stored item; false for an item whose bytes are not those written.
bool UnframeStoredItem(std::string& stored, std::string& plain);
