// The pieces of a Type 1 font the PostScript writer builds from glyph outlines: charstring
// numbers and commands, the two Type 1 encryptions, the Private dictionary every downloaded
// Type 1 font starts with, and the eexec sections that carry glyphs to the printer.
#pragma once

#include "engine/core/status.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PslibWriter;

// The keys of the two encryptions: eexec sections and charstrings.
constexpr uint16_t kPslibEexecKey = 55665;
constexpr uint16_t kPslibCharstringKey = 4330;
// The four bytes every encrypted text starts with; the interpreter decrypts and drops them.
constexpr uint8_t kPslibLeadBytes[4] = {0x47, 0x24, 0xB5, 0xCA};
// A glyph's text must fit in this; one that does not is not sent.
constexpr size_t kPslibGlyphWorkBytes = 8000;
// An eexec section is written once it holds more than the first, and never holds more than the
// second (a glyph that would carry it past starts the next one).
constexpr size_t kPslibSectionFlushBytes = 31500;
constexpr size_t kPslibSectionMaxBytes = 32000;
// The tail that closes every glyph section.
constexpr char kPslibSectionTail[] = "end end mark currentfile closefile ";

// Appends a charstring number: -107..107 in one byte, up to +-1131 in two, anything else as 255
// and four bytes, most significant first.  Answers the bytes appended.
size_t PslibEncodeCharstringNumber(int32_t value, std::vector<uint8_t>& out);

// One step of the Type 1 encryption: the cipher byte of the plain byte, the key moved on.
uint8_t PslibEncryptByte(uint8_t plain, uint16_t& key);
// The encryption of the bytes from the key.  With the eexec key the answer is upper-case hex, two
// digits a byte; with any other key it is the cipher bytes themselves.
std::string PslibEncrypt(const std::string& plain, uint16_t key);
// The decryption of raw cipher bytes (the inverse of PslibEncrypt with a key other than eexec's).
std::string PslibDecrypt(const std::string& cipher, uint16_t key);

// The Private dictionary and CharStrings shell of a new Type 1 font, with its .notdef glyph,
// eexec-encrypted as hex.  Run inside eexec with the font dictionary on the operand stack, it
// completes the font and defines it under its FontName.
std::string PslibBuildPrivateShell();

// Writes eexec hex in lines of 64 characters, then the eight lines of zeros and "cleartomark" that
// end an eexec part.
void PslibWriteEexecHex(PslibWriter& writer, const std::string& hex);
// Closes a glyph section, encrypts it and writes it behind "currentfile eexec".
void PslibWriteEexecSection(PslibWriter& writer, const std::string& section);

// What PslibBuildCharstring made of an outline.
enum class PslibOutlineResult {
  kBuilt,      // the charstring is in the output
  kNoOutline,  // nothing to draw: no bytes at all
  kMalformed,  // the bytes do not hold an outline (a size or count past the end)
};

// The plain charstring (lead bytes first, not yet encrypted) of a glyph outline in the platform's
// form: a 10-byte little-endian header (a field, the side bearing x, the advance, a field and the
// side-bearing y), then contours, each a 16-byte header (its byte size, its type, its start as
// two 16.16 numbers) and records (a 16-bit type, a 16-bit count and the points as 16.16 pairs):
// type 1 lines, types with bit 0x80 cubic curves in threes, any other quadratic B-splines.  Only
// the integer parts of the numbers are used.  An advance of 0 or more replaces the header's.
PslibOutlineResult PslibBuildCharstring(const uint8_t* outline, size_t size, int32_t advance,
                                        std::vector<uint8_t>& charstring);

// The text that stores a glyph in CharStrings: "/Gxx n RD ", the encrypted charstring, " ND ".
std::string PslibCharstringEntry(uint8_t code, const std::vector<uint8_t>& charstring);
