// Importing fonts from PFM and PCM files, and the system font the font manager makes of a PFM.
#include "ui/core/font_file.h"

#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "os/kit/rwfile.h"
#include "os/win32/gdi.h"
#include "os/win32/modules.h"
#include "os/win32/profile.h"
#include "os/win32/resources.h"
#include "os/win32/user.h"
#include "ui/core/font_storage_list.h"
#include "ui/core/ui_device.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr char kEscape = '\x1b';
constexpr char kXlMarker[] = "~XL~";
constexpr const char kPostScriptDevice[] = "PostScript";
// Cartridges larger than this are not font cartridges; they are refused before being read.
constexpr size_t kPcmSizeLimit = 16 * 1024 * 1024;

// The font manager and its messages.
constexpr UINT kFontManagerModuleString = 13110;
constexpr UINT kFontManagerMissingString = 13111;
constexpr UINT kFontManagerMissingCaption = 13112;
constexpr const char16_t* kFontManagerModuleDefault = u"TRVFMG.DLL";
constexpr const char16_t* kFontManagerMissingDefault =
    u"This driver could not install a system font. Please upgrade your driver with the latest version, "
    u"available on the QX web site.";
constexpr const char16_t* kFontManagerMissingCaptionDefault = u"Driver Upgrade Required";
constexpr size_t kSystemFontNameBytes = 128;
constexpr int kResourceStringUnits = 512;

// (detail out, PFM path, name buffer, its size, detail out, add-point-size flag) -> 0 on success.
typedef int32_t (*PfmToFontProc)(uint32_t* detail, const WCHAR* pfmPath, char* name, uint32_t nameSize,
                                 uint32_t* secondDetail, int32_t addPointSize);

std::mutex noticeLock;
bool noticeShown = false;

// Put together byte by byte, low byte first, because PFM fields stand at odd offsets such as 83
// and 101. The caller must have checked that the bytes are there.
uint32_t U16(const uint8_t* at) { return at[0] | (uint32_t(at[1]) << 8); }
uint32_t U32(const uint8_t* at) { return U16(at) | (U16(at + 2) << 16); }

// The text at an offset inside the file, ending at its NUL or at the end of the file.
RWCString BoundedString(const uint8_t* data, size_t size, size_t offset, size_t limit = SIZE_MAX) {
  // This test also keeps the subtraction below from wrapping; an offset at or past the end gives
  // an empty string, not an error.
  if (offset >= size) return RWCString();
  const size_t available = std::min(size - offset, limit);
  const char* start = reinterpret_cast<const char*>(data + offset);
  return RWCString(start, strnlen(start, available));
}

struct DesignationCode {
  uint32_t number;
  char letter;
  uint16_t code;
};
// Number and letter are the two parts of a designation such as 19U. The codes share one numbering
// with kCharSets, so ReadPfmContent can compare them: 9E and character set 238 both give 208.
const DesignationCode kDesignations[] = {
    {5, 'T', 212},  {9, 'E', 208},  {9, 'G', 211},  {9, 'H', 213},  {9, 'R', 209},  {9, 'V', 214},  {14, 'L', 7},
    {18, 'C', 203}, {18, 'H', 216}, {18, 'N', 207}, {18, 'T', 206}, {19, 'H', 205}, {19, 'K', 202}, {19, 'L', 215},
    {19, 'M', 5},   {19, 'T', 201}, {19, 'U', 210}, {20, 'C', 204}, {579, 'L', 6},  {581, 'L', 8},
};

struct CharSetCode {
  uint8_t charSet;
  uint16_t code;
};
const CharSetCode kCharSets[] = {
    {2, 5},     {128, 202}, {129, 205}, {130, 216}, {134, 204}, {136, 206}, {161, 211},
    {162, 212}, {177, 213}, {178, 214}, {186, 215}, {204, 209}, {222, 201}, {238, 208},
};
constexpr uint16_t kOtherCharSetCode = 210;

// The selection string of a usable command; false when the command cannot select a font.
bool SelectionOfCommand(const std::string& command, bool* xlStyle, std::string* selection) {
  // An exclamation mark anywhere makes the command XL style. The selection is what stands between
  // the second and the third mark, or runs to the end when there is no third. In a!b!c!d the marks
  // are at 1, 3 and 5, so substr(4, 1) gives c.
  const size_t first = command.find('!');
  if (first != std::string::npos) {
    *xlStyle = true;
    const size_t second = command.find('!', first + 1);
    if (second == std::string::npos) return false;
    const size_t third = command.find('!', second + 1);
    *selection = command.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    return true;
  }
  *xlStyle = false;
  if (command.size() < 4 || command[0] != kEscape || command[1] != '(') return false;
  *selection = command;
  return true;
}

RWWString Wide(const RWCString& narrow) {
  RWWString wide;
  NarrowToWide(narrow, wide);
  return wide;
}

RWWString LoadUIString(UINT id, const char16_t* fallback) {
  GOSFactory* factory = GOSFactory::Instance();
  HMODULE module = factory ? static_cast<HMODULE>(factory->GetModuleHandle()) : nullptr;
  WCHAR text[kResourceStringUnits] = {0};
  // LoadStringW answers 0 for a string the module does not have, and its length leaves out the
  // NUL. The fallback thus serves three cases: no factory, no module handle and no such string.
  const INT length = module ? LoadStringW(module, id, text, kResourceStringUnits) : 0;
  if (length <= 0) return RWWString(fallback);
  return RWWString(text, size_t(length));
}

void TellFontManagerMissing() {
  {
    // The flag is set before the box opens and the lock is let go first, so a second thread
    // returns at once instead of waiting until the user closes the box.
    std::lock_guard<std::mutex> hold(noticeLock);
    if (noticeShown) return;
    noticeShown = true;
  }
  const RWWString text = LoadUIString(kFontManagerMissingString, kFontManagerMissingDefault);
  const RWWString caption = LoadUIString(kFontManagerMissingCaption, kFontManagerMissingCaptionDefault);
  // MB_ICONSTOP is MB_ICONERROR; the answer of an OK box means nothing.
  static_cast<void>(MessageBoxW(nullptr, text.data(), caption.data(), MB_ICONSTOP));
}

// InstallSystemFont passes this through the LPARAM of the enumeration. The name is only pointed
// to, so it must stay unchanged until EnumFontFamiliesW returns.
struct FamilySearch {
  const std::u16string* name;
  bool found;
};

INT FindFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto* search = reinterpret_cast<FamilySearch*>(data);
  const WCHAR* face = font->lfFaceName;
  const size_t length = std::char_traits<char16_t>::length(face);
  if (std::u16string(face, std::min<size_t>(length, LF_FACESIZE)) != *search->name) return 1;
  search->found = true;
  return 0;
}

}  // namespace

void ResetFontManagerNotice() {
  std::lock_guard<std::mutex> hold(noticeLock);
  noticeShown = false;
}

// Cuts the designation out of the selection, turns it into number * 32 + letter - 64 and looks
// that value up. For ESC(19U followed by another escape sequence, two characters are dropped and
// the text is cut at the next ESC, leaving 19U: 19 * 32 + 21 = 629, which is the entry with code
// 210.
uint16_t SymbolSetCodeOfDesignation(const RWCString& selection, bool xlStyle) {
  const std::string& text = selection.std();
  const size_t drop = xlStyle ? 1 : 2;
  if (text.size() <= drop) return 0;
  std::string designation = text.substr(drop);
  designation = designation.substr(0, designation.find(xlStyle ? '!' : kEscape));
  if (designation.empty()) return 0;
  uint64_t number = 0;
  for (char c : designation) {
    if (c < '0' || c > '9') break;
    // Past any designation there is; capped so that a long run of digits cannot overflow.
    if (number < 100000) number = number * 10 + uint64_t(c - '0');
  }
  const int64_t value = int64_t(number) * 32 + (uint8_t(designation.back()) - 64);
  for (const DesignationCode& entry : kDesignations) {
    if (value == int64_t(entry.number) * 32 + (entry.letter - 64)) return entry.code;
  }
  return 0;
}

uint16_t SymbolSetCodeOfCharSet(uint8_t charSet) {
  for (const CharSetCode& entry : kCharSets) {
    if (entry.charSet == charSet) return entry.code;
  }
  return kOtherCharSetCode;
}

// Follows the file's own chain of offsets: header, face name, device name, extension block, driver
// information, selection command. Each offset is checked before it is read through, and the first
// failure returns with the fields filled so far.
GPfmContent ReadPfmContent(const uint8_t* data, size_t size, const GControlCharTest& hasControlChar) {
  GPfmContent content;
  if (size >= kPfmSizeLimit) {
    content.error = GPfmError::tooLarge;
    return content;
  }
  if (!data || size < kPfmHeaderSize) {
    content.error = GPfmError::tooShort;
    return content;
  }
  const size_t face = U32(data + kPfmFaceOffset);
  if (face >= size) {
    content.error = GPfmError::faceOutside;
    return content;
  }
  content.faceName = BoundedString(data, size, face);
  // Set before the remaining checks, so that a font refused further on can still be reported by
  // its name.
  content.recognised = true;
  content.weight = uint16_t(U16(data + kPfmWeightOffset));
  content.italic = data[kPfmItalicOffset];
  content.charSet = data[kPfmCharSetOffset];
  content.pixHeight = uint16_t(U16(data + kPfmPixHeightOffset));
  content.pitchFamily = data[kPfmPitchFamilyOffset];
  content.scalable = (U16(data + kPfmTypeOffset) & kPfmVectorType) != 0;

  const size_t device = U32(data + kPfmDeviceOffset);
  if (device >= size) {
    content.error = GPfmError::deviceOutside;
    return content;
  }
  content.postScript = BoundedString(data, size, device).std() == kPostScriptDevice;

  int64_t extension = kPfmExtensionOffset;
  // A proportional font has its width table in front of the block. With first character 32 and
  // last character 255 the block starts at 121 + 2 * 223 = 567, against 117 for a fixed-pitch
  // font.
  if ((content.pitchFamily & 1) && !content.postScript) {
    extension = int64_t(kPfmProportionalExtensionOffset) +
                2 * (int64_t(data[kPfmLastCharOffset]) - int64_t(data[kPfmFirstCharOffset]));
  }
  // The offset is signed because a last character below the first can make it negative: last 0 and
  // first 255 give 121 - 510 = -389. The 4 is the size of the field read next.
  if (extension < 0 || uint64_t(extension) + kPfmDriverInfoOffset + 4 > size) {
    content.error = GPfmError::extensionOutside;
    return content;
  }
  // Kept in 64 bits so that adding to a large offset from the file cannot wrap round and pass the
  // check.
  const uint64_t driverInfo = U32(data + extension + kPfmDriverInfoOffset);
  if (driverInfo + kPfmEscapeOffset + 4 > size) {
    content.error = GPfmError::driverInfoOutside;
    return content;
  }
  const size_t escape = U32(data + driverInfo + kPfmEscapeOffset);
  if (escape >= size) {
    content.error = GPfmError::driverInfoOutside;
    return content;
  }

  RWCString command = BoundedString(data, size, escape);
  // The PCL command has precedence; an XL one is looked for only when the first string lacks the
  // control character.
  if (!hasControlChar(command)) {
    // A PCL XL selection stands behind the marker, after the PCL one's NUL.
    const size_t marker = escape + command.length() + 1;
    if (marker + 4 > size || std::memcmp(data + marker, kXlMarker, 4) != 0) {
      content.error = GPfmError::unusableCommand;
      return content;
    }
    command = BoundedString(data, size, marker + 4);
    if (!hasControlChar(command)) {
      content.error = GPfmError::unusableCommand;
      return content;
    }
  }
  std::string selection;
  if (!SelectionOfCommand(command.std(), &content.xlStyle, &selection)) {
    content.error = GPfmError::unusableCommand;
    return content;
  }
  content.command = command;
  content.selection = RWCString(selection);

  const uint16_t designated = SymbolSetCodeOfDesignation(content.selection, content.xlStyle);
  const uint16_t ofCharSet = SymbolSetCodeOfCharSet(content.charSet);
  // When the command names a known set that differs from the character set's, its code goes first.
  // ESC(19U with character set 238 gives {210, 208}; with character set 0 it gives just {210},
  // since 0 is not in the table and falls to 210.
  if (designated != 0 && designated != ofCharSet) {
    content.symbolSets = {designated, ofCharSet};
  } else if (content.xlStyle) {
    content.symbolSets = {ofCharSet, kPclXlSymbolSetCode};
  } else {
    content.symbolSets = {ofCharSet};
  }
  return content;
}

// Lays the block out as fixed part, symbol-set codes, face name with NUL, selection with NUL. With
// two codes and the face name Arial the record is 26 + 4 = 30 bytes, the name stands at 30 with
// length 6 and the selection at 36.
std::vector<uint8_t> MakePfmRecord(const GPfmContent& content) {
  GFontListEntry entry;
  const size_t codes = content.symbolSets.size();
  const size_t recordLength = kFontRecordFixedSize + 2 * codes;
  const size_t faceLength = content.faceName.length() + 1;
  const size_t selectionLength = content.selection.length() + 1;
  std::vector<uint8_t> record(recordLength, 0);
  auto put16 = [&](size_t at, uint32_t value) {
    record[at] = uint8_t(value);
    record[at + 1] = uint8_t(value >> 8);
  };
  auto put32 = [&](size_t at, uint32_t value) {
    put16(at, value);
    put16(at + 2, value >> 16);
  };
  // This length counts the record alone, without the two strings behind it; the string offsets
  // count from the start of the record.
  put32(0, uint32_t(recordLength));
  put16(kFontRecordNameLengthOffset, uint32_t(faceLength));
  put32(kFontRecordNameOffset, uint32_t(recordLength));
  put16(kFontRecordSelectionLengthOffset, uint32_t(selectionLength));
  put32(kFontRecordSelectionOffset, uint32_t(recordLength + faceLength));
  put16(kFontRecordWeightOffset, content.weight);
  put16(kFontRecordItalicOffset, content.italic);
  record[kFontRecordPitchFamilyOffset] = content.pitchFamily;
  // A bitmap font taken for scalable would be selected by its fixed string at every size.
  record[kFontRecordKindOffset] = content.scalable ? kFontRecordImportedKind : kFontRecordBitmapKind;
  put16(kFontRecordHeightOffset, content.pixHeight);
  put16(kFontRecordSymbolSetCountOffset, uint32_t(codes));
  for (size_t i = 0; i < codes; ++i) put16(kFontRecordSymbolSetsOffset + 2 * i, content.symbolSets[i]);
  record.insert(record.end(), content.faceName.data(), content.faceName.data() + faceLength);
  record.insert(record.end(), content.selection.data(), content.selection.data() + selectionLength);
  return record;
}

bool ReadWholeFontFile(const RWWString& path, size_t limit, std::vector<uint8_t>* bytes, bool* tooLarge) {
  *tooLarge = false;
  bytes->clear();
  RWCString narrow;
  if (!PathToHostName(path, narrow) || narrow.length() == 0) return false;
  RWFile file(narrow.data(), "rb");
  if (!file.isValid() || !file.SeekToEnd()) return false;
  const long length = file.CurOffset();
  if (length < 0) return false;
  // Tested before the memory is taken, so an oversized file costs no allocation. A file of exactly
  // the limit is still read.
  if (size_t(length) > limit) {
    *tooLarge = true;
    return false;
  }
  bytes->resize(size_t(length));
  if (!file.SeekTo(0)) return false;
  // An empty file counts as read and leaves the vector empty; the size checks in ReadPfmContent
  // and ReadPcmContent refuse it later.
  return length == 0 || file.Read(reinterpret_cast<char*>(bytes->data()), bytes->size());
}

GFontFile::~GFontFile() = default;

int GFontFile::AllocateRecord(size_t size) {
  record_.assign(size, 0);
  return 1;
}

// The test keeps the bare device pointer and uses it inside Read, so the device must outlive that
// call. Without a device no command passes, and Read ends with unusableCommand at the latest.
GPfmFontFile::GPfmFontFile(const RWWString& path, GUIDevice* device)
    : GFontFile(path),
      hasControlChar_([device](const RWCString& text) { return device && device->HasControlChar(text) != 0; }) {}

GPfmFontFile::GPfmFontFile(const RWWString& path, GControlCharTest hasControlChar)
    : GFontFile(path), hasControlChar_(std::move(hasControlChar)) {}

int GPfmFontFile::Read() {
  FreeRecord();
  recognised_ = false;
  systemFont_ = false;
  // Until the face is known the file's path is all the user can be told.
  errorText_ = path_;
  std::vector<uint8_t> bytes;
  bool tooLarge = false;
  // The limit of the file reader is inclusive, hence the minus 1: 64534 bytes is the largest PFM
  // taken. A file that cannot be opened is reported as tooShort.
  if (!ReadWholeFontFile(path_, kPfmSizeLimit - 1, &bytes, &tooLarge)) {
    error_ = tooLarge ? GPfmError::tooLarge : GPfmError::tooShort;
    return 0;
  }
  const GPfmContent content = ReadPfmContent(bytes.data(), bytes.size(), hasControlChar_);
  error_ = content.error;
  // Taken over even on failure: the cartridge reader uses it to tell an unsupported font from a
  // damaged file.
  recognised_ = content.recognised;
  if (recognised_) {
    name_ = Wide(content.faceName);
    errorText_ = RWWString(name_.std() + u"  (" + path_.std() + u")");
  }
  if (error_ != GPfmError::none) return 0;
  xlStyle_ = content.xlStyle;
  command_ = Wide(content.command);
  selection_ = Wide(content.selection);
  record_ = MakePfmRecord(content);
  // Must precede InstallSystemFont, which appends the details of a failed conversion to this text.
  errorText_ = name_;
  InstallSystemFont();
  // Weight and italic are worked into the name only after InstallSystemFont, because the search
  // there compares the plain name with the Windows family names.
  name_ = FontDisplayName(name_, content.weight, content.italic);
  return 1;
}

// Looks for the font among the Windows families whether the conversion worked or not. No failure
// reported here stops the import: Read goes on and answers 1 all the same.
void GPfmFontFile::InstallSystemFont() {
  GOSFactory* factory = GOSFactory::Instance();
  const RWWString directory = factory ? factory->GetDriverDirectory() : RWWString();
  const char16_t separator = factory ? factory->GetPathSeparator() : u'\\';
  const RWWString moduleName = LoadUIString(kFontManagerModuleString, kFontManagerModuleDefault);
  const std::u16string modulePath = directory.std() + separator + moduleName.std();

  HCURSOR before = SetCursor(SystemCursor(IDC_WAIT));
  HMODULE module = LoadLibraryW(modulePath.c_str());
  auto convert = module ? reinterpret_cast<PfmToFontProc>(GetProcAddress(module, "PFMToFont")) : nullptr;
  if (convert) {
    const int32_t addPointSize = GetProfileIntW(u"QXFonts", u"AddPtSizeToName", 1) != 0 ? 1 : 0;
    char name[kSystemFontNameBytes] = {0};
    uint32_t detail = 0;
    uint32_t secondDetail = 0;
    const int32_t result =
        convert(&detail, path_.data(), name, uint32_t(kSystemFontNameBytes), &secondDetail, addPointSize);
    // The module is outside this system: its name is taken within the buffer whatever it wrote.
    name[kSystemFontNameBytes - 1] = '\0';
    // On success the font manager's name replaces the PFM's face name; otherwise the face name
    // stays and is what the search below looks for.
    if (result == 0 && name[0] != '\0') name_ = Wide(RWCString(name));
    if (result != 0) {
      char detailText[64];
      std::snprintf(detailText, sizeof detailText, " ( %d , %lu ) ", int(result), static_cast<unsigned long>(detail));
      errorText_ = RWWString(errorText_.std() + Wide(RWCString(detailText)).std() + path_.std());
    }
  }
  if (module) static_cast<void>(FreeLibrary(module));
  SetCursor(before);

  HDC screen = GetDC(nullptr);
  if (screen) {
    FamilySearch search{&name_.std(), false};
    EnumFontFamiliesW(screen, nullptr, FindFamily, reinterpret_cast<LPARAM>(&search));
    systemFont_ = search.found;
    ReleaseDC(nullptr, screen);
  }
  // Left to the end so that the message box opens after the former cursor is back and the DC
  // released.
  if (!convert) TellFontManagerMissing();
}

GFontImportReport::~GFontImportReport() = default;

// Steps from PFM to PFM by each one's own size. With a list offset of 600, sizes of 700 and 800
// and an end of 2100, the ranges are {600, 700} and {1300, 800}; the position is then 2100 and the
// loop stops.
GPcmContent ReadPcmContent(const uint8_t* data, size_t size) {
  GPcmContent content;
  if (!data || size < kPcmHeaderSize) return content;
  content.headerRead = true;
  // The size the header gives must not lead the loop past the bytes at hand.
  const size_t end = std::min<size_t>(U32(data + kPcmFileSizeOffset), size);
  content.title = BoundedString(data, size, U32(data + kPcmTitleOffset), kPcmTitleSize);
  size_t position = U32(data + kPcmListOffset);
  // Also makes sure that the size field read next lies within the data, since end is never larger
  // than size.
  while (position + kPfmHeaderSize < end) {
    const size_t pfmSize = U16(data + position + kPfmSizeOffset);
    // A PFM smaller than its header would never move the loop on; one past the end cannot be
    // extracted.
    if (pfmSize < kPfmHeaderSize || position + pfmSize > size) {
      content.damagedTail = true;
      break;
    }
    content.pfms.push_back({position, pfmSize});
    position += pfmSize;
  }
  return content;
}

GPcmFontFile::GPcmFontFile(const RWWString& path, GFontStorageList* list, GFontImportReport* report, GUIDevice* device)
    : GFontFile(path), list_(list), report_(report), device_(device) {}

GPcmFontFile::GPcmFontFile(const RWWString& path, GFontStorageList* list, GFontImportReport* report,
                           GControlCharTest hasControlChar)
    : GFontFile(path), list_(list), report_(report), hasControlChar_(std::move(hasControlChar)) {}

// Writes each PFM range to a temporary file, reads it through GPfmFontFile and adds the result to
// the list. The first failure ends the loop, but the fonts before it stay imported, and one of
// them is enough for the answer 1.
int GPcmFontFile::Read() {
  std::vector<uint8_t> bytes;
  bool tooLarge = false;
  if (!ReadWholeFontFile(path_, kPcmSizeLimit, &bytes, &tooLarge)) return 0;
  const GPcmContent content = ReadPcmContent(bytes.data(), bytes.size());
  if (!content.headerRead) return 0;
  title_ = Wide(content.title);
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return 0;
  const RWWString directory = factory->GetTempDirectory(device_);

  int imported = 0;
  bool ended = false;
  for (const GPcmContent::Range& range : content.pfms) {
    const RWWString pfmPath = factory->MakeUniqueFileName(directory, RWWString(kPcmTempTemplate), 1);
    RWCString narrow;
    if (!PathToHostName(pfmPath, narrow) || narrow.length() == 0) {
      ended = true;
      break;
    }
    bool written = false;
    {
      // Declared in its own block so that the object is gone before GPfmFontFile opens the same
      // path. Flush belongs to the test because a write error may show only when buffered data
      // goes out.
      RWFile out(narrow.data(), "wb");
      written = out.isValid() && out.Write(reinterpret_cast<const char*>(bytes.data() + range.offset), range.size) &&
                out.Flush();
    }
    if (!written) {
      std::remove(narrow.data());
      ended = true;
      break;
    }
    GPfmFontFile pfm = device_ ? GPfmFontFile(pfmPath, device_) : GPfmFontFile(pfmPath, hasControlChar_);
    const int read = pfm.Read();
    // The extracted file served the reading and the font manager; nothing needs it afterwards.
    std::remove(narrow.data());
    if (!read) {
      // Once the face name was read, the user is told which font does not suit the printer.
      // Otherwise the cartridge's path is given, as the temporary file's name would mean nothing
      // to the user.
      if (report_ && pfm.IsRecognised()) report_->AddUnsupportedFile(pfm.GetName());
      if (report_ && !pfm.IsRecognised()) report_->AddDamagedFile(path_);
      ended = true;
      break;
    }
    if (list_) static_cast<void>(list_->AddFont(pfm.GetName(), pfm.GetSelection(), pfm.GetRecord()));
    if (report_ && !pfm.IsSystemFont()) report_->AddTrueTypeFont(pfm.GetName());
    ++imported;
  }
  // Reported only when the loop ran to its end, so the cartridge is not named twice in one import.
  if (!ended && content.damagedTail && report_) report_->AddDamagedFile(path_);
  if (imported == 0) return 0;
  // An import that brought in no font leaves the list's name alone, and so does a cartridge
  // without a title.
  if (list_ && title_.length() != 0) list_->SetName(title_);
  return 1;
}
