// Running a tool as a user would, from a shell, with what it printed kept for the test.
#pragma once

#include "tests/support/temp_dir.h"

#include <sys/wait.h>
#include <cstdlib>
#include <string>

// A text quoted for the shell (paths hold blanks and letters beyond ASCII).
inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct ProgramRun {
  int status = -1;     // the exit status; -1 when the program did not exit
  std::string output;  // the file the program wrote, when one was named
  std::string stdoutText;
  std::string stderrText;
};

// Runs the command with its standard output and error in files of `dir`, and reads back
// `outputFile` when one is named.
inline ProgramRun RunProgram(const std::string& command, const TempDir& dir, const std::string& outputFile = "") {
  const std::string full = command + " >" + Quoted(dir.File("stdout")) + " 2>" + Quoted(dir.File("stderr"));
  ProgramRun run;
  const int raw = std::system(full.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = outputFile.empty() ? std::string() : FileBytes(outputFile);
  run.stdoutText = FileBytes(dir.File("stdout"));
  run.stderrText = FileBytes(dir.File("stderr"));
  return run;
}

// True when the command exits 0; its standard output is dropped and its error goes to the file
// `errors`.
inline bool Runs(const std::string& command, const std::string& errors) {
  const int raw = std::system((command + " >/dev/null 2>" + Quoted(errors)).c_str());
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}
