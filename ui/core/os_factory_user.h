// The user-mode OS-services factory that the UI library's engine reaches the system through:
// printer data through the spooler client (the chunked binary form byte for byte as the
// rendering library writes it), the registry, win.ini's "Intl" section, the runtime's clock
// and random numbers, files, modules and semaphore locks of the user-mode layer.
#pragma once

#include "engine/services/osfactry.h"

#include <mutex>
#include <string>

class GDevice;

// Printer-data string naming the folder for temporary files.
constexpr const char16_t* kUserTempDirectoryValueName = u"TempDirectoryLocation";
// Access asked for when a printer is opened by name for its data: all access.
constexpr DWORD kPrinterAllAccess = 0x000F000C;

class GOSFactoryUser : public GOSFactory {
 public:
  ~GOSFactoryUser() override;

  // The local time, UTC and the bias (minus the runtime's offset west of UTC); 0 without a
  // clock.  UTC is the local time moved by the offset with its date, so that 22:30 at UTC-5
  // is 03:30 of the next day.
  int GetLocalTime(GTimeFields* local, GTimeFields* shifted, int16_t* bias) override;
  // The record of QueryPlatformVersion; kind 0 when the platform cannot be told.
  void GetPlatformVersion(GOSVersionInfo* record) override;
  GInputStreamWrapper* CreateMemoryInputStream(const void* buffer, size_t size, int kind) override;
  // The file's bytes read whole; a wrapper without a stream when it cannot be read.
  GInputStreamWrapper* CreateFileInputStream(const RWWString& path, int kind) override;
  GOutputStreamWrapper* CreateMemoryOutputStream(void* buffer, size_t size, int kind) override;
  // Created or emptied with permission 0644; a wrapper without a stream when it cannot be.
  GOutputStreamWrapper* CreateFileOutputStream(const RWWString& path, int kind) override;
  // The printer's data file; each platform finds it its own way.
  RWWString GetPrinterDataFileName(GPlatformDevice* device) override = 0;
  // The win.ini section "Intl", each value with its United States default.
  GLocaleInfo* CreateLocaleInfo() override;
  // Printer data "TempDirectoryLocation", else TMP, else TEMP, else the host's default.
  RWWString GetTempDirectory(GPlatformDevice* device) override;
  // The folder of the module stored with SetModuleHandle, computed once.
  RWWString GetDriverDirectory() override;
  void SeedRandom() override;
  int NextRandom() override;
  int FileExists(const RWWString& path) override;
  // Asks without touching the file: it is neither created nor emptied.
  int FileWritable(const RWWString& path) override;
  int ReserveFileName(const RWWString& path) override;
  char16_t GetPathSeparator() const override;
  GPrinterDataAccessor* CreatePrinterDataAccessor(GPlatformDevice* device) override;
  // Int and binary values open the printer by name when the device has no handle; string
  // values need the device's handle.
  int SetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t value) override;
  int SetPrinterDataString(GPlatformDevice* device, const RWWString& name, const RWWString& value) override;
  int SetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, const void* bytes, uint32_t size) override;
  uint32_t GetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t defaultValue) override;
  RWWString GetPrinterDataString(GPlatformDevice* device, const RWWString& name,
                                 const RWWString& defaultValue) override;
  int GetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, void* buffer, uint32_t bufferSize,
                           uint32_t* size) override;
  // HKEY_LOCAL_MACHINE: a REG_SZ of non-zero size, a REG_DWORD of 4 bytes, a key that opens.
  RWWString GetRegistryString(const RWWString& key, const RWWString& valueName, const RWWString& defaultValue) override;
  uint32_t GetRegistryInt(const RWWString& key, const RWWString& valueName, uint32_t defaultValue) override;
  int RegistryKeyExists(const RWWString& key) override;
  GLock* CreateLock() override;
  // GetPrinterW at level 2.
  int GetPrinterInfo(HANDLE printer, GPrinterInfo& info) override;
  // OpenPrinterW without defaults; ClosePrinter.
  HANDLE OpenPrinterByName(const RWWString& name) override;
  void ClosePrinterByName(HANDLE printer) override;
  // EnumFormsW and GetFormW on the printer handle.
  GFormAccess* CreateFormAccess(HANDLE printer) override;
  // LoadLibraryW of the bare name in the driver directory.
  void* LoadImage(const RWWString& fileName) override;
  void* FindImageExport(void* image, const char* name) override;
  void UnloadImage(void* image) override;
  // Modules are loaded without "EnableAddon" and freed without "DisableAddon".
  int EnablesAddonImages() const override;
  int AnsiToWide(const char* bytes, size_t count, std::u16string& out) override;
  int WideToAnsi(const char16_t* text, size_t count, std::string& out) override;
  int PathToHostName(const char16_t* path, size_t count, std::string& out) override;
  int HostNameToPath(const char* name, size_t count, std::u16string& out) override;

  // The printer handle of a device, null when it has none of its own.
  virtual HANDLE GetPrinterHandle(GDevice* device) = 0;

  // Host control: the folder for temporary files when neither the printer nor the environment
  // names one (by default $TMPDIR, else /tmp).
  static void SetDefaultTempDirectory(const std::u16string& directory);
  static std::u16string DefaultTempDirectory();

 protected:
  // Makes the global lock with CreateLock.
  GOSFactoryUser();

 private:
  HANDLE PrinterHandleOf(GPlatformDevice* device);

  std::mutex randomLock_;
  uint32_t randomState_ = 1;
};
