// The image and pattern vocabulary of the standard procset as the writer emits it: the indexed
// colour spaces, the image and pattern headers, the data parameters before each block, their
// ends, and the pattern pen and brush.
#pragma once

#include "engine/core/status.h"
#include "engine/postscript/pslib_writer.h"

#include <cstdint>

// The decoder value the procset reads for the writer's data mode: 0 8-bit, 2 ASCII85, 1 hex.
int32_t PslibDataDecoder(const PslibWriter& writer);

// kind 8 <palette>AL: an indexed space over DeviceGray (kind 0) or DeviceRGB (kind 1); no blank
// between the literal and AL.
void PslibPalette(PslibWriter& writer, int32_t kind, const uint8_t* palette, int32_t count);

// What an image or pattern header gives: the colour mapping (1 indexed), the depth in bits per
// component, the size of the rows that follow and the size of the destination.
struct PslibImageHeader {
  int32_t mapping = 0;
  int32_t depth = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t destinationWidth = 0;
  int32_t destinationHeight = 0;
};
// m h d i w j h k dw dh g AP: saves the memory and makes l draw an image.
void PslibImageBegin(PslibWriter& writer, const PslibImageHeader& header);
// m h d i t m w j h k dw dh g AM: makes l gather pattern rows; t is the transparent flag.
void PslibPatternBegin(PslibWriter& writer, const PslibImageHeader& header, int32_t transparent);
// s n c x AQ, then the data length and l (CRLF after it in 8-bit mode, a blank otherwise).
void PslibImageData(PslibWriter& writer, int32_t start, int32_t rows, int32_t compression);
// s n c x AN, then the data length, l and a blank.
void PslibPatternData(PslibWriter& writer, int32_t start, int32_t rows, int32_t compression);
void PslibImageEnd(PslibWriter& writer);    // AR: restores what AP saved
void PslibPatternEnd(PslibWriter& writer);  // AO

// The pattern the last AN left on the stack becomes the brush (G) or the pen (2 K).
void PslibBrushPattern(PslibWriter& writer);
void PslibPenPattern(PslibWriter& writer);
