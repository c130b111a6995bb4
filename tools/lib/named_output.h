// One output of a tool run that makes several (trvsettings --next, trvuihost's SCRIPT OUT
// pairs): its messages name the OUT they are about, and a failure says that OUT was not
// written, so the user can tell which of the outputs a line speaks of.  Header only: trvuihost
// links no engine code.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

#include "tools/lib/run_files.h"

namespace namedoutput {

// Runs `make`, which reports on std::cerr as `tool` ("trvsettings: "), and passes its lines on
// with the OUT's name after the tool's; returns make's status.  A caught interrupt is raised
// once the lines are out.
template <class Make>
int MakeNamedOutput(const std::string& tool, const std::string& output, Make&& make) {
  std::ostringstream messages;
  std::streambuf* const errors = std::cerr.rdbuf(messages.rdbuf());
  const int result = make();
  std::cerr.rdbuf(errors);
  std::istringstream lines(messages.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(tool, 0) == 0) line.insert(tool.size(), output + ": ");
    std::cerr << line << "\n";
  }
  if (result != 0) std::cerr << tool << output << ": not written (status " << result << ")\n";
  runfiles::RaiseCaughtInterrupt();
  return result;
}

}  // namespace namedoutput
