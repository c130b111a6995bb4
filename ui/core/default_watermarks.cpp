// The default watermarks of a printer.
#include "ui/core/default_watermarks.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "os/win32/code_page.h"
#include "os/win32/version.h"
#include "ui/core/resource_module.h"

#include <cstdlib>
#include <vector>

namespace {

// Builds the list of watermarks a printer starts with, from strings in the resource module.
// AppendDefaultWatermarks reads the module's code page from its version information, turns that
// into a face and character set, and makes one item for each row of kDefaults. Names and texts are
// loaded as wide strings and narrowed to the ANSI code page before they are stored. The face is
// chosen once and shared by all the items.
constexpr DWORD kModulePathUnits = 260;
constexpr int16_t kSizeWhenMissing = 100;
constexpr int16_t kAngleDiagonal = 1;
constexpr int16_t kStyleBold = 1;
constexpr uint16_t kNoWatermarkString = 11060;
// Attributes no default sets: unused, width, orientation and the last flag.
constexpr int32_t kZeroKeys[] = {389, 392, keys::watermark::kOrientation, 397};

// One row per default watermark; the order of the rows is the order in the list. sizeId names a
// string that holds the size as digits, so a translation can change it.
struct DefaultEntry {
  uint16_t nameId;  // 0: the no-watermark item, without a name
  uint16_t sizeId;
  int16_t style;
};
constexpr DefaultEntry kDefaults[] = {
    {0, 11077, 0}, {11074, 11078, kStyleBold}, {11076, 11079, kStyleBold}, {11075, 11080, kStyleBold}};

// Settings keep texts in the ANSI code page.
RWCString Narrow(const RWWString& text) {
  const std::u16string& wide = text.std();
  // WideCharToMultiByte fails on a length of 0, so empty text is answered here.
  if (wide.empty()) return RWCString();
  int count = int(wide.size());
  // The first call just measures. The length is passed explicitly, so no terminator is counted or
  // written.
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return RWCString();
  std::string out(size_t(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), count, &out[0], bytes, nullptr, nullptr);
  return RWCString(out);
}

int16_t LoadSize(uint16_t id) {
  RWWString text;
  if (LoadResourceString(id, text) == 0) return kSizeWhenMissing;
  // A string "72" gives 72. Text that does not start with a number gives 0, not the fallback,
  // which covers just a string that fails to load.
  return int16_t(std::atoi(Narrow(text).std().c_str()));
}

}  // namespace

// Face names are given as bytes of the code page itself, matching the narrow strings of the
// settings, and must not be re-encoded. Code page 0, which ModuleVersionCodePage answers on
// failure, takes the default branch: Arial with character set 255.
GWatermarkFace WatermarkFaceOfCodePage(UINT codePage, bool onNTPlatform) {
  switch (codePage) {
    case 874:
      return {"Arial", 222};
    // ＭＳ 明朝 and ＭＳ Ｐ明朝 in code page 932.
    case 932:
      return {onNTPlatform ? "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9" : "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9",
              128};
    case 936:
      return {"\xCB\xCE\xCC\xE5", 134};  // 宋体
    // 바탕체 and 바탕 in code page 949.
    case 949:
      return {onNTPlatform ? "\xB9\xD9\xC5\xC1\xC3\xBC" : "\xB9\xD9\xC5\xC1", 129};
    // 細明體 and 新細明體 in code page 950.
    case 950:
      return {onNTPlatform ? "\xB2\xD3\xA9\xFA\xC5\xE9" : "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", 136};
    case 1200:
    case 1252:
      return {"Arial", 0};
    case 1250:
      return {onNTPlatform ? "Arial CE" : "Arial", 238};
    case 1251:
      return {onNTPlatform ? "Arial Cyr" : "Arial", 204};
    case 1253:
      return {"Arial", 161};
    case 1254:
      return {"Arial", 162};
    case 1255:
      return {"Arial", 177};
    case 1256:
      return {"Arial", 178};
    case 1257:
      return {"Arial", 186};
    case 1361:
      return {"Arial", 130};
    default:
      return {"Arial", 255};
  }
}

GAttributeComposite* NewWatermarkItem(const RWCString& name, const RWCString& text, int16_t size, int16_t style,
                                      const GWatermarkFace& face, int16_t shade) {
  auto* item = new GAttributeComposite(keys::watermark::kItem);
  item->AddChild(new GStringAttribute(name, keys::watermark::kName));
  item->AddChild(new GStringAttribute(text, keys::watermark::kText));
  item->AddChild(new GStringAttribute(RWCString(face.face), keys::watermark::kFaceName));
  item->AddChild(new GValueAttribute(face.characterSet, keys::watermark::kCharacterSet));
  item->AddChild(new GValueAttribute(style, keys::watermark::kStyle));
  item->AddChild(new GValueAttribute(size, keys::watermark::kSize));
  item->AddChild(new GValueAttribute(kAngleDiagonal, keys::watermark::kAngleMode));
  item->AddChild(new GValueAttribute(0, keys::watermark::kCustomAngle));
  for (int32_t key : kZeroKeys) item->AddChild(new GValueAttribute(0, key));
  // Equal red, green and blue make a neutral grey: a shade of 128 sets all three, and the level,
  // to 128.
  for (int32_t key : {keys::watermark::kLevel, keys::watermark::kRed, keys::watermark::kGreen, keys::watermark::kBlue})
    item->AddChild(new GValueAttribute(shade, key));
  return item;
}

UINT ModuleVersionCodePage(HMODULE module) {
  if (!module) return 0;
  WCHAR path[kModulePathUnits + 1] = {0};
  DWORD length = GetModuleFileNameW(module, path, kModulePathUnits);
  // A length equal to the limit means the path was cut, and a cut path would name another file.
  // The extra unit in the buffer keeps the text terminated.
  if (length == 0 || length >= kModulePathUnits) return 0;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return 0;
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(path, handle, size, block.data())) return 0;
  PVOID pairs = nullptr;
  UINT bytes = 0;
  // The answer points into block, so it must be read before block is released. One translation
  // takes 4 bytes, hence the lower bound.
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &pairs, &bytes) || bytes < 4) return 0;
  const auto* translation = static_cast<const uint8_t*>(pairs);
  // The first two bytes are the language, the next two the code page, low byte first: 09 04 E4 04
  // gives 0x04E4, which is 1252.
  return UINT(translation[2] | translation[3] << 8);
}

int AppendDefaultWatermarks(MPersistentObject& list, int16_t shade) {
  // Leaves onNTPlatform false, so a module in code page 1250 gets "Arial" and not "Arial CE".
  const GWatermarkFace face = WatermarkFaceOfCodePage(ModuleVersionCodePage(GetResourceModule()));
  int added = 0;
  for (const DefaultEntry& entry : kDefaults) {
    // The stamps show their own names; the no-watermark item has no name and shows " (none)".
    RWWString name = entry.nameId ? ResourceString(entry.nameId) : RWWString();
    // A stamp prints the same string it is listed under, so one loaded string serves as both name
    // and text.
    RWWString text = entry.nameId ? name : ResourceString(kNoWatermarkString);
    GAttributeComposite* item =
        NewWatermarkItem(Narrow(name), Narrow(text), LoadSize(entry.sizeId), entry.style, face, shade);
    list.AddChild(item);
    ++added;
  }
  return added;
}
