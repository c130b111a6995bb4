// Starting the status program: the argument vector arrives whole, recorded or really run.
#include "os/win32/spawn.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

namespace {

// Checks that a program is started with its argument vector unchanged, first through a recorder
// that catches the call, then by running a real shell. Both tests pass the same arguments, one
// with spaces and quotes in it, so splitting or requoting on the way would show. The recorder
// keeps what it was given in two globals.
std::string recordedProgram;
std::vector<std::string> recordedArguments;

void Record(const std::string& program, const std::vector<std::string>& arguments) {
  recordedProgram = program;
  recordedArguments = arguments;
}

const std::vector<std::string> kArguments = {"/G", "/P", "Corvane \"9100\" Floor 2", "/D", "LPT1:"};

TEST(Spawn, RecorderGetsProgramAndArgumentsExactly) {
  Win32HostRecordPrograms(Record);
  ASSERT_TRUE(Win32StartProgram("/opt/trv/TRVSTAT.exe", kArguments));
  Win32HostRecordPrograms(nullptr);
  EXPECT_EQ(recordedProgram, "/opt/trv/TRVSTAT.exe");
  EXPECT_EQ(recordedArguments, kArguments);
  EXPECT_FALSE(Win32StartProgram("", kArguments));
}

TEST(Spawn, RealProgramReceivesEachArgumentWhole) {
  TempDir dir;
  const std::string out = dir.File("args.txt");
  // The shell prints each argument it was given on a line of its own.
  std::vector<std::string> arguments = {"-c", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"", out};
  // After the script, sh -c takes the next word as $0, here the output file, and the rest as $@.
  arguments.insert(arguments.end(), kArguments.begin(), kArguments.end());
  ASSERT_TRUE(Win32StartProgram("/bin/sh", arguments));
  std::string text;
  // The program runs on its own, so its file is polled for up to 200 * 25 ms = 5 s. The expected
  // text has 3 + 3 + 23 + 3 + 6 = 38 bytes.
  for (int i = 0; i < 200 && text.size() < 38; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    text = FileBytes(out);
  }
  EXPECT_EQ(text, "/G\n/P\nCorvane \"9100\" Floor 2\n/D\nLPT1:\n");
  EXPECT_FALSE(Win32StartProgram("/nonexistent/TRVSTAT.exe", kArguments));
}

}  // namespace
