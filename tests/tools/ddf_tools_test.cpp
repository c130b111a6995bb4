/*
 * Runs the built command-line tools as child processes of a shell and checks what each leaves
 * behind: exit code, both output streams and the files it writes. The fixture gives each test a
 * new scratch folder; run() sends the tool's output to files there and reads them back into a
 * ToolRun. Files that mkddf makes are compared byte for byte with the build's own, whose paths
 * come in as TRV_ macros. Tests that need a DEVMODE have trvsettings write one first, so the tools
 * are also checked on each other's output.
 */
#include "tests/support/temp_dir.h"
// The command lines of mkddf and ddfdump: exit codes and messages for good files, cut and
// changed copies, missing files and wrong arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// The result of one finished run. exitCode is -1 when the process that std::system started did not
// exit normally; the texts are copies, so they outlive the next run.
struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ToolCommands : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer with
  // its own terminating null, not the string's constant data. dir_ is set only once the folder
  // exists; if the assertion fails, GoogleTest skips the test body.
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "ddftoolsXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name.data();
  }
  void TearDown() override { std::system(("rm -rf " + quoted(dir_)).c_str()); }

  // The arguments name their paths quoted (arg): the build's folder and the scratch folder may
  // lie anywhere, under names with spaces.
  ToolRun run(const std::string& tool, const std::string& arguments) {
    // Both names are the same for each run in a test, so a run overwrites the output of the one
    // before.
    std::string out = dir_ + "/stdout";
    std::string err = dir_ + "/stderr";
    // Only the tool's path and the two output paths are quoted here. The arguments go to the shell
    // as they stand, so one string can carry several words, and callers must quote the paths in
    // it: "--devmode " + arg("cut.dm") arrives as two arguments.
    std::string command =
        quoted(std::string(TRV_TOOLS_DIR) + "/" + tool) + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err);
    // std::system returns a wait status, not the exit code: on Linux a tool that exits with 2
    // gives 512, from which WEXITSTATUS takes the 2.
    int status = std::system(command.c_str());
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileBytes(out), FileBytes(err)};
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string arg(const char* name) const { return quoted(path(name)); }
  // Single quotes keep spaces and characters such as $ literal in the shell. The text itself must
  // hold no single quote, since none is escaped.
  static std::string quoted(const std::string& text) { return "'" + text + "'"; }

  std::string dir_;
};

TEST_F(ToolCommands, MkddfWritesAFileDdfdumpPrints) {
  ToolRun made = run("mkddf", arg("model.ddf"));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // A run of its own gives the same bytes as the build's: the file does not depend on the run.
  EXPECT_EQ(FileBytes(path("model.ddf")), FileBytes(TRV_DRIVER_DATA_FILE));
  ToolRun dumped = run("ddfdump", arg("model.ddf"));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  // rfind from position 0 can match only at the very start, so this checks that the dump begins
  // with the root's line.
  EXPECT_EQ(dumped.out.rfind("MPersistentComposite (752) key 0 [4]\n", 0), 0u) << dumped.out.substr(0, 200);
  EXPECT_EQ(dumped.err, "");
}

TEST_F(ToolCommands, MkddfBuildsEitherGenerator) {
  ASSERT_EQ(run("mkddf", "--pdl pclxl " + arg("xl.ddf")).exitCode, 0);
  // The same build file is expected from mkddf without --pdl in the test above, so pcl5e is also
  // the default.
  ASSERT_EQ(run("mkddf", "--pdl pcl5e " + arg("pcl.ddf")).exitCode, 0);
  EXPECT_EQ(FileBytes(path("xl.ddf")), FileBytes(TRV_DRIVER_DATA_FILE_PCLXL));
  EXPECT_EQ(FileBytes(path("pcl.ddf")), FileBytes(TRV_DRIVER_DATA_FILE));
  ToolRun dumped = run("ddfdump", arg("xl.ddf"));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("GTamsel (767)"), std::string::npos);
  EXPECT_EQ(dumped.out.find("GPcl5e (788)"), std::string::npos);

  ASSERT_EQ(run("mkddf", "--pdl postscript " + arg("ps.ddf")).exitCode, 0);
  EXPECT_EQ(FileBytes(path("ps.ddf")), FileBytes(TRV_DRIVER_DATA_FILE_PS));
  dumped = run("ddfdump", arg("ps.ddf"));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("GPostScript (768)"), std::string::npos);
  EXPECT_EQ(dumped.out.find("GPcl5e (788)"), std::string::npos);

  // The colour printers of the PCL XL and PostScript variants.
  ASSERT_EQ(run("mkddf", "--pdl pclxl-colour " + arg("xl-colour.ddf")).exitCode, 0);
  ASSERT_EQ(run("mkddf", "--pdl postscript-colour " + arg("ps-colour.ddf")).exitCode, 0);
  EXPECT_EQ(FileBytes(path("xl-colour.ddf")), FileBytes(TRV_DRIVER_DATA_FILE_PCLXL_COLOUR));
  EXPECT_EQ(FileBytes(path("ps-colour.ddf")), FileBytes(TRV_DRIVER_DATA_FILE_PS_COLOUR));
  // Without these two checks, a colour variant identical to its plain one would pass unnoticed, as
  // long as the build's files were identical too.
  EXPECT_NE(FileBytes(path("xl-colour.ddf")), FileBytes(TRV_DRIVER_DATA_FILE_PCLXL));
  EXPECT_NE(FileBytes(path("ps-colour.ddf")), FileBytes(TRV_DRIVER_DATA_FILE_PS));
}

TEST_F(ToolCommands, DdfdumpRefusesDamagedFiles) {
  std::string bytes = FileBytes(TRV_DRIVER_DATA_FILE);
  // Keeps the edits of bytes 1 and 2 and the cut copies below within the file.
  ASSERT_GT(bytes.size(), 100u);
  std::string changed = bytes;
  changed[1] = '\x39';  // the root's class id becomes one nobody registered
  changed[2] = '\x30';
  struct Case {
    const char* name;
    std::string content;
    const char* message;
  } cases[] = {
      {"empty.ddf", std::string(), "malformed object stream: reading stopped at offset 0 of 0"},
      {"half.ddf", bytes.substr(0, bytes.size() / 2), "malformed object stream: reading stopped at offset"},
      {"short.ddf", bytes.substr(0, bytes.size() - 1), "malformed object stream: reading stopped at offset"},
      {"changed.ddf", changed, "malformed object stream: reading stopped at offset"},
  };
  for (const Case& c : cases) {
    writeAll(path(c.name), c.content);
    ToolRun dumped = run("ddfdump", arg(c.name));
    EXPECT_EQ(dumped.exitCode, 1) << c.name;
    EXPECT_NE(dumped.err.find(c.message), std::string::npos) << c.name << ": " << dumped.err;
    // A refused file must leave standard output empty, even when the damage comes late, as in the
    // copy that lacks only its last byte.
    EXPECT_EQ(dumped.out, "") << c.name;
  }
}

TEST_F(ToolCommands, DdfdumpShowsADevModesFieldsAndSettingsTree) {
  ToolRun chosen = run("trvsettings", "--data '" + std::string(TRV_DRIVER_DATA_FILE) + "' " + arg("chosen.dm") +
                                          " copies=3 orientation=landscape paper=A4");
  ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
  ToolRun shown = run("ddfdump", "--devmode " + arg("chosen.dm"));
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  // The public fields by name (A4 is paper 9; landscape is orientation 2), then the settings
  // inflated from the blob: copies in 291, the page's rotation in 265.
  for (const char* line : {"dmDeviceName \"Corvane 9100\"\n", "dmSize 220  dmDriverExtra 952\n", "dmOrientation 2\n",
                           "dmPaperSize 9\n", "dmCopies 3\n", "driver \"Corvane 9100 Series PCL 5e\"",
                           "GValueAttribute (763) key 291: = 3\n", "GValueAttribute (763) key 265: = 90\n"}) {
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << "\n" << shown.out;
  }

  // A DEVMODE cut short, or cut inside its private part, is refused with the reason.
  std::string bytes = FileBytes(path("chosen.dm"));
  ASSERT_GT(bytes.size(), 300u);
  writeAll(path("tiny.dm"), bytes.substr(0, 40));
  // The public part takes 220 bytes and the private part 952, so 300 bytes keep the whole public
  // part and the first 80 bytes of the private one. The 40 bytes of tiny.dm end inside the public
  // part.
  writeAll(path("cut.dm"), bytes.substr(0, 300));
  ToolRun tiny = run("ddfdump", "--devmode " + arg("tiny.dm"));
  EXPECT_EQ(tiny.exitCode, 1);
  EXPECT_NE(tiny.err.find("too short for a DEVMODE: 40 bytes"), std::string::npos) << tiny.err;
  EXPECT_EQ(tiny.out, "");
  ToolRun cut = run("ddfdump", "--devmode " + arg("cut.dm"));
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("the private part is cut"), std::string::npos) << cut.err;
}

TEST_F(ToolCommands, WrongArgumentsAndMissingFiles) {
  // Exit code 2 stands for a command line the tool does not accept, 1 for an accepted one whose
  // file or folder cannot be used. The message need only occur somewhere in the error output.
  struct Case {
    const char* tool;
    std::string arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"mkddf", "", 2, "usage: mkddf [--pdl pcl5e|pclxl|postscript|pclxl-colour|postscript-colour] OUT"},
      {"mkddf", "a b", 2, "usage: mkddf [--pdl pcl5e|pclxl|postscript|pclxl-colour|postscript-colour] OUT"},
      {"mkddf", "--pdl pclxl", 2, "usage: mkddf [--pdl pcl5e|pclxl|postscript|pclxl-colour|postscript-colour] OUT"},
      {"mkddf", "--pdl pdf " + arg("model.ddf"), 2, "mkddf: unknown page-description language pdf"},
      {"mkddf", arg("no/such/dir/model.ddf"), 1, "mkddf: cannot create"},
      {"ddfdump", "", 2, "usage: ddfdump FILE"},
      {"ddfdump", arg("missing.ddf"), 1, "ddfdump: cannot open"},
      {"ddfdump", "--devmode", 2, "usage: ddfdump FILE"},
      {"ddfdump", "--devmode " + arg("missing.dm"), 1, "ddfdump: cannot open"},
      {"ddfdump", "--dev " + arg("missing.dm"), 2, "ddfdump --devmode FILE"},
      // A DEVMODE is no object stream: the message points to --devmode.
      {"ddfdump", arg("chosen.dm"), 1, "; it reads as a DEVMODE: ddfdump --devmode "},
      // A folder reads as an empty source, which would make an empty bundle.
      {"mkres", arg("") + " " + arg("bundle.trvres"), 1, "it is a folder, not a resource source"},
  };
  // The scratch folder starts empty, so the DEVMODE that one of the cases hands to ddfdump as a
  // plain file has to be made here, before the loop.
  ASSERT_EQ(run("trvsettings", "--data '" + std::string(TRV_DRIVER_DATA_FILE) + "' " + arg("chosen.dm")).exitCode, 0);
  for (const Case& c : cases) {
    ToolRun result = run(c.tool, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.tool << " " << c.arguments;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// Every tool names the driver's version, the same in each.
TEST_F(ToolCommands, EveryToolAnswersVersion) {
  const ToolRun settings = run("trvsettings", "--version");
  ASSERT_EQ(settings.exitCode, 0);
  // Takes all that follows the first space, line end included: "trvsettings 1.2\n" would give
  // "1.2\n". The pattern below wants at least two numbers joined by a dot, so "1\n" would fail.
  const std::string version = settings.out.substr(settings.out.find(' ') + 1);
  ASSERT_TRUE(std::regex_match(version, std::regex("[0-9]+(\\.[0-9]+)+\n"))) << settings.out;
  for (const char* tool : {"mkddf", "ddfdump", "mkres", "mkpictures"}) {
    const ToolRun answer = run(tool, "--version");
    EXPECT_EQ(answer.exitCode, 0) << tool;
    // Compares the whole output, so an extra line or a missing line end fails as well as a
    // different version.
    EXPECT_EQ(answer.out, std::string(tool) + " " + version);
    EXPECT_EQ(answer.err, "") << tool;
  }
}

}  // namespace
