// Text output of the NT device: the kinds of realised fonts it draws, the platform version it
// draws for, and the choice of a font's variant for a string, with the generator's answers
// about each variant kept in the font's record.
#include "winnt/device_nt.h"

#include "engine/fonts/font_info.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/services/os_version.h"
#include "engine/services/osfactry.h"
#include "os/win32k/eng_font_objects.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/font_charset.h"
#include "winnt/glyph_set.h"
#include "winnt/kernel_start.h"

#include <atomic>

namespace {

constexpr int kDefaultVariant = 16;
constexpr int kFarEastVariant = 17;
constexpr int kGlyphIndexVariant = 18;
constexpr int kListedVariants = 16;
constexpr int32_t kResidentFontKind = 1;
// The generator's list mode that answers the glyph set of the record's encoding.
constexpr int32_t kGlyphSetListMode = 1;
constexpr uint8_t kResidentFontMatches = 8;
// IFIMETRICS.flInfo: an outline font of a technology other than TrueType.
constexpr ULONG kOtherOutlineFont = 0x40000;
constexpr int32_t kSimulatedBoldRaise = 300;
constexpr uint16_t kNt4 = 4;

// 0 until read; a new load of the driver reads it again.
std::atomic<uint16_t> gPlatformVersion{0};
void ForgetPlatformVersion() { gPlatformVersion.store(0); }
kmrt::RuntimeInitialiser platformVersionInitialiser(&ForgetPlatformVersion);

bool IsFarEastCodePage(uint32_t codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// Whether every code of the string lies in the font's glyph set; a font without one covers all.
bool StringCovered(const GFontConsumer& record, const STROBJ* pstro) {
  if (record.glyphSet == nullptr || pstro->pwszOrg == nullptr) return true;
  const auto* set = static_cast<const uint16_t*>(record.glyphSet);
  for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
    if (!GlyphSetCovers(set, pstro->pwszOrg[i])) return false;
  }
  return true;
}

// Whether the string holds a character beyond the BMP (the first half of a surrogate pair).
bool HoldsSurrogate(const STROBJ* pstro) {
  if (pstro->pwszOrg == nullptr) return false;
  for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
    if (pstro->pwszOrg[i] >= 0xD800 && pstro->pwszOrg[i] < 0xDC00) return true;
  }
  return false;
}

}  // namespace

int GDeviceNT::ClassifyFont(const FONTOBJ* pfo) {
  if ((pfo->flFontType & FO_TYPE_TRUETYPE) != 0 && pfo->iTTUniq != 0) return 1;
  if ((pfo->flFontType & FO_TYPE_RASTER) != 0) return 0;
  return -1;
}

uint16_t GDeviceNT::PlatformVersion() {
  uint16_t version = gPlatformVersion.load();
  if (version != 0) return version;
  GOSVersionInfo record;
  if (GOSFactory* factory = GOSFactory::Instance()) factory->GetPlatformVersion(&record);
  version = static_cast<uint16_t>(record.major >> 16);
  // Every caller reads the same answer; whichever stores first, the word holds it.
  gPlatformVersion.store(version);
  return version;
}

int GDeviceNT::QueryGlyphSupport(const GFontInfo* record, int32_t kind, FONTOBJ* pfo, uint32_t* flags) {
  *flags = 0;
  auto* generator = DynCast<GPdlGenerator>(FindPdlGenerator());
  if (generator == nullptr || record == nullptr) return 0;
  int32_t italic = record->italic;
  if ((pfo->flFontType & FO_SIM_ITALIC) != 0) italic = 1;
  int32_t weight = record->weight;
  if ((pfo->flFontType & FO_SIM_BOLD) != 0 && weight <= 400) weight += kSimulatedBoldRaise;
  const RWCString* glyphSet = nullptr;
  GDeviceFontDescription* description = nullptr;
  const uint8_t answer =
      generator->QueryDeviceFontSupport(record, kind, kGlyphSetListMode, &glyphSet, italic, weight, &description);
  *flags = answer;
  auto* consumer = static_cast<GFontConsumer*>(pfo->pvConsumer);
  // The set comes from the printer's font lists: one whose counts claim more than its bytes is
  // not kept, and the font goes on as one without a set.
  if (glyphSet != nullptr && consumer != nullptr && consumer->glyphSet == nullptr) {
    consumer->glyphSet = CopyGlyphSet(glyphSet->data(), glyphSet->length());
  }
  return (answer & kResidentFontMatches) != 0 ? 1 : 0;
}

int GDeviceNT::SelectFontVariant(FONTOBJ* pfo, STROBJ* pstro) {
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  // Text output attaches the record before it selects; attaching again would look the face up
  // in a collection once more.
  auto* consumer = static_cast<GFontConsumer*>(pfo->pvConsumer);
  if (consumer == nullptr) consumer = AttachFontConsumer(pfo);
  if (ifi == nullptr || consumer == nullptr) return kDefaultVariant;
  const bool trueType = ClassifyFont(pfo) == 1;

  uint32_t charSet = SYMBOL_CHARSET;
  uint32_t farEastCodePage = 0;
  if (ifi->jWinCharSet != SYMBOL_CHARSET) {
    uint32_t codePage = STROBJ_dwGetCodePage(pstro);
    if (codePage == 0 && trueType && consumer->trueTypeFile != nullptr) {
      codePage = TrueTypeCodePage(static_cast<const uint8_t*>(consumer->trueTypeFile), consumer->trueTypeFileSize);
      farEastCodePage = codePage;
    }
    if (IsFarEastCodePage(codePage)) farEastCodePage = codePage;
    charSet = CodePageToCharSet(codePage) & 0xFF;
  }

  int index = kDefaultVariant;
  const bool listed = ifi->dpCharSets > 0 && static_cast<ULONG>(ifi->dpCharSets) + kListedVariants <= ifi->cjThis;
  if (charSet != kNoCharSet && listed) {
    const BYTE* charSets = reinterpret_cast<const BYTE*>(ifi) + ifi->dpCharSets;
    for (int i = 0; i < kListedVariants; ++i) {
      if (charSets[i] == charSet) {
        index = i;
        break;
      }
    }
  }
  if ((pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0) return kGlyphIndexVariant;
  // A string holding a character beyond the BMP is told to the driver by glyph handles: it goes
  // in the face's glyph-handle variant, a font of its own on the printer, so its glyph numbers
  // never land in the download the face's character codes key.
  if (trueType && HoldsSurrogate(pstro)) return kGlyphIndexVariant;

  GFontVariantEntry& entry = consumer->variants[index];
  if ((pstro->flAccel & SO_DO_NOT_SUBSTITUTE_DEVICE_FONT) == 0) {
    if (entry.queried == 0) {
      entry.queried = 1;
      if (trueType || (ifi->flInfo & kOtherOutlineFont) != 0) {
        GFontInfo record;
        MakeFontInstanceSpec(&record, pfo, index);
        entry.covered = static_cast<uint32_t>(QueryGlyphSupport(&record, kResidentFontKind, pfo, &entry.flags));
        GFontVariantEntry& fallback = consumer->variants[kDefaultVariant];
        if (index < kListedVariants && fallback.queried == 0) {
          fallback.queried = 1;
          record.encoding = kDefaultVariant;
          fallback.covered = static_cast<uint32_t>(QueryGlyphSupport(&record, kResidentFontKind, pfo, &fallback.flags));
        }
      }
    }
    if (consumer->variants[kDefaultVariant].covered == 1 && charSet != SYMBOL_CHARSET) consumer->coverage = 1;
  }

  if (entry.covered == 1) {
    const bool covered = StringCovered(*consumer, pstro);
    if (consumer->coverage != 0 && covered) {
      consumer->variants[kFarEastVariant].flags = consumer->variants[kDefaultVariant].flags;
      return kFarEastVariant;
    }
    if (consumer->coverage == 0 && covered) return index;
    if (index >= kDefaultVariant) return index;
  } else if (PlatformVersion() == kNt4 && charSet == SYMBOL_CHARSET) {
    return index;
  }
  return farEastCodePage != 0 ? index : kDefaultVariant;
}
