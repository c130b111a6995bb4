// trvhost with the PCL XL variant of the model's driver data file: an empty page goes out as a
// PJL-framed PCL XL job that enters the PCL XL language.
#include "tests/support/pclxl_decoder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(TrvHostPclXl, EmptyPageIsAFramedPclXlJob) {
  TempDir dir("trvhostxl");
  const std::string scriptPath = dir.File("empty.trv");
  std::ofstream(scriptPath, std::ios::binary) << "start-doc name=Empty\nstart-page\nsend-page\nend-doc\n";
  const std::string out = dir.File("empty.prn");
  const std::string command = std::string("'") + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY +
                              "' --data '" + TRV_DRIVER_DATA_FILE_PCLXL + "' --clock 1767323045000 '" + scriptPath +
                              "' '" + out + "' >/dev/null 2>'" + dir.File("stderr") + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0) << ReadFile(dir.File("stderr"));
  const std::string job = ReadFile(out);

  pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\r\n";
  ASSERT_GE(decoded.pjlHeader.size(), enter.size());
  EXPECT_EQ(decoded.pjlHeader.substr(decoded.pjlHeader.size() - enter.size()), enter);
  EXPECT_EQ(decoded.header,
            ") QX-PCL XL;2;1;Comment Copyright Tallowmere Systems. All rights reserved. Version 4.2.1.8");
  // Session, data source, the page (BeginPage on Letter by its name, SetClipMode, EndPage),
  // then the data source and session closed.
  EXPECT_EQ(decoded.Tags(), (std::vector<uint8_t>{0x41, 0x48, 0x43, 0x7F, 0x44, 0x49, 0x42}));
  const pclxl_test::Record& begin = decoded.records[2];
  ASSERT_NE(begin.Find(37), nullptr);
  EXPECT_EQ(std::string(begin.Find(37)->values.begin(), begin.Find(37)->values.end()), "LETTER");
  EXPECT_EQ(decoded.pjlTrailer.rfind("\x1b%-12345X@PJL EOJ NAME=\"Empty\"\r\n", 0), 0u);
}

}  // namespace
