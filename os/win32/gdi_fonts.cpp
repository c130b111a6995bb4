// Logical fonts and their realisations: every face asked for is mapped onto one of the DejaVu
// families of fonts-dejavu-core, whose files the engine's FreeType fonts read, so text looks
// the same on every host; letters a DejaVu face lacks (Thai, Japanese, Chinese, Korean) are
// drawn from an installed face that holds them, Noto Sans Thai (fonts-noto-core), Droid Sans
// Fallback (fonts-droid-fallback) and, for Hangul, which only it has, the Korean face of Noto
// Sans CJK (fonts-noto-cjk).  Also the text metrics and the enumeration of families.
#include "os/win32/gdi_objects.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_host_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kNotoFolder = "/usr/share/fonts/truetype/noto/";
constexpr const char* kDroidFolder = "/usr/share/fonts/truetype/droid/";
constexpr const char* kNotoCjkFolder = "/usr/share/fonts/opentype/noto/";

enum class Family { kSans, kSerif, kMono, kThai, kCjk, kKorean };

struct FamilyFiles {
  Family family;
  const char16_t* name;
  const char* files[4];  // regular, bold, italic, bold italic
  BYTE pitchAndFamily;
  const char* folder;
  unsigned face = 0;  // the face's index in a collection file
};

constexpr FamilyFiles kFamilies[] = {
    {Family::kSans,
     u"DejaVu Sans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"},
     VARIABLE_PITCH | FF_SWISS,
     kFontFolder},
    {Family::kSerif,
     u"DejaVu Serif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"},
     VARIABLE_PITCH | FF_ROMAN,
     kFontFolder},
    {Family::kMono,
     u"DejaVu Sans Mono",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"},
     FIXED_PITCH | FF_MODERN,
     kFontFolder},
    // Faces of their scripts alone: their own letters, and from the others' the fallback.
    {Family::kThai,
     u"Noto Sans Thai",
     {"NotoSansThai-Regular.ttf", "NotoSansThai-Bold.ttf", "NotoSansThai-Regular.ttf", "NotoSansThai-Bold.ttf"},
     VARIABLE_PITCH | FF_SWISS,
     kNotoFolder},
    {Family::kCjk,
     u"Droid Sans Fallback",
     {"DroidSansFallbackFull.ttf", "DroidSansFallbackFull.ttf", "DroidSansFallbackFull.ttf",
      "DroidSansFallbackFull.ttf"},
     VARIABLE_PITCH | FF_SWISS,
     kDroidFolder},
    // Its outlines are CFF in a collection, which the driver prints as it prints any such face.
    {Family::kKorean,
     u"Noto Sans CJK KR",
     {"NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc", "NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc"},
     VARIABLE_PITCH | FF_SWISS,
     kNotoCjkFolder,
     1},
};

// The faces that draw what a face lacks, in the order they are tried: the scripts' faces, then
// DejaVu Sans for the Latin letters that those lack.
constexpr Family kFallbacks[] = {Family::kThai, Family::kCjk, Family::kKorean, Family::kSans};

struct Alias {
  const char16_t* face;
  Family family;
};

// The faces the driver's pages and the watermark ask for, with the CJK faces of the code-page
// table under their own names; the DejaVu names stand for themselves.
constexpr Alias kAliases[] = {
    {u"Arial", Family::kSans},
    {u"Arial CE", Family::kSans},
    {u"Arial Cyr", Family::kSans},
    {u"MS Shell Dlg", Family::kSans},
    {u"MS Shell Dlg 2", Family::kSans},
    {u"MS Sans Serif", Family::kSans},
    {u"Tahoma", Family::kSans},
    {u"Microsoft Sans Serif", Family::kSans},
    {u"Times New Roman", Family::kSerif},
    {u"Courier New", Family::kMono},
    {u"\uFF2D\uFF33 \u660E\u671D", Family::kSerif},        // MS Mincho
    {u"\uFF2D\uFF33 \uFF30\u660E\u671D", Family::kSerif},  // MS PMincho
    {u"\u5B8B\u4F53", Family::kSerif},                     // SimSun
    {u"\uBC14\uD0D5\uCCB4", Family::kSerif},               // BatangChe
    {u"\uBC14\uD0D5", Family::kSerif},                     // Batang
    {u"\u7D30\u660E\u9AD4", Family::kSerif},               // MingLiU
    {u"\u65B0\u7D30\u660E\u9AD4", Family::kSerif},         // PMingLiU
    {u"DejaVu Sans", Family::kSans},
    {u"DejaVu Serif", Family::kSerif},
    {u"DejaVu Sans Mono", Family::kMono},
    {u"Noto Sans Thai", Family::kThai},
    {u"Droid Sans Fallback", Family::kCjk},
    {u"Noto Sans CJK KR", Family::kKorean},
};

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Face names compare without regard to the case of ASCII letters, as the font mapper does.
bool SameFace(const WCHAR* a, const char16_t* b) {
  size_t i = 0;
  for (; i < LF_FACESIZE && a[i] && b[i]; ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return i == LF_FACESIZE || (a[i] == 0 && b[i] == 0);
}

const FamilyFiles& FamilyOf(const WCHAR* face) {
  for (const Alias& alias : kAliases) {
    if (SameFace(face, alias.face)) {
      for (const FamilyFiles& family : kFamilies) {
        if (family.family == alias.family) return family;
      }
    }
  }
  return kFamilies[0];
}

int StyleOf(const LOGFONTW& lf) { return (lf.lfWeight >= 600 ? 1 : 0) + (lf.lfItalic ? 2 : 0); }

std::string FileOf(const FamilyFiles& family, int style) { return std::string(family.folder) + family.files[style]; }

std::string FileOf(const LOGFONTW& lf) { return FileOf(FamilyOf(lf.lfFaceName), StyleOf(lf)); }

const FamilyFiles& FilesOf(Family wanted) {
  for (const FamilyFiles& family : kFamilies) {
    if (family.family == wanted) return family;
  }
  return kFamilies[0];
}

LONG Scaled(LONG units, LONG em, LONG unitsPerEm) {
  return static_cast<LONG>(std::lround(static_cast<double>(units) * em / unitsPerEm));
}

// The engine reads each font file once and shares its bytes (and what it works out of them, a
// CJK collection being some 20 MB) with every realisation while the file stays the same.
FONTOBJ* FontOf(const std::string& path, LONG em, unsigned face) {
  return EngHostCreateFontFace(path.c_str(), face, static_cast<ULONG>(em), 0);
}

// The em of a font whose cell (ascender plus descender) is to be `cell` pixels.
LONG EmOfCell(const std::string& path, LONG cell, unsigned face) {
  FONTOBJ* probe = FontOf(path, 16, face);
  if (!probe) return 0;
  const IFIMETRICS* ifi = FONTOBJ_pifi(probe);
  LONG em = 0;
  if (ifi) {
    const LONG units = ifi->fwdWinAscender + ifi->fwdWinDescender;
    em = units > 0 ? Scaled(cell, ifi->fwdUnitsPerEm, units) : cell;
  }
  EngHostDeleteFont(probe);
  return em;
}

// The height of a logical font whose lfHeight is 0: 12 points on a 96-dpi screen.
constexpr LONG kDefaultEm = 16;
// Realisations larger than this are refused rather than asking FreeType for huge glyphs.
constexpr LONG kLargestEm = 4096;

// widthFactor widens the character widths for a font of a width of its own.
TEXTMETRICW MetricsOf(const GdiFont& font, const GdiRealFont& real, double widthFactor) {
  TEXTMETRICW tm{};
  tm.tmAscent = real.ascent;
  tm.tmDescent = real.descent;
  tm.tmHeight = real.ascent + real.descent;
  tm.tmInternalLeading = tm.tmHeight - real.em;
  tm.tmWeight = font.logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : font.logFont.lfWeight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmItalic = font.logFont.lfItalic;
  tm.tmUnderlined = font.logFont.lfUnderline;
  tm.tmStruckOut = font.logFont.lfStrikeOut;
  const FamilyFiles& family = FamilyOf(font.logFont.lfFaceName);
  // Bit 0 of the pitch byte is set for variable pitch in text metrics, and TrueType is bit 2.
  tm.tmPitchAndFamily =
      static_cast<BYTE>((family.pitchAndFamily & 0xF0) | ((family.pitchAndFamily & VARIABLE_PITCH) ? 0x01 : 0) | 0x04);
  tm.tmCharSet = ANSI_CHARSET;
  if (const IFIMETRICS* ifi = FONTOBJ_pifi(real.font)) {
    if (ifi->fwdUnitsPerEm > 0) {
      tm.tmAveCharWidth = std::lround(real.aveWidth * widthFactor);
      tm.tmMaxCharWidth = std::lround(Scaled(ifi->fwdMaxCharInc, real.em, ifi->fwdUnitsPerEm) * widthFactor);
    }
    tm.tmFirstChar = ifi->wcFirstChar;
    tm.tmLastChar = ifi->wcLastChar;
    tm.tmDefaultChar = ifi->wcDefaultChar;
    tm.tmBreakChar = ifi->wcBreakChar;
  }
  return tm;
}

}  // namespace

GdiFont::~GdiFont() {
  for (auto& entry : realised) EngHostDeleteFont(entry.second.font);
  for (auto& entry : fallbacks) {
    if (entry.second.font) EngHostDeleteFont(entry.second.font);
  }
}

size_t GdiHostFallbackCount() { return std::size(kFallbacks); }

std::string GdiHostFallbackFile(const LOGFONTW& lf, size_t index) {
  if (index >= std::size(kFallbacks)) return std::string();
  return FileOf(FilesOf(kFallbacks[index]), StyleOf(lf));
}

unsigned GdiHostFallbackFace(size_t index) {
  return index < std::size(kFallbacks) ? FilesOf(kFallbacks[index]).face : 0;
}

const GdiRealFont* GdiFont::Realise(LONG deviceHeight) {
  std::lock_guard<std::mutex> hold(lock);
  for (const auto& entry : realised) {
    if (entry.first == deviceHeight) return &entry.second;
  }
  const std::string path = FileOf(logFont);
  const unsigned face = FamilyOf(logFont.lfFaceName).face;
  LONG em = deviceHeight < 0 ? -deviceHeight : deviceHeight > 0 ? EmOfCell(path, deviceHeight, face) : kDefaultEm;
  if (em <= 0) em = 1;
  if (em > kLargestEm) return nullptr;
  GdiRealFont* real = RealiseImage(path, face, em);
  if (!real) return nullptr;
  try {
    realised.emplace_back(deviceHeight, *real);
  } catch (const std::bad_alloc&) {
    EngHostDeleteFont(real->font);
    return nullptr;
  }
  return &realised.back().second;
}

const GdiRealFont* GdiFont::RealiseFallback(size_t index, LONG em) {
  const std::string path = GdiHostFallbackFile(logFont, index);
  if (path.empty() || path == FileOf(logFont) || em <= 0 || em > kLargestEm) return nullptr;
  std::lock_guard<std::mutex> hold(lock);
  for (const auto& entry : fallbacks) {
    if (entry.first.first == index && entry.first.second == em) return entry.second.font ? &entry.second : nullptr;
  }
  GdiRealFont* real = RealiseImage(path, GdiHostFallbackFace(index), em);
  try {
    // A face missing on this host is remembered as such, and not looked for again.
    fallbacks.emplace_back(std::make_pair(index, em), real ? *real : GdiRealFont{});
  } catch (const std::bad_alloc&) {
    if (real) EngHostDeleteFont(real->font);
    return nullptr;
  }
  return real ? &fallbacks.back().second : nullptr;
}

GdiRealFont* GdiFont::RealiseImage(const std::string& path, unsigned face, LONG em) {
  GdiRealFont& real = scratch;
  real = GdiRealFont{};
  real.em = em;
  real.face = face;
  real.font = FontOf(path, em, face);
  if (!real.font) return nullptr;
  const IFIMETRICS* ifi = FONTOBJ_pifi(real.font);
  if (!ifi || ifi->fwdUnitsPerEm <= 0) {
    EngHostDeleteFont(real.font);
    return nullptr;
  }
  real.ascent = Scaled(ifi->fwdWinAscender, em, ifi->fwdUnitsPerEm);
  real.descent = Scaled(ifi->fwdWinDescender, em, ifi->fwdUnitsPerEm);
  real.aveWidth = Scaled(ifi->fwdAveCharWidth, em, ifi->fwdUnitsPerEm);
  real.file = path;
  try {
    real.glyphLock = std::make_shared<std::mutex>();
  } catch (const std::bad_alloc&) {
    EngHostDeleteFont(real.font);
    return nullptr;
  }
  return &real;
}

// lfWidth asks for an average character width in logical units (its sign ignored); the glyphs
// are widened or narrowed from the font's own average width to give it.
double WidthFactorOf(const GdiDc& dc, const GdiRealFont& real) {
  const LONG asked = dc.state.font->logFont.lfWidth;
  if (asked == 0 || real.aveWidth <= 0) return 1.0;
  const LONG width = dc.WidthToDevice(asked < 0 ? -asked : asked);
  if (width <= 0) return 1.0;
  // Beyond a hundredfold either way the glyphs would be lines or would fill the page.
  return std::clamp(static_cast<double>(width) / real.aveWidth, 0.01, 100.0);
}

std::shared_ptr<GdiObject> DefaultGuiFont() {
  // Never destroyed: its realisations belong to the engine's font table, which may be gone
  // by the time statics are destroyed at exit.
  static const auto* const font = new std::shared_ptr<GdiObject>([] {
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, u"MS Shell Dlg", sizeof u"MS Shell Dlg");
    auto made = std::make_shared<GdiFont>(lf, true);
    made->handle = AddHandle(made);
    return made;
  }());
  return *font;
}

std::string GdiHostFontFilePath(const LOGFONTW& lf) { return FileOf(lf); }

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTW lf = *lplf;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;  // a face name without its terminator is cut
  std::shared_ptr<GdiFont> font(new (std::nothrow) GdiFont(lf, false));
  return static_cast<HFONT>(AddGdiObject(font));
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || !lptm) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const GdiRealFont* real = dc->state.font->Realise(dc->HeightToDevice(dc->state.font->logFont.lfHeight));
  if (!real) {
    EngSetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  *lptm = MetricsOf(*dc->state.font, *real, WidthFactorOf(*dc, *real));
  return TRUE;
}

INT EnumFontFamiliesW(HDC hdc, const WCHAR* lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  if (!FindDc(hdc) || !lpProc) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  INT answer = 1;
  for (const Alias& alias : kAliases) {
    if (lpLogfont && !SameFace(lpLogfont, alias.face)) continue;
    LOGFONTW lf{};
    lf.lfHeight = -kDefaultEm;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    std::char_traits<char16_t>::copy(lf.lfFaceName, alias.face, std::char_traits<char16_t>::length(alias.face));
    lf.lfPitchAndFamily = FamilyOf(lf.lfFaceName).pitchAndFamily;
    GdiFont font(lf, true);
    const GdiRealFont* real = font.Realise(lf.lfHeight);
    if (!real) continue;  // the family's file is missing on this host
    const TEXTMETRICW tm = MetricsOf(font, *real, 1.0);
    answer = lpProc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
    if (answer == 0) break;
  }
  return answer;
}
