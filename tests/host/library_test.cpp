// libtrvrend.so as the host sees it: it loads on its own and exports the DDI's entry points
// and the extension API, nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
