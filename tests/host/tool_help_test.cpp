// The tools explain themselves: each --help lists what the tool's own reader takes (trvhost's
// script commands from the reader's table, trvsettings' settings as the model offers them and
// as its parser accepts them), --version names the driver's version, the page a job is made
// for is printed, and a script that calls out of order is told what is missing.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tools/trvhost/script.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class ToolHelpTest : public ::testing::Test {
 protected:
  Outcome Shell(const std::string& command) {
    const std::string full = "cd " + Quoted(dir_.Path()) + " && " + command + " >" + Quoted(dir_.File("stdout")) +
                             " 2>" + Quoted(dir_.File("stderr"));
    const int raw = std::system(full.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = FileBytes(dir_.File("stdout"));
    outcome.err = FileBytes(dir_.File("stderr"));
    return outcome;
  }
  std::string Host(const std::string& options) {
    return Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
           Quoted(TRV_DRIVER_DATA_FILE) + " " + options;
  }
  std::string Settings(const std::string& options) {
    return Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " + options;
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_.File(name), std::ios::binary) << text;
    return dir_.File(name);
  }

  TempDir dir_;
};

// The lines of a help section: those after `heading` up to the next blank line.
std::vector<std::string> SectionLines(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  const size_t at = help.find(heading);
  if (at == std::string::npos) return lines;
  std::istringstream in(help.substr(help.find('\n', at) + 1));
  for (std::string line; std::getline(in, line) && !line.empty();) lines.push_back(line);
  return lines;
}

TEST_F(ToolHelpTest, TrvhostHelpListsEveryCommandAndArgumentOfTheReader) {
  const Outcome run = Shell(Host("--help"));
  ASSERT_EQ(run.status, 0) << run.err;
  for (const trvhost::CommandSpec& spec : trvhost::CommandTable()) {
    EXPECT_NE(run.out.find("\n  " + std::string(spec.word)), std::string::npos) << spec.word;
    EXPECT_NE(run.out.find(spec.summary), std::string::npos) << spec.word;
    for (const trvhost::ParamSpec& param : spec.params) {
      EXPECT_NE(std::string(param.help), "") << spec.word << " " << param.name;
      EXPECT_NE(run.out.find(std::string(param.name) + ": " + param.help), std::string::npos)
          << spec.word << " " << param.name;
    }
    // Every example reads as a line of a script.
    const std::string example = spec.example;
    EXPECT_NE(run.out.find("e.g. " + example + "\n"), std::string::npos) << spec.word;
    std::vector<trvhost::ScriptCommand> commands;
    trvhost::ScriptError error;
    EXPECT_TRUE(trvhost::ReadScript(example, &commands, &error)) << example << ": " << error.message;
  }
  // What a script writer needs that no argument says.
  for (const char* fact :
       {"device pixels at the job's resolution", "4900 x 6400", "relative to the script's folder", "--data FILE",
        "--devmode FILE", "--verbose", "transparent parts leave what lies beneath as it is"}) {
    EXPECT_NE(run.out.find(fact), std::string::npos) << fact;
  }
}

TEST_F(ToolHelpTest, EveryToolNamesTheDriversVersion) {
  const std::regex version("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n");
  std::string first;
  for (const std::string& tool :
       {std::string(TRV_HOST_PROGRAM), std::string(TRV_SETTINGS_PROGRAM), std::string(TRV_UIHOST_PROGRAM)}) {
    const Outcome run = Shell(Quoted(tool) + " --version");
    ASSERT_EQ(run.status, 0) << tool << run.err;
    const std::string name = tool.substr(tool.rfind('/') + 1);
    ASSERT_EQ(run.out.rfind(name + " ", 0), 0u) << run.out;
    const std::string number = run.out.substr(name.size() + 1);
    EXPECT_TRUE(std::regex_match(number, version)) << run.out;
    if (first.empty()) first = number;
    EXPECT_EQ(number, first) << tool;
  }
}

// Each setting the help lists is taken by the parser with the first value the help gives it,
// past the sheets (--raw): on them the choices made together conflict (a scale of 1 % disables
// Print Document On).
TEST_F(ToolHelpTest, TrvsettingsHelpListsSettingsItsParserTakes) {
  const Outcome run = Shell(Settings("--help"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = SectionLines(run.out, "Settings NAME=VALUE");
  ASSERT_GT(lines.size(), 20u) << run.out;
  std::string choices, custom, quickSet;
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    const size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    std::string name = line.substr(2, line.find_first_of(" :", 2) - 2);
    if (name == "KEY/KEY/...") continue;
    names.push_back(name);
    std::string value = line.substr(colon + 2);
    // A setting the printer's configuration lacks (a stapler, job storage) offers no value.
    if (value.rfind("nothing on this printer", 0) == 0) continue;
    value = value.substr(0, value.find_first_of(",("));
    if (value.find(" to ") != std::string::npos) value = value.substr(0, value.find(" to "));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    // A Quick Set is listed by its name in quotes, and applied as the sheets apply it.
    if (name == "quick-set") {
      quickSet = " " + Quoted(name + "=" + value.substr(1, value.size() - 2));
      continue;
    }
    const std::string choice = " " + Quoted(name + "=" + value);
    (name == "width" || name == "length" ? custom : choices) += choice;
  }
  for (const char* name : {"orientation", "paper", "source", "copies", "collate", "duplex", "resolution",
                           "pages-per-sheet", "booklet", "render-mode", "paper-type", "fit-to", "quick-set"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  Outcome taken = Shell(Settings("--raw a.dm" + choices));
  EXPECT_EQ(taken.status, 0) << choices << "\n" << taken.err;
  taken = Shell(Settings("b.dm paper=custom" + custom));
  EXPECT_EQ(taken.status, 0) << custom << "\n" << taken.err;
  ASSERT_FALSE(quickSet.empty()) << run.out;
  taken = Shell(Settings("c.dm" + quickSet));
  EXPECT_EQ(taken.status, 0) << quickSet << "\n" << taken.err;
  // Past the sheets the name is only written, as any text of the settings.
  taken = Shell(Settings("--raw d.dm" + quickSet));
  EXPECT_EQ(taken.status, 0) << quickSet << "\n" << taken.err;
  Outcome shown = Shell(Settings("--show d.dm"));
  const std::string setName = quickSet.substr(quickSet.find('=') + 1);
  EXPECT_NE(shown.out.find("key 376: = \"" + setName.substr(0, setName.size() - 1) + "\""), std::string::npos)
      << quickSet << "\n"
      << shown.out;

  // The printer-wide settings that take numbers, with --store.
  std::string printerChoices;
  for (const std::string& line : SectionLines(run.out, "Printer settings")) {
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    const size_t colon = line.find("): ");
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string values = line.substr(colon + 3);
    if (values.find(" to ") != std::string::npos)
      printerChoices += " " + name + "=" + values.substr(0, values.find(' '));
  }
  ASSERT_NE(printerChoices.find("printer.duplex-unit=0"), std::string::npos) << run.out;
  taken = Shell(Settings("--store store" + printerChoices));
  EXPECT_EQ(taken.status, 0) << printerChoices << "\n" << taken.err;
}

// The page the settings make, worked out from the model: Letter is 8.5 x 11 inches and the
// printable area keeps 1/6 inch from every edge.
TEST_F(ToolHelpTest, TheSettingsShowAndTheVerboseJobPrintThePage) {
  ASSERT_EQ(Shell(Settings("letter.dm")).status, 0);
  ASSERT_EQ(Shell(Settings("turned.dm orientation=landscape resolution=300")).status, 0);
  const Outcome letter = Shell(Settings("--show letter.dm"));
  ASSERT_EQ(letter.status, 0) << letter.err;
  EXPECT_NE(letter.out.find("page: 5100 x 6600 pixels (8.50 x 11.00 inches, portrait) at 600 x 600 dpi; "
                            "printable area 4900 x 6400 pixels from (100, 100)"),
            std::string::npos)
      << letter.out;
  const Outcome turned = Shell(Settings("--show turned.dm"));
  ASSERT_EQ(turned.status, 0) << turned.err;
  EXPECT_NE(turned.out.find("page: 3300 x 2550 pixels (11.00 x 8.50 inches, landscape) at 300 x 300 dpi; "
                            "printable area 3200 x 2450 pixels from (50, 50)"),
            std::string::npos)
      << turned.out;
  const std::string script = Write("empty.trv", "start-doc\nstart-page\nsend-page\nend-doc\n");
  const Outcome job = Shell(Host("--verbose --devmode turned.dm " + Quoted(script) + " out.prn"));
  ASSERT_EQ(job.status, 0) << job.err;
  EXPECT_NE(job.out.find("printable area 3200 x 2450 pixels from (50, 50)"), std::string::npos) << job.out;
}

// A call out of order fails in the driver or the spooler; the message beside its error says
// what is missing.
TEST_F(ToolHelpTest, AScriptOutOfOrderIsToldWhatIsMissing) {
  const struct {
    const char* script;
    const char* says;
  } cases[] = {
      {"start-doc\nstart-page\nend-doc\n", ":3: end-doc before the page was sent (send-page)"},
      {"start-page\n", ":1: start-page before start-doc"},
      {"start-doc\nsend-page\n", ":2: send-page without a page: start-page first"},
      {"start-doc\npath points=\"0,0 10,10\" pen=0\n", ":2: path outside a page: start-page first"},
      {"start-doc\nstart-page\nstart-doc\n", ":3: start-doc inside an open document"},
  };
  for (const auto& c : cases) {
    const std::string script = Write("order.trv", c.script);
    const Outcome run = Shell(Host(Quoted(script) + " out.prn"));
    EXPECT_NE(run.status, 0) << c.script;
    EXPECT_NE(run.err.find("with Win32 error"), std::string::npos) << c.script << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.script << run.err;
  }
}

}  // namespace
