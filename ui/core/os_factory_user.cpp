// The user-mode OS-services factory.
#include "ui/core/os_factory_user.h"

#include "engine/core/locale_info.h"
#include "engine/devices/device.h"
#include "engine/platform/form_access_nt.h"
#include "engine/platform/printer_info.h"
#include "engine/platform/spooler_printer_data.h"
#include "engine/services/printer_data_access.h"
#include "engine/services/stream_wrapper.h"
#include "os/base/read_in_blocks.h"
#include "os/kit/rwfile.h"
#include "os/win32/clock.h"
#include "os/win32/code_page.h"
#include "os/win32/environment.h"
#include "os/win32/files.h"
#include "os/win32/handles.h"
#include "os/win32/modules.h"
#include "os/win32/profile.h"
#include "os/win32/registry.h"
#include "os/win32/threads.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "ui/core/platform_version.h"
#include "ui/core/user_semaphore_lock.h"

#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace {

// Answers the engine's requests for system services through Win32-style calls and, for file
// streams, host calls that take UTF-8 paths. A printer-data request turns the device into a handle
// and passes it to a GSpoolerPrinterData; int and binary requests put a CallPrinter in between,
// which can open the printer by name for that one call. Failures come back as 0, null, an empty
// value or the caller's default. State that outlives a call includes the temporary-folder store,
// the remembered driver directory, the random state under randomLock_ and the global lock set at
// construction. LoadImage depends on GetDriverDirectory, which needs the module handle stored
// beforehand.
constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int kDaylightMinutes = 60;
// The runtime library's generator: a linear congruence whose bits 16-30 are the number.
constexpr uint32_t kRandomMultiplier = 214013;
constexpr uint32_t kRandomIncrement = 2531011;
// win.ini values are read into buffers of this many bytes.
constexpr DWORD kProfileValueBytes = 128;
constexpr DWORD kEnvironmentUnits = 32768;
constexpr DWORD kModulePathUnits = 260;
constexpr mode_t kFilePermission = 0644;

// One string shared by the whole process. The lambda runs on the first call only, so a later
// change to TMPDIR has no effect, and an empty TMPDIR counts as unset. SetDefaultTempDirectory
// writes through the returned reference.
std::u16string& DefaultTempDirectoryStore() {
  static std::u16string directory = [] {
    const char* base = std::getenv("TMPDIR");
    return Utf8ToUtf16(base && *base ? base : "/tmp");
  }();
  return directory;
}

// Host file calls take UTF-8 bytes, while CreateFileW, as in FileExists, takes the UTF-16 path
// unchanged.
std::string HostPath(const RWWString& path) { return Utf16ToUtf8(path.std()); }

// The source is built from whole seconds, so the milliseconds are set to 0 rather than carried
// over.
GTimeFields FromRuntime(const ENG_TIME_FIELDS& t) {
  GTimeFields out;
  out.year = t.usYear;
  out.month = t.usMonth;
  out.day = t.usDay;
  out.hour = t.usHour;
  out.minute = t.usMinute;
  out.second = t.usSecond;
  out.milliseconds = 0;
  out.weekday = t.usWeekday;
  return out;
}

// A printer handle for one printer-data call: the device's own, or one opened by the device's
// printer name and closed again at the end of the call.
class CallPrinter {
 public:
  // A handle passed in is used as it is and never closed here. With none, a device that is null,
  // is no GDevice or has no name leaves the handle null, and get() then answers null to the
  // caller.
  CallPrinter(HANDLE own, GPlatformDevice* device) : handle_(own) {
    if (handle_) return;
    GDevice* named = dynamic_cast<GDevice*>(device);
    if (!named || named->GetPrinterName().isNull()) return;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, kPrinterAllAccess};
    if (OpenPrinterW(named->GetPrinterName().data(), &handle_, &defaults)) {
      opened_ = true;
    } else {
      // Resets whatever the failed open may have left, so that get() gives either a usable handle
      // or null.
      handle_ = nullptr;
    }
  }
  ~CallPrinter() {
    if (opened_) ClosePrinter(handle_);
  }
  // A copy would close the same opened handle a second time.
  CallPrinter(const CallPrinter&) = delete;
  CallPrinter& operator=(const CallPrinter&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  bool opened_ = false;
};

// The shared printer-data reader's calls take the GDI engine's non-const names; the spooler
// client's only read them.
DWORD GetPrinterDataUser(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  return GetPrinterDataW(printer, name, type, data, size, needed);
}

DWORD SetPrinterDataUser(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size) {
  return SetPrinterDataW(printer, name, type, data, size);
}

GSpoolerPrinterData PrinterData(HANDLE printer) {
  // Static, so the table of calls outlives each reader returned from here.
  static const GPrinterDataCalls calls{&GetPrinterDataUser, &SetPrinterDataUser};
  return GSpoolerPrinterData(printer, calls);
}

// The form reader's call takes the GDI engine's non-const name; GetFormW only reads it.
BOOL GetFormUser(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return GetFormW(printer, name, level, buffer, size, needed);
}

const GSpoolerFormCalls& UserFormCalls() {
  static const GSpoolerFormCalls calls{&EnumFormsW, &GetFormUser};
  return calls;
}

// An environment variable, empty when it is unset or empty.
std::u16string Environment(const char16_t* name) {
  std::vector<char16_t> value(kEnvironmentUnits, u'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), kEnvironmentUnits);
  // On success the length leaves out the terminator, so 32767 is the longest value that fits. A
  // larger answer is the size that would have been needed, with no usable text in the buffer; such
  // a value is treated as unset.
  if (length == 0 || length >= kEnvironmentUnits) return std::u16string();
  return std::u16string(value.data(), length);
}

std::string ProfileString(const char* key, const char* defaultValue) {
  char value[kProfileValueBytes] = {0};
  // The size includes the terminator, so a longer value is cut to 127 bytes.
  GetProfileStringA("Intl", key, defaultValue, value, kProfileValueBytes);
  return value;
}

int ProfileInt(const char* key, int defaultValue) {
  return static_cast<int>(GetProfileIntA("Intl", key, defaultValue));
}

}  // namespace

// A virtual call made in a constructor stops at this class, so an override of CreateLock in a
// derived factory is not used here. If the lock cannot be made, null is what gets recorded.
GOSFactoryUser::GOSFactoryUser() { SetGlobalLock(CreateLock()); }

GOSFactoryUser::~GOSFactoryUser() = default;

void GOSFactoryUser::SetDefaultTempDirectory(const std::u16string& directory) {
  DefaultTempDirectoryStore() = directory;
}

std::u16string GOSFactoryUser::DefaultTempDirectory() { return DefaultTempDirectoryStore(); }

HANDLE GOSFactoryUser::PrinterHandleOf(GPlatformDevice* device) {
  // A null device, or one that is no GDevice, reaches GetPrinterHandle as null, so each
  // implementation of it has to accept null.
  return GetPrinterHandle(dynamic_cast<GDevice*>(device));
}

// Each output is optional and is cleared before the clock is read, so a return of 0 leaves
// defaults and no stale time behind.
int GOSFactoryUser::GetLocalTime(GTimeFields* local, GTimeFields* shifted, int16_t* bias) {
  if (local) *local = GTimeFields();
  if (shifted) *shifted = GTimeFields();
  if (bias) *bias = 0;
  RUNTIME_TIMEB now;
  std::memset(&now, 0, sizeof now);
  RuntimeFtime(&now);
  if (now.time == 0) return 0;
  // Minutes west of UTC, daylight saving included.
  int64_t offset = now.timezone - (now.dstflag ? kDaylightMinutes : 0);
  // With timezone 300 and no daylight saving, the offset is 300: local time is 18000 seconds
  // behind now.time and the bias is -300. With daylight saving the offset is 240, the difference
  // 14400 seconds and the bias -240. Adding the offset back for the shifted time restores now.time
  // exactly.
  int64_t localSeconds = now.time - offset * kSecondsPerMinute;
  if (local) *local = FromRuntime(EngTimeFieldsFromMilliseconds(localSeconds * kMillisecondsPerSecond));
  // The whole date moves with the offset, not the hour alone.
  if (shifted) {
    *shifted = FromRuntime(
        EngTimeFieldsFromMilliseconds((localSeconds + offset * kSecondsPerMinute) * kMillisecondsPerSecond));
  }
  if (bias) *bias = static_cast<int16_t>(-offset);
  return 1;
}

void GOSFactoryUser::GetPlatformVersion(GOSVersionInfo* record) {
  if (!record) return;
  *record = GOSVersionInfo();
  // Clears the record a second time on failure, so fields filled in before the query gave up do
  // not reach the caller.
  if (!QueryPlatformVersion(record)) *record = GOSVersionInfo();
}

GInputStreamWrapper* GOSFactoryUser::CreateMemoryInputStream(const void* buffer, size_t size, int kind) {
  return new (std::nothrow) GInputStreamWrapper(buffer, size, kind);
}

GInputStreamWrapper* GOSFactoryUser::CreateFileInputStream(const RWWString& path, int kind) {
  // The bytes are on the heap because the stream still reads them after this method has returned.
  // Ownership passes to the wrapper through the callback, which deletes them.
  auto* bytes = new (std::nothrow) std::vector<char>();
  if (!bytes) return nullptr;
  // A file that cannot be opened or read gives an empty stream.
  if (!readinblocks::ReadWholeFile(HostPath(path), *bytes)) {
    delete bytes;
    // An unreadable file still yields a wrapper, which keeps null as the sign of a failed
    // allocation.
    return new (std::nothrow) GInputStreamWrapper;
  }
  auto* wrapper = new (std::nothrow) GInputStreamWrapper(bytes->data(), bytes->size(), kind, [bytes] { delete bytes; });
  // Without a wrapper nothing would ever run the callback, so the bytes are freed here.
  if (!wrapper) delete bytes;
  return wrapper;
}

GOutputStreamWrapper* GOSFactoryUser::CreateMemoryOutputStream(void* buffer, size_t size, int kind) {
  // Held by a unique_ptr so that the stream buffer is freed even when the wrapper cannot be
  // allocated.
  std::unique_ptr<std::streambuf> memory(new (std::nothrow) GMemoryOutBuf(buffer, size));
  if (!memory) return nullptr;
  return new (std::nothrow) GOutputStreamWrapper(std::move(memory), kind);
}

GOutputStreamWrapper* GOSFactoryUser::CreateFileOutputStream(const RWWString& path, int kind) {
  std::string host = HostPath(path);
  // Made here first, so that a new file gets permission 0644 whatever the process's mask.
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFilePermission);
  // Stays null if either open fails or the filebuf cannot be allocated; the wrapper is then made
  // without a stream. The descriptor only creates or empties the file, and the filebuf opens it
  // again by name for the writing.
  std::unique_ptr<std::filebuf> file;
  if (fd >= 0) {
    ::close(fd);
    file.reset(new (std::nothrow) std::filebuf);
    if (file && !file->open(host, std::ios::out | std::ios::trunc | std::ios::binary)) file.reset();
  }
  return new (std::nothrow) GOutputStreamWrapper(std::move(file), kind);
}

// Numbers are read first and texts after them, each falling back by itself, so a section with only
// some keys gives a mix of stored and United States values. Each c_str() is valid only until its
// setter returns, because the string behind it is a temporary.
GLocaleInfo* GOSFactoryUser::CreateLocaleInfo() {
  GLocaleInfo* locale = new (std::nothrow) GLocaleInfo;
  if (!locale) return nullptr;
  locale->SetCountryCode(ProfileInt("iCountry", 1));
  locale->SetCurrencyDigits(ProfileInt("iCurrDigits", 2));
  locale->SetCurrencyFormat(ProfileInt("iCurrency", 0));
  locale->SetDateOrder(ProfileInt("iDate", 0));
  locale->SetDecimalDigits(ProfileInt("iDigits", 2));
  locale->SetLeadingZero(ProfileInt("iLZero", 1));
  locale->SetMeasure(ProfileInt("iMeasure", 1));
  locale->SetNegativeCurrency(ProfileInt("iNegCurr", 1));
  locale->SetTimeFormat(ProfileInt("iTime", 0));
  locale->SetTimeLeadingZero(ProfileInt("iTLZero", 0));
  // The digits of 0409, read as a decimal number.
  locale->SetLocale(ProfileInt("Locale", 409));
  locale->SetAmDesignator(ProfileString("s1159", "AM").c_str());
  locale->SetPmDesignator(ProfileString("s2359", "PM").c_str());
  locale->SetCountryName(ProfileString("sCountry", "United States").c_str());
  locale->SetCurrencySymbol(ProfileString("sCurrency", "$").c_str());
  locale->SetDateSeparator(ProfileString("sDate", "/").c_str());
  locale->SetDecimalSeparator(ProfileString("sDecimal", ".").c_str());
  locale->SetLanguage(ProfileString("sLanguage", "ENU").c_str());
  locale->SetListSeparator(ProfileString("sList", ",").c_str());
  locale->SetLongDateFormat(ProfileString("sLongDate", "dddd, MMMM dd, yyyy").c_str());
  locale->SetShortDateFormat(ProfileString("sShortDate", "M/d/yy").c_str());
  locale->SetThousandSeparator(ProfileString("sThousand", ",").c_str());
  locale->SetTimeSeparator(ProfileString("sTime", ":").c_str());
  return locale;
}

// "\SystemRoot\System32\Spool\Printers", the last resort on Windows, is an object path that no
// file call opens; the host's default folder stands in its place.
RWWString GOSFactoryUser::GetTempDirectory(GPlatformDevice* device) {
  // The null default marks a missing value. String reads do not open the printer by name, so a
  // device without a handle moves on to the environment.
  RWWString directory = GetPrinterDataString(device, RWWString(kUserTempDirectoryValueName), RWWString());
  if (!directory.isNull()) return directory;
  for (const char16_t* variable : {u"TMP", u"TEMP"}) {
    std::u16string value = Environment(variable);
    if (!value.empty()) return RWWString(value);
  }
  return RWWString(DefaultTempDirectoryStore());
}

RWWString GOSFactoryUser::GetDriverDirectory() {
  RWWString known;
  if (KnownDriverDirectory(known)) return known;
  WCHAR path[kModulePathUnits + 1] = {0};
  DWORD length = GetModuleFileNameW(static_cast<HMODULE>(GetModuleHandle()), path, kModulePathUnits);
  // A path that does not fit is cut and reported with the full buffer size, so 260 means a
  // truncated name. Neither failure is remembered, and the next call tries again.
  if (length == 0 || length >= kModulePathUnits) return RWWString();
  return RememberDriverDirectory(std::u16string(path, length));
}

// The seed counts whole seconds, so two calls within the same second restart the same sequence.
// The clock is read before the lock is taken, which keeps the locked part to one assignment.
void GOSFactoryUser::SeedRandom() {
  RUNTIME_TIMEB now;
  std::memset(&now, 0, sizeof now);
  RuntimeFtime(&now);
  std::lock_guard<std::mutex> guard(randomLock_);
  randomState_ = static_cast<uint32_t>(now.time);
}

// The unsigned arithmetic wraps modulo 2^32, as the generator requires, and the result lies in 0
// to 32767. From the initial state 1 the new state is 214013 + 2531011 = 2745024, and shifting it
// right by 16 gives 41. The lock covers both update and read, so two threads do not draw from the
// same step.
int GOSFactoryUser::NextRandom() {
  std::lock_guard<std::mutex> guard(randomLock_);
  randomState_ = randomState_ * kRandomMultiplier + kRandomIncrement;
  return static_cast<int>((randomState_ >> 16) & 0x7FFF);
}

int GOSFactoryUser::FileExists(const RWWString& path) {
  // Access 0 with OPEN_EXISTING only probes the name: no right to read or write is asked for and
  // no file is created.
  HANDLE file = CreateFileW(path.data(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == InvalidHandleValue()) return 0;
  CloseHandle(file);
  return 1;
}

// Creating the file to see whether it can be created would empty a file that exists.
int GOSFactoryUser::FileWritable(const RWWString& path) { return RWFile::Writable(HostPath(path).c_str()) ? 1 : 0; }

// Created exclusively and never through a link, so another process cannot take the name
// between the check and its use.
int GOSFactoryUser::ReserveFileName(const RWWString& path) {
  // A name that is already taken gives 0 as well, so the caller has to try another one.
  return RWFile::CreateExclusive(HostPath(path).c_str()) ? 1 : 0;
}

char16_t GOSFactoryUser::GetPathSeparator() const { return u'/'; }

GPrinterDataAccessor* GOSFactoryUser::CreatePrinterDataAccessor(GPlatformDevice* device) {
  return new (std::nothrow) GPrinterDataAccessor(device);
}

int GOSFactoryUser::SetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t value) {
  // The local object lives until the return value has been computed, so a printer opened by name
  // is closed only after the spooler call is done. The other int and binary methods rely on the
  // same order.
  CallPrinter printer(PrinterHandleOf(device), device);
  return PrinterData(printer.get()).SetInt(name, value);
}

int GOSFactoryUser::SetPrinterDataString(GPlatformDevice* device, const RWWString& name, const RWWString& value) {
  // Takes the device's handle directly, without a CallPrinter, so no printer is opened by name for
  // a string.
  return PrinterData(PrinterHandleOf(device)).SetString(name, value);
}

int GOSFactoryUser::SetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, const void* bytes,
                                         uint32_t size) {
  CallPrinter printer(PrinterHandleOf(device), device);
  return PrinterData(printer.get()).SetBinary(name, bytes, size);
}

uint32_t GOSFactoryUser::GetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t defaultValue) {
  CallPrinter printer(PrinterHandleOf(device), device);
  return PrinterData(printer.get()).GetInt(name, defaultValue);
}

RWWString GOSFactoryUser::GetPrinterDataString(GPlatformDevice* device, const RWWString& name,
                                               const RWWString& defaultValue) {
  return PrinterData(PrinterHandleOf(device)).GetString(name, defaultValue);
}

int GOSFactoryUser::GetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, void* buffer,
                                         uint32_t bufferSize, uint32_t* size) {
  CallPrinter printer(PrinterHandleOf(device), device);
  return PrinterData(printer.get()).GetBinary(name, buffer, bufferSize, size);
}

// Asks for type and size first, then reads into a buffer of that size. The result starts as the
// default and is replaced only when both queries succeed with REG_SZ, so every other path answers
// the default.
RWWString GOSFactoryUser::GetRegistryString(const RWWString& key, const RWWString& valueName,
                                            const RWWString& defaultValue) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.data(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return defaultValue;
  DWORD type = 0, size = 0;
  RWWString value = defaultValue;
  if (RegQueryValueExW(opened, valueName.data(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size != 0) {
    // The extra unit guarantees a terminator, because a registry string may be stored without one.
    // Six bytes holding three characters give 4 units, the last still zero; an odd size of 7 also
    // gives 4, enough for all its bytes.
    std::vector<char16_t> text(size / 2 + 1, u'\0');
    // The value can change between the two calls, so the type is checked again. One that has grown
    // no longer fits the size passed in, and the query fails.
    if (RegQueryValueExW(opened, valueName.data(), nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      value = RWWString(text.data());
    }
  }
  RegCloseKey(opened);
  return value;
}

uint32_t GOSFactoryUser::GetRegistryInt(const RWWString& key, const RWWString& valueName, uint32_t defaultValue) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.data(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return defaultValue;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG result = RegQueryValueExW(opened, valueName.data(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(opened);
  // The size check rejects a value marked REG_DWORD but stored with fewer than 4 bytes; a longer
  // one already fails the query, since only 4 bytes are offered.
  return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : defaultValue;
}

int GOSFactoryUser::RegistryKeyExists(const RWWString& key) {
  HKEY opened = nullptr;
  // Opening asks for KEY_READ, so a key that exists but may not be read also counts as missing.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.data(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return 0;
  RegCloseKey(opened);
  return 1;
}

GLock* GOSFactoryUser::CreateLock() {
  auto* lock = new (std::nothrow) GUserSemaphoreLock;
  // The object can exist without a working semaphore behind it, so callers get either a usable
  // lock or null.
  if (lock && !lock->IsValid()) {
    delete lock;
    return nullptr;
  }
  return lock;
}

int GOSFactoryUser::GetPrinterInfo(HANDLE printer, GPrinterInfo& info) {
  return CopyPrinterInfo2(printer, info, &GetPrinterW);
}

// The caller owns the handle and gives it back through ClosePrinterByName. No access is named
// here, unlike CallPrinter, which asks for kPrinterAllAccess.
HANDLE GOSFactoryUser::OpenPrinterByName(const RWWString& name) {
  HANDLE printer = nullptr;
  if (name.isNull() || !OpenPrinterW(name.data(), &printer, nullptr)) return nullptr;
  return printer;
}

void GOSFactoryUser::ClosePrinterByName(HANDLE printer) {
  // A handle that does not close is the spooler's to forget; nothing here depends on it.
  if (printer) static_cast<void>(ClosePrinter(printer));
}

GFormAccess* GOSFactoryUser::CreateFormAccess(HANDLE printer) {
  return new (std::nothrow) GSpoolerFormAccess(printer, UserFormCalls());
}

void* GOSFactoryUser::LoadImage(const RWWString& fileName) {
  RWWString directory = GetDriverDirectory();
  // Nothing is loaded without a directory, because a bare file name would leave LoadLibraryW to
  // its own search order.
  if (directory.isNull()) return nullptr;
  std::u16string path = directory.std() + GetPathSeparator() + fileName.std();
  return LoadLibraryW(path.c_str());
}

void* GOSFactoryUser::FindImageExport(void* image, const char* name) {
  if (!image || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(image), name));
}

void GOSFactoryUser::UnloadImage(void* image) {
  if (image) FreeLibrary(static_cast<HMODULE>(image));
}

int GOSFactoryUser::EnablesAddonImages() const { return 0; }

// Measures first, then converts. As the count is explicit, no terminator is added and embedded
// nulls are converted like other characters. In code page 932, three bytes made of one single-byte
// and one double-byte character give 2 units.
int GOSFactoryUser::AnsiToWide(const char* bytes, size_t count, std::u16string& out) {
  out.clear();
  // Empty text is handled apart because MultiByteToWideChar treats a length of 0 as an error.
  if (count == 0) return 1;
  // The conversion takes an int length, so a larger count would change its value in the cast.
  if (!bytes || count > INT_MAX) return 0;
  int units = MultiByteToWideChar(GetACP(), 0, bytes, static_cast<int>(count), nullptr, 0);
  if (units <= 0) return 0;
  out.resize(static_cast<size_t>(units));
  return MultiByteToWideChar(GetACP(), 0, bytes, static_cast<int>(count), &out[0], units) == units ? 1 : 0;
}

// Host names are UTF-8 whatever the ANSI code page, unlike the result of WideToAnsi. A null path
// gives an empty name and still answers 1.
int GOSFactoryUser::PathToHostName(const char16_t* path, size_t count, std::string& out) {
  out = path ? HostPath(RWWString(path, count)) : std::string();
  return 1;
}

int GOSFactoryUser::HostNameToPath(const char* name, size_t count, std::u16string& out) {
  out = name ? Utf8ToUtf16(std::string(name, count)) : std::u16string();
  return 1;
}

// Mirrors AnsiToWide, with the same two passes and the same limits on count. The two null
// arguments select the code page's default character for text it cannot represent and leave that
// unreported, so a result of 1 does not promise that converting back restores the text.
int GOSFactoryUser::WideToAnsi(const char16_t* text, size_t count, std::string& out) {
  out.clear();
  if (count == 0) return 1;
  if (!text || count > INT_MAX) return 0;
  int bytes = WideCharToMultiByte(GetACP(), 0, text, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return 0;
  out.resize(static_cast<size_t>(bytes));
  return WideCharToMultiByte(GetACP(), 0, text, static_cast<int>(count), &out[0], bytes, nullptr, nullptr) == bytes ? 1
                                                                                                                    : 0;
}
