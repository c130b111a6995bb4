// The operating-system identification record.
#include "engine/services/os_version.h"

// Fills the record with the NT kernel kind and version 0.0, and sorts kinds into families, so
// Family() after Initialise() answers 4.
int GOSVersionInfo::Initialise() {
  kind = kPlatformNtKernel;
  major = 0;
  minor = 0;
  return 1;
}

uint32_t GOSVersionInfo::FamilyOf(uint32_t kind) {
  switch (kind) {
    case 1:
      return 1;
    case 2:
    case 3:
    case 4:
      return 2;
    case 5:
      return 3;
    case 6:
    case 7:
    case 8:
    case 10:
      return 4;
    case 9:
      return 6;
    // The kind 0 of a fresh record ends here.
    default:
      return 0;
  }
}

uint32_t GOSVersionInfo::Family() const { return FamilyOf(kind); }
