// Display strings as users see them: the string resource of the named module or of the UI
// library's own, and the string's own text when the module or the string is missing.
#include "ui/core/display_string_loader.h"

#include "os/win32/modules.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>

namespace {

int RunMkres(const std::string& source, const std::string& out) {
  pid_t child = fork();
  if (child == 0) {
    execl(TRV_MKRES_PROGRAM, "mkres", source.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DisplayStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Win32HostAddModuleFolder(dir_.Path());
    std::ofstream(dir_.File("named.rc")) << "string 10120 \"Custom Size\"\n";
    ASSERT_EQ(RunMkres(dir_.File("named.rc"), dir_.File("TRVNAMED.DLL")), 0);
    std::ofstream(dir_.File("own.rc")) << "string 10120 \"Own Size\"\nstring 7 \"Seven\"\n";
    ASSERT_EQ(RunMkres(dir_.File("own.rc"), dir_.File("TRVOWN.DLL")), 0);
    own_ = LoadLibraryA("TRVOWN.DLL");
    ASSERT_NE(own_, nullptr);
  }
  void TearDown() override { FreeLibrary(own_); }

  TempDir dir_;
  HMODULE own_ = nullptr;
};

struct DisplayCase {
  uint16_t id;
  const char* text;
  const char* module;
  const char16_t* expected;
};

TEST_F(DisplayStringTest, ResourceTextOrTheDefault) {
  const DisplayCase cases[] = {
      {10120, "default", "trvnamed.dll", u"Custom Size"},
      {10120, "default", "", u"Own Size"},
      {7, "default", "", u"Seven"},
      {0, "literal", "trvnamed.dll", u"literal"},
      {10121, "default", "trvnamed.dll", u"default"},
      {7, "default", "trvnamed.dll", u"default"},
      {10120, "default", "NOSUCH.DLL", u"default"},
      {10121, "default", "", u"default"},
  };
  GDisplayStringLoader loader(own_);
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.module);
    EXPECT_EQ(loader.GetText(GDisplayString(c.id, c.text, c.module)).std(), c.expected);
  }
  // Without a module of its own the loader has only the named ones.
  GDisplayStringLoader alone(nullptr);
  EXPECT_EQ(alone.GetText(GDisplayString(7, "default", "")).std(), u"default");
  EXPECT_EQ(alone.GetText(GDisplayString(10120, "default", "trvnamed.dll")).std(), u"Custom Size");
}

}  // namespace
