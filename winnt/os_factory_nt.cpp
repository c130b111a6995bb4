// The kernel OS-services factory.
#include "winnt/os_factory_nt.h"

#include "engine/core/locale_info.h"
#include "engine/platform/form_access_nt.h"
#include "engine/platform/printer_info.h"
#include "engine/platform/spooler_printer_data.h"
#include "engine/services/platform_device.h"
#include "engine/services/printer_data_access.h"
#include "engine/services/provider.h"
#include "engine/services/stream_wrapper.h"
#include "os/kit/rwfile.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/eng_image.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/eng_time.h"
#include "os/win32k/utf.h"
#include "winnt/bitmap_font_manager_nt.h"
#include "winnt/font_instance_cache_nt.h"
#include "winnt/font_metrics_nt.h"
#include "winnt/kernel_file_buffer.h"
#include "winnt/kernel_start.h"
#include "winnt/semaphore_lock.h"
#include "winnt/spooler_channel.h"
#include "winnt/unicode_nt.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// One generator for every caller, as the engine's random names expect; atomic, since jobs on
// several threads name their files at once.
std::atomic<uint32_t> randomState{1};

constexpr uint32_t kEngineVersionNt5 = 0x30000;
constexpr uint32_t kPlatformMajorNt4 = 0x40000;
constexpr uint32_t kPlatformMajorNt5 = 0x50000;
constexpr int64_t kMillisecondsPerMinute = 60000;

// A function-local static is built on first use, so callers do not depend on the order of static
// initialisation. TMPDIR is read only that once, and an unset or empty value falls back to /tmp.
// The reference lets the setter and the readers share one string.
std::u16string& DefaultTempDirectoryStore() {
  static std::u16string directory = [] {
    const char* base = std::getenv("TMPDIR");
    return Utf8ToUtf16(base && *base ? base : "/tmp");
  }();
  return directory;
}

// Where the GDI engine looks for images: only the last component counts, the folder is the
// driver directory the host names.
constexpr const char16_t* kImageDirectory = u"spool\\drivers\\w32x86\\2\\";

std::string HostPath(const RWWString& path) { return Utf16ToUtf8(path.std()); }

// The engine calls take a non-const pointer. It points into the caller's string, so it must not
// outlive that string or be written through.
LPWSTR ValueName(const RWWString& name) { return const_cast<LPWSTR>(name.data()); }

// A null device becomes a null handle, so the printer data calls below need no check of their own.
HANDLE PrinterOf(GPlatformDevice* device) { return device ? device->GetDevicePrinterHandle() : nullptr; }

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // The year is counted from March, which puts the leap day last: January and February belong to
  // the year before, so 2000-02-29 is worked out in 1999.
  year -= month <= 2;
  // Taking off 399 makes the division round down for negative years, which keeps yearOfEra within
  // 0 to 399.
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // March becomes month 0 and February month 11. The 153/5 formula then gives the days before a
  // month: April is month 1, and (153 + 2) / 5 = 31.
  unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // A 400-year era has 146097 days, and 719468 moves day zero to 1970-01-01. That date gives era 4
  // and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

GTimeFields FromEngine(const ENG_TIME_FIELDS& t) {
  GTimeFields out;
  out.year = t.usYear;
  out.month = t.usMonth;
  out.day = t.usDay;
  out.hour = t.usHour;
  out.minute = t.usMinute;
  out.second = t.usSecond;
  out.milliseconds = t.usMilliseconds;
  out.weekday = t.usWeekday;
  return out;
}

// Exit callbacks of the runtime: the recorded factory and the provider lists go at unload.
void StartOsServices() {
  // The exit list runs newest first, so the provider lists registered second are cleared before
  // the factory is destroyed. Swapping these two lines would reverse that.
  kmrt::atexit(&GOSFactory::DestroyRecorded);
  kmrt::atexit([] { GProviderRegistry::Instance().Clear(); });
}
// Construction only enters the function in the table. It runs from RuntimeStart, after the exit
// list's semaphore has been set up, which atexit acquires.
kmrt::RuntimeInitialiser osServicesInitialiser(&StartOsServices);

}  // namespace

// CreateLock answers null when the semaphore cannot be made, so the global lock may be set to null
// here.
GOSFactoryNT::GOSFactoryNT() { SetGlobalLock(CreateLock()); }

GOSFactoryNT::~GOSFactoryNT() = default;

GOSFactoryNT* GOSFactoryNT::Create() {
  // A factory that already exists is reused. If it is of another class the cast answers null and
  // that factory stays in place.
  if (GOSFactory::Instance()) return dynamic_cast<GOSFactoryNT*>(GOSFactory::Instance());
  GOSFactoryNT* factory = new (std::nothrow) GOSFactoryNT;
  SetInstance(factory);
  return factory;
}

void GOSFactoryNT::SetDefaultTempDirectory(const std::u16string& directory) { DefaultTempDirectoryStore() = directory; }

std::u16string GOSFactoryNT::DefaultTempDirectory() { return DefaultTempDirectoryStore(); }

int GOSFactoryNT::GetLocalTime(GTimeFields* local, GTimeFields* shifted, int16_t* bias) {
  ENG_TIME_FIELDS now;
  std::memset(&now, 0, sizeof now);
  EngQueryLocalTime(&now);
  // The bias is loaded once, so the value reported and the shift applied agree even if
  // SetTimeZoneBias runs meanwhile.
  const int16_t timeZoneBias = timeZoneBias_.load();
  if (bias) *bias = timeZoneBias;
  if (local) *local = FromEngine(now);
  // Every output is optional, and without the shifted time the date arithmetic is skipped.
  if (!shifted) return 1;
  // Full date arithmetic: a bias that crosses midnight changes the day, month and year too.
  int64_t days = DaysFromCivil(now.usYear, now.usMonth, now.usDay);
  // days is 64-bit, which carries the whole chain in 64 bits; the milliseconds since 1970 would
  // not fit in 32.
  int64_t milliseconds = ((days * 24 + now.usHour) * 60 + now.usMinute) * kMillisecondsPerMinute + now.usSecond * 1000 +
                         now.usMilliseconds;
  // The bias is subtracted, so a positive one gives an earlier time. With -60, 23:30 becomes 00:30
  // on the next day.
  milliseconds -= static_cast<int64_t>(timeZoneBias) * kMillisecondsPerMinute;
  *shifted = FromEngine(EngTimeFieldsFromMilliseconds(milliseconds));
  return 1;
}

void GOSFactoryNT::SetTimeZoneBias(int16_t minutes) { timeZoneBias_.store(minutes); }

GOutputChannel* GOSFactoryNT::CreateSpoolerChannel(GPlatformDevice* device) {
  if (!device) return nullptr;
  return new (std::nothrow) GSpoolerChannel(device->GetDevicePrinterHandle(), device->GetDevicePortName());
}

void GOSFactoryNT::GetPlatformVersion(GOSVersionInfo* record) {
  if (!record) return;
  record->kind = kPlatformNtKernel;
  // Engine versions below 0x30000 report major 0x40000 and all others 0x50000; the minor field
  // carries the engine version unchanged.
  record->major = engineVersion_ < kEngineVersionNt5 ? kPlatformMajorNt4 : kPlatformMajorNt5;
  record->minor = engineVersion_;
}

GUnicodeConverter* GOSFactoryNT::CreateUnicodeConverter() { return new (std::nothrow) GUnicodeConverterNT; }

GInputStreamWrapper* GOSFactoryNT::CreateMemoryInputStream(const void* buffer, size_t size, int kind) {
  return new (std::nothrow) GInputStreamWrapper(buffer, size, kind);
}

GInputStreamWrapper* GOSFactoryNT::CreateFileInputStream(const RWWString& path, int kind) {
  HANDLE module = EngLoadModule(ValueName(path));
  // A file that cannot be loaded or mapped yields a default-made wrapper, not null. Null means
  // only that the wrapper could not be allocated, so callers must tell the two cases apart.
  if (!module) return new (std::nothrow) GInputStreamWrapper;
  ULONG size = 0;
  PVOID view = EngMapModule(module, &size);
  if (!view) {
    EngFreeModule(module);
    return new (std::nothrow) GInputStreamWrapper;
  }
  // The view lasts only while the module is loaded, so the release callback travels with the
  // wrapper and holds the handle by value. If the wrapper cannot be allocated no callback exists,
  // and the module is freed here instead.
  auto* wrapper = new (std::nothrow) GInputStreamWrapper(view, size, kind, [module] { EngFreeModule(module); });
  if (!wrapper) EngFreeModule(module);
  return wrapper;
}

GOutputStreamWrapper* GOSFactoryNT::CreateMemoryOutputStream(void* buffer, size_t size, int kind) {
  std::unique_ptr<std::streambuf> memory(new (std::nothrow) GMemoryOutBuf(buffer, size));
  if (!memory) return nullptr;
  // If this allocation fails, the unique_ptr still owns the stream buffer and frees it on return.
  return new (std::nothrow) GOutputStreamWrapper(std::move(memory), kind);
}

GOutputStreamWrapper* GOSFactoryNT::CreateFileOutputStream(const RWWString& path, int kind) {
  std::unique_ptr<GKernelFileBuf> file(new (std::nothrow) GKernelFileBuf(path.data(), kind == kStreamPortable));
  // A buffer whose file did not open is dropped and the wrapper gets a null one. Unlike the memory
  // stream above, a failure here still answers a wrapper.
  if (file && !file->IsOpen()) file.reset();
  return new (std::nothrow) GOutputStreamWrapper(std::move(file), kind);
}

RWWString GOSFactoryNT::GetPrinterDataFileName(GPlatformDevice* device) {
  if (!device) return RWWString();
  LPWSTR name = EngGetPrinterDataFileName(device->GetDeviceGdiHandle());
  return name ? RWWString(name) : RWWString();
}

GLocaleInfo* GOSFactoryNT::CreateLocaleInfo() { return new (std::nothrow) GLocaleInfo; }

GBitmapFontManager* GOSFactoryNT::CreateBitmapFontManager() { return new (std::nothrow) GBitmapFontManagerNT; }

GFontMetrics* GOSFactoryNT::CreateFontMetrics() { return new (std::nothrow) GFontMetricsNT; }

GFontInstanceCache* GOSFactoryNT::CreateFontInstanceCache(GDevice* device) {
  return new (std::nothrow) GFontInstanceCacheNT(device);
}

RWWString GOSFactoryNT::GetTempDirectory(GPlatformDevice* device) {
  // The printer's own setting comes first; the process-wide default serves only when that comes
  // back empty, as it does for a missing value.
  RWWString directory = GetPrinterDataString(device, RWWString(kTempDirectoryValueName), RWWString());
  return directory.isNull() ? RWWString(DefaultTempDirectoryStore()) : directory;
}

RWWString GOSFactoryNT::GetDriverDirectory() {
  RWWString known;
  // The engine is asked only until a directory has been remembered. A failed query returns an
  // empty string without remembering it, so the next call asks again.
  if (KnownDriverDirectory(known)) return known;
  // The array's length is part of the parameter type of EngGetFilePath, hence the exact MAX_PATH +
  // 1 and the address of the whole array.
  WCHAR path[MAX_PATH + 1] = {0};
  // The handle stored at enable names the rendering library (null is the library itself).
  if (!EngGetFilePath(static_cast<HANDLE>(GetModuleHandle()), &path)) return RWWString();
  return RememberDriverDirectory(std::u16string(path, WideLength(path)));
}

void GOSFactoryNT::SeedRandom() {
  ENG_TIME_FIELDS now;
  std::memset(&now, 0, sizeof now);
  EngQueryLocalTime(&now);
  // The fields are packed without overlap: day in 5 bits from bit 27, hour in 5 from 22, minute in
  // 6 from 16, second in 6 from 10, and milliseconds, at most 999, in the low 10.
  randomState.store((uint32_t(now.usDay) << 27) | (uint32_t(now.usHour) << 22) | (uint32_t(now.usMinute) << 16) |
                    (uint32_t(now.usSecond) << 10) | uint32_t(now.usMilliseconds));
}

int GOSFactoryNT::NextRandom() {
  uint32_t state = randomState.load(std::memory_order_relaxed);
  uint32_t next = 0;
  do {
    // A failed exchange reloads state, so next must be worked out again inside the loop. Each
    // caller thus takes its own step of the sequence, even when several threads compete.
    next = state * 22695477u + 1u;
  } while (!randomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
  // The result is 15 bits, 0 to 32767, from the upper half, because the low bits of such a
  // generator repeat after short periods. From state 1, next is 22695478 and the answer 346.
  return static_cast<int>((next >> 16) & 0x7FFF);
}

int GOSFactoryNT::FileExists(const RWWString& path) {
  // Existence is judged by whether the engine can load the file as a module, so a file that is
  // there but cannot be loaded counts as missing.
  HANDLE module = EngLoadModule(ValueName(path));
  if (!module) return 0;
  EngFreeModule(module);
  return 1;
}

// Asks without touching the file: opening an existing file for writing at a size would cut
// it, and a missing one would be created by the question.
int GOSFactoryNT::FileWritable(const RWWString& path) { return RWFile::Writable(HostPath(path).c_str()) ? 1 : 0; }

// The file is created exclusively and never through a link, so another process cannot slip in
// between the check and the use of a temporary name.
int GOSFactoryNT::ReserveFileName(const RWWString& path) {
  return RWFile::CreateExclusive(HostPath(path).c_str()) ? 1 : 0;
}

char16_t GOSFactoryNT::GetPathSeparator() const { return u'/'; }

void GOSFactoryNT::SetEngineVersion(uint32_t version) { engineVersion_ = version; }

GPrinterDataAccessor* GOSFactoryNT::CreatePrinterDataAccessor(GPlatformDevice* device) {
  return new (std::nothrow) GPrinterDataAccessor(device);
}

int GOSFactoryNT::SetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t value) {
  // This and the printer data calls below each build a short-lived accessor on the device's
  // printer handle, so the factory itself keeps no printer data between calls.
  return GSpoolerPrinterData(PrinterOf(device)).SetInt(name, value);
}

int GOSFactoryNT::SetPrinterDataString(GPlatformDevice* device, const RWWString& name, const RWWString& value) {
  return GSpoolerPrinterData(PrinterOf(device)).SetString(name, value);
}

int GOSFactoryNT::SetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, const void* bytes,
                                       uint32_t size) {
  return GSpoolerPrinterData(PrinterOf(device)).SetBinary(name, bytes, size);
}

uint32_t GOSFactoryNT::GetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t defaultValue) {
  return GSpoolerPrinterData(PrinterOf(device)).GetInt(name, defaultValue);
}

RWWString GOSFactoryNT::GetPrinterDataString(GPlatformDevice* device, const RWWString& name,
                                             const RWWString& defaultValue) {
  return GSpoolerPrinterData(PrinterOf(device)).GetString(name, defaultValue);
}

int GOSFactoryNT::GetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, void* buffer,
                                       uint32_t bufferSize, uint32_t* size) {
  return GSpoolerPrinterData(PrinterOf(device)).GetBinary(name, buffer, bufferSize, size);
}

GLock* GOSFactoryNT::CreateLock() {
  auto* lock = new (std::nothrow) GSemaphoreLock;
  // A lock object without a working semaphore is discarded, so callers need to test only for null.
  if (lock && !lock->IsValid()) {
    delete lock;
    return nullptr;
  }
  return lock;
}

int GOSFactoryNT::GetPrinterInfo(HANDLE printer, GPrinterInfo& info) { return CopyPrinterInfo2(printer, info); }

GFormAccess* GOSFactoryNT::CreateFormAccess(HANDLE printer) { return new (std::nothrow) GSpoolerFormAccess(printer); }

void* GOSFactoryNT::LoadImage(const RWWString& fileName) {
  std::u16string path = std::u16string(kImageDirectory) + fileName.std();
  return EngLoadImage(const_cast<char16_t*>(path.c_str()));
}

void* GOSFactoryNT::FindImageExport(void* image, const char* name) {
  // Null is accepted here and in UnloadImage, so the result of a failed LoadImage can be passed on
  // unchecked.
  return image && name ? EngFindImageProcAddress(image, const_cast<char*>(name)) : nullptr;
}

void GOSFactoryNT::UnloadImage(void* image) {
  if (image) EngUnloadImage(image);
}

int GOSFactoryNT::AnsiToWide(const char* bytes, size_t count, std::u16string& out) {
  // File contents and text use the ANSI code page here, while the path conversions below use
  // UTF-8. Mixing the pairs would garble names outside ASCII.
  return CodePageToUtf16(CP_ACP, bytes, count, out) ? 1 : 0;
}

int GOSFactoryNT::WideToAnsi(const char16_t* text, size_t count, std::string& out) {
  return CodePageFromUtf16(CP_ACP, text, count, out) ? 1 : 0;
}

int GOSFactoryNT::PathToHostName(const char16_t* path, size_t count, std::string& out) {
  // The count bounds the text, so it need not be terminated. Null gives an empty name, and the
  // answer is 1 in either case.
  out = path ? HostPath(RWWString(path, count)) : std::string();
  return 1;
}

int GOSFactoryNT::HostNameToPath(const char* name, size_t count, std::u16string& out) {
  out = name ? Utf8ToUtf16(std::string(name, count)) : std::u16string();
  return 1;
}
