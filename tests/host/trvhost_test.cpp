// trvhost end to end: job scripts played through libtrvrend.so, the spool output compared with
// bytes written by hand from the PJL framing the printer expects.
#include "tests/support/colour_pictures.h"
#include "tests/support/pcl_commands.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 2026-01-02 03:04:05 UTC, so that time stamps in the header do not move.
constexpr const char* kFixedClock = "1767323045000";

const std::string kUel = "\x1b%-12345X";

struct HostRun {
  int status = -1;
  std::string output;
  std::string stdoutText;
  std::string stderrText;
};

class TrvHostTest : public ::testing::Test {
 protected:
  // piped: the script comes through a pipe, /dev/stdin, as a generator hands it over.
  HostRun Play(const std::string& script, const std::string& extraOptions = "", bool piped = false) {
    std::string scriptPath = dir_.File("job.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::string out = dir_.File("job.prn");
    std::string command = (piped ? "cat '" + scriptPath + "' | '" : std::string("'")) + TRV_HOST_PROGRAM +
                          "' --driver '" + TRV_REND_LIBRARY + "' --data '" + TRV_DRIVER_DATA_FILE + "' --clock " +
                          kFixedClock + " " + extraOptions + " '" + (piped ? std::string("/dev/stdin") : scriptPath) +
                          "' '" + out + "' >'" + dir_.File("stdout") + "' 2>'" + dir_.File("stderr") + "'";
    HostRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = FileBytes(out);
    run.stdoutText = FileBytes(dir_.File("stdout"));
    run.stderrText = FileBytes(dir_.File("stderr"));
    return run;
  }

  static bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
  }
  static bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
  }

  TempDir dir_{"trvhost"};
};

TEST_F(TrvHostTest, AJobWithoutPagesWritesNothing) {
  HostRun run = Play("start-doc name=Empty\nend-doc\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.output.size(), 0u);
}

TEST_F(TrvHostTest, AnAbortedJobWithoutPagesWritesNothing) {
  HostRun run = Play("start-doc name=Empty\nend-doc abort\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.output.size(), 0u);
}

TEST_F(TrvHostTest, OneEmptyPageIsFramedByTheJobHeaderAndTrailer) {
  HostRun run = Play("start-doc name=Quarterly\nstart-page\nsend-page\nend-doc\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string jobLine = kUel + "@PJL JOB NAME=\"Quarterly\"\r\n";
  const std::string languageSwitch = "@PJL ENTER LANGUAGE=PCL\r\n";
  const std::string trailer = kUel + "@PJL EOJ NAME=\"Quarterly\"\r\n" + kUel;
  EXPECT_TRUE(StartsWith(run.output, jobLine)) << run.output.substr(0, 64);
  size_t language = run.output.find(languageSwitch);
  ASSERT_NE(language, std::string::npos);
  // The printer language starts with its reset right after the switch.
  EXPECT_EQ(run.output.substr(language + languageSwitch.size(), 2),
            "\x1b"
            "E");
  EXPECT_TRUE(EndsWith(run.output, trailer));
  EXPECT_EQ(run.output.find("@PJL EOJ"), run.output.size() - trailer.size() + kUel.size());
}

using pclcommands::IsText;
using pclcommands::PclOf;
using pclcommands::SplitPcl;

TEST_F(TrvHostTest, TheBlankPageIsOnePclJobOfOnePage) {
  HostRun run = Play("start-doc name=Blank\nstart-page\nsend-page\nend-doc\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string languageSwitch = "@PJL ENTER LANGUAGE=PCL\r\n";
  const std::string trailer = kUel + "@PJL EOJ NAME=\"Blank\"\r\n" + kUel;
  size_t pclStart = run.output.find(languageSwitch);
  ASSERT_NE(pclStart, std::string::npos);
  pclStart += languageSwitch.size();
  ASSERT_GE(run.output.size(), pclStart + trailer.size());
  std::string pcl = run.output.substr(pclStart, run.output.size() - trailer.size() - pclStart);
  std::vector<std::string> commands;
  ASSERT_TRUE(SplitPcl(pcl, &commands)) << "bytes that are no PCL command after " << commands.size() << " commands";
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), IsText), 0);
  EXPECT_EQ(commands.front(),
            "\x1b"
            "E");                    // the printer reset opens the job
  EXPECT_EQ(commands.back(), "\f");  // the page is ejected once, at its end
  EXPECT_EQ(std::count(commands.begin(), commands.end(), std::string("\f")), 1);
  EXPECT_NE(std::find(commands.begin(), commands.end(), std::string("\x1b&l2A")), commands.end())
      << "no Letter page size";
}

// The index of the first command at or after `from` that starts with `prefix`, or the end.
size_t FindCommand(const std::vector<std::string>& commands, const std::string& prefix, size_t from = 0) {
  for (size_t i = from; i < commands.size(); ++i) {
    if (commands[i].compare(0, prefix.size(), prefix) == 0) return i;
  }
  return commands.size();
}

// The text commands between two indices, joined.
std::string TextBetween(const std::vector<std::string>& commands, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to && i < commands.size(); ++i) {
    if (IsText(commands[i])) text += commands[i];
  }
  return text;
}

// The sample's two lines of text: DejaVu Sans goes as a TrueType soft font in header format 16
// (the model's printer takes wide soft fonts), DejaVu Sans Mono as the printer's resident
// Courier, whose characters go as bytes with no font sent.
TEST_F(TrvHostTest, TheSamplePrintsASoftFontLineAndAResidentFontLine) {
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string out = dir_.File("sample.prn");
  // Played from another folder: the script's picture is found beside the script.
  const std::string command = "cd '" + dir_.Path() + "' && '" + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY +
                              "' --data '" + TRV_DRIVER_DATA_FILE + "' --clock " + kFixedClock + " '" + root +
                              "/tools/trvhost/sample.trv' '" + out + "' >/dev/null 2>'" + dir_.File("stderr") + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << FileBytes(dir_.File("stderr"));
  std::vector<std::string> commands;
  ASSERT_TRUE(SplitPcl(PclOf(FileBytes(out)), &commands)) << "bytes that are no PCL command after " << commands.size();

  // The soft font: the first font id after load, its header, glyph 0 under 0xFFFF.
  size_t id = FindCommand(commands, "\x1b*c1001D");
  ASSERT_LT(id, commands.size());
  size_t header = FindCommand(commands, "\x1b)s", id);
  ASSERT_EQ(header, id + 1);
  const std::string& descriptor = commands[header];
  size_t data = descriptor.find('W') + 1;
  ASSERT_GT(descriptor.size(), data + 3);
  EXPECT_EQ(static_cast<unsigned char>(descriptor[data + 2]), 16) << "header format";
  EXPECT_LT(FindCommand(commands, "\x1b*c65535E", header), commands.size());
  EXPECT_EQ(FindCommand(commands, "\x1b)s", header + 1), commands.size()) << "a second font header";

  // Its selection, then the line's characters.
  size_t symbolSet = FindCommand(commands, "\x1b(16A", header);
  ASSERT_LT(symbolSet, commands.size());
  EXPECT_EQ(commands[symbolSet + 1], "\x1b(s1p12.00V");
  EXPECT_EQ(commands[symbolSet + 2], "\x1b(1001X");
  size_t resident = FindCommand(commands, "\x1b(19U", symbolSet);
  ASSERT_LT(resident, commands.size());
  std::string softLine = TextBetween(commands, symbolSet, resident);
  const std::string expectedSoft = "TrueType text in DejaVu Sans, sent as a soft font";
  // Each character is placed at its own position; blanks may be left to the advance.
  std::string softInk, expectedInk;
  for (char c : softLine)
    if (c != ' ') softInk += c;
  for (char c : expectedSoft)
    if (c != ' ') expectedInk += c;
  EXPECT_EQ(softInk, expectedInk);

  // The resident font: symbol set 4 (Roman-8), its select string at 10 pitch and 12 points.
  EXPECT_EQ(commands[resident + 1], "\x1b(s0p10.00h12.00v0s0b4099T");
  size_t page = FindCommand(commands, "\f", resident);
  EXPECT_EQ(TextBetween(commands, resident, page), "Resident text: the printer's Courier");
}

// Two lines in one TrueType face: trvhost realises each line's font anew, yet the face's header
// and each glyph go to the printer once.
TEST_F(TrvHostTest, TwoLinesInOneFaceSendItsHeaderAndEachGlyphOnce) {
  HostRun run = Play(
      "start-doc name=Text\nstart-page\n"
      "text \"abcab\" x=300 y=600 size=100\n"
      "text \"cabbage\" x=300 y=800 size=100\n"
      "send-page\nend-doc\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> commands;
  ASSERT_TRUE(SplitPcl(PclOf(run.output), &commands));
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const std::string& c) { return c.compare(0, 3, "\x1b)s") == 0; }),
            1);
  std::vector<std::string> codes;
  for (const std::string& c : commands) {
    if (c.compare(0, 3, "\x1b*c") == 0 && c.back() == 'E') codes.push_back(c);
  }
  // Glyph 0 and the five letters a, b, c, g, e.
  std::vector<std::string> expected = {"\x1b*c65535E", "\x1b*c97E",  "\x1b*c98E",
                                       "\x1b*c99E",    "\x1b*c103E", "\x1b*c101E"};
  std::sort(codes.begin(), codes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(codes, expected);
  std::string text;
  for (const std::string& c : commands)
    if (IsText(c)) text += c;
  EXPECT_EQ(text, "abcabcabbage");
}

TEST_F(TrvHostTest, ADocumentWithoutANameIsUntitled) {
  HostRun run = Play("start-doc\nstart-page\nsend-page\nend-doc\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(StartsWith(run.output, kUel + "@PJL JOB NAME=\"Untitled\"\r\n"));
  EXPECT_TRUE(EndsWith(run.output, kUel + "@PJL EOJ NAME=\"Untitled\"\r\n" + kUel));
}

TEST_F(TrvHostTest, TwoDocumentsFollowEachOther) {
  HostRun run =
      Play("start-doc name=A\nstart-page\nsend-page\nend-doc\nstart-doc name=B\nstart-page\nsend-page\nend-doc\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  size_t firstEnd = run.output.find("@PJL EOJ NAME=\"A\"\r\n" + kUel);
  ASSERT_NE(firstEnd, std::string::npos);
  size_t second = run.output.find(kUel + "@PJL JOB NAME=\"B\"\r\n");
  EXPECT_GT(second, firstEnd);
  EXPECT_TRUE(EndsWith(run.output, kUel + "@PJL EOJ NAME=\"B\"\r\n" + kUel));
}

TEST_F(TrvHostTest, AFailedStageEndsTheJobWithItsWin32ErrorAndNoTrailer) {
  // The spooler cancels the job after the page began: the page end cannot be written, the
  // channel reports the cancelled write (status 5), which GDI sees as ERROR_CANCELLED.
  HostRun run = Play("start-doc name=Doomed\nstart-page\nspooler-cancel\nsend-page\nend-doc\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stderrText.find(":4: DrvSendPage failed with Win32 error 1223 (ERROR_CANCELLED)"), std::string::npos)
      << run.stderrText;
  // A failed job leaves no job that prints: nothing of it reaches OUT.
  EXPECT_EQ(run.output, "");
}

TEST_F(TrvHostTest, CallsOutOfOrderAreRefusedWithTheirLine) {
  HostRun run = Play("start-doc name=Memo\nsend-page\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stderrText.find(":2: DrvSendPage failed"), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.output.size(), 0u);
}

TEST_F(TrvHostTest, AMalformedScriptPlaysNothing) {
  HostRun run = Play("start-doc name=Memo\nstart-page\nsend-page\nend-doc\nfill-rect 1 2\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.stderrText.find("job.trv:5: unknown command 'fill-rect'"), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.output.size(), 0u);
}

// The script is checked whole and then played as it is read: a mistake on a late line still
// plays nothing of the lines before it (no escape answered on stdout) and leaves OUT as it was,
// and a line that is not UTF-8 is said before a mistake above it, from a file or a pipe alike.
TEST_F(TrvHostTest, AMistakeLateInTheScriptPlaysNothingOfIt) {
  const std::string pages = "start-page\nsend-page\nstart-page\nsend-page\n";
  struct Case {
    const char* what;
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"a command on the last line", "start-doc\nescape code=21\n" + pages + "end-doc\nfill-rect 1 2\n",
       ":8: unknown command 'fill-rect'"},
      {"an encoding below a mistake", "start-doc\nescape code=21\nfill-rect\n" + pages + "text \"Gr\xf6\" 1 2\n",
       ":8: the line is not UTF-8 text (byte 0xF6 at column 9)"},
  };
  for (const Case& mistake : cases) {
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(std::string(mistake.what) + (piped ? " through a pipe" : ""));
      std::ofstream(dir_.File("job.prn"), std::ios::binary) << "an earlier job";
      const HostRun run = Play(mistake.script, "", piped);
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.stderrText.find((piped ? "/dev/stdin" : dir_.File("job.trv")) + mistake.message), std::string::npos)
          << run.stderrText;
      EXPECT_EQ(run.stdoutText, "");
      EXPECT_EQ(run.output, "an earlier job");
    }
  }
}

// A script read from a pipe can be read only once; kept aside as it is checked, it prints what
// the same script prints from its file, on every thread of --threads.
TEST_F(TrvHostTest, AScriptFromAPipePrintsAsFromItsFile) {
  const std::string script =
      "start-doc name=Piped\nstart-page\npath points=\"100,100 900,100 500,700\" close fill=0x808080\n"
      "text \"Piped\" 300 900 size=80\nsend-page\nend-doc\n";
  const HostRun file = Play(script);
  ASSERT_EQ(file.status, 0) << file.stderrText;
  ASSERT_NE(file.output.find("Piped"), std::string::npos);
  const HostRun piped = Play(script, "", true);
  EXPECT_EQ(piped.status, 0) << piped.stderrText;
  EXPECT_EQ(piped.output, file.output);
  const HostRun threads = Play(script, "--threads 2", true);
  EXPECT_EQ(threads.status, 0) << threads.stderrText;
  for (const char* name : {"job.prn.1", "job.prn.2"}) EXPECT_EQ(FileBytes(dir_.File(name)), file.output) << name;
}

// trvhost checks the script in one pass and plays it in a second.  A script written to between the
// two fails with exit status 2 and says how it changed, and OUT (each OUT.k) is left as it was:
// cut just after its first document, it would otherwise print that document alone as the whole
// job; appended to, it would play lines never checked.  The change is made while trvhost is
// between the passes, without a timer: the DEVMODE is a FIFO, which trvhost reads after the check
// and before the play, so the test's open of it for writing returns once the check is done, and
// the play starts only after the test has written the DEVMODE and closed it.
TEST_F(TrvHostTest, AScriptChangedBetweenTheCheckAndThePlayFailsAndLeavesOut) {
  const std::string settings = dir_.File("settings.dm");
  ASSERT_EQ(std::system((Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " +
                         Quoted(settings) + " copies=1 >/dev/null")
                            .c_str()),
            0);
  const std::string devMode = FileBytes(settings);
  ASSERT_FALSE(devMode.empty());
  const std::string script =
      "start-doc name=First\nstart-page\nsend-page\nend-doc\nstart-doc name=Second\nstart-page\nsend-page\n"
      "end-doc\n";
  const std::string firstDocument = script.substr(0, script.find("start-doc name=Second"));
  const struct {
    const char* what;
    std::string changed;  // the script as the play finds it
    const char* threads;
    int status;
    std::string message;
  } rows[] = {
      {"unchanged", script, "", 0, ""},
      {"cut just after its first end-doc", firstDocument, "", 2,
       "job.trv: the script ends at line 4, but it had 8 lines when it was checked: it was cut short after the "
       "check; nothing is written"},
      {"a document appended", script + "start-doc name=Third\nstart-page\nsend-page\nend-doc\n", "", 2,
       "job.trv: the script goes on past line 8, where it ended when it was checked"},
      {"a document's name changed", firstDocument + "start-doc name=Fecond\nstart-page\nsend-page\nend-doc\n", "", 2,
       "job.trv: the script's lines changed after it was checked (it has its 8 lines, with other bytes)"},
      {"cut, played on two threads", firstDocument, "--threads 2", 2,
       "thread 2: " + dir_.File("job.trv") + ": the script ends at line 4"},
      // The page sent before it is started: the driver refuses the line, but the line is not
      // the one checked, and the change is what is said.
      {"two lines swapped", firstDocument + "start-doc name=Second\nsend-page\nstart-page\nend-doc\n", "", 2,
       "job.trv: the script's lines changed after it was checked (it has its 8 lines, with other bytes); nothing is "
       "written"},
  };
  const std::string fifo = dir_.File("settings.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = dir_.File("job.prn");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = dir_.File("job.trv");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << script;
    const bool threads = *row.threads != '\0';
    const std::vector<std::string> outs =
        threads ? std::vector<std::string>{out + ".1", out + ".2"} : std::vector<std::string>{out};
    for (const std::string& name : outs) std::ofstream(name, std::ios::binary | std::ios::trunc) << "an earlier job";
    const std::string command = "exec " + Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) +
                                " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kFixedClock + " " +
                                row.threads + " --devmode " + Quoted(fifo) + " " + Quoted(path) + " " + Quoted(out) +
                                " >" + Quoted(dir_.File("stdout")) + " 2>" + Quoted(dir_.File("stderr"));
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Open for writing once trvhost opens the FIFO to read it; a run that ends first never does.
    int writer = -1;
    int status = 0;
    bool ended = false;
    for (int tries = 0; tries < 6000 && writer < 0 && !ended; ++tries) {
      writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) break;
      ASSERT_EQ(errno, ENXIO);
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) usleep(10000);
    }
    if (writer < 0) {
      if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      FAIL() << "trvhost never read its DEVMODE: " << FileBytes(dir_.File("stderr"));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << row.changed;
    ASSERT_EQ(fcntl(writer, F_SETFL, 0), 0);
    ASSERT_EQ(write(writer, devMode.data(), devMode.size()), static_cast<ssize_t>(devMode.size()));
    close(writer);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string err = FileBytes(dir_.File("stderr"));
    EXPECT_EQ(WEXITSTATUS(status), row.status) << err;
    for (const std::string& name : outs) {
      if (row.status == 0) {
        EXPECT_NE(FileBytes(name).find("@PJL EOJ NAME=\"Second\""), std::string::npos) << name;
      } else {
        EXPECT_EQ(FileBytes(name), "an earlier job") << name;
      }
    }
    if (row.status != 0) {
      EXPECT_NE(err.find(row.message), std::string::npos) << err;
      // The change alone: no failed DDI call of a line that was never checked.
      EXPECT_EQ(err.find("Drv"), std::string::npos) << err;
    }
  }
}

TEST_F(TrvHostTest, AScriptEndingInsideADocumentIsAborted) {
  HostRun run = Play("start-doc name=Open\nstart-page\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stderrText.find("ends inside a document"), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.output.find("@PJL EOJ"), std::string::npos);
}

// A DEVMODE file: the public header's version, size and private-byte count, then zeros.
std::string DevModeBytes(size_t fileSize, uint16_t size, uint16_t driverExtra) {
  std::string bytes(fileSize, '\0');
  if (fileSize >= 72) {
    bytes[64] = 0x01;
    bytes[65] = 0x04;
    bytes[68] = static_cast<char>(size & 0xFF);
    bytes[69] = static_cast<char>(size >> 8);
    bytes[70] = static_cast<char>(driverExtra & 0xFF);
    bytes[71] = static_cast<char>(driverExtra >> 8);
  }
  return bytes;
}

TEST_F(TrvHostTest, ADevModeFileMustHoldWhatItsHeaderClaims) {
  const struct {
    std::string bytes;
    const char* message;
  } rows[] = {
      {DevModeBytes(10, 0, 0), "too short for a DEVMODE (10 bytes)"},
      {DevModeBytes(71, 0, 0), "too short for a DEVMODE (71 bytes)"},
      {DevModeBytes(220, 220, 952), "the DEVMODE claims 1172 bytes but the file has 220"},
  };
  for (const auto& row : rows) {
    std::ofstream(dir_.File("devmode.bin"), std::ios::binary) << row.bytes;
    HostRun run = Play("start-doc\nstart-page\nsend-page\nend-doc\n", "--devmode '" + dir_.File("devmode.bin") + "'");
    EXPECT_EQ(run.status, 2) << row.message;
    EXPECT_NE(run.stderrText.find(row.message), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.output.size(), 0u);
  }
}

TEST_F(TrvHostTest, ADevModeTheDriverCannotUseGivesTheDefaultJob) {
  const std::string script = "start-doc name=Memo\nstart-page\nsend-page\nend-doc\n";
  HostRun byDefault = Play(script);
  ASSERT_EQ(byDefault.status, 0) << byDefault.stderrText;
  std::ofstream(dir_.File("devmode.bin"), std::ios::binary) << DevModeBytes(72, 72, 0);
  HostRun given = Play(script, "--devmode '" + dir_.File("devmode.bin") + "'");
  ASSERT_EQ(given.status, 0) << given.stderrText;
  EXPECT_EQ(given.output, byDefault.output);
}

TEST_F(TrvHostTest, BadUsageIsExplained) {
  HostRun run = Play("", "--no-such-option");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.stderrText.find("usage: trvhost"), std::string::npos);
}

TEST_F(TrvHostTest, PathsBitmapsAndTextPlayThroughTheDrawingEntries) {
  const std::string png = std::string(TRV_FIXTURES) + "/host/swatch8x6.png";
  const std::string script =
      "start-doc name=Drawing\nstart-page\n"
      "path points=\"100,100 600,100 600,400 100,400\" close fill=0xCC0000 pen=0 width=4\n"
      "path points=\"50,50 900,700\" pen=0x0000FF clip=\"0,0,400,300 0,300,200,600\"\n"
      "path points=\"700,100 900,100 800,300\" close fill=0x00FF00 hatch=4\n"
      "path points=\"100,450 900,450\" pen=0 style=\"6,4\"\n"
      "path points=\"100,470 900,470 900,520\" pen=0 width=5 style=\"30,10,5,10\"\n"
      "bitmap file=\"" +
      png +
      "\" x=200 y=500\n"
      "bitmap file=\"" +
      png +
      "\" x=300 y=500 w=80 h=60\n"
      "text \"Hello, DejaVu\" x=100 y=800 size=60\n"
      "text \"Boxed and underlined\" x=100 y=900 size=60 opaque=0xC0C0C0 underline\n"
      "send-page\nend-doc\n";
  HostRun run = Play(script);
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(run.stderrText.empty()) << run.stderrText;
}

// The PNG's pixels as a run-length DIB of 256 or 16 colours reach the printer as raster images,
// at their size and stretched in the halftone mode.
TEST_F(TrvHostTest, RunLengthBitmapsPlayAsRasterImages) {
  const std::string png = std::string(TRV_FIXTURES) + "/host/swatch8x6.png";
  for (const char* depth : {"8", "4"}) {
    const std::string script = std::string("start-doc name=Rle\nstart-page\n") + "bitmap file=\"" + png +
                               "\" x=200 y=500 rle=" + depth + "\nbitmap file=\"" + png +
                               "\" x=300 y=500 w=80 h=60 mode=halftone rle=" + depth + "\nsend-page\nend-doc\n";
    HostRun run = Play(script);
    EXPECT_EQ(run.status, 0) << depth << run.stderrText;
    EXPECT_TRUE(run.stderrText.empty()) << run.stderrText;
    EXPECT_NE(run.output.find("\x1b*r"), std::string::npos) << depth;
  }
}

// A picture drawn again, at its size and stretched, on a second page prints as on the first: the
// second time its pixels come from the copy decoded for the first.  Rows of 37 pixels are 111
// bytes, narrower than the bitmap's rows, which are padded to four bytes.
TEST_F(TrvHostTest, APictureDrawnAgainPrintsAsTheFirstTime) {
  const std::string png = dir_.File("odd.png");
  ASSERT_TRUE(colour_pictures::WritePng(png, 37, 23, [](int x, int y) {
    return colour_pictures::Rgb{(x * 7 + y * 3) % 256, (x * 13) % 256, (y * 11 + x) % 256};
  }));
  const std::string page = "start-page\nbitmap file=\"" + png + "\" x=200 y=500\nbitmap file=\"" + png +
                           "\" x=300 y=700 w=111 h=69\nsend-page\n";
  HostRun run = Play("start-doc name=Twice\n" + page + page + "end-doc\n");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // Each picture is one raster block, from its width (ESC*r#S) to its end (ESC*rC).
  std::vector<std::string> blocks;
  for (size_t at = run.output.find("\x1b*r37s"); at != std::string::npos;) {
    const size_t end = run.output.find("\x1b*rC", at);
    ASSERT_NE(end, std::string::npos);
    blocks.push_back(run.output.substr(at, end - at));
    const size_t stretched = run.output.find("\x1b*r111s", end);
    ASSERT_NE(stretched, std::string::npos);
    const size_t stretchedEnd = run.output.find("\x1b*rC", stretched);
    ASSERT_NE(stretchedEnd, std::string::npos);
    blocks.push_back(run.output.substr(stretched, stretchedEnd - stretched));
    at = run.output.find("\x1b*r37s", stretchedEnd);
  }
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_NE(blocks[0].find("\x1b*b"), std::string::npos);
  EXPECT_EQ(blocks[2], blocks[0]);
  EXPECT_EQ(blocks[3], blocks[1]);
}

TEST_F(TrvHostTest, UnusableDrawingInputIsReportedWithItsLine) {
  struct Case {
    const char* command;
    const char* complaint;
  } cases[] = {
      {"bitmap file=\"/nonexistent.png\" x=0 y=0", "cannot read PNG"},
      {"path points=\"1,2,3\" pen=0", "points="},
      {"text \"x\" x=0 y=0 font=\"/nonexistent.ttf\"", "cannot use the font"},
      {"path points=\"0,0 9,9\" pen=0 clip=\"1,2\"", "clip="},
      {"bitmap file=\"/nonexistent.png\" x=0 y=0 rle=5", "rle= takes 4 or 8"},
      {"bitmap file=\"/nonexistent.png\" x=0 y=0 mode=smooth", "mode= takes"},
      {"text \"x\" x=0 y=0 mirror=z", "mirror= takes x, y or xy, not \"z\""},
      {"path points=\"0,0 9,9\" pen=0 style=\"3,-1\"", "style="},
      {"path points=\"0,0 9,9\" pen=0 style=\"dash\"", "style="},
      // A number beyond the coordinates a script may give is named as such, not as a bad form.
      {"path points=\"0,0 999999999,9\" pen=0", "points= takes coordinates from -134217727 to 134217727"},
      {"path points=\"0,0 9,9\" pen=0 clip=\"0,0,9,-999999999\"",
       "clip= takes coordinates from -134217727 to 134217727"},
      {"path points=\"0,0\" pen=0", "points= wants at least two points"},
  };
  for (const Case& c : cases) {
    HostRun run = Play(std::string("start-doc\nstart-page\n") + c.command + "\nsend-page\nend-doc\n");
    EXPECT_EQ(run.status, 2) << c.command;                                        // a mistake of the script
    EXPECT_NE(run.stderrText.find(":3: "), std::string::npos) << run.stderrText;  // the script line
    EXPECT_NE(run.stderrText.find(c.complaint), std::string::npos) << run.stderrText;
  }
}

// The points of the GL/2 polyline-encoded figures (PE) in the job, absolute, in user units: the
// base-64 digits of a number come least significant first, a byte of 191 to 254 ends it, and its
// lowest bit is the sign; "=" makes the next point absolute, "<" lifts the pen for it.
std::vector<std::pair<long, long>> EncodedPoints(const std::string& job) {
  std::vector<std::pair<long, long>> points;
  long x = 0, y = 0;
  // Figures come after the page's GL/2 set-up, whose last command is IR.
  const size_t body = job.find("IR0,100,0,100");
  if (body == std::string::npos) return points;
  for (size_t at = job.find("PE", body); at != std::string::npos; at = job.find("PE", at)) {
    bool absolute = false;
    std::vector<long> numbers;
    long value = 0, scale = 1;
    size_t i = at + 2;
    for (; i < job.size() && job[i] != ';'; ++i) {
      const unsigned char c = static_cast<unsigned char>(job[i]);
      if (c == '=') absolute = true;
      if (c >= 63 && c <= 126) {
        if (scale > (1L << 30)) break;  // not a coordinate of a page
        value += (c - 63) * scale;
        scale *= 64;
      } else if (c >= 191 && c <= 254) {
        value += (c - 191) * scale;
        numbers.push_back(value & 1 ? -(value >> 1) : value >> 1);
        value = 0;
        scale = 1;
      }
      if (numbers.size() == 2) {
        x = absolute ? numbers[0] : x + numbers[0];
        y = absolute ? numbers[1] : y + numbers[1];
        points.emplace_back(x, y);
        numbers.clear();
        absolute = false;
      }
    }
    at = i;
  }
  return points;
}

// A star through a clip of two rectangles is more than the driver fills in one figure: it
// refuses the fill with ERROR_NOT_SUPPORTED, and trvhost, as GDI, paints the star's region
// inside the clip through DrvPaint.  Every corner printed lies in one of the two rectangles.
TEST_F(TrvHostTest, ARefusedFillIsPaintedAsItsRegionInsideTheClip) {
  HostRun run = Play(
      "start-doc name=Star\nstart-page\n"
      "path points=\"600,100 700,400 1000,400 750,580 850,900 600,700 350,900 450,580 200,400 500,400\" close "
      "fill=0 clip=\"200,100,600,500 600,500,1000,900\"\n"
      "send-page\nend-doc\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(run.stderrText.find(":3: DrvFillPath refused with Win32 error 50 (ERROR_NOT_SUPPORTED); painted through "
                                "DrvPaint"),
            std::string::npos)
      << run.stderrText;
  std::vector<std::pair<long, long>> points = EncodedPoints(run.output);
  ASSERT_FALSE(points.empty());
  size_t inFirst = 0, inSecond = 0;
  for (const auto& [x, y] : points) {
    const bool first = x >= 200 && x <= 600 && y >= 100 && y <= 500;
    const bool second = x >= 600 && x <= 1000 && y >= 500 && y <= 900;
    EXPECT_TRUE(first || second) << x << "," << y;
    inFirst += first;
    inSecond += second;
  }
  EXPECT_GT(inFirst, 0u);
  EXPECT_GT(inSecond, 0u);
}

// A geometric stroke through a complex clip is refused the same way and painted as the region
// its width covers.
TEST_F(TrvHostTest, ARefusedStrokeIsPaintedAsItsRegion) {
  HostRun run = Play(
      "start-doc\nstart-page\n"
      "path points=\"100,1000 900,1400\" pen=0 width=20 clip=\"100,1000,500,1200 500,1200,900,1400\"\n"
      "send-page\nend-doc\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(run.stderrText.find(":3: DrvStrokePath refused with Win32 error 50"), std::string::npos) << run.stderrText;
  EXPECT_FALSE(EncodedPoints(run.output).empty());
}

}  // namespace
