// Modules loaded from the driver directory under the system's names: attach and detach,
// counted references, exports, file names, the folders modules may come from, and a thread
// that frees the module its own code lives in.
#include "os/win32/modules.h"

#include "os/win32/basics.h"
#include "os/win32/threads.h"
#include "os/win32k/eng_image.h"
#include "tests/support/temp_dir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex eventsLock;
std::vector<std::string> events;

std::vector<std::string> TakeEvents() {
  std::lock_guard<std::mutex> guard(eventsLock);
  std::vector<std::string> taken;
  taken.swap(events);
  return taken;
}

}  // namespace

extern "C" void Win32TestModuleEvent(const char* module, DWORD reason) {
  std::lock_guard<std::mutex> guard(eventsLock);
  events.push_back(std::string(module) + (reason == DLL_PROCESS_ATTACH ? " attach" : " detach"));
}

namespace {

class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = EngHostGetDriverDirectory();
    EngHostSetDriverDirectory(TRV_PLUGIN_DIR);
    TakeEvents();
  }
  void TearDown() override { EngHostSetDriverDirectory(previous_); }
  std::string previous_;
};

bool IsMapped(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST_F(ModulesTest, LoadsByAnyCaseCountsReferencesAndDetachesOnTheLast) {
  HMODULE first = LoadLibraryW(u"trvafx32.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"TRVAFX32.DLL attach"});
  auto getAppFlags = reinterpret_cast<DWORD (*)()>(GetProcAddress(first, "GetAppFlags"));
  ASSERT_NE(getAppFlags, nullptr);
  EXPECT_EQ(getAppFlags(), 0x00040100u);
  EXPECT_EQ(GetProcAddress(first, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  WCHAR path[260];
  DWORD length = GetModuleFileNameW(first, path, 260);
  const std::u16string expected = u"" TRV_PLUGIN_DIR "/TRVAFX32.DLL";
  ASSERT_EQ(length, expected.size());
  EXPECT_EQ(std::u16string(path), expected);
  WCHAR shortPath[8];
  EXPECT_EQ(GetModuleFileNameW(first, shortPath, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(shortPath), expected.substr(0, 7));

  // The path it answers loads the same module again, counted, without a second attach.
  HMODULE second = LoadLibraryW(path);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_TRUE(IsMapped(TRV_PLUGIN_DIR "/TRVAFX32.DLL"));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"TRVAFX32.DLL detach"});
  EXPECT_FALSE(IsMapped(TRV_PLUGIN_DIR "/TRVAFX32.DLL"));
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModulesTest, ModulesComeOnlyFromTheHostsFolders) {
  TempDir other;
  std::ifstream in(TRV_PLUGIN_DIR "/TRVAFX32.DLL", std::ios::binary);
  std::ofstream(other.File("Stray.dll"), std::ios::binary) << in.rdbuf();
  const std::string strayPath = other.File("Stray.dll");
  const std::string escaping = std::string(TRV_PLUGIN_DIR) + "/../plugins/../../" + "x.dll";
  for (const std::string& name :
       {strayPath, escaping, std::string("../TRVAFX32.DLL"), std::string(""), std::string("Missing.dll")}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
  }
  // A folder the host adds is searched after the driver directory.
  Win32HostAddModuleFolder(other.Path());
  HMODULE stray = LoadLibraryA("STRAY.DLL");
  ASSERT_NE(stray, nullptr);
  EXPECT_TRUE(FreeLibrary(stray));
  TakeEvents();

  // The record holds 127 bytes of the path, as the system's does: a build folder with a long
  // path gives its start.
  OFSTRUCT found;
  EXPECT_EQ(OpenFile("trvafx32.DLL", &found, OF_EXIST), 1);
  EXPECT_EQ(std::string(found.szPathName),
            std::string(TRV_PLUGIN_DIR "/TRVAFX32.DLL").substr(0, sizeof found.szPathName - 1));
  // A name no module of the folders carries.
  EXPECT_EQ(OpenFile("trvnone32.dll", &found, OF_EXIST), HFILE_ERROR);
}

TEST_F(ModulesTest, NoModuleNamesTheHostProgram) {
  Win32HostSetProgramPath("/opt/trv/bin/trvuihost");
  char path[64];
  ASSERT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), 22u);
  EXPECT_STREQ(path, "/opt/trv/bin/trvuihost");
  Win32HostSetProgramPath("");
  char whole[4096];  // the test program's own path, wherever the build lies
  ASSERT_GT(GetModuleFileNameA(nullptr, whole, sizeof whole), 0u);
  EXPECT_EQ(std::string(whole).find("test_win32"), std::string(whole).size() - 10);
}

// The keep-alive's end: the last reference goes from a thread running the module's own code;
// the module must unload and the thread end without returning into unloaded code.
TEST_F(ModulesTest, ThreadFreesTheModuleItRunsIn) {
  const size_t modules = Win32HostLoadedModules(), threads = Win32HostRunningThreads();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    HMODULE module = LoadLibraryA("trvwatch.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Win32HostLoadedModules(), modules + 1);
    auto start = reinterpret_cast<HANDLE (*)(HANDLE)>(GetProcAddress(module, "StartWatcher"));
    ASSERT_NE(start, nullptr);
    HANDLE release = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    HANDLE thread = start(release);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(IsMapped(TRV_PLUGIN_DIR "/TRVWATCH.DLL"));
    EXPECT_EQ(Win32HostLoadedModules(), modules + 1) << "the thread holds it";
    EXPECT_EQ(Win32HostRunningThreads(), threads + 1);
    ASSERT_TRUE(ReleaseSemaphore(release, 1, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"TRVWATCH.DLL attach", "TRVWATCH.DLL detach"}));
    EXPECT_FALSE(IsMapped(TRV_PLUGIN_DIR "/TRVWATCH.DLL"));
    EXPECT_EQ(Win32HostLoadedModules(), modules);
    EXPECT_EQ(Win32HostRunningThreads(), threads) << "an ended thread counts no more, its handle still open";
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(release));
  }
}

}  // namespace
