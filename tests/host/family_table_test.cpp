// trvhost keeps the families it found in the user's cache folder, so that a later run names the
// same family without loading fontconfig; the table serves only while fontconfig's files are as
// they were, and a table that does not read, or names a file that is no font, is passed over.
// Each run here sees a fontconfig of its own (FONTCONFIG_FILE), with a font folder of the test's,
// and a cache folder of its own (XDG_CACHE_HOME).
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

class FamilyTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"regular", "bold", "cache"}) std::filesystem::create_directory(dir_.File(folder));
    Place("DejaVuSans-Bold.ttf", "bold");
    Configure("bold");
  }

  // fontconfig's configuration: one font folder of the test's.
  void Configure(const std::string& folder) {
    std::ofstream(dir_.File("fonts.conf"), std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << dir_.File(folder) << "</dir>\n<cachedir>"
        << dir_.File("fontcache") << "</cachedir>\n</fontconfig>\n";
  }
  void Place(const std::string& face, const std::string& folder) {
    std::filesystem::copy_file(kFonts + face, dir_.File(folder + "/" + face));
  }
  std::string Table() const { return dir_.File("cache/trvhost/font-families"); }

  // A line of text in `font`; with `libraries`, the loader names each library it maps on the
  // standard error (LD_DEBUG=files).
  ProgramRun Print(const std::string& font, bool libraries = false, const std::string& cache = "") {
    const std::string script = dir_.File("job.trv");
    std::ofstream(script, std::ios::binary) << "start-doc name=Table\nstart-page\ntext \"Hamburgefonts\" x=300 y=600 "
                                               "size=200 font=\""
                                            << font << "\"\nsend-page\nend-doc\n";
    const std::string out = dir_.File("job.prn");
    std::filesystem::remove(out);
    return RunProgram(std::string(libraries ? "LD_DEBUG=files " : "") +
                          "FONTCONFIG_FILE=" + Quoted(dir_.File("fonts.conf")) +
                          " XDG_CACHE_HOME=" + Quoted(cache.empty() ? dir_.File("cache") : cache) + " " +
                          Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                          Quoted(TRV_DRIVER_DATA_FILE) + " --clock 0 " + Quoted(script) + " " + Quoted(out),
                      dir_, out);
  }
  static bool LoadedFontconfig(const ProgramRun& run) {
    return run.stderrText.find("file=libfontconfig") != std::string::npos;
  }

  TempDir dir_{"familytable"};
};

// The first run asks fontconfig and keeps the answer; the next prints the same bytes without it.
TEST_F(FamilyTableTest, AFamilyFoundOnceIsAnsweredWithoutFontconfig) {
  const ProgramRun byFile = Print(kFonts + "DejaVuSans-Bold.ttf");
  ASSERT_EQ(byFile.status, 0) << byFile.stderrText;
  const ProgramRun first = Print("DejaVu Sans", true);
  ASSERT_EQ(first.status, 0) << first.stderrText;
  ASSERT_NE(first.stderrText.find("libtrvrend"), std::string::npos) << "the loader's lines are missing";
  EXPECT_TRUE(LoadedFontconfig(first));
  EXPECT_TRUE(first.output == byFile.output) << "the family printed other bytes than its file";
  EXPECT_NE(FileBytes(Table()).find("11:DejaVu Sans"), std::string::npos) << FileBytes(Table());

  const ProgramRun second = Print("DejaVu Sans", true);
  ASSERT_EQ(second.status, 0) << second.stderrText;
  EXPECT_FALSE(LoadedFontconfig(second));
  EXPECT_TRUE(second.output == byFile.output) << "the kept answer printed other bytes than the file";

  // A style is part of the name the table keeps: the bold face asked by style is a family of its own.
  const ProgramRun styled = Print("DejaVu Sans:bold", true);
  ASSERT_EQ(styled.status, 0) << styled.stderrText;
  EXPECT_TRUE(LoadedFontconfig(styled));
  EXPECT_TRUE(styled.output == byFile.output);

  // A cache folder that cannot be made leaves the run as it was, without a table.
  const ProgramRun homeless = Print("DejaVu Sans", false, "/dev/null/cache");
  EXPECT_EQ(homeless.status, 0) << homeless.stderrText;
  EXPECT_EQ(homeless.stderrText, "");
  EXPECT_TRUE(homeless.output == byFile.output);
}

// A face added to the family's folder, or a configuration that names another folder, changes
// the answer: the table's answer, drawn from the old files, is not taken.
TEST_F(FamilyTableTest, ChangedFontsOrConfigurationAreAskedAgain) {
  const ProgramRun bold = Print(kFonts + "DejaVuSans-Bold.ttf");
  const ProgramRun regular = Print(kFonts + "DejaVuSans.ttf");
  ASSERT_EQ(bold.status, 0) << bold.stderrText;
  ASSERT_EQ(regular.status, 0) << regular.stderrText;
  ASSERT_FALSE(bold.output == regular.output);

  // The bold face is the family's only one, so the nearest to the regular face asked for.
  ASSERT_TRUE(Print("DejaVu Sans").output == bold.output);
  Place("DejaVuSans.ttf", "bold");
  const ProgramRun added = Print("DejaVu Sans");
  ASSERT_EQ(added.status, 0) << added.stderrText;
  EXPECT_TRUE(added.output == regular.output) << "the face added to the folder was not taken";

  std::filesystem::remove(dir_.File("bold/DejaVuSans.ttf"));
  ASSERT_TRUE(Print("DejaVu Sans").output == bold.output);
  Place("DejaVuSans.ttf", "regular");
  Configure("regular");
  const ProgramRun moved = Print("DejaVu Sans");
  ASSERT_EQ(moved.status, 0) << moved.stderrText;
  EXPECT_TRUE(moved.output == regular.output) << "the folder the configuration names now was not read";
}

// Whatever the table holds, the run prints the family's face and writes a sound table in its place.
TEST_F(FamilyTableTest, ATableThatDoesNotReadIsPassedOverAndReplaced) {
  const ProgramRun byFile = Print(kFonts + "DejaVuSans-Bold.ttf");
  ASSERT_EQ(byFile.status, 0) << byFile.stderrText;
  ASSERT_EQ(Print("DejaVu Sans").status, 0);
  const std::string sound = FileBytes(Table());
  // The kept answer, pointed at a file that is not a font, with every source as it is.
  const std::string keptPath = dir_.File("bold/DejaVuSans-Bold.ttf");
  const std::string kept = std::to_string(keptPath.size()) + ":" + keptPath;
  const std::string notAFont = dir_.File("fonts.conf");
  std::string redirected = sound;
  ASSERT_NE(redirected.find(kept), std::string::npos) << sound;
  redirected.replace(redirected.find(kept), kept.size(), std::to_string(notAFont.size()) + ":" + notAFont);

  struct Case {
    const char* what;
    std::string table;
  };
  const Case cases[] = {
      {"an empty file", ""},
      {"another program's file", "font cache of something else\n"},
      {"the header alone, cut", "trvhost font families 1\nsource 12:/etc/fo"},
      {"a length beyond the end", "trvhost font families 1\nsource 99999999:/etc\n"},
      {"a length of more digits than a number holds", "trvhost font families 1\nsource 123456789012345678901234:/\n"},
      {"an unknown record", "trvhost font families 1\nfamily DejaVu Sans\n"},
      {"an answer without a path", "trvhost font families 1\nanswer 0 11:DejaVu Sans 0:\n"},
      {"a later format", "trvhost font families 2\n" + sound.substr(sound.find('\n') + 1)},
      {"an answer naming a file that is no font", redirected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(Table(), std::ios::binary | std::ios::trunc) << c.table;
    const ProgramRun run = Print("DejaVu Sans");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "");
    EXPECT_TRUE(run.output == byFile.output) << "the run printed other bytes than the family's file";
    EXPECT_EQ(FileBytes(Table()), sound);
  }
}

}  // namespace
