// The OS-services factory: the one object through which the engine reaches the operating
// system for devices, streams, locks, converters, printer data, time, temporary names and
// paths.  The base holds the bodies every platform shares; a platform class supplies the rest
// (the rendering library's is GOSFactoryNT in winnt/).
#pragma once

#include "engine/services/lock.h"
#include "engine/services/os_version.h"
#include "os/base/wintypes.h"
#include "os/kit/rwwstring.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class GAttributeComposite;
class GBitmapFontManager;
class GDevice;
class GFormAccess;
class GFontInstanceCache;
class GFontMetrics;
class GInputStreamWrapper;
class GLocaleInfo;
class GOutputChannel;
class GOutputStreamWrapper;
class GPlatformDevice;
class GPrinterDataAccessor;
class GPrinterIdentity;
class GUnicodeConverter;
class MPersistentObject;

// Local time as the GDI engine gives it.
struct GTimeFields {
  uint16_t year = 0;
  uint16_t month = 0;  // 1-12
  uint16_t day = 0;    // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
  uint16_t weekday = 0;  // 0 Sunday
};

// What the spooler tells of a printer, copied out of its answer: the names, and the bytes of
// the printer's default DEVMODE up to the end of the answer (empty when it has none).
struct GPrinterInfo {
  RWWString serverName;
  RWWString printerName;
  RWWString driverName;
  RWWString portName;
  std::vector<uint8_t> devMode;
};

// The tagged settings stream as the factory uses it for stored objects; installed by the
// settings-stream unit.  Without it every object is stored through the kit's persistence.
struct GStoredObjectStreamer {
  // Printer attribute 940 (printer attributes item 359, its item 366, attribute 940) of the
  // device, 0 when any of them is missing.
  int16_t (*streamFlag)(GPlatformDevice* device);
  // Writes the object in the wide form; true while the stream is good.
  bool (*write)(GOutputStreamWrapper& wrapper, const MPersistentObject* object);
  // Reads an object in the wide form with the device as the default tree; null on failure.
  MPersistentObject* (*read)(GInputStreamWrapper& wrapper, GPlatformDevice* device);
};

// Printer data value under which the bin pool is kept: always in the kit's persistence.
constexpr const char16_t* kBinPoolValueName = u"OstrelBinPool";
// The temporary-name template: each '&' becomes a random base-36 character.
constexpr const char16_t* kTempNameTemplate = u"&&&&&&&&.&&&";
// Names MakeUniqueFileName tries before it gives up.
constexpr int kUniqueNameTries = 1000;
constexpr size_t kUniqueNameTemplateUnits = 260;
// First buffer of LoadPersistentObject.
constexpr uint32_t kLoadFirstBufferSize = 1024;

class GOSFactory {
 public:
  GOSFactory();
  GOSFactory(const GOSFactory&) = delete;
  GOSFactory& operator=(const GOSFactory&) = delete;

  // The factory singleton, or null.
  static GOSFactory* Instance();
  // Deletes the factory recorded by the last constructor (the runtime's exit callback).
  static void DestroyRecorded();

  // The UI library's driver instance for the printer, handed out as the device it is; the
  // base makes none.
  virtual GDevice* CreateUIInstance(const GPrinterIdentity* identity);
  virtual GDevice* CreateDevice(const GPrinterIdentity* identity);
  // The base hands back the device itself.
  virtual GDevice* CreateErrorDevice(GDevice* device);
  virtual GFontInstanceCache* CreateFontInstanceCache(GDevice* device);
  // Fills the local time, the time shifted by the stored bias, and the bias; answers 1.
  virtual int GetLocalTime(GTimeFields* local, GTimeFields* shifted, int16_t* bias);
  virtual void SetTimeZoneBias(int16_t minutes);
  virtual GOutputChannel* CreateSpoolerChannel(GPlatformDevice* device);
  virtual void GetPlatformVersion(GOSVersionInfo* record);
  virtual GBitmapFontManager* CreateBitmapFontManager();
  virtual GFontMetrics* CreateFontMetrics();
  virtual GUnicodeConverter* CreateUnicodeConverter();
  virtual GInputStreamWrapper* CreateMemoryInputStream(const void* buffer, size_t size, int kind);
  virtual GInputStreamWrapper* CreateFileInputStream(const RWWString& path, int kind);
  virtual GOutputStreamWrapper* CreateMemoryOutputStream(void* buffer, size_t size, int kind);
  virtual GOutputStreamWrapper* CreateFileOutputStream(const RWWString& path, int kind);
  // Creates the lock into `lock` once, under the factory's global lock.
  virtual void CreateLockOnce(GLock*& lock);
  virtual void SetModuleHandle(void* handle);
  virtual void* GetModuleHandle() const;
  virtual RWWString GetPrinterDataFileName(GPlatformDevice* device);
  virtual GLocaleInfo* CreateLocaleInfo();
  virtual RWWString GetTempDirectory(GPlatformDevice* device);
  virtual RWWString GetDriverDirectory();
  // A file name in the directory made from the template (empty: the default one) that does not
  // exist and, when asked, is writable; with `mustBeWritable` the file is also created
  // exclusively so that nobody else takes the name.  Empty when no free name was found.
  virtual RWWString MakeUniqueFileName(const RWWString& directory, const RWWString& nameTemplate, int mustBeWritable);
  virtual void SeedRandom();
  // 0 to 32767.
  virtual int NextRandom();
  virtual int FileExists(const RWWString& path);
  virtual int FileWritable(const RWWString& path);
  virtual char16_t GetPathSeparator() const;
  virtual RWWString GetTempNameTemplate() const;
  virtual void* Allocate(size_t size);
  virtual void Free(void* pointer);
  virtual void SetEngineVersion(uint32_t version);
  virtual GPrinterDataAccessor* CreatePrinterDataAccessor(GPlatformDevice* device);
  virtual int SetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t value);
  virtual int SetPrinterDataString(GPlatformDevice* device, const RWWString& name, const RWWString& value);
  virtual int SetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, const void* bytes, uint32_t size);
  // Stores the object under the name; 1 on success.
  virtual int StorePersistentObject(GPlatformDevice* device, const RWWString& name, const MPersistentObject* object);
  virtual uint32_t GetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t defaultValue);
  virtual RWWString GetPrinterDataString(GPlatformDevice* device, const RWWString& name, const RWWString& defaultValue);
  // 1 when the value was read into the buffer; the size read, or the size needed when the
  // buffer is missing or too small, goes to `size`.
  virtual int GetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, void* buffer, uint32_t bufferSize,
                                   uint32_t* size);
  // The stored object (owned by the caller) or null; `portable` reads the portable kind.
  virtual MPersistentObject* LoadPersistentObject(GPlatformDevice* device, const RWWString& name, int portable);
  virtual RWWString GetRegistryString(const RWWString& key, const RWWString& valueName, const RWWString& defaultValue);
  virtual uint32_t GetRegistryInt(const RWWString& key, const RWWString& valueName, uint32_t defaultValue);
  virtual int RegistryKeyExists(const RWWString& key);
  virtual ~GOSFactory();
  // A new lock owned by the caller, or null.
  virtual GLock* CreateLock();

  // Reserves a name found by MakeUniqueFileName: creates the file exclusively, never through a
  // link.  1 when the name is now ours.  The base creates nothing and answers 1.
  virtual int ReserveFileName(const RWWString& path);

  // The spooler's record of an open printer; 1 when it was read.  The base knows no spooler.
  virtual int GetPrinterInfo(HANDLE printer, GPrinterInfo& info);
  // A handle of the printer opened by name without defaults, for a caller that has none;
  // null when it cannot be opened.  The rendering library is always given its handle: the
  // base opens nothing.
  virtual HANDLE OpenPrinterByName(const RWWString& name);
  // Closes a handle from OpenPrinterByName.
  virtual void ClosePrinterByName(HANDLE printer);
  // The printer's forms database (owned by the caller), or null; the base has none.
  virtual GFormAccess* CreateFormAccess(HANDLE printer);
  // Loads an image (add-on or extension module) of that bare file name from the printer-driver
  // directory; null when it cannot.  The base loads nothing.
  virtual void* LoadImage(const RWWString& fileName);
  // The address of a narrow-named export of a loaded image, or null.
  virtual void* FindImageExport(void* image, const char* name);
  virtual void UnloadImage(void* image);
  // Whether a loaded add-on image is enabled through its "EnableAddon" export and disabled
  // through "DisableAddon": the rendering library's are (the base answers 1); the UI library
  // loads its modules without either call.
  virtual int EnablesAddonImages() const;
  // Converts with the platform's ANSI code page; 0 when the platform has no converter (the
  // base), and the caller falls back to mapping bytes and units one to one.
  virtual int AnsiToWide(const char* bytes, size_t count, std::u16string& out);
  virtual int WideToAnsi(const char16_t* text, size_t count, std::string& out);
  // A path as the host's file system spells it, for the C library and the kit's files, and a
  // host's file name as a path; 0 when the platform has none (the base), and the caller takes
  // ASCII names only.
  virtual int PathToHostName(const char16_t* path, size_t count, std::string& out);
  virtual int HostNameToPath(const char* name, size_t count, std::u16string& out);

  // The tagged settings stream for stored objects (see GStoredObjectStreamer); null removes it.
  static void SetStoredObjectStreamer(const GStoredObjectStreamer* streamer);

 protected:
  // Platform constructors make the global lock with their own CreateLock.
  void SetGlobalLock(GLock* lock);
  GLock* GlobalLock() const { return globalLock_; }
  // Platforms record their singleton here.
  static void SetInstance(GOSFactory* factory);
  // The driver directory once a platform worked it out: jobs and sheets on several threads ask
  // for it at once.  Known answers it through `directory`.
  bool KnownDriverDirectory(RWWString& directory);
  // Keeps and answers the folder of the module's path.
  RWWString RememberDriverDirectory(const std::u16string& modulePath);

 private:
  int16_t StoredObjectStreamFlag(GPlatformDevice* device);
  int WriteStoredObject(GPlatformDevice* device, const RWWString& name, const MPersistentObject* object,
                        size_t bufferSize);

  std::mutex driverDirectoryLock_;
  bool driverDirectoryKnown_ = false;
  RWWString driverDirectory_;
  void* moduleHandle_ = nullptr;
  // Asked of the streamer once, by whichever sheet or job stores an object first; jobs and sheets
  // on other threads may read it meanwhile.
  std::atomic<int16_t> storedObjectStreamFlag_{-1};
  GLock* globalLock_ = nullptr;
};

// Error ids of this unit's global lock.
constexpr int kOsFactoryAcquireLine = 586;
constexpr int kOsFactoryReleaseLine = 595;
