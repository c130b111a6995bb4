// The rendering library's OS-services factory over the GDI engine's services: printer data
// (with the chunked binary form), time, random numbers, directories, streams, locks and the
// code-page converter.
#pragma once

#include "engine/services/osfactry.h"

#include <atomic>
#include <string>

// Printer-data string naming the folder for temporary files.
constexpr const char16_t* kTempDirectoryValueName = u"TempDirectoryLocation";

class GOSFactoryNT : public GOSFactory {
 public:
  // Makes the factory once and records it as the instance; the instance stays null when it
  // cannot be made.  Null also when another platform's factory is the instance.
  static GOSFactoryNT* Create();
  ~GOSFactoryNT() override;

  int GetLocalTime(GTimeFields* local, GTimeFields* shifted, int16_t* bias) override;
  void SetTimeZoneBias(int16_t minutes) override;
  GOutputChannel* CreateSpoolerChannel(GPlatformDevice* device) override;
  void GetPlatformVersion(GOSVersionInfo* record) override;
  GUnicodeConverter* CreateUnicodeConverter() override;
  GInputStreamWrapper* CreateMemoryInputStream(const void* buffer, size_t size, int kind) override;
  GInputStreamWrapper* CreateFileInputStream(const RWWString& path, int kind) override;
  GOutputStreamWrapper* CreateMemoryOutputStream(void* buffer, size_t size, int kind) override;
  GOutputStreamWrapper* CreateFileOutputStream(const RWWString& path, int kind) override;
  RWWString GetPrinterDataFileName(GPlatformDevice* device) override;
  // The default regional settings (United States English): the kernel reads no profile.
  GLocaleInfo* CreateLocaleInfo() override;
  // A GBitmapFontManagerNT, over the engine's glyph bits.
  GBitmapFontManager* CreateBitmapFontManager() override;
  // A GFontMetricsNT, which answers no metric question.
  GFontMetrics* CreateFontMetrics() override;
  // A GFontInstanceCacheNT bound to the device, owned by the device.
  GFontInstanceCache* CreateFontInstanceCache(GDevice* device) override;
  RWWString GetTempDirectory(GPlatformDevice* device) override;
  RWWString GetDriverDirectory() override;
  void SeedRandom() override;
  int NextRandom() override;
  int FileExists(const RWWString& path) override;
  int FileWritable(const RWWString& path) override;
  int ReserveFileName(const RWWString& path) override;
  char16_t GetPathSeparator() const override;
  void SetEngineVersion(uint32_t version) override;
  GPrinterDataAccessor* CreatePrinterDataAccessor(GPlatformDevice* device) override;
  int SetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t value) override;
  int SetPrinterDataString(GPlatformDevice* device, const RWWString& name, const RWWString& value) override;
  int SetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, const void* bytes, uint32_t size) override;
  uint32_t GetPrinterDataInt(GPlatformDevice* device, const RWWString& name, uint32_t defaultValue) override;
  RWWString GetPrinterDataString(GPlatformDevice* device, const RWWString& name,
                                 const RWWString& defaultValue) override;
  int GetPrinterDataBinary(GPlatformDevice* device, const RWWString& name, void* buffer, uint32_t bufferSize,
                           uint32_t* size) override;
  GLock* CreateLock() override;
  // EngGetPrinter at level 2, every name and the DEVMODE held inside the spooler's answer.
  int GetPrinterInfo(HANDLE printer, GPrinterInfo& info) override;
  // A GSpoolerFormAccess on the printer handle.
  GFormAccess* CreateFormAccess(HANDLE printer) override;
  // EngLoadImage of the name in the printer-driver directory.
  void* LoadImage(const RWWString& fileName) override;
  void* FindImageExport(void* image, const char* name) override;
  void UnloadImage(void* image) override;
  // The GDI engine's ANSI code page (1252, or the page the host set).
  int AnsiToWide(const char* bytes, size_t count, std::u16string& out) override;
  int WideToAnsi(const char16_t* text, size_t count, std::string& out) override;
  int PathToHostName(const char16_t* path, size_t count, std::string& out) override;
  int HostNameToPath(const char* name, size_t count, std::u16string& out) override;
  // A new NT device for the printer identity (printer handle, names, GDI device); null without
  // an identity or memory.
  GDevice* CreateDevice(const GPrinterIdentity* identity) override;
  // An error device standing in for an NT device (which it then owns); any other device is
  // answered as it is.
  GDevice* CreateErrorDevice(GDevice* device) override;

  uint32_t GetEngineVersion() const { return engineVersion_; }
  int16_t GetTimeZoneBias() const { return timeZoneBias_.load(); }

  // Host control: the folder for temporary files when the printer names none (by default
  // $TMPDIR, else /tmp).
  static void SetDefaultTempDirectory(const std::u16string& directory);
  static std::u16string DefaultTempDirectory();

 protected:
  GOSFactoryNT();

 private:
  uint32_t engineVersion_ = 0;
  // Set from the DEVMODE by every PDEV enabled, on whichever thread, and read for the job
  // header's time: atomic, so that jobs enabled side by side never read it torn.
  std::atomic<int16_t> timeZoneBias_{0};
};
