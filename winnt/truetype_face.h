// The table directory of a TrueType file image as GDI hands it over, and the face of a
// TrueType collection ("ttcf") that a realised font uses.  The image is outside input: every
// count and offset is checked against it before it is read.
#pragma once

#include "os/win32k/eng_font_objects.h"

#include <cstddef>
#include <cstdint>

// Whether [offset, offset + length) lies inside a block of `size` bytes; no sum can wrap.
inline bool RangeInside(size_t size, size_t offset, size_t length) { return offset <= size && length <= size - offset; }

// The length of the table of that tag in the directory at `directoryOffset`, its offset from
// the start of the image going to `offset`; -1 (offset 0) when the directory has no such tag.
// Only records lying inside the image are read; of two records of one tag the last wins.
int32_t FindTrueTypeTable(const uint8_t* image, size_t imageSize, uint32_t directoryOffset, uint32_t tag,
                          uint32_t* offset);

// The directory offset of the face whose "name" table gives the font's face name as its full
// name (with or without a leading "@"): 1 with that offset, 0 (offset 0) when no face matches.
// An image that is not a collection has its directory at 0 (result 1).
int FindTrueTypeCollectionFace(FONTOBJ* pfo, const uint8_t* image, size_t imageSize, uint32_t* directoryOffset);

// The file image of a font as the driver's record on it holds it: start, size and the
// directory offset of the face in use; all zero without a record or a file.
struct GTrueTypeView {
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint32_t directory = 0;
};
GTrueTypeView TrueTypeViewOf(FONTOBJ* pfo);
