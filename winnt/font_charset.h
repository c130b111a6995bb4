// The character sets of text output: the printer's font character-set ids of Windows character
// sets, the character set of a code page, and the Far-East code page a TrueType font's
// language names.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kNoCharSet = 255;

// The font character-set id of a Windows character set (0 for sets without one).  A font
// whose own character set is Symbol always gets 3.  GB2312 (134) gives 18 or 19 from the font's
// family name in the ANSI code page (`familyLength` bytes; a leading "@" is skipped): 18 for a
// name holding "GB2312" in single bytes, or full-width G B followed by 2312 in single-byte or
// full-width digits; 19 otherwise.
uint32_t CharSetToFontCharSetId(uint32_t charSet, uint32_t fontCharSet, const char* familyName, size_t familyLength);

// The Windows character set of a code page; kNoCharSet for code pages without one.
uint32_t CodePageToCharSet(uint32_t codePage);

// The Far-East code page (932, 936, 949, 950) of the first Windows "name" record whose language
// has one, in a TrueType image or, for a collection, in its faces one by one; 0 for none.
uint32_t TrueTypeCodePage(const uint8_t* image, size_t imageSize);

// The glyph count of the "maxp" table of the face whose directory is at `directoryOffset`;
// 0 when the image has no such table inside it.
uint32_t TrueTypeGlyphCount(const uint8_t* image, size_t imageSize, uint32_t directoryOffset);
