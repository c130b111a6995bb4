// A PFM checked against the shipped printer model: the PCL 5e generator's control character
// decides whether a selection command is usable.
#include "engine/services/identity.h"
#include "tests/ui/font_file_builder.h"
#include "tests/ui/instance_fixture.h"
#include "ui/core/font_file.h"
#include "ui/core/ui_driver_instance.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace uitest;

namespace {

TEST_F(InstanceTest, PfmCommandIsCheckedByThePrintersLanguage) {
  uint32_t id = 0;
  HANDLE printer = Open();
  auto* instance = dynamic_cast<GUIDriverInstance*>(
      server_->GetUIInstance(new GPrinterIdentity(printer, RWWString(kPrinter), nullptr), &id));
  ASSERT_NE(instance, nullptr);
  struct Case {
    std::string escape;
    int result;
  };
  // The two commands differ in nothing but their escape characters: with them Read returns 1,
  // without them the same letters are refused with 0.
  const Case cases[] = {
      {std::string("\x1b(19U\x1b(s0p10h0s0b4099T") + '\0', 1},
      {std::string("(19U(s0p10h0s0b4099T") + '\0', 0},
  };
  for (const Case& c : cases) {
    fontfiletest::PfmFields fields;
    fields.escape = c.escape;
    const std::string bytes = fontfiletest::MakePfm(fields);
    const std::string path = dir_.File("model.pfm");
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete before Read opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    GPfmFontFile pfm(RWWString(Utf8ToUtf16(path)), instance);
    EXPECT_EQ(pfm.Read(), c.result) << c.escape;
  }
  // The id came from GetUIInstance; the font files that were given the instance have gone out of
  // scope by now.
  server_->ReleaseUIInstance(id);
}

}  // namespace
