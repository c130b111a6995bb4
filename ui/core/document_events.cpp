// The document events of an application's printer DC: the DEVMODE copy that GDI passes on to
// the rendering library, stamped with the application flags and the time zone; the user,
// computer and domain names sent to the rendering library at document start; the watermark
// drawn with GDI at each page end between two escapes that tell the rendering library its
// colour; and the escape that ends the first half of a manual-duplex job, with the
// instructions dialog that follows it.
#include "ui/core/document_events.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/escape_record.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/devices/devmode_format.h"
#include "os/win32/basics.h"
#include "os/win32/clock.h"
#include "os/win32/code_page.h"
#include "os/win32/registry.h"
#include "os/win32/system_info.h"
#include "ui/core/common_property_sheet_ui.h"
#include "ui/core/job_tracker.h"
#include "ui/core/ui_driver_instance.h"
#include "ui/core/ui_module_interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The settings the document events read.
constexpr int32_t kJobAttributesItem = keys::settings::kJobAttributes;  // 364
constexpr int32_t kStreamOptionsItem = keys::settings::kStreamOptions;  // 366
constexpr int32_t kWatermarkChoice = keys::job::kPeripheralSet;         // 379
constexpr int32_t kWatermarkKind = keys::job::kPeripheralKind;          // 381: 0 when one is chosen
constexpr int32_t kWatermarkPages = keys::job::kPeripheralSource;       // 382: 0 every page, 1 the first
constexpr int32_t kWatermarkChosenName = keys::job::kPeripheralName;    // 383
constexpr int32_t kWatermarkGrey = 585;                                 // in 364: 1 draws in grey only
constexpr int32_t kDuplexSetting = keys::document::kDuplex;             // 253
constexpr int32_t kManualDuplexSetting = keys::options::kManualDuplex;  // 245
// Present in the job settings: the duplex instructions wait for the end of the document.
constexpr int32_t kInstructionsAfterDocument = 1010;

// Only the low 16 bits carry the event number; DocumentEvent drops the upper bits before it
// chooses a case.
constexpr ULONG kEventNumberMask = 0xFFFF;
// The copy of an event's DEVMODE always reaches past the stamp's offsets.
constexpr size_t kStampedDevModeSize = 264;
// Byte offset of dmSize in a DEVMODEW: 64 bytes of device name, then two 16-bit version fields.
constexpr size_t kDevModeSizeAt = 68;
constexpr DWORD kUserNameUnits = 42;
// No account name comes near this; a size beyond it is not believed.
constexpr DWORD kLongestUserName = 32768;
// Counted in bytes, so it holds 16 UTF-16 units including a stored terminator.
constexpr DWORD kRegistryNameBytes = 32;
constexpr const char16_t* kComputerNameKey = u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
constexpr const char16_t* kComputerNameValue = u"ComputerName";
constexpr const char16_t* kDomainKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr const char16_t* kDomainValue = u"CachePrimaryDomain";
constexpr uint32_t kInstructionsSheetKind = 3;
constexpr double kPi = 3.14159265358979323846;

// A null parent, a missing key and a child of another type all end as null, which lets callers
// chain lookups without checking each step.
const GValueAttribute* ValueAt(const MPersistentObject* parent, int32_t key) {
  return parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
}

int32_t ValueOr(const MPersistentObject* parent, int32_t key, int32_t fallback) {
  const GValueAttribute* value = ValueAt(parent, key);
  return value ? value->GetValue() : fallback;
}

// A missing attribute counts as off, the same as a stored 0.
bool IsSet(const MPersistentObject* parent, int32_t key) {
  const GValueAttribute* value = ValueAt(parent, key);
  return value && value->GetValue() != 0;
}

const GStringAttribute* StringAt(const MPersistentObject* parent, int32_t key) {
  return parent ? DynCast<GStringAttribute>(parent->FindByKey(key)) : nullptr;
}

// The first conversion call only measures and the second fills. The count is passed explicitly, so
// the result holds no converted terminator, and the size limit keeps the cast to INT in range.
std::u16string Widen(const std::string& narrow) {
  if (narrow.empty() || narrow.size() > 0x7FFFFFF) return std::u16string();
  const INT count = static_cast<INT>(narrow.size());
  const INT units = MultiByteToWideChar(CP_ACP, 0, narrow.data(), count, nullptr, 0);
  if (units <= 0) return std::u16string();
  std::u16string wide(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), count, &wide[0], units);
  return wide;
}

// Mirrors Widen in the ANSI code page. An empty result stands for empty input as well as for a
// failed conversion, and SendName then sends nothing.
std::string Narrow(const std::u16string& wide) {
  if (wide.empty() || wide.size() > 0x7FFFFFF) return std::string();
  const INT count = static_cast<INT>(wide.size());
  const INT bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), count, &narrow[0], bytes, nullptr, nullptr);
  return narrow;
}

// A name escape carries the narrow name and its terminating zero.
void SendName(HDC dc, uint32_t code, const std::u16string& name) {
  const std::string narrow = Narrow(name);
  if (narrow.empty()) return;
  static_cast<void>(
      ExtEscape(dc, static_cast<INT>(code), static_cast<INT>(narrow.size() + 1), narrow.c_str(), 0, nullptr));
}

// The user's name, cut to the 42 characters the job's accounting lines take: a longer name is
// read whole (its size asked first) and cut, so the job still names its user.  A cut never
// splits a surrogate pair.  Empty when the name cannot be read.
std::u16string ReadUserName() {
  std::vector<char16_t> buffer(kUserNameUnits + 1, u'\0');
  DWORD units = DWORD(buffer.size());
  if (!GetUserNameW(buffer.data(), &units)) {
    // A second try is made only when the buffer was too small and the size asked for is
    // believable, from 44 to 32768 units. Any other failure gives an empty name.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || units <= kUserNameUnits + 1 || units > kLongestUserName) {
      return std::u16string();
    }
    buffer.assign(units, u'\0');
    if (!GetUserNameW(buffer.data(), &units)) return std::u16string();
  }
  // The length comes from the first zero in the buffer, not from the returned unit count, which
  // includes the terminator.
  size_t length = size_t(std::find(buffer.begin(), buffer.end(), u'\0') - buffer.begin());
  if (length > kUserNameUnits) {
    length = kUserNameUnits;
    // A high surrogate as the 42nd unit would lose its partner to the cut, so it is dropped too
    // and 41 units remain.
    if (buffer[length - 1] >= 0xD800 && buffer[length - 1] <= 0xDBFF) --length;
  }
  return std::u16string(buffer.data(), length);
}

// A string value of HKEY_LOCAL_MACHINE of at most 32 bytes; empty when it cannot be read.
std::u16string ReadMachineName(const char16_t* key, const char16_t* value) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::u16string();
  // One unit more than the query may fill. A registry string need not be stored with a terminator,
  // and this last unit stays zero.
  char16_t text[kRegistryNameBytes / 2 + 1] = {0};
  DWORD type = 0, size = kRegistryNameBytes;
  // A value longer than 32 bytes fails with ERROR_MORE_DATA and is reported as empty, not as a
  // shortened name.
  const LONG result = RegQueryValueExW(opened, value, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(opened);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::u16string();
  // The returned size is in bytes: 14 bytes give 7 units, and the search for the terminator stays
  // within them.
  const size_t units = std::min<size_t>(size / 2, kRegistryNameBytes / 2);
  return std::u16string(text, std::find(text, text + units, u'\0'));
}

// True only for a positive answer, since ExtEscape returns 0 for an escape that is not supported
// and a negative value for an error. Callers that must tell these apart take the raw result
// through answer.
bool SendRecord(HDC dc, uint32_t code, const GPrivateEscapeRecord& record, INT* answer) {
  uint8_t bytes[kPrivateRecordSize];
  EncodePrivateRecord(record, bytes);
  const INT result = ExtEscape(dc, static_cast<INT>(code), static_cast<INT>(kPrivateRecordSize),
                               reinterpret_cast<const char*>(bytes), 0, nullptr);
  if (answer) *answer = result;
  return result > 0;
}

// Bytes are put together one at a time, low byte first, so the offset need not be aligned for a
// 16-bit read.
uint16_t ReadWord(const uint8_t* bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }

void WriteWord(uint8_t* bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void WriteDword(uint8_t* bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The bytes that a DEVMODE says it has: its public size and its private part.
size_t DevModeBytes(const DEVMODEW* devmode) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(devmode);
  return size_t(ReadWord(bytes, kDevModeSizeAt)) + ReadWord(bytes, devmode::kDriverExtraAt);
}

}  // namespace

// The flags pick the channels held at 255 and the shade fills the others, so a higher shade is
// paler: green alone with shade 128 gives (128, 255, 128). With grey set the flags are ignored.
COLORREF WatermarkColor(bool red, bool green, bool blue, int32_t shade, bool grey) {
  const BYTE level = static_cast<BYTE>(std::clamp<int32_t>(shade, 0, 255));
  if (grey) return RGB(level, level, level);
  if (red && !green && !blue) {
    // A full shade would give plain red letters; they print as a light tint instead.
    const BYTE tint = level == 255 ? 232 : level;
    return RGB(255, tint, tint);
  }
  if (red && green && !blue) return RGB(255, 255, level);
  if (!red && green && !blue) return RGB(level, 255, level);
  if (!red && green && blue) return RGB(level, 255, 255);
  if (!red && !green && blue) return RGB(level, level, 255);
  if (red && !green && blue) return RGB(255, level, 255);
  // Reached with no flag set or with all three; both give a neutral grey of the shade.
  return RGB(level, level, level);
}

// Returns whole degrees from 0 to 359, counter-clockwise as GDI counts them. On a page of 4800 by
// 6600 pixels, mode 1 gives atan2(6600, 4800), about 53.97, cut to 53; mode 3 gives -53 and so
// 307. An unknown mode is horizontal.
int32_t WatermarkDegrees(int32_t angleMode, int32_t customAngle, INT horzres, INT vertres) {
  double degrees = 0;
  switch (angleMode) {
    case 2:
      degrees = 90;
      break;
    case 4:
      degrees = customAngle;
      break;
    case 1:
    case 3:
      // The page's own diagonal, worked out in real numbers: in integers a portrait page
      // would give 45 degrees and a landscape one none.
      degrees = horzres > 0 && vertres > 0 ? std::atan2(double(vertres), double(horzres)) * 180.0 / kPi : 0;
      if (angleMode == 3) degrees = -degrees;
      break;
    default:
      break;
  }
  auto whole = static_cast<int32_t>(degrees);
  // The remainder keeps the sign of its left side, so a custom angle of -450 becomes -90 here and
  // 270 after the correction below.
  whole %= 360;
  if (whole < 0) whole += 360;
  return whole;
}

// GDI turns text about its top-left corner, so the corner is moved until the middle of the w by h
// box lies on the middle of the page. For a 1000 by 200 text on 4800 by 6600 pixels, 0 degrees
// gives (1900, 3200) and 90 degrees gives (2300, 3800), from where the text runs upwards.
POINT WatermarkOrigin(int32_t degrees, INT w, INT h, INT horzres, INT vertres) {
  const double a = degrees * kPi / 180.0;
  const double x = horzres / 2.0 - std::sin(a) * h / 2.0 - std::cos(a) * w / 2.0;
  const double y = std::sin(a) * w / 2.0 - std::cos(a) * h / 2.0 + vertres / 2.0;
  return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// Turns minutes west of UTC into minutes east, with the daylight hour added: 300 west gives -300
// in winter and -240 in summer.
int16_t TimeZoneStamp(int32_t minutesWest, bool daylight) {
  return static_cast<int16_t>(-(minutesWest - (daylight ? 60 : 0)));
}

// Takes the place of the host's page-adding callback for the duplex instructions, which have no
// property sheet to add to: the first parameter comes straight back as the result.
extern "C" LONG_PTR NonPropPageSheet(HANDLE, UINT, LPARAM lParam1, LPARAM) { return lParam1; }

// The order of events matters. STARTDOCPOST loads the watermark and zeroes the page counter,
// STARTPAGE counts up, and ENDPAGE draws, so the counter is 1 while the first page ends. Returning
// 0 tells GDI that the event is not supported.
INT GUIDriverInstance::DocumentEvent(HANDLE, HDC dc, INT event, ULONG, PVOID input, ULONG, PVOID output) {
  switch (static_cast<ULONG>(event) & kEventNumberMask) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      const auto* create = static_cast<const DOCEVENT_CREATEDCPRE*>(input);
      // An information context prints nothing, so its DEVMODE is copied without the stamp.
      return CopyEventDevMode(create ? create->pdm : nullptr, output, !create || !create->bIC);
    }
    case DOCUMENTEVENT_RESETDCPRE:
      // For a reset the input is the address of a DEVMODE pointer, not a DOCEVENT_CREATEDCPRE
      // structure.
      return CopyEventDevMode(input ? *static_cast<DEVMODEW* const*>(input) : nullptr, output, true);
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      return AttachEventDevMode(input);
    case DOCUMENTEVENT_STARTDOC:
      StartDocumentEvents(dc, static_cast<const DOCINFOW*>(input));
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTPAGE:
      ++pageCounter_;
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDPAGE: {
      const INT drawn = DrawWatermarkOnPage(dc);
      // The page counts for the job tracker even when its watermark could not be drawn.
      if (jobTracker_) jobTracker_->CountPage();
      return drawn ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
    }
    case DOCUMENTEVENT_ENDDOC:
      // Sent while the document is still open on the DC. With the deferral setting absent, this
      // call may also show the instructions dialog before it returns.
      static_cast<void>(SendDuplexEscape(dc, kManualDuplexFirstHalfDone));
      return 0;
    case DOCUMENTEVENT_ABORTDOC:
      if (jobTracker_) jobTracker_->AbortJob();
      return 0;
    case DOCUMENTEVENT_ENDDOCPOST: {
      if (jobTracker_) jobTracker_->EndJob();
      GAttributeComposite* settings = GetJobSettings();
      // The deferred half of the choice made in SendDuplexEscape: the presence of the key matters,
      // not its value.
      if (settings && settings->FindByKey(kInstructionsAfterDocument)) static_cast<void>(ShowDuplexInstructions());
      return 0;
    }
    case DOCUMENTEVENT_STARTDOCPOST:
      static_cast<void>(PrepareWatermark());
      pageCounter_ = 0;
      return 0;
    default:
      return 0;
  }
}

// Allocates the DEVMODE that GDI carries between the PRE and POST events; AttachEventDevMode frees
// it. Without an input DEVMODE the output is null and the event still succeeds, while a missing
// output pointer fails it.
INT GUIDriverInstance::CopyEventDevMode(const DEVMODEW* devmode, PVOID output, bool stamp) {
  auto** out = static_cast<DEVMODEW**>(output);
  if (!devmode) {
    if (out) *out = nullptr;
    return DOCUMENTEVENT_SUCCESS;
  }
  if (!out) return DOCUMENTEVENT_FAILURE;
  // Only the bytes the DEVMODE says it has are read; the rest of the stamp's room is zero.
  const size_t given = DevModeBytes(devmode);
  // A DEVMODE of 220 bytes with no private part gets 264 bytes, the last 44 of them zero; one of
  // 1172 bytes keeps its own size.
  const size_t size = std::max(given, kStampedDevModeSize);
  auto* copy = new (std::nothrow) uint8_t[size];
  if (!copy) {
    *out = nullptr;
    return DOCUMENTEVENT_FAILURE;
  }
  std::memset(copy, 0, size);
  std::memcpy(copy, devmode, given);
  if (stamp) {
    RUNTIME_TIMEB now{};
    RuntimeFtime(&now);
    // The stamp goes into the copy only, so the application's own DEVMODE stays as it was passed
    // in.
    WriteDword(copy, devmode::kAppFlags, GetAppFlags());
    WriteWord(copy, devmode::kTimeZoneBias, static_cast<uint16_t>(TimeZoneStamp(now.timezone, now.dstflag != 0)));
  }
  *out = reinterpret_cast<DEVMODEW*>(copy);
  return DOCUMENTEVENT_SUCCESS;
}

INT GUIDriverInstance::AttachEventDevMode(PVOID input) {
  DEVMODEW* copy = input ? *static_cast<DEVMODEW* const*>(input) : nullptr;
  // The length is read from the header again, so the zero padding that CopyEventDevMode may have
  // added is not counted.
  int attached = AttachDevMode(copy, copy ? DevModeBytes(copy) : 0);
  // Freed whether or not it was attached, and through the byte type it was allocated with. Nothing
  // may use this pointer afterwards.
  delete[] reinterpret_cast<uint8_t*>(copy);
  // The job settings are rebuilt only when there are none yet or the instance reports a change. If
  // the rebuild fails, earlier settings stay in use.
  if (attached && (!GetJobSettings() || IsChanged())) {
    GAttributeComposite* settings = CreateJobSettings();
    if (settings) SetJobSettings(settings);
  }
  return attached && GetJobSettings() ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
}

void GUIDriverInstance::StartDocumentEvents(HDC dc, const DOCINFOW* document) {
  if (!IsRemotePrinter()) static_cast<void>(TestRegistryWrite());
  // The refresh is wanted for its effect; the object it returns belongs to the caller and is
  // dropped at once.
  delete RefreshAddedFonts();
  SendIdentityEscapes(dc);
  if (GetAdminHandle()) {
    // The instance is told to stop using the handle before the handle is closed; keep this order.
    UseAdminHandle(0);
    static_cast<void>(CloseAdminHandle());
  }
  // One tracker serves all documents of the instance. If it cannot be allocated the job prints
  // untracked, which is why the event cases test the pointer.
  if (!jobTracker_) jobTracker_.reset(new (std::nothrow) GJobTracker);
  if (jobTracker_) jobTracker_->BeginJob(*this, GetJobSettings(), document);
}

// Each name is read and sent on its own, so one that cannot be read does not hold back the others.
void GUIDriverInstance::SendIdentityEscapes(HDC dc) {
  const std::u16string user = ReadUserName();
  if (!user.empty()) SendName(dc, kEscapeUserName, user);
  const std::u16string computer = ReadMachineName(kComputerNameKey, kComputerNameValue);
  if (!computer.empty()) SendName(dc, kEscapeComputerName, computer);
  const std::u16string domain = ReadMachineName(kDomainKey, kDomainValue);
  if (!domain.empty()) SendName(dc, kEscapeDomainName, domain);
}

// Turns the job's watermark choice into watermarkMode_ and a filled record. The mode is cleared
// first, so nothing from an earlier document survives an early return, and it stays set only when
// the chosen entry is found and loaded.
int GUIDriverInstance::PrepareWatermark() {
  watermarkMode_ = kWatermarkNone;
  GAttributeComposite* settings = GetJobSettings();
  MPersistentObject* job = settings ? settings->FindByKey(kJobAttributesItem) : nullptr;
  MPersistentObject* choice = job ? job->FindByKey(kWatermarkChoice) : nullptr;
  if (!choice) return 0;
  // 0 every page, 1 the first page; any other choice (2: none) draws nothing.
  const int32_t pages = ValueOr(choice, kWatermarkPages, -1);
  watermarkMode_ = pages == 0 ? kWatermarkEveryPage : pages == 1 ? kWatermarkFirstPage : kWatermarkNone;
  // Must be set before LoadWatermarkFont runs, because the colour is worked out there from this
  // flag.
  watermarkGrey_ = ValueOr(job, kWatermarkGrey, 0) == 1;
  const GValueAttribute* kind = ValueAt(choice, kWatermarkKind);
  const GStringAttribute* name = StringAt(choice, kWatermarkChosenName);
  if (watermarkMode_ == kWatermarkNone || !kind || kind->GetValue() != 0 || !name || name->GetValue().length() == 0) {
    watermarkMode_ = kWatermarkNone;
    return 0;
  }
  MPersistentObject* options = settings->FindByKey(kStreamOptionsItem);
  MPersistentObject* list = options ? options->FindByKey(keys::streamoptions::kWatermarks) : nullptr;
  if (!list || list->GetCount() == 0) {
    // A printer whose installation never ran, and whose sheet never opened, has no list yet:
    // it gets the one both would have made, so that a default watermark a DEVMODE names prints.
    static_cast<void>(CreateDefaultWatermarks());
    list = options ? options->FindByKey(keys::streamoptions::kWatermarks) : nullptr;
  }
  MPersistentObject* entry = nullptr;
  // Returning true goes on to the next child and false stops, so the first entry wins when two
  // share a name. The comparison is exact, including case.
  deviceutil::ForEachChild(list, [&](MPersistentObject* child) {
    const GStringAttribute* entryName = StringAt(child, keys::watermark::kName);
    if (!entryName || entryName->GetValue().std() != name->GetValue().std()) return true;
    entry = child;
    return false;
  });
  if (!entry) {
    // The user's own watermarks live in the printer's list: a DEVMODE carried to a printer
    // that lacks the one it names prints without it, and says so to a listening debugger.
    const std::string text = "TRVUIE: the watermark \"" + name->GetValue().std() +
                             "\" that the document chooses is not in the printer's watermark list; "
                             "its pages print without it\n";
    OutputDebugStringA(text.c_str());
  }
  if (!entry || !LoadWatermarkFont(entry)) {
    watermarkMode_ = kWatermarkNone;
    return 0;
  }
  return 1;
}

// Fills the record that DrawWatermark uses on each page. Height and rotation are left out because
// they depend on the DC's resolution and page size. An attribute the entry lacks falls back to a
// default, so an older record never shows through.
int GUIDriverInstance::LoadWatermarkFont(const MPersistentObject* entry) {
  if (!entry) return 0;
  if (!watermark_) watermark_.reset(new (std::nothrow) GWatermarkRecord);
  if (!watermark_) return 0;
  GWatermarkRecord& record = *watermark_;
  record.font = LOGFONTW{};
  record.font.lfCharSet = 1;
  record.font.lfOutPrecision = OUT_TT_PRECIS;
  const GStringAttribute* text = StringAt(entry, keys::watermark::kText);
  record.text = text ? Widen(text->GetValue().std()) : std::u16string();
  if (const GStringAttribute* face = StringAt(entry, keys::watermark::kFaceName)) {
    const std::u16string wide = Widen(face->GetValue().std());
    // At most 31 characters are copied, which leaves the last unit of the zeroed face name as its
    // terminator.
    const size_t units = std::min<size_t>(wide.size(), LF_FACESIZE - 1);
    std::copy_n(wide.data(), units, record.font.lfFaceName);
  }
  record.font.lfCharSet = static_cast<BYTE>(ValueOr(entry, keys::watermark::kCharacterSet, 1));
  // The style is a bit mask: 5, for example, is bold and underlined.
  const int32_t style = ValueOr(entry, keys::watermark::kStyle, 0);
  record.font.lfWeight = (style & 1) ? FW_BOLD : FW_DONTCARE;
  record.font.lfItalic = (style & 2) ? 1 : 0;
  record.font.lfUnderline = (style & 4) ? 1 : 0;
  record.font.lfStrikeOut = (style & 8) ? 1 : 0;
  record.font.lfWidth = ValueOr(entry, keys::watermark::kWidth, 0);
  record.size = ValueOr(entry, keys::watermark::kSize, 0);
  record.orientation = ValueOr(entry, keys::watermark::kOrientation, 0);
  record.angle = ValueOr(entry, keys::watermark::kAngle, 0);
  record.shade = ValueOr(entry, keys::watermark::kLevel, 0);
  record.color = WatermarkColor(IsSet(entry, keys::watermark::kRed), IsSet(entry, keys::watermark::kGreen),
                                IsSet(entry, keys::watermark::kBlue), record.shade, watermarkGrey_);
  record.angleMode = ValueOr(entry, keys::watermark::kAngleMode, 0);
  record.customAngle = ValueOr(entry, keys::watermark::kCustomAngle, 0);
  return 1;
}

// Returns 1 when no watermark is due, since DocumentEvent reports a 0 as a failed page.
INT GUIDriverInstance::DrawWatermarkOnPage(HDC dc) {
  const bool due =
      watermarkMode_ == kWatermarkEveryPage || (watermarkMode_ == kWatermarkFirstPage && pageCounter_ == 1);
  if (!due) return 1;
  // Without a saved state the page's own state could not be given back: no watermark here.
  const INT saved = SaveDC(dc);
  if (saved == 0) return 1;
  // The application may have left its own origins and text alignment in the DC. The position from
  // WatermarkOrigin is the top-left corner of the text measured from the page corner, so these are
  // reset first.
  SetGraphicsMode(dc, GM_COMPATIBLE);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  const INT result = DrawWatermark(dc);
  RestoreDC(dc, saved);
  return result;
}

INT GUIDriverInstance::DrawWatermark(HDC dc) {
  if (!watermark_) return 0;
  GWatermarkRecord& record = *watermark_;
  const INT horzres = GetDeviceCaps(dc, HORZRES);
  const INT vertres = GetDeviceCaps(dc, VERTRES);
  const int32_t degrees = WatermarkDegrees(record.angleMode, record.customAngle, horzres, vertres);
  // GDI takes angles in tenths of a degree: 53 degrees become 530. In the compatible graphics mode
  // set by the caller, both fields must hold the same angle.
  record.font.lfEscapement = record.font.lfOrientation = degrees * 10;
  // Converts points to pixels: 48 points at 600 dpi give -400. The minus sign asks for that
  // character height without the internal leading.
  record.font.lfHeight = -MulDiv(record.size, GetDeviceCaps(dc, LOGPIXELSY), 72);

  const INT extra = GetTextCharacterExtra(dc);
  // With MM_TEXT one logical unit is one pixel, so the font height, the measured extent and the
  // page size share a unit. It must come before the text is measured.
  const INT mapMode = SetMapMode(dc, MM_TEXT);
  HFONT font = CreateFontIndirectW(&record.font);
  // Only the map mode has changed so far, so it is all that needs putting back here.
  if (!font) {
    if (mapMode) SetMapMode(dc, mapMode);
    return 0;
  }
  HGDIOBJ oldFont = SelectObject(dc, font);
  const COLORREF oldColor = SetTextColor(dc, record.color);
  const INT oldBackMode = SetBkMode(dc, TRANSPARENT);
  // Cleared before measuring, so that an application's own letter spacing neither widens the text
  // nor shifts its centre.
  SetTextCharacterExtra(dc, 0);

  const INT length = static_cast<INT>(record.text.size());
  SIZE extent{0, 0};
  // If measuring fails, the zero extent puts the text's corner, instead of its middle, at the page
  // centre.
  if (!GetTextExtentPoint32W(dc, record.text.data(), length, &extent)) extent = SIZE{0, 0};
  record.position = WatermarkOrigin(degrees, extent.cx, extent.cy, horzres, vertres);

  const INT clipSaved = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, horzres, vertres);
  // Must come right before the text: the record with 1 opens the watermark and carries its colour,
  // and the one with 0 further down closes it.
  static_cast<void>(SendRecord(dc, kEscapeWatermark, MakeWatermarkRecord(1, record.color), nullptr));
  ExtTextOutW(dc, record.position.x, record.position.y, 0, nullptr, record.text.data(), static_cast<UINT>(length),
              nullptr);
  // The font has to leave the DC before it is deleted, as GDI does not delete an object that is
  // still selected.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SetTextColor(dc, oldColor);
  if (mapMode) SetMapMode(dc, mapMode);
  SetTextCharacterExtra(dc, extra);
  if (oldBackMode) SetBkMode(dc, oldBackMode);
  static_cast<void>(SendRecord(dc, kEscapeWatermark, MakeWatermarkRecord(0, record.color), nullptr));
  if (clipSaved) RestoreDC(dc, clipSaved);
  return 1;
}

// Returns 1 without sending anything unless duplex and manual duplex are both on; otherwise it
// returns the raw answer to the escape.
int GUIDriverInstance::SendDuplexEscape(HDC dc, uint32_t value) {
  GAttributeComposite* settings = GetJobSettings();
  if (!IsSet(settings, kDuplexSetting) || !IsSet(settings, kManualDuplexSetting)) return 1;
  GPrivateEscapeRecord record = MakeManualDuplexRecord();
  record.value = value;
  INT answer = 0;
  static_cast<void>(SendRecord(dc, kEscapeManualDuplexFirstHalf, record, &answer));
  // The dialog appears at once only when the rendering library answers exactly 1 and the job does
  // not put it off to ENDDOCPOST. The settings cannot be null here, because the check at the top
  // has already found both values in them.
  if (value == kManualDuplexFirstHalfDone && answer == 1 && !settings->FindByKey(kInstructionsAfterDocument)) {
    static_cast<void>(ShowDuplexInstructions());
  }
  return answer;
}

// Returns 1 when the job is not manual duplex or the dialog ran, and 0 when it could not be
// created or its run returned 0.
int GUIDriverInstance::ShowDuplexInstructions() {
  GAttributeComposite* settings = GetJobSettings();
  if (!IsSet(settings, kDuplexSetting) || !IsSet(settings, kManualDuplexSetting)) return 1;
  GUIHostData* host = CreateUIData();
  if (!host) return 0;
  auto* sheet = new (std::nothrow) GCPSOSUI;
  if (!sheet) {
    DestroyUIData(host);
    return 0;
  }
  host->propertySheet = static_cast<HANDLE>(host->moduleHandle);
  // No property sheet stands behind this dialog, so the host gets the pass-through callback and
  // its own module handle as the sheet.
  host->addPage = &NonPropPageSheet;
  host->sheetKind = kInstructionsSheetKind;
  host->access = 0;
  const int16_t shown = sheet->Run(host, kUIDuplexInstructions);
  // The sheet still needs the host to tear itself down, so the host data is destroyed last.
  static_cast<void>(sheet->Destroy(host));
  delete sheet;
  DestroyUIData(host);
  if (GetAdminHandle()) {
    UseAdminHandle(0);
    static_cast<void>(CloseAdminHandle());
  }
  return shown != 0 ? 1 : 0;
}
