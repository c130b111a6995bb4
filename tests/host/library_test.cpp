// libtrvrend.so as the host sees it: it loads on its own and exports the DDI's entry points
// and the extension API, nothing else.
#include "os/win32k/eng_memory.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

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

bool IsAllowedExport(const std::string& name) {
  return name == "DrvEnableDriver" || name == "DrvDisableDriver" || name.rfind("QXDrv_", 0) == 0;
}

TEST(RenderingLibrary, ExportsOnlyTheDdiAndTheExtensionApi) {
  std::set<std::string> names = ExportedNames(TRV_REND_LIBRARY);
  ASSERT_FALSE(names.empty()) << "nm listed nothing for " << TRV_REND_LIBRARY;
  for (const std::string& name : names) EXPECT_TRUE(IsAllowedExport(name)) << name << " is exported";
  for (const char* required : {"DrvEnableDriver", "DrvDisableDriver", "QXDrv_QueryInterface", "QXDrv_GetValue",
                               "QXDrv_GetExtSettings", "QXDrv_SetExtSettings"}) {
    EXPECT_EQ(names.count(required), 1u) << required << " is not exported";
  }
}

TEST(RenderingLibrary, LoadsWithEveryReferenceResolved) {
  void* library = dlopen(TRV_REND_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "QXDrv_QueryInterface"), nullptr);
  EXPECT_NE(dlsym(library, "DrvEnableDriver"), nullptr);
  // The table's entries are reached through DrvEnableDriver only.
  EXPECT_EQ(dlsym(library, "_Z12DrvStartPageP7SURFOBJ"), nullptr);
  EXPECT_EQ(dlsym(library, "_ZN13GDriverServer8InstanceEv"), nullptr);
  EXPECT_EQ(dlclose(library), 0);
}

// The library's static constructors take pool memory (their objects come from the kernel
// runtime's heap) and its static destructors must give all of it back: a host that unloads the
// library keeps nothing of it.  In a process of its own, where no other test holds the library,
// so that dlclose really unloads it.
TEST(RenderingLibrary, UnloadGivesBackThePoolMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (dlopen(TRV_REND_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) std::_Exit(2);
        size_t before = EngHostLiveAllocations();
        void* library = dlopen(TRV_REND_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) std::_Exit(3);
        size_t loaded = EngHostLiveAllocations();
        if (dlclose(library) != 0) std::_Exit(4);
        // Still mapped, the library would have run no static destructor: nothing was checked.
        if (dlopen(TRV_REND_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) std::_Exit(5);
        size_t after = EngHostLiveAllocations();
        std::fprintf(stderr, "pool blocks: %zu before the load, %zu loaded, %zu after the unload\n", before, loaded,
                     after);
        std::_Exit(after == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
