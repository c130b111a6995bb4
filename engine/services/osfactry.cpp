// The OS-services factory base: the singleton, locks made once, unique file names and the
// stored engine objects in printer data.
#include "engine/services/osfactry.h"

#include "engine/core/persistent.h"
#include "engine/services/stream_wrapper.h"
#include "os/kit/rwcollect.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// The two pointers are set apart: SetInstance decides what Instance() hands out, while the
// constructor records what DestroyRecorded deletes. Constructing a factory alone does not make it
// reachable through Instance().
GOSFactory* instance = nullptr;
GOSFactory* recorded = nullptr;
// Only the pointer is kept, so the streamer must stay alive while it is installed.
const GStoredObjectStreamer* storedObjectStreamer = nullptr;

constexpr const char* kSourceName = "osfactry";
// Buffers tried for one stored object: 1.5, 3 and 6 times its store size.
constexpr int kStoreAttempts = 3;

// The byte buffers of stored objects come from the factory's allocator.
struct FactoryBuffer {
  // A size of 0 allocates nothing and leaves `bytes` null, which the users of the buffer treat as
  // a failed allocation.
  FactoryBuffer(GOSFactory* factory, size_t size)
      : factory(factory), bytes(size ? factory->Allocate(size) : nullptr), size(size) {}
  // The memory goes back to the factory it came from, so a platform that replaces Allocate must
  // replace Free to match.
  ~FactoryBuffer() { factory->Free(bytes); }
  FactoryBuffer(const FactoryBuffer&) = delete;
  FactoryBuffer& operator=(const FactoryBuffer&) = delete;
  GOSFactory* factory;
  void* bytes;
  size_t size;
};

}  // namespace

GOSFactory::GOSFactory() {
  // A new factory replaces the one before it.
  if (recorded && recorded != this) delete recorded;
  // This must follow the delete: the old factory's destructor sets `recorded` to null.
  recorded = this;
}

GOSFactory::~GOSFactory() {
  delete globalLock_;
  globalLock_ = nullptr;
  // Each pointer is cleared only while it still names this factory, so deleting an older one does
  // not unset its successor.
  if (recorded == this) recorded = nullptr;
  if (instance == this) instance = nullptr;
}

GOSFactory* GOSFactory::Instance() { return instance; }

void GOSFactory::SetInstance(GOSFactory* factory) { instance = factory; }

void GOSFactory::DestroyRecorded() {
  GOSFactory* factory = recorded;
  // Cleared first, so nothing finds the factory through `recorded` while it is being destroyed.
  // Its destructor still clears `instance`.
  recorded = nullptr;
  delete factory;
}

// Takes ownership of the lock and deletes the one before it, so nobody may hold the old lock and
// the caller must not pass the installed one again.
void GOSFactory::SetGlobalLock(GLock* lock) {
  delete globalLock_;
  globalLock_ = lock;
}

void GOSFactory::SetStoredObjectStreamer(const GStoredObjectStreamer* streamer) { storedObjectStreamer = streamer; }

// Null or 0 from the base bodies here and below means that the service is not available; callers
// such as WriteStoredObject test for it.
GDevice* GOSFactory::CreateUIInstance(const GPrinterIdentity*) { return nullptr; }
GDevice* GOSFactory::CreateDevice(const GPrinterIdentity*) { return nullptr; }
GDevice* GOSFactory::CreateErrorDevice(GDevice* device) { return device; }
GFontInstanceCache* GOSFactory::CreateFontInstanceCache(GDevice*) { return nullptr; }
int GOSFactory::GetLocalTime(GTimeFields*, GTimeFields*, int16_t*) { return 0; }
void GOSFactory::SetTimeZoneBias(int16_t) {}
GOutputChannel* GOSFactory::CreateSpoolerChannel(GPlatformDevice*) { return nullptr; }
void GOSFactory::GetPlatformVersion(GOSVersionInfo* record) {
  if (record) record->Initialise();
}
GBitmapFontManager* GOSFactory::CreateBitmapFontManager() { return nullptr; }
GFontMetrics* GOSFactory::CreateFontMetrics() { return nullptr; }
GUnicodeConverter* GOSFactory::CreateUnicodeConverter() { return nullptr; }
GInputStreamWrapper* GOSFactory::CreateMemoryInputStream(const void*, size_t, int) { return nullptr; }
GInputStreamWrapper* GOSFactory::CreateFileInputStream(const RWWString&, int) { return nullptr; }
GOutputStreamWrapper* GOSFactory::CreateMemoryOutputStream(void*, size_t, int) { return nullptr; }
GOutputStreamWrapper* GOSFactory::CreateFileOutputStream(const RWWString&, int) { return nullptr; }

// Looks twice: once without the global lock for the usual case, and again under it, because two
// threads may both have seen null and the second must not make another lock.
void GOSFactory::CreateLockOnce(GLock*& lock) {
  // Jobs on other threads look at the pointer without the global lock: the look and the store
  // are atomic, so a thread that finds the lock made also finds it whole.
  if (__atomic_load_n(&lock, __ATOMIC_ACQUIRE)) return;
  AcquireReporting(globalLock_, kSourceName, kOsFactoryAcquireLine);
  // The relaxed look is enough because the global lock orders it; the release store pairs with the
  // acquire look above. When CreateLock answers null the pointer stays null and the next call
  // tries again.
  if (!__atomic_load_n(&lock, __ATOMIC_RELAXED)) __atomic_store_n(&lock, CreateLock(), __ATOMIC_RELEASE);
  ReleaseReporting(globalLock_, kSourceName, kOsFactoryReleaseLine);
}

void GOSFactory::SetModuleHandle(void* handle) { moduleHandle_ = handle; }
void* GOSFactory::GetModuleHandle() const { return moduleHandle_; }
RWWString GOSFactory::GetPrinterDataFileName(GPlatformDevice*) { return RWWString(); }
GLocaleInfo* GOSFactory::CreateLocaleInfo() { return nullptr; }
RWWString GOSFactory::GetTempDirectory(GPlatformDevice*) { return RWWString(); }

// Leaves `directory` untouched when the answer is 0, and copies under the mutex so that a
// concurrent RememberDriverDirectory cannot change the string midway.
bool GOSFactory::KnownDriverDirectory(RWWString& directory) {
  std::lock_guard<std::mutex> guard(driverDirectoryLock_);
  if (driverDirectoryKnown_) directory = driverDirectory_;
  return driverDirectoryKnown_;
}

RWWString GOSFactory::RememberDriverDirectory(const std::u16string& modulePath) {
  // "C:\drv\x.dll" gives "C:\drv". A path without a separator gives an empty directory, which
  // still counts as known afterwards.
  const size_t cut = modulePath.rfind(GetPathSeparator());
  RWWString directory(cut == std::u16string::npos ? std::u16string() : modulePath.substr(0, cut));
  std::lock_guard<std::mutex> guard(driverDirectoryLock_);
  driverDirectory_ = directory;
  driverDirectoryKnown_ = true;
  return directory;
}
RWWString GOSFactory::GetDriverDirectory() { return RWWString(); }

RWWString GOSFactory::MakeUniqueFileName(const RWWString& directory, const RWWString& nameTemplate,
                                         int mustBeWritable) {
  std::u16string pattern = nameTemplate.isNull() ? GetTempNameTemplate().std() : nameTemplate.std();
  // A template of 260 units or more is cut to 259; the directory does not count towards this
  // limit.
  if (pattern.size() >= kUniqueNameTemplateUnits) pattern.resize(kUniqueNameTemplateUnits - 1);
  std::u16string prefix = directory.std();
  char16_t separator = GetPathSeparator();
  // "C:\tmp" and "C:\tmp\" give the same prefix, and an empty directory gives a bare file name.
  if (!prefix.empty() && prefix.back() != separator) prefix += separator;

  // Seeded once per call and not per try, since seeding again inside the loop could bring back the
  // name just refused.
  SeedRandom();
  // Bounded: a directory where every name is taken, or that cannot be written, must not hang
  // the caller.
  for (int attempt = 0; attempt < kUniqueNameTries; ++attempt) {
    std::u16string name = prefix;
    for (char16_t c : pattern) {
      if (c != u'&') {
        name += c;
        continue;
      }
      // Remainder 7 gives '7', 10 gives 'A' and 35 gives 'Z'. NextRandom must not answer a
      // negative number, or the character falls outside this range.
      int v = NextRandom() % 36;
      name += static_cast<char16_t>(v < 10 ? u'0' + v : u'A' + v - 10);
    }
    RWWString candidate(name);
    // Any answer but 0 counts as taken. A template without '&' makes the same name on each try.
    if (FileExists(candidate) != 0) continue;
    // Here the name was merely free at the time of the look; nothing holds it for the caller.
    if (!mustBeWritable) return candidate;
    // Reserving comes last because it may create the file. If somebody else took the name since
    // the look, it fails and the loop tries another.
    if (FileWritable(candidate) == 1 && ReserveFileName(candidate) == 1) return candidate;
  }
  return RWWString();
}

int GOSFactory::ReserveFileName(const RWWString&) { return 1; }
void GOSFactory::SeedRandom() {}
int GOSFactory::NextRandom() { return 0; }
int GOSFactory::FileExists(const RWWString&) { return 0; }
int GOSFactory::FileWritable(const RWWString&) { return 0; }
char16_t GOSFactory::GetPathSeparator() const { return u'\\'; }
RWWString GOSFactory::GetTempNameTemplate() const { return RWWString(kTempNameTemplate); }

// Answers null instead of throwing when memory runs out; the stored-object methods rely on that
// test.
void* GOSFactory::Allocate(size_t size) { return ::operator new(size, std::nothrow); }

void GOSFactory::Free(void* pointer) {
  if (pointer) ::operator delete(pointer);
}

void GOSFactory::SetEngineVersion(uint32_t) {}
GPrinterDataAccessor* GOSFactory::CreatePrinterDataAccessor(GPlatformDevice*) { return nullptr; }
int GOSFactory::SetPrinterDataInt(GPlatformDevice*, const RWWString&, uint32_t) { return 0; }
int GOSFactory::SetPrinterDataString(GPlatformDevice*, const RWWString&, const RWWString&) { return 0; }
int GOSFactory::SetPrinterDataBinary(GPlatformDevice*, const RWWString&, const void*, uint32_t) { return 0; }
uint32_t GOSFactory::GetPrinterDataInt(GPlatformDevice*, const RWWString&, uint32_t defaultValue) {
  return defaultValue;
}
RWWString GOSFactory::GetPrinterDataString(GPlatformDevice*, const RWWString&, const RWWString& defaultValue) {
  return defaultValue;
}
int GOSFactory::GetPrinterDataBinary(GPlatformDevice*, const RWWString&, void*, uint32_t, uint32_t*) { return 0; }
RWWString GOSFactory::GetRegistryString(const RWWString&, const RWWString&, const RWWString& defaultValue) {
  return defaultValue;
}
uint32_t GOSFactory::GetRegistryInt(const RWWString&, const RWWString&, uint32_t defaultValue) { return defaultValue; }
int GOSFactory::RegistryKeyExists(const RWWString&) { return 0; }
GLock* GOSFactory::CreateLock() { return nullptr; }
int GOSFactory::GetPrinterInfo(HANDLE, GPrinterInfo&) { return 0; }

HANDLE GOSFactory::OpenPrinterByName(const RWWString&) { return nullptr; }

void GOSFactory::ClosePrinterByName(HANDLE) {}
GFormAccess* GOSFactory::CreateFormAccess(HANDLE) { return nullptr; }
void* GOSFactory::LoadImage(const RWWString&) { return nullptr; }
void* GOSFactory::FindImageExport(void*, const char*) { return nullptr; }
void GOSFactory::UnloadImage(void*) {}
int GOSFactory::EnablesAddonImages() const { return 1; }
int GOSFactory::AnsiToWide(const char*, size_t, std::u16string&) { return 0; }
int GOSFactory::WideToAnsi(const char16_t*, size_t, std::string&) { return 0; }

int GOSFactory::PathToHostName(const char16_t*, size_t, std::string&) { return 0; }

int GOSFactory::HostNameToPath(const char*, size_t, std::u16string&) { return 0; }

int16_t GOSFactory::StoredObjectStreamFlag(GPlatformDevice* device) {
  // -1 means not asked yet. The first device asked settles the flag for the whole factory, and
  // without a streamer it settles at 0, so the streamer must be installed before the first object
  // is stored or loaded.
  int16_t flag = storedObjectStreamFlag_.load(std::memory_order_relaxed);
  if (flag == -1) {
    // Two first callers may both ask; the streamer gives both the same answer.
    flag = storedObjectStreamer && storedObjectStreamer->streamFlag ? storedObjectStreamer->streamFlag(device) : 0;
    storedObjectStreamFlag_.store(flag, std::memory_order_relaxed);
  }
  return flag;
}

int GOSFactory::StorePersistentObject(GPlatformDevice* device, const RWWString& name, const MPersistentObject* object) {
  if (!object) return 0;
  size_t storeSize = rwRecursiveStoreSize(object);
  // The store size is only a first estimate, as the tagged form may need more room. A size of 1000
  // leads to buffers of 1500, 3000 and 6000 bytes.
  size_t bufferSize = storeSize + storeSize / 2;
  for (int attempt = 0; attempt < kStoreAttempts; ++attempt, bufferSize *= 2) {
    int result = WriteStoredObject(device, name, object, bufferSize);
    // Only -1 goes round again, writing the object from the start into a new buffer; 0 and 1 are
    // final.
    if (result >= 0) return result;
  }
  return 0;
}

// 1 or 0 when the object was written and handed to printer data (its result), -1 when it did
// not fit the buffer and a larger one may help.
int GOSFactory::WriteStoredObject(GPlatformDevice* device, const RWWString& name, const MPersistentObject* object,
                                  size_t bufferSize) {
  // Declared before the wrapper so that it is destroyed after it: the stream writes into this
  // memory.
  FactoryBuffer buffer(this, bufferSize);
  if (!buffer.bytes) return 0;
  std::unique_ptr<GOutputStreamWrapper> wrapper(CreateMemoryOutputStream(buffer.bytes, bufferSize, kStreamBinary));
  // Answers 0 and not -1, because a larger buffer would not produce a stream.
  if (!wrapper || !wrapper->GetStream()) return 0;
  RWvostream& stream = *wrapper->GetStream();
  long start = wrapper->Tell();
  // LoadPersistentObject chooses the form by the same flag and name. Change both together, or
  // stored objects are read in the wrong form.
  bool tagged = StoredObjectStreamFlag(device) == 1 && name != RWWString(kBinPoolValueName) && storedObjectStreamer &&
                storedObjectStreamer->write;
  if (tagged) {
    storedObjectStreamer->write(*wrapper, object);
  } else {
    rwSaveObject(stream, object);
  }
  // Flushed before the test, so that bytes still pending show whether they fit.
  stream.flush();
  if (!stream.good()) return -1;
  long end = wrapper->Tell();
  // The value is what lies between the two positions: start 4 and end 104 store 100 bytes from
  // offset 4. A negative or backward position is a failure.
  if (start < 0 || end < start) return 0;
  return SetPrinterDataBinary(device, name, static_cast<const char*>(buffer.bytes) + start,
                              static_cast<uint32_t>(end - start));
}

MPersistentObject* GOSFactory::LoadPersistentObject(GPlatformDevice* device, const RWWString& name, int portable) {
  // Held by pointer because a FactoryBuffer cannot be assigned, and a larger one may have to take
  // its place.
  auto buffer = std::make_unique<FactoryBuffer>(this, kLoadFirstBufferSize);
  if (!buffer->bytes) return nullptr;
  uint32_t size = 0;
  int read = GetPrinterDataBinary(device, name, buffer->bytes, kLoadFirstBufferSize, &size);
  // Tries again only when the failed read asked for more than 1024 bytes: a reported size of 3000
  // gets a buffer of 3000. Other failures fall through to the test below.
  if (read != 1 && size > kLoadFirstBufferSize) {
    buffer = std::make_unique<FactoryBuffer>(this, size);
    if (!buffer->bytes) return nullptr;
    read = GetPrinterDataBinary(device, name, buffer->bytes, size, &size);
  }
  // There is no third read, so a value that grew between the two gives null. The size is checked
  // against the buffer because the stream below trusts it.
  if (read != 1 || size == 0 || size > buffer->size) return nullptr;

  // The stream is given the size read, not the buffer's capacity, so it cannot run into unfilled
  // bytes.
  std::unique_ptr<GInputStreamWrapper> wrapper(
      CreateMemoryInputStream(buffer->bytes, size, portable ? kStreamPortable : kStreamBinary));
  if (!wrapper || !wrapper->GetStream() || !wrapper->GetStream()->good()) return nullptr;
  bool tagged = StoredObjectStreamFlag(device) == 1 && !portable && name != RWWString(kBinPoolValueName) &&
                storedObjectStreamer && storedObjectStreamer->read;
  if (tagged) return storedObjectStreamer->read(*wrapper, device);
  RWvistream& stream = *wrapper->GetStream();
  MPersistentObject* object = rwRestoreAs<MPersistentObject>(stream);
  // An object restored from a stream that failed may be only partly filled, so it is deleted and
  // not handed out.
  if (object && stream.fail()) {
    delete object;
    return nullptr;
  }
  return object;
}
