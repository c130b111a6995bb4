// The engine fonts of GDI fonts: whether a realised font goes to the printer as an outline, as
// glyph images or as a printer-resident font, decided from the printer's text capabilities and
// the generator's answers about the font; the string command of a GDI string in such a font;
// and the fonts the PostScript font-management escapes name and download.
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/font_info.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/value_buffer.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/text_graphic.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/eng_font_objects.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/device_nt.h"
#include "winnt/gdi_path.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

// The effect flag of the filters that hold the document in page files.
constexpr uint32_t kPagesHeldFlag = 4;

constexpr int kListedVariants = 16;
constexpr int kDefaultVariant = 16;
constexpr int kFarEastVariant = 17;
constexpr int kGlyphIndexVariant = 18;
constexpr int kReservedVariant = 19;
constexpr uint16_t kNt4 = 4;

// Render flags of the handle kinds.
constexpr uint32_t kBitmapKind = GFontInstanceSpec::kBitmapGlyphs;
constexpr uint32_t kResidentKind = GFontInstanceSpec::kResidentFont;
constexpr uint32_t kSelectionHint = GFontInstanceSpec::kSelectionHint;
// The glyph-options mark of a printer with the special text capability.
constexpr uint32_t kSpecialCapabilityOption = 0x10000;

// Variant flags the generator set in its answer.
constexpr uint32_t kVariantKeepsOutline = 0x40;
constexpr uint32_t kVariantSelectionHint = 0x80;

constexpr uint16_t kMaximumWeight = 1000;
constexpr uint16_t kSimulatedBoldRaise = 300;

// Encoding tags of the codes a string command carries.
constexpr int32_t kGlyphIndexCodes = 1;
constexpr int32_t kSymbolCodes = 3;
constexpr int32_t kUnicodeCodes = 16;
constexpr uint16_t kSymbolCodeMask = 0x0FFF;
// GDI's DDI_ERROR from a glyph enumeration.
constexpr BOOL kEnumerationFailed = -1;

// What the printer's capability sets allow a font.
struct TextCapabilities {
  bool rotatedOutlines = true;     // set 127 bit 19
  bool nonUniformOutlines = true;  // set 127 bit 20
  bool simulatedItalic = true;     // set 127 bit 11
  bool simulatedBold = true;       // set 127 bit 10
  bool bitmapsForKindOne = false;  // set 127 bit 22
  bool scaleCheck = false;         // set 128 bit 21
  bool specialCapability = false;  // set 128: not all of bits 7, 8, 9, or bit 23
  const GCapabilities* pcl5eSet = nullptr;
};

bool Test(const GCapabilities* set, uint32_t bit) { return set != nullptr && set->TestBit(bit) != 0; }

// A printer without item 112 keeps the defaults above; a set missing from the item has no bit.
TextCapabilities ReadTextCapabilities(MPersistentObject* printer) {
  TextCapabilities caps;
  const MPersistentObject* item = printer ? printer->FindByKey(keys::printer::kCapabilitySets) : nullptr;
  if (item == nullptr) return caps;
  const auto* text = DynCast<GCapabilities>(item->FindByKey(capabilities::kTextSet));
  const auto* mode = DynCast<GCapabilities>(item->FindByKey(capabilities::kTextModeSet));
  caps.rotatedOutlines = Test(text, 19);
  caps.nonUniformOutlines = Test(text, 20);
  caps.simulatedItalic = Test(text, 11);
  caps.simulatedBold = Test(text, 10);
  caps.bitmapsForKindOne = Test(text, 22);
  caps.scaleCheck = Test(mode, 21);
  caps.specialCapability = !(Test(mode, 8) && Test(mode, 9) && Test(mode, 7)) || Test(mode, 23);
  caps.pcl5eSet = DynCast<GCapabilities>(item->FindByKey(capabilities::kPcl5eSet));
  return caps;
}

const GFontVariantEntry* EntryOf(const FONTOBJ* pfo, int variant) {
  const auto* consumer = static_cast<const GFontConsumer*>(pfo->pvConsumer);
  if (consumer == nullptr || variant < 0 || variant >= kFontVariantCount) return nullptr;
  return &consumer->variants[variant];
}

// A TrueType font that cannot be downloaded (a required table missing) goes as glyph images.
GFont* MakeOutlineOrBitmap(const GFontConstructionRecord& record, bool residentWanted) {
  std::unique_ptr<GTTFont> outline(new (std::nothrow) GTTFont(record));
  if (!outline || outline->GetImplementation() == nullptr) return nullptr;
  if (residentWanted || outline->IsValid() != 0) return outline.release();
  outline.reset();
  GFontConstructionRecord bitmap = record;
  bitmap.spec.renderFlags = kBitmapKind;
  auto* font = new (std::nothrow) GBitmapFont(bitmap);
  if (font && font->GetImplementation() == nullptr) {
    delete font;
    return nullptr;
  }
  return font;
}

GFont* MakeBitmap(const GFontConstructionRecord& record) {
  auto* font = new (std::nothrow) GBitmapFont(record);
  if (font && font->GetImplementation() == nullptr) {
    delete font;
    return nullptr;
  }
  return font;
}

}  // namespace

void GDeviceNT::SetTextModes(int smallText, int farEastDownload) {
  smallTextMode_ = smallText;
  farEastDownloadMode_ = farEastDownload;
}

GFont* GDeviceNT::MakeFontHandle(FONTOBJ* pfo, int variant, int bitmapWanted) {
  if (pfo == nullptr || FONTOBJ_pifi(pfo) == nullptr) return nullptr;
  const GFontVariantEntry* entry = EntryOf(pfo, variant);
  const uint32_t entryFlags = entry ? entry->flags : 1;
  // 1. Whether the generator covers the variant.
  int covered = 0;
  if (variant < kListedVariants) {
    covered = entry && entry->covered == 1 ? 1 : 0;
  } else if (variant == kFarEastVariant || variant == kReservedVariant) {
    covered = 1;
  }
  const int classification = ClassifyFont(pfo);
  const bool raster = classification == 0;
  const bool trueType = classification == 1;
  bool bitmap = bitmapWanted != 0;

  // 2. The record and how the font was realised, its scales turned by the transform's mirrors.
  GFontConstructionRecord record;
  record.fontSource = pfo;
  record.device = this;
  MakeFontInstanceSpec(&record.info, pfo, variant, &record.spec);
  int flipX = 0;
  int flipY = 0;
  const int32_t rotation = RotationAngle(pfo, &flipX, &flipY);
  if (flipX) record.info.scaleX = -record.info.scaleX;
  if (flipY) record.info.scaleY = -record.info.scaleY;
  const bool simulatedItalic = (pfo->flFontType & FO_SIM_ITALIC) != 0;
  const bool simulatedBold = (pfo->flFontType & FO_SIM_BOLD) != 0;
  if (simulatedItalic) record.spec.italic = 1;
  if (simulatedBold) {
    record.spec.weight =
        static_cast<uint16_t>(std::min<uint32_t>(uint32_t{record.info.weight} + kSimulatedBoldRaise, kMaximumWeight));
  }

  // 3, 4. The kind, and what the printer can do with outlines.
  uint32_t kind = variant == kFarEastVariant ? kResidentKind : kBitmapKind;
  const TextCapabilities caps = ReadTextCapabilities(GetPrinterAttributes());
  bool scaleCheck = caps.scaleCheck;
  if (caps.specialCapability) record.spec.glyphOptions |= kSpecialCapabilityOption;

  // 5. Stretched or mirrored text needs a printer that scales outlines unevenly.
  const GReal zero(0.0f);
  if (!caps.nonUniformOutlines &&
      (record.info.scaleX != record.info.scaleY || record.info.scaleX < zero || record.info.scaleY < zero)) {
    bitmap = true;
  }
  // 6. A covered variant is printed with the printer's font, unless Far-East fonts are
  // downloaded.
  if (farEastDownloadMode_ == 1 && covered == 1) {
    kind = kBitmapKind;
    covered = 0;
  } else if (covered == 1) {
    kind = kResidentKind;
  }
  // 7.
  if ((entryFlags & kVariantSelectionHint) != 0 || (kind == kBitmapKind && caps.bitmapsForKindOne)) {
    kind |= kSelectionHint;
  }
  // 8. Glyph-index text beyond the first 256 glyphs on a printer without wide soft fonts.
  if (variant == kGlyphIndexVariant && trueType && covered == 0 && record.info.lastChar > 255 &&
      caps.pcl5eSet != nullptr && !caps.pcl5eSet->TestBit(capabilities::pcl5e::kWideSoftFonts)) {
    bitmap = true;
  }
  // 9. Turns and simulations the printer cannot give an outline.
  if (covered == 0) {
    bool needsBitmap = false;
    if (rotation == 0 || caps.rotatedOutlines) {
      needsBitmap = (simulatedItalic && !caps.simulatedItalic) || (simulatedBold && !caps.simulatedBold) ||
                    (kind & kSelectionHint) != 0;
    } else {
      needsBitmap = true;
    }
    if (needsBitmap) {
      bitmap = true;
      if (IsPostScript()) scaleCheck = GetWatermarkMode() != 0;
    }
    if (!scaleCheck && rotation != 0 && (simulatedBold || simulatedItalic)) bitmap = true;
  }
  // 10. Vertical faces always go as glyph images.
  if (record.info.vertical) {
    scaleCheck = false;
    bitmap = true;
  }
  // 11. Small text prints better from glyph images.  What steps 5 to 10 decided stands: a font
  // that needs glyph images for its turn or simulation keeps them whatever its size.
  const bool symbol = FONTOBJ_pifi(pfo)->jWinCharSet == SYMBOL_CHARSET;
  bool smallChecked = false;
  if (scaleCheck && covered == 0) {
    const int32_t y = record.info.resolution;
    const int32_t h = record.info.height;
    const bool small = y * 10 / 72 >= h || (smallTextMode_ == 1 && y * 50 / 72 >= h);
    if (!symbol) {
      bitmap = bitmap || small;
      smallChecked = true;
    } else {
      bitmap = true;
    }
  }
  // 12. Hebrew and Arabic systems draw symbol fonts as images on Windows NT 4.0.
  if (!smallChecked && symbol && PlatformVersion() == kNt4) {
    USHORT oemCodePage = 0;
    USHORT ansiCodePage = 0;
    EngGetCurrentCodePage(&oemCodePage, &ansiCodePage);
    if (ansiCodePage == 1255 || ansiCodePage == 1256) bitmap = true;
  }

  // 13, 14.
  if ((bitmap || raster) && (covered == 0 || (entryFlags & kVariantKeepsOutline) == 0)) {
    if (trueType) kind = kBitmapKind;
    record.spec.renderFlags = kind;
    return MakeBitmap(record);
  }
  record.spec.renderFlags = kind;
  return MakeOutlineOrBitmap(record, (kind & kResidentKind) != 0);
}

GTextStringGraphic* GDeviceNT::MakeTextString(STROBJ* pstro, GFont* font) {
  std::unique_ptr<GFont> owned(font);
  if (pstro == nullptr || font == nullptr) return nullptr;
  const ULONG count = std::min<ULONG>(pstro->cGlyphs, 0xFFFF);
  // 1. Positions: GDI's array, else enumerated.
  std::vector<GLYPHPOS> enumerated;
  const GLYPHPOS* glyphs = pstro->pgp;
  if (glyphs == nullptr && count > 0) {
    enumerated.reserve(count);
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more && enumerated.size() < count) {
      ULONG batch = 0;
      GLYPHPOS* run = nullptr;
      more = STROBJ_bEnum(pstro, &batch, &run);
      if (more == kEnumerationFailed) return nullptr;
      if (run == nullptr) break;
      for (ULONG i = 0; i < batch && enumerated.size() < count; ++i) enumerated.push_back(run[i]);
    }
    if (enumerated.size() < count) return nullptr;
    glyphs = enumerated.data();
  }

  // 2. Codes.
  auto* codes = static_cast<uint16_t*>(GValueBuffer::AllocateBlock(std::max<size_t>(count, 1) * sizeof(uint16_t)));
  if (codes == nullptr) return nullptr;
  const bool glyphIndexText = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
  const int32_t fontEncoding = font->GetEncoding();
  // A font that goes as glyph images has its images fetched from the engine by glyph handle, so
  // its string carries the handles: a face's Unicode codes are not its glyph handles.
  const bool imagesByHandle = font->isA() == GBitmapFontId;
  bool glyphCodes = false;
  // A character beyond the BMP has no 16-bit code: GDI shows it by the first half of its pair.
  // A downloaded face is then told the whole string by its glyph handles, which name every
  // character's glyph; a resident font holds no such character and keeps its codes.
  bool beyondBmp = false;
  if (pstro->pwszOrg != nullptr && (font->GetRenderFlags() & kResidentKind) == 0) {
    for (ULONG i = 0; i < count && !beyondBmp; ++i)
      beyondBmp = pstro->pwszOrg[i] >= 0xD800 && pstro->pwszOrg[i] < 0xDC00;
  }
  if (glyphIndexText || imagesByHandle || fontEncoding < 2 || (font->GetRenderFlags() & kSelectionHint) != 0 ||
      beyondBmp) {
    for (ULONG i = 0; i < count; ++i) codes[i] = static_cast<uint16_t>(glyphs[i].hg);
    glyphCodes = true;
  } else if (fontEncoding == kSymbolCodes) {
    if (PlatformVersion() > kNt4 && pstro->pwszOrg != nullptr) {
      for (ULONG i = 0; i < count; ++i) codes[i] = static_cast<uint16_t>(pstro->pwszOrg[i] & kSymbolCodeMask);
    } else {
      for (ULONG i = 0; i < count; ++i) codes[i] = static_cast<uint16_t>(glyphs[i].hg);
    }
    glyphCodes = true;
  } else if (pstro->pwszOrg != nullptr) {
    for (ULONG i = 0; i < count; ++i) codes[i] = static_cast<uint16_t>(pstro->pwszOrg[i]);
  } else {
    GValueBuffer::FreeBlock(codes);
    return nullptr;
  }

  // 3. Positions in device coordinates.
  std::vector<GPoint16> positions(count);
  if (count > 0) {
    const int64_t advance = pstro->ulCharInc;
    const bool horizontal = (pstro->flAccel & SO_HORIZONTAL) != 0;
    const bool vertical = (pstro->flAccel & SO_VERTICAL) != 0;
    const int64_t step = (pstro->flAccel & SO_REVERSED) != 0 ? -advance : advance;
    const POINTL first = glyphs[0].ptl;
    for (ULONG i = 0; i < count; ++i) {
      int64_t x = glyphs[i].ptl.x;
      int64_t y = glyphs[i].ptl.y;
      if (advance != 0) {
        x = first.x;
        y = first.y;
        if (horizontal) {
          x += step * static_cast<int64_t>(i);
        } else {
          y += step * static_cast<int64_t>(i);
        }
      } else if (horizontal) {
        y = first.y;
      } else if (vertical) {
        x = first.x;
      }
      positions[i] = GPoint16{ClampDeviceCoordinate(x), ClampDeviceCoordinate(y)};
    }
  }

  // 4. The encoding the command carries.
  int32_t encoding = kUnicodeCodes;
  if (glyphCodes && (font->GetRenderFlags() & kResidentKind) == 0) {
    encoding = kGlyphIndexCodes;
  } else if (fontEncoding == kSymbolCodes) {
    encoding = kSymbolCodes;
  }
  // An empty string's block is not taken by the command.
  if (count == 0) {
    GValueBuffer::FreeBlock(codes);
    codes = nullptr;
  }
  auto* graphic = new (std::nothrow) GTextStringGraphic(owned.get(), codes, codes ? 1 : 0, encoding, positions.data(),
                                                        static_cast<uint16_t>(count), nullptr);
  if (graphic == nullptr) {
    GValueBuffer::FreeBlock(codes);
    return nullptr;
  }
  owned.release();
  return graphic;
}

GFont* GDeviceNT::MakeDownloadFont(FONTOBJ* pfo, int variant, int forceBitmap) {
  if (pfo == nullptr || FONTOBJ_pifi(pfo) == nullptr) return nullptr;
  GFontConstructionRecord record;
  record.fontSource = pfo;
  record.device = this;
  MakeFontInstanceSpec(&record.info, pfo, variant, &record.spec);
  if (forceBitmap || ClassifyFont(pfo) != 1) {
    record.spec.renderFlags = kBitmapKind;
    return MakeBitmap(record);
  }
  record.spec.renderFlags = kBitmapKind;
  return MakeOutlineOrBitmap(record, false);
}

GFont* GDeviceNT::GetDownloadFont(FONTOBJ* pfo, int* bitmapRequest, RWCString* name) {
  *bitmapRequest = 0;
  if (name) *name = RWCString();
  if (pfo == nullptr) return nullptr;
  const int classification = ClassifyFont(pfo);
  if (classification == -1) *bitmapRequest = 1;
  if (classification != 0 && classification != 1) return nullptr;
  if (AttachFontConsumer(pfo) == nullptr) return nullptr;
  GFont* font = GetRequestFont(pfo, [&] { return MakeDownloadFont(pfo, kDefaultVariant, *bitmapRequest); });
  if (font == nullptr) return nullptr;
  if (auto* generator = DynCast<GPdlGenerator>(FindPdlGenerator())) {
    const RWCString* given = nullptr;
    GDeviceFontDescription* description = nullptr;
    (void)generator->QueryDeviceFontSupport(&font->GetInfo(), 1, 0, &given, font->GetSpecItalic(),
                                            font->GetSpecWeight(), &description);
    if (given != nullptr && name != nullptr) *name = *given;
  }
  return font;
}

int GDeviceNT::GetDownloadFontName(FONTOBJ* pfo, char* buffer, ULONG size) {
  if (buffer == nullptr || size == 0) return 1;
  buffer[0] = '\0';
  int bitmapRequest = 0;
  RWCString name;
  std::unique_ptr<GFont> font(GetDownloadFont(pfo, &bitmapRequest, &name));
  if (!font) return 1;
  if (!name.isNull()) {
    std::snprintf(buffer, size, "%s", name.data());
  } else {
    std::snprintf(buffer, size, "F%03d000", int{font->GetFontNumber()});
  }
  return 1;
}

int GDeviceNT::DownloadFontNow(FONTOBJ* pfo) {
  int bitmapRequest = 0;
  std::unique_ptr<GFont> font(GetDownloadFont(pfo, &bitmapRequest, nullptr));
  if (!font || bitmapRequest || font->GetFaceSent() != 0) return 1;
  // The flag lives with the font the cache keeps: a later request finds the face sent.
  (void)font->SetFaceSent(1);
  // A page held in a page file is played back without the font object: a TrueType face sent
  // whole then needs all of its glyph data kept in the font's file.
  if (TreePageFlags() & kPagesHeldFlag) {
    if (GTTFont* trueType = DynCast<GTTFont>(font.get())) trueType->HoldType42Tables(1);
  }
  const int32_t kind = font->GetFontKind();
  auto* download = new (std::nothrow) GDownloadFace(font.get(), kind);
  if (download == nullptr) return 0;
  font.release();
  return ExecuteGraphic(download) == 1 ? 1 : 0;
}
