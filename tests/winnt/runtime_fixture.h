// Tests run between the runtime's start and exit, with the debug output captured.
#pragma once

#include "os/win32k/eng_memory.h"
#include "winnt/kernel_debug.h"
#include "winnt/kernel_start.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class RuntimeTest : public ::testing::Test {
 protected:
  // The receiver is set after the start, so a test's lines begin with its own output.
  void SetUp() override {
    Lines().clear();
    kmrt::RuntimeStart();
    kmrt::SetDebugReceiver(&Capture);
  }
  // Injected failures end first, so the exit callbacks can allocate. The receiver goes before the
  // exit, which keeps the exit reports out of Lines().
  void TearDown() override {
    EngHostClearAllocFailures();
    kmrt::SetDebugReceiver(nullptr);
    kmrt::RuntimeExit();
  }

  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Capture(const char* text) { Lines().push_back(text); }
  // A line shorter than the prefix does not match.
  static size_t CountStartingWith(const std::string& prefix) {
    size_t count = 0;
    for (const std::string& line : Lines()) count += line.compare(0, prefix.size(), prefix) == 0;
    return count;
  }
};
