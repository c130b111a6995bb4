// The rendering library's objects live on the kernel runtime's heap, as the loaded library
// makes them: an allocation that fails there runs the new handler, which releases the driver
// server's cached device and lets the job go on; memory that stays short fails the call with
// the out-of-memory error; the host's own allocations never reach that heap.
#include "os/spooler/spooler.h"
#include "os/win32k/driver_functions.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_memory.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/gdi_info.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"
#include "winnt/kernel_heap.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ULONG kOutOfMemory = 14;  // ERROR_OUTOFMEMORY, the error of status 101

template <class Function>
Function Entry(const DRVENABLEDATA& data, ULONG index) {
  for (ULONG i = 0; i < data.c; ++i) {
    if (data.pdrvfn[i].iFunc == index) return reinterpret_cast<Function>(data.pdrvfn[i].pfn);
  }
  return nullptr;
}

// One PDEV with its surface, made through the loaded library's table.
struct Pdev {
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  DHPDEV pdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* pso = nullptr;
};

class LibraryHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(TRV_REND_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    enable_ = reinterpret_cast<PFN_DrvEnableDriver>(dlsym(library_, "DrvEnableDriver"));
    disable_ = reinterpret_cast<PFN_DrvDisableDriver>(dlsym(library_, "DrvDisableDriver"));
    ASSERT_TRUE(enable_ && disable_);
    ASSERT_TRUE(enable_(0x20000, sizeof data_, &data_));
    enablePdev_ = Entry<PFN_DrvEnablePDEV>(data_, INDEX_DrvEnablePDEV);
    completePdev_ = Entry<PFN_DrvCompletePDEV>(data_, INDEX_DrvCompletePDEV);
    disablePdev_ = Entry<PFN_DrvDisablePDEV>(data_, INDEX_DrvDisablePDEV);
    enableSurface_ = Entry<PFN_DrvEnableSurface>(data_, INDEX_DrvEnableSurface);
    disableSurface_ = Entry<PFN_DrvDisableSurface>(data_, INDEX_DrvDisableSurface);
    startDoc_ = Entry<PFN_DrvStartDoc>(data_, INDEX_DrvStartDoc);
    endDoc_ = Entry<PFN_DrvEndDoc>(data_, INDEX_DrvEndDoc);
    startPage_ = Entry<PFN_DrvStartPage>(data_, INDEX_DrvStartPage);
    sendPage_ = Entry<PFN_DrvSendPage>(data_, INDEX_DrvSendPage);
    ASSERT_TRUE(enablePdev_ && completePdev_ && disablePdev_ && enableSurface_ && disableSurface_ && startDoc_ &&
                endDoc_ && startPage_ && sendPage_);
  }
  void TearDown() override {
    EngHostClearAllocFailures();
    if (disable_) disable_();
    Spooler::Reset();
    // The library stays mapped: its statics live as long as the process (see trvhost).
  }

  // A printer of its own driver name, whose driver data file is a copy of the model's.
  void AddPrinter(const std::u16string& name, const std::u16string& driver, const std::string& dataFile) {
    std::filesystem::copy_file(TRV_DRIVER_DATA_FILE, dataFile, std::filesystem::copy_options::overwrite_existing);
    SpoolPrinterConfig config{name, driver, u"FILE:", u"", Utf8ToUtf16(dataFile), dir_.Path()};
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  }
  bool Open(const std::u16string& name, Pdev* p) {
    if (Spooler::OpenPrinter(name, &p->printer) != ERROR_SUCCESS) return false;
    p->hdev = EngHostCreateDevice(p->printer);
    GDIINFO gdiInfo = {};
    DEVINFO devInfo = {};
    std::u16string port = u"FILE:";
    std::u16string device = name;
    p->pdev = enablePdev_(nullptr, &port[0], 0, nullptr, sizeof gdiInfo, reinterpret_cast<ULONG*>(&gdiInfo),
                          sizeof devInfo, &devInfo, p->hdev, &device[0], p->printer);
    if (!p->pdev) return false;
    EngHostSetDevicePdev(p->hdev, p->pdev);
    completePdev_(p->pdev, p->hdev);
    p->surface = enableSurface_(p->pdev);
    p->pso = p->surface ? EngLockSurface(p->surface) : nullptr;
    return p->pso != nullptr;
  }
  void Close(Pdev* p) {
    if (p->pso) EngUnlockSurface(p->pso);
    if (p->surface) disableSurface_(p->pdev);
    if (p->pdev) disablePdev_(p->pdev);
    if (p->hdev) EngHostDeleteDevice(p->hdev);
    if (p->printer) (void)Spooler::ClosePrinter(p->printer);
    *p = Pdev();
  }
  bool StartDocument(Pdev& p, std::u16string name) {
    DWORD job = 0;
    if (Spooler::StartDoc(p.printer, name, std::string(), &job) != ERROR_SUCCESS) return false;
    return startDoc_(p.pso, &name[0], job) != FALSE;
  }

  TempDir dir_{"libheap"};
  void* library_ = nullptr;
  PFN_DrvEnableDriver enable_ = nullptr;
  PFN_DrvDisableDriver disable_ = nullptr;
  DRVENABLEDATA data_ = {};
  PFN_DrvEnablePDEV enablePdev_ = nullptr;
  PFN_DrvCompletePDEV completePdev_ = nullptr;
  PFN_DrvDisablePDEV disablePdev_ = nullptr;
  PFN_DrvEnableSurface enableSurface_ = nullptr;
  PFN_DrvDisableSurface disableSurface_ = nullptr;
  PFN_DrvStartDoc startDoc_ = nullptr;
  PFN_DrvEndDoc endDoc_ = nullptr;
  PFN_DrvStartPage startPage_ = nullptr;
  PFN_DrvSendPage sendPage_ = nullptr;
};

TEST_F(LibraryHeapTest, TheLibrarysObjectsComeFromTheRuntimeHeapAndTheHostsDoNot) {
  AddPrinter(u"First", u"Driver X", dir_.File("x.ddf"));
  size_t before = EngHostLiveAllocations();
  std::vector<std::unique_ptr<std::string>> hostObjects;
  for (int i = 0; i < 1000; ++i) hostObjects.push_back(std::make_unique<std::string>(100, 'h'));
  EXPECT_EQ(EngHostLiveAllocations(), before) << "the host's operator new reached the runtime's heap";

  Pdev first;
  ASSERT_TRUE(Open(u"First", &first));
  // A restored model is many engine objects, each one block of the runtime's heap.
  EXPECT_GT(EngHostLiveAllocations(), before + 100);
  Close(&first);
}

TEST_F(LibraryHeapTest, AFailedAllocationReleasesTheCachedDeviceAndTheJobGoesOn) {
  AddPrinter(u"First", u"Driver X", dir_.File("x.ddf"));
  AddPrinter(u"Second", u"Driver Y", dir_.File("y.ddf"));
  Pdev second;
  ASSERT_TRUE(Open(u"Second", &second));
  // The first printer's device is cached once its PDEV goes; without its data file it can
  // only come back from the cache.
  Pdev first;
  ASSERT_TRUE(Open(u"First", &first));
  Close(&first);
  ASSERT_TRUE(std::filesystem::remove(dir_.File("x.ddf")));
  ASSERT_TRUE(Open(u"First", &first)) << "the cached device was not reused";
  Close(&first);

  ASSERT_TRUE(StartDocument(second, u"Squeezed"));
  ASSERT_TRUE(startPage_(second.pso));
  EngHostInjectTaggedAllocFailures(kmrt::kHeapPoolTag, 0, 1);
  EngSetLastError(0);
  EXPECT_TRUE(sendPage_(second.pso)) << EngGetLastError();
  EXPECT_TRUE(endDoc_(second.pso, 0));
  EngHostClearAllocFailures();
  ASSERT_EQ(Spooler::EndDoc(second.printer), ERROR_SUCCESS);
  std::string spool;
  ASSERT_EQ(Spooler::GetSpoolFile(second.printer, spool), ERROR_SUCCESS);
  EXPECT_GT(std::filesystem::file_size(spool), 0u);

  // The new handler gave the cached device back: the first printer has nothing to reuse.
  EXPECT_FALSE(Open(u"First", &first));
  Close(&first);
  Close(&second);
}

TEST_F(LibraryHeapTest, MemoryThatStaysShortFailsTheCallWithTheOutOfMemoryError) {
  AddPrinter(u"Second", u"Driver Y", dir_.File("y.ddf"));
  Pdev second;
  ASSERT_TRUE(Open(u"Second", &second));
  ASSERT_TRUE(StartDocument(second, u"Starved"));
  EngHostInjectTaggedAllocFailures(kmrt::kHeapPoolTag, 0, ~0u);
  EngSetLastError(0);
  EXPECT_FALSE(startPage_(second.pso));
  EXPECT_EQ(EngGetLastError(), kOutOfMemory);
  EngHostClearAllocFailures();
  (void)endDoc_(second.pso, ED_ABORTDOC);
  (void)Spooler::EndDoc(second.printer);
  Close(&second);
}

}  // namespace
