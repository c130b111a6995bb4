// Image loading confined to the driver directory, and mapped modules.
#include "os/win32k/eng_image.h"

#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Checks that images load only from one configured driver directory and that files can be mapped
// as modules. The fixture puts a real shared library inside that directory and a second copy just
// outside, and Load turns each test path into the mutable UTF-16 string the engine takes. The
// directory is a setting outside the fixture, so it must be set before a load and replaced
// afterwards. The module tests do without the fixture and pass full paths.
std::u16string Wide(const std::string& s) { return Utf8ToUtf16(s); }

// The path of the zlib library this program runs with: a real image to copy into a driver
// directory.
std::string ZlibPath() {
  // dladdr finds the loaded object that holds an address, so a function of zlib leads to zlib's
  // own file. If that fails, SetUp's assertion stops the test.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&zlibVersion), &info) || !info.dli_fname) return "";
  return info.dli_fname;
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.File("drivers"));
    std::string zlib = ZlibPath();
    ASSERT_FALSE(zlib.empty());
    std::filesystem::copy_file(zlib, dir_.File("drivers/addon.so"));
    // The same library as addon.so, so a refusal of this copy can only come from where it lies.
    std::filesystem::copy_file(zlib, dir_.File("outside.so"));
    EngHostSetDriverDirectory(dir_.File("drivers") + "/");
  }
  void TearDown() override { EngHostSetDriverDirectory(""); }

  // The string is a local copy because the engine takes a non-const pointer; it lives until the
  // call returns.
  HANDLE Load(const std::string& path) {
    std::u16string wide = Wide(path);
    return EngLoadImage(&wide[0]);
  }

  TempDir dir_;
};

TEST_F(ImageTest, LoadsFromTheDriverDirectoryWhateverThePathSays) {
  // None of these folders exist in the driver directory; only the last component, addon.so, picks
  // the file.
  HANDLE image = Load("spool\\drivers\\w32x86\\2\\addon.so");
  ASSERT_NE(image, nullptr);
  auto version = reinterpret_cast<const char* (*)()>(EngFindImageProcAddress(image, const_cast<char*>("zlibVersion")));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), zlibVersion());
  EXPECT_EQ(EngFindImageProcAddress(image, const_cast<char*>("NoSuchExport")), nullptr);

  WCHAR path[MAX_PATH + 1];
  ASSERT_TRUE(EngGetFilePath(image, &path));
  // The returned path has its symbolic links resolved, so the expected one must be made canonical
  // too.
  EXPECT_EQ(Utf16ToUtf8(path), std::filesystem::canonical(dir_.File("drivers/addon.so")).string());
  EngUnloadImage(image);
  EXPECT_EQ(EngFindImageProcAddress(image, const_cast<char*>("zlibVersion")), nullptr);
  EXPECT_FALSE(EngGetFilePath(image, &path));
}

TEST_F(ImageTest, RefusesWhatLiesOutside) {
  // The link's own name lies inside the directory, so only a check of its resolved target can
  // refuse it.
  std::filesystem::create_symlink(dir_.File("outside.so"), dir_.File("drivers/escape.so"));
  const char* refused[] = {"../outside.so", "escape.so", "missing.so", "", "..", "drivers\\..", "/etc/passwd"};
  for (const char* name : refused) EXPECT_EQ(Load(name), nullptr) << name;
  EXPECT_EQ(EngLoadImage(nullptr), nullptr);
  EngHostSetDriverDirectory("");
  EXPECT_EQ(Load("addon.so"), nullptr);
}

TEST_F(ImageTest, NullHandleNamesTheDriverItself) {
  EngHostSetDriverFileName("libtrvrend.so");
  WCHAR path[MAX_PATH + 1];
  ASSERT_TRUE(EngGetFilePath(nullptr, &path));
  // No such file was created: the path is put together from the settings, with one slash although
  // the directory was given with its own.
  EXPECT_EQ(Utf16ToUtf8(path), dir_.File("drivers") + "/libtrvrend.so");
}

TEST(EngModule, WritableModulesResizeAndPersist) {
  TempDir dir;
  std::u16string path = Wide(dir.File("data.bin"));
  HANDLE module = EngLoadModuleForWrite(&path[0], 10);
  ASSERT_NE(module, nullptr);
  ULONG size = 0;
  auto* view = static_cast<char*>(EngMapModule(module, &size));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(size, 10u);
  // Written straight into the mapping; the later loads show that the bytes reach the file.
  std::memcpy(view, "0123456789", 10);
  EngFreeModule(module);
  EXPECT_EQ(EngMapModule(module, &size), nullptr);

  module = EngLoadModuleForWrite(&path[0], 0);  // keeps the size
  ASSERT_NE(EngMapModule(module, &size), nullptr);
  EXPECT_EQ(size, 10u);
  EngFreeModule(module);
  module = EngLoadModuleForWrite(&path[0], 4);  // cuts
  EngFreeModule(module);

  module = EngLoadModule(&path[0]);
  ASSERT_NE(module, nullptr);
  view = static_cast<char*>(EngMapModule(module, &size));
  // The mapping has no terminator, so the string is built from the size: the first 4 of the 10
  // bytes written.
  EXPECT_EQ(std::string(view, size), "0123");
  EngFreeModule(module);
}

TEST(EngModule, EmptyAndMissingFiles) {
  TempDir dir;
  std::u16string missing = Wide(dir.File("missing"));
  EXPECT_EQ(EngLoadModule(&missing[0]), nullptr);
  std::u16string folder = Wide(dir.Path());
  EXPECT_EQ(EngLoadModule(&folder[0]), nullptr);
  HANDLE created = EngLoadModuleForWrite(&missing[0], 0);
  ASSERT_NE(created, nullptr);
  // Starts at 99 so that the 0 below must have been written by the call.
  ULONG size = 99;
  // mmap refuses a length of zero, yet an empty module must still give a non-null view.
  EXPECT_NE(EngMapModule(created, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EngFreeModule(created);
  EXPECT_TRUE(std::filesystem::exists(dir.File("missing")));
}

}  // namespace
