// libtrvuie.so as the spooler sees it: it exports DllMain and the printer-interface functions
// by name with the UI module interface and the extensions' calls, and nothing else; its
// keep-alive watcher lets it go once the thread that loaded it has ended, and it attaches again
// when it is loaded again.
#include "os/win32/clock.h"
#include "os/win32/modules.h"
#include "os/win32/threads.h"
#include "tests/winnt40/module_events.h"
#include "winnt40/keep_alive.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <thread>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names of the library's defined dynamic symbols, as nm lists them.
std::set<std::string> ExportedNames(const std::string& library) {
  std::set<std::string> names;
  std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name.substr(0, name.find('@')));
  }
  pclose(pipe);
  return names;
}

TEST(UILibrary, ExportsDllMainThePrinterInterfaceTheModuleInterfaceAndTheSheetCallbacksOnly) {
  const std::set<std::string> expected = {
      "DllMain", "DrvDeviceCapabilities", "DrvDocumentProperties", "DrvAdvancedDocumentProperties", "PrinterProperties",
      "DrvDocumentPropertySheets", "DrvConvertDevMode", "DrvDevicePropertySheets", "DevQueryPrintEx",
      "DrvUpgradePrinter", "DrvPrinterEvent", "DrvDocumentEvent", "QXDrv_RegisterExtension",
      // The extensions' query function and the settings calls it hands out.
      "QXDrv_QueryInterface", "QXDrv_UIGetValue", "QXDrv_UIGetExtSettings", "QXDrv_UISetExtSettings",
      // The page function of the duplex instructions' run.
      "NonPropPageSheet",
      // The UI module interface of the driver's own pages.
      "UI_INTERFACEVERSION", "UI_INITIALIZE", "UI_DESTROY", "UI_CONFIGTOSETTINGS", "UI_SETTINGSTOCONFIG",
      // GCPSOSUI::DlgProcHook and GCPSOSUI::PropPageCallback, under their C++ names.
      "_ZN8GCPSOSUI11DlgProcHookEP6HWND__jmlP7GUIData", "_ZN8GCPSOSUI16PropPageCallbackEP6HWND__jP14PROPSHEETPAGEW",
      // GAboutFeature::AboutBoxProc, the About box's dialog procedure.
      "_ZN13GAboutFeature12AboutBoxProcEP6HWND__jml"};
  EXPECT_EQ(ExportedNames(TRV_UIE_LIBRARY), expected);
}

TEST(UILibrary, ItsQueryFunctionHandsExtensionsItsOwnSettingsCalls) {
  void* library = dlopen(TRV_UIE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  typedef uint16_t (*Query)(uint16_t, void**);
  typedef uint16_t (*GetSettings)(char*, uint16_t, const char*, void*);
  auto query = reinterpret_cast<Query>(dlsym(library, "QXDrv_QueryInterface"));
  ASSERT_NE(query, nullptr);
  void* functions[3] = {};
  EXPECT_EQ(query(2, functions), 5);
  EXPECT_EQ(query(51, functions), 5);
  ASSERT_EQ(query(50, functions), 0);
  EXPECT_EQ(functions[0], dlsym(library, "QXDrv_UIGetValue"));
  EXPECT_EQ(functions[1], dlsym(library, "QXDrv_UIGetExtSettings"));
  EXPECT_EQ(functions[2], dlsym(library, "QXDrv_UISetExtSettings"));
  // Without a manager of the library's own there is nothing to read.
  char buffer[4] = {};
  int stranger = 0;
  EXPECT_EQ(reinterpret_cast<GetSettings>(functions[1])(buffer, 4, "QXALPHA", &stranger), 1);
  EXPECT_EQ(dlclose(library), 0);
}

bool IsMapped(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

bool UnmappedWithin(const std::string& path, int seconds) {
  for (int wait = 0; wait < seconds * 100 && IsMapped(path); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !IsMapped(path);
}

HMODULE loadedModule = nullptr;

DWORD LoadTheLibrary(PVOID) {
  loadedModule = LoadLibraryA(TRV_UIE_LIBRARY);
  return 0;
}

// What differs from the expected course, one line a step; empty when all went as expected.
std::string LoadFreeAndLoadAgain() {
  std::string failures;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) failures += std::string(what) + "\n";
  };
  const std::string library = TRV_UIE_LIBRARY;
  const std::string folder = library.substr(0, library.rfind('/'));
  const std::vector<std::string> attached = {"TRVAFX32.DLL attach", "TRVAFX32.DLL detach"};
  Win32HostAddModuleFolder(folder);
  TakeEvents();

  // Loaded by a thread that ends at once: the watcher it started goes with it.
  HANDLE thread = CreateThread(nullptr, 0, &LoadTheLibrary, nullptr, 0, nullptr);
  check(thread && WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0, "the loading thread ran");
  if (thread) CloseHandle(thread);
  if (!loadedModule) return failures + "the library did not load\n";
  check(TakeEvents() == attached, "the first attach read the application flags");
  auto capabilities = reinterpret_cast<DWORD (*)(HANDLE, LPWSTR, WORD, PVOID, PVOID)>(
      GetProcAddress(loadedModule, "DrvDeviceCapabilities"));
  check(capabilities && capabilities(nullptr, nullptr, 1, nullptr, nullptr) == 0, "the export answered 0");
  check(FreeLibrary(loadedModule), "the host freed the library");
  check(UnmappedWithin(library, 10), "the library was unloaded");

  // Loaded again, it attaches again; its watcher ends at its first tick without a call.
  HMODULE again = LoadLibraryA(library.c_str());
  if (!again) return failures + "the library did not load again\n";
  check(TakeEvents() == attached, "the second attach read the application flags");
  check(FreeLibrary(again), "the host freed the library again");
  check(UnmappedWithin(library, 10), "the library was unloaded again");
  return failures;
}

// Run in a child process: the unloaded library's singletons would otherwise count as leaks of
// the test program.
TEST(UILibrary, KeepAliveLetsTheLibraryGoAndItAttachesAgain) {
  const std::string library = TRV_UIE_LIBRARY;
  // The application-flags double beside the library tells of each attach.
  const std::string flags = library.substr(0, library.rfind('/')) + "/TRVAFX32.DLL";
  std::filesystem::copy_file(TRV_PLUGIN_DIR "/TRVAFX32.DLL", flags, std::filesystem::copy_options::overwrite_existing);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string failures = LoadFreeAndLoadAgain();
        std::fprintf(stderr, "%s", failures.c_str());
        std::_Exit(failures.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(flags);
}

// Runs at exit after the library's statics are gone: the watcher's tick falls due now.
void WakeTheWatcherLate() {
  Win32HostAdvanceClock(kKeepAliveInterval);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// A program that ends while the watcher still holds the library: the watcher must not wake into
// the destroyed statics, nor detach the library from under the ending process.
TEST(UILibrary, ProcessEndsCleanlyWhileTheWatcherHoldsTheLibrary) {
  const std::string library = TRV_UIE_LIBRARY;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Win32HostAddModuleFolder(library.substr(0, library.rfind('/')));
        Win32HostUseFakeClock(0);
        std::atexit(&WakeTheWatcherLate);
        HMODULE module = LoadLibraryA(library.c_str());
        if (!module) std::_Exit(2);
        Win32HostAwaitTimedWaits(1);
        if (!FreeLibrary(module)) std::_Exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
