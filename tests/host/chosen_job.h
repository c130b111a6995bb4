// The harness of the tests that print with chosen settings: trvsettings writes a DEVMODE with
// the shipped model, trvhost prints a job script with it, and each run's status, output and
// messages are kept.
#pragma once

#include "tests/host/sheet_reader.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

inline constexpr const char* kClock = "1767323045000";

// Puts `file` into `folder` as an installation has it, linked rather than copied where the file
// system allows: the libraries are large.
inline void PlaceInFolder(const std::string& file, const std::string& folder) {
  const std::filesystem::path target = std::filesystem::path(folder) / std::filesystem::path(file).filename();
  std::error_code error;
  std::filesystem::create_hard_link(file, target, error);
  if (error) std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
}

class ChosenJobTest : public ::testing::Test {
 protected:
  ProgramRun Execute(const std::string& command, const std::string& outputFile) {
    return RunProgram(command, dir_, outputFile);
  }
  ProgramRun Choose(const std::vector<std::string>& choices, const std::string& devmode, const std::string& from = "") {
    // --raw: the jobs print the settings as chosen, past the sheets' option constraints.
    std::string command = Quoted(TRV_SETTINGS_PROGRAM) + " --raw --data " + Quoted(settingsData_) +
                          (from.empty() ? "" : " --from " + Quoted(from)) + " " + Quoted(devmode);
    for (const std::string& choice : choices) command += " " + Quoted(choice);
    std::remove(devmode.c_str());
    return Execute(command, devmode);
  }
  ProgramRun Show(const std::string& devmode) {
    return Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(devmode), "");
  }
  ProgramRun Print(const std::string& devmode, const std::string& script,
                   const std::string& data = TRV_DRIVER_DATA_FILE) {
    std::string scriptPath = dir_.File("job.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::string out = dir_.File("job.prn");
    // A CPU cap rather than a clock: a job that runs away is stopped (SIGXCPU: no exit status)
    // however busy the machine is, and one that only waits for the processor is not.
    std::string command = (cpuSecondsCap_ > 0 ? "ulimit -t " + std::to_string(cpuSecondsCap_) + "; " : "") +
                          (temp_.empty() ? "" : "TMPDIR=" + Quoted(temp_) + " ") + Quoted(TRV_HOST_PROGRAM) +
                          " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " + Quoted(data) + " --clock " + kClock +
                          (store_.empty() ? "" : " --store " + Quoted(store_)) +
                          (devmode.empty() ? "" : " --devmode " + Quoted(devmode)) + hostOptions_ + " " +
                          Quoted(scriptPath) + " " + Quoted(out);
    std::remove(out.c_str());
    return Execute(command, out);
  }
  std::string ChosenDevMode(const std::vector<std::string>& choices, const char* name = "choice.dm") {
    std::string devmode = dir_.File(name);
    ProgramRun chosen = Choose(choices, devmode);
    EXPECT_EQ(chosen.status, 0) << chosen.stderrText;
    return devmode;
  }

  // Choices trvsettings refuses: each exits with status 2 and a message saying what it takes.
  struct RefusedChoice {
    const char* choice;
    const char* message;
  };
  void ExpectRefused(std::initializer_list<RefusedChoice> cases) {
    for (const RefusedChoice& c : cases) {
      SCOPED_TRACE(c.choice);
      ProgramRun run = Choose({c.choice}, dir_.File("refused.dm"));
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    }
  }

  TempDir dir_{"chosenjob"};
  // The printer's store trvhost plays with; empty: a scratch folder of its own.
  std::string store_;
  // The temporary folder trvhost is given for its spool files; empty: the test program's own.
  std::string temp_;
  // More options for trvhost (" --ui LIB"), each with its leading space.
  std::string hostOptions_;
  // The processor seconds trvhost may spend on a job before it is stopped; 0: no cap.
  int cpuSecondsCap_ = 0;
  // The driver data file trvsettings writes the DEVMODEs for.
  std::string settingsData_ = TRV_DRIVER_DATA_FILE;
};
