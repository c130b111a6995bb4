// IFIMETRICS of a TrueType font, filled from its head, hhea, OS/2 and post tables in the
// font's design units.  A font without an OS/2 or post table gets its values from what it has.
#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <string>

#include "os/win32k/eng_font_internal.h"

namespace engobj {

namespace {

// Character sets of the code-page bits of OS/2 ulCodePageRange1.
struct CodePageBit {
  // Used as a shift count on ulCodePageRange1, so an entry must name a bit of that 32-bit word, 0
  // to 31.
  int bit;
  BYTE charSet;
};
// Order matters: matches are listed in table order and the first becomes jWinCharSet. A font with
// bits 1 and 17 set lists EASTEUROPE_CHARSET, then SHIFTJIS_CHARSET, and reports the former.
constexpr CodePageBit kCodePageBits[] = {
    {0, ANSI_CHARSET},         {1, EASTEUROPE_CHARSET},   {2, RUSSIAN_CHARSET},   {3, GREEK_CHARSET},
    {4, TURKISH_CHARSET},      {5, HEBREW_CHARSET},       {6, ARABIC_CHARSET},    {7, BALTIC_CHARSET},
    {8, 163 /* Vietnamese */}, {16, THAI_CHARSET},        {17, SHIFTJIS_CHARSET}, {18, GB2312_CHARSET},
    {19, HANGEUL_CHARSET},     {20, CHINESEBIG5_CHARSET}, {21, JOHAB_CHARSET},    {31, SYMBOL_CHARSET},
};

// Saturates instead of wrapping: an unsigned usWinAscent of 40000 becomes 32767, where a bare cast
// would give -25536.
FWORD Clamp16(long v) { return static_cast<FWORD>(std::clamp<long>(v, -32768, 32767)); }

// Fixed pitch outranks everything in OS/2; after it the family class decides, and PANOSE is
// consulted only for classes the switch does not list.
BYTE FamilyOf(const TT_OS2* os2, bool fixedPitch) {
  if (fixedPitch) return FF_MODERN;
  if (os2 == nullptr) return FF_DONTCARE;
  // The class is the high byte and the subclass in the low byte is ignored: 0x0805 gives 8,
  // FF_SWISS. The mask keeps a negative value within 0 to 255.
  switch ((os2->sFamilyClass >> 8) & 0xFF) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      return FF_ROMAN;
    case 8:
      return FF_SWISS;
    case 9:
    case 12:
      return FF_DECORATIVE;
    case 10:
      return FF_SCRIPT;
    default:
      break;
  }
  // No family class: the PANOSE classification tells text faces with and without serifs apart.
  const BYTE* panose = os2->panose;
  // The second PANOSE byte is the serif style: {2, 11} gives FF_SWISS, {2, 2} gives FF_ROMAN.
  if (panose[0] == 2) return panose[1] >= 11 && panose[1] <= 13 ? FF_SWISS : FF_ROMAN;
  if (panose[0] == 3) return FF_SCRIPT;
  if (panose[0] == 4 || panose[0] == 5) return FF_DECORATIVE;
  return FF_DONTCARE;
}

// Walks the face's selected charmap, which FreeType yields in ascending order, so the first and
// last codes seen are the extremes. The walk stops above 0xFFFF, which a WCHAR cannot hold. With
// no such character both results are 0.
void CharacterRange(FT_Face face, WCHAR& first, WCHAR& last) {
  FT_UInt index = 0;
  FT_ULong code = FT_Get_First_Char(face, &index);
  first = last = 0;
  bool any = false;
  while (index != 0 && code <= 0xFFFF) {
    if (!any) first = static_cast<WCHAR>(code);
    any = true;
    last = static_cast<WCHAR>(code);
    code = FT_Get_Next_Char(face, code, &index);
  }
}

// Widens byte by byte without decoding any multibyte encoding; null gives an empty string. The
// unsigned cast keeps byte 0xE9 as 0x00E9 rather than sign-extending it to 0xFFE9.
std::u16string Wide(const char* s) {
  std::u16string out;
  for (; s != nullptr && *s != 0; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

}  // namespace

// Fills font.ifi as one block: the structure, four terminated strings, then sixteen character set
// bytes, all found by offsets from the start. Needs font.face open; size, transform and
// simulations play no part. Allocation failures escape as std::bad_alloc, which CreateFont
// catches.
bool BuildIfiMetrics(FontObject& font) {
  FT_Face face = font.face;
  const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const TT_Postscript* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const TT_Header* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;  // FreeType's "no table"

  std::u16string family = Wide(face->family_name);
  std::u16string style = Wide(face->style_name);
  std::u16string faceName = family;
  // "Bold" is appended to the family name, while "Regular" and "Book" leave the family name alone
  // as the face name.
  if (!style.empty() && style != u"Regular" && style != u"Book") faceName += u" " + style;
  std::u16string unique = family + u":" + style;

  size_t fixedPart = (sizeof(IFIMETRICS) + 3) & ~size_t{3};
  // The order here fixes which offset belongs to which name in the assignments to m below; change
  // both together.
  std::u16string* strings[] = {&family, &style, &faceName, &unique};
  size_t size = fixedPart;
  LONG offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = static_cast<LONG>(size);
    // The extra character is the terminator, so a two-letter name takes three WCHARs.
    size += (strings[i]->size() + 1) * sizeof(WCHAR);
  }
  size = (size + 3) & ~size_t{3};
  LONG charSetsAt = static_cast<LONG>(size);
  size += 16;
  // The zero fill supplies the terminators that the copies below leave out. The block must not be
  // resized after this, as base and charSets point into it.
  font.ifi.assign(size, 0);
  BYTE* base = font.ifi.data();
  for (int i = 0; i < 4; ++i) {
    std::memcpy(base + offsets[i], strings[i]->data(), strings[i]->size() * sizeof(WCHAR));
  }

  IFIMETRICS m{};
  m.cjThis = static_cast<ULONG>(size);
  m.dpwszFamilyName = offsets[0];
  m.dpwszStyleName = offsets[1];
  m.dpwszFaceName = offsets[2];
  m.dpwszUniqueName = offsets[3];
  m.dpCharSets = charSetsAt;

  BYTE* charSets = base + charSetsAt;
  // Slots past the listed sets keep DEFAULT_CHARSET.
  std::fill_n(charSets, 16, DEFAULT_CHARSET);
  int listed = 0;
  if (os2 != nullptr) {
    for (const CodePageBit& cp : kCodePageBits) {
      if (listed < 16 && ((os2->ulCodePageRange1 >> cp.bit) & 1)) charSets[listed++] = cp.charSet;
    }
  }
  bool symbolMap = face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
  // Reached without an OS/2 table, or when none of its bits is in the table; the list therefore
  // has at least one entry for jWinCharSet.
  if (listed == 0) charSets[listed++] = symbolMap ? SYMBOL_CHARSET : ANSI_CHARSET;
  m.jWinCharSet = charSets[0];

  bool fixedPitch = (post != nullptr && post->isFixedPitch != 0) || FT_IS_FIXED_WIDTH(face);
  m.jWinPitchAndFamily = static_cast<BYTE>((fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | FamilyOf(os2, fixedPitch));
  m.usWinWeight = os2 != nullptr ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
  m.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
             FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED | (fixedPitch ? FM_INFO_OPTICALLY_FIXED_PITCH : 0);
  if (os2 != nullptr) {
    // Bits 7 and up are dropped: 0x00C0 becomes 0x40.
    m.fsSelection = os2->fsSelection & 0x7F;  // the OS/2 bits and ours coincide up to regular
    m.fsType = os2->fsType;
  } else {
    if (face->style_flags & FT_STYLE_FLAG_ITALIC) m.fsSelection |= FM_SEL_ITALIC;
    if (face->style_flags & FT_STYLE_FLAG_BOLD) m.fsSelection |= FM_SEL_BOLD;
  }
  // 16.16 degrees to tenths of a degree: -12.0 is -786432, times 10 and shifted gives -120. The
  // 64-bit product cannot overflow, and the shift rounds downwards, so -12.05 gives -121.
  if (post != nullptr) m.lItalicAngle = static_cast<LONG>((static_cast<int64_t>(post->italicAngle) * 10) >> 16);

  m.fwdUnitsPerEm = Clamp16(face->units_per_EM);
  m.fwdLowestPPEm = head != nullptr ? Clamp16(head->Lowest_Rec_PPEM) : 0;
  long ascender = hhea != nullptr ? hhea->Ascender : face->ascender;
  long descender = hhea != nullptr ? hhea->Descender : face->descender;
  m.fwdMacAscender = Clamp16(ascender);
  m.fwdMacDescender = Clamp16(descender);
  m.fwdMacLineGap = Clamp16(hhea != nullptr ? hhea->Line_Gap : 0);
  if (os2 != nullptr) {
    m.fwdWinAscender = Clamp16(os2->usWinAscent);
    m.fwdWinDescender = Clamp16(os2->usWinDescent);
    m.fwdTypoAscender = os2->sTypoAscender;
    m.fwdTypoDescender = os2->sTypoDescender;
    m.fwdTypoLineGap = os2->sTypoLineGap;
    m.fwdAveCharWidth = os2->xAvgCharWidth;
    m.fwdSubscriptXSize = os2->ySubscriptXSize;
    m.fwdSubscriptYSize = os2->ySubscriptYSize;
    m.fwdSubscriptXOffset = os2->ySubscriptXOffset;
    m.fwdSubscriptYOffset = os2->ySubscriptYOffset;
    m.fwdSuperscriptXSize = os2->ySuperscriptXSize;
    m.fwdSuperscriptYSize = os2->ySuperscriptYSize;
    m.fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
    m.fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
    m.fwdStrikeoutSize = os2->yStrikeoutSize;
    m.fwdStrikeoutPosition = os2->yStrikeoutPosition;
    // These two fields exist only from OS/2 version 2 on; for older tables 0 stands for unknown.
    m.fwdXHeight = os2->version >= 2 ? os2->sxHeight : 0;
    m.fwdCapHeight = os2->version >= 2 ? os2->sCapHeight : 0;
    std::memcpy(m.achVendId, os2->achVendID, 4);
    std::memcpy(&m.panose, os2->panose, sizeof(m.panose));
  } else {
    m.fwdWinAscender = Clamp16(ascender);
    // The Windows descent is positive below the baseline, the hhea one negative: -400 becomes 400.
    // The typographic descender below keeps its sign.
    m.fwdWinDescender = Clamp16(-descender);
    m.fwdTypoAscender = Clamp16(ascender);
    m.fwdTypoDescender = Clamp16(descender);
    // With no average recorded, half the widest advance serves as an estimate.
    m.fwdAveCharWidth = Clamp16(face->max_advance_width / 2);
  }
  m.fwdMaxCharInc = Clamp16(hhea != nullptr ? hhea->advance_Width_Max : face->max_advance_width);
  if (post != nullptr) {
    m.fwdUnderscoreSize = post->underlineThickness;
    m.fwdUnderscorePosition = post->underlinePosition;
  }

  CharacterRange(face, m.wcFirstChar, m.wcLastChar);
  WCHAR defaultChar = os2 != nullptr && os2->version >= 2 ? os2->usDefaultChar : 0;
  WCHAR breakChar = os2 != nullptr && os2->version >= 2 ? os2->usBreakChar : 0x20;
  // A default character of 0 counts as unset and falls back to the first mapped one.
  m.wcDefaultChar = defaultChar != 0 ? defaultChar : m.wcFirstChar;
  m.wcBreakChar = breakChar;
  // The one-byte fields saturate: 0x0020 stays 0x20, but 0xFFFD becomes 0xFF.
  m.chFirstChar = static_cast<BYTE>(std::min<WCHAR>(m.wcFirstChar, 0xFF));
  m.chLastChar = static_cast<BYTE>(std::min<WCHAR>(m.wcLastChar, 0xFF));
  m.chDefaultChar = static_cast<BYTE>(std::min<WCHAR>(m.wcDefaultChar, 0xFF));
  m.chBreakChar = static_cast<BYTE>(std::min<WCHAR>(m.wcBreakChar, 0xFF));

  m.ptlBaseline = {1, 0};
  m.ptlAspect = {1, 1};
  // Run is x and rise is y. A missing table or a zero rise yields a rise of 1, so a font without
  // hhea gets the upright caret {0, 1}.
  m.ptlCaret = {hhea != nullptr ? hhea->caret_Slope_Run : 0,
                hhea != nullptr && hhea->caret_Slope_Rise != 0 ? hhea->caret_Slope_Rise : 1};
  // Notional space has y growing upwards: the box's top is its largest y.
  m.rclFontBox = {static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                  static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
  // Copied last, once every field is set; the strings and character sets start beyond the
  // structure and are untouched.
  std::memcpy(base, &m, sizeof(m));
  return true;
}

}  // namespace engobj
