// The record that identifies the operating system the driver runs on.
#pragma once

#include <cstdint>

// Kinds of platform; 8 is the Windows NT kernel, the rendering library's own.
constexpr uint32_t kPlatformNtKernel = 8;

struct GOSVersionInfo {
  uint32_t kind = 0;
  uint32_t major = 0;
  uint32_t minor = 0;

  // The rendering library's identification: kind 8, version 0.0.  Answers 1.
  int Initialise();
  // The family of the kind: 1 -> 1; 2, 3, 4 -> 2; 5 -> 3; 6, 7, 8, 10 -> 4; 9 -> 6; else 0.
  uint32_t Family() const;
  static uint32_t FamilyOf(uint32_t kind);

  friend bool operator==(const GOSVersionInfo& a, const GOSVersionInfo& b) {
    return a.kind == b.kind && a.major == b.major && a.minor == b.minor;
  }
  friend bool operator!=(const GOSVersionInfo& a, const GOSVersionInfo& b) { return !(a == b); }
};
