// The two optional sibling modules the UI library drives: the job-tracking plug-in, told of
// every job that goes through the document events (its start, each page, its end or abort),
// and the mini-installer, which runs during one printer-initialise event.  Either may be
// missing; nothing else changes then.
#pragma once

#include "os/win32/modules.h"
#include "os/win32/print_ui.h"

#include <cstdint>
#include <memory>
#include <string>

class GAttributeComposite;
class GDevice;

// The block the begin calls get: 32 bytes.
constexpr size_t kJobBlockSize = 32;
// The block "ksEndPage" gets twice: 16 bytes, its own size first.
constexpr size_t kPageBlockSize = 16;

// The job block of a job with those settings on that device.
void MakeJobBlock(const GDevice& device, const GAttributeComposite* settings, uint8_t (&block)[kJobBlockSize]);
void MakePageBlock(uint8_t (&block)[kPageBlockSize]);

typedef uint32_t (*KsBeginJobExProc)(const WCHAR* application, const WCHAR* document, const WCHAR* printer,
                                     const WCHAR* output, const WCHAR* sameOutput, const uint8_t* jobBlock);
typedef uint32_t (*KsBeginJobProc)(const WCHAR* document, const WCHAR* output, const WCHAR* sameOutput,
                                   const uint8_t* jobBlock);
typedef uint32_t (*KsEndPageProc)(const uint8_t* pageBlock, uint32_t cookie, const uint8_t* samePageBlock);
typedef uint32_t (*KsEndJobProc)(uint32_t cookie, uint32_t completed);

// The plug-in while one job is announced to it.
class GJobTrackerModule {
 public:
  // The module file is looked for in the driver's own directory only, never in the places a
  // bare name would be searched (an application's working directory among them).
  explicit GJobTrackerModule(const std::u16string& name = u"trvjtk32.dll") : name_(name) {}
  ~GJobTrackerModule() { Free(); }
  GJobTrackerModule(const GJobTrackerModule&) = delete;
  GJobTrackerModule& operator=(const GJobTrackerModule&) = delete;

  // 1 when the module loaded with "ksEndPage", "ksEndJob" and at least one begin call.
  int Load();
  void Free();
  bool IsLoaded() const { return module_ != nullptr; }

  HMODULE module_ = nullptr;
  uint32_t cookie_ = 0;
  uint8_t jobBlock_[kJobBlockSize] = {0};
  KsBeginJobProc beginJob_ = nullptr;
  KsBeginJobExProc beginJobEx_ = nullptr;
  KsEndPageProc endPage_ = nullptr;
  KsEndJobProc endJob_ = nullptr;

 private:
  std::u16string name_;
};

// The job tracking of one UI driver instance.
class GJobTracker {
 public:
  explicit GJobTracker(const std::u16string& moduleName = u"trvjtk32.dll") : moduleName_(moduleName) {}

  // Announces the document; a module left from an earlier job is freed without ending its job.
  void BeginJob(const GDevice& device, const GAttributeComposite* settings, const DOCINFOW* document);
  void CountPage();
  void EndJob() { Finish(1); }
  void AbortJob() { Finish(0); }
  // The module of the job announced, or null.
  const GJobTrackerModule* GetModule() const { return module_.get(); }

 private:
  void Finish(uint32_t completed);

  std::u16string moduleName_;
  std::unique_ptr<GJobTrackerModule> module_;
};

// A sibling module loaded for a while: started right after it loads (0 or 1 keeps it) and
// stopped before it goes.
class GPrinterModuleLoader {
 public:
  virtual ~GPrinterModuleLoader();
  virtual int32_t Start() = 0;
  virtual void Stop() = 0;
};

// The mini-installer, for one printer-initialise event: loaded and started at construction
// when the printer's configuration was never asked of the network agent, stopped and freed at
// destruction.
class GMiniInstaller : public GPrinterModuleLoader {
 public:
  GMiniInstaller(const std::u16string& printerName, HANDLE printer);
  ~GMiniInstaller() override;
  GMiniInstaller(const GMiniInstaller&) = delete;
  GMiniInstaller& operator=(const GMiniInstaller&) = delete;

  int32_t Start() override;
  void Stop() override;
  bool IsLoaded() const { return loaded_; }
  const std::u16string& GetModulePath() const { return modulePath_; }

 private:
  std::u16string printerName_;
  HANDLE printer_;
  bool loaded_ = false;
  std::u16string modulePath_;
  HMODULE module_ = nullptr;
};
