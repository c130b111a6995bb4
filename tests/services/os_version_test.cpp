// The operating-system identification record.
#include "engine/services/os_version.h"

#include <gtest/gtest.h>

namespace {

TEST(OSVersionInfo, KernelInitialiser) {
  // Starts with other values in the three fields, so that Initialise has to overwrite them all.
  GOSVersionInfo record{3, 4, 5};
  EXPECT_EQ(record.Initialise(), 1);
  EXPECT_EQ(record, (GOSVersionInfo{8, 0, 0}));
  EXPECT_EQ(record.Family(), 4u);
}

TEST(OSVersionInfo, EqualityNeedsAllThreeFields) {
  GOSVersionInfo base{8, 0x50000, 0x20000};
  EXPECT_EQ(base, (GOSVersionInfo{8, 0x50000, 0x20000}));
  EXPECT_NE(base, (GOSVersionInfo{7, 0x50000, 0x20000}));
  EXPECT_NE(base, (GOSVersionInfo{8, 0x40000, 0x20000}));
  EXPECT_NE(base, (GOSVersionInfo{8, 0x50000, 0x30000}));
}

TEST(OSVersionInfo, FamilyOfEveryKind) {
  // The index is the kind and the entry its family: kind 5 gives 3, kinds 6 to 8 give 4, and kind
  // 9 gives 6. Kinds 11 and 12, like 0xFFFFFFFF below, give 0.
  const uint32_t expected[] = {0, 1, 2, 2, 2, 3, 4, 4, 4, 6, 4, 0, 0};
  for (uint32_t kind = 0; kind < sizeof expected / sizeof expected[0]; ++kind) {
    EXPECT_EQ(GOSVersionInfo::FamilyOf(kind), expected[kind]) << "kind " << kind;
  }
  EXPECT_EQ(GOSVersionInfo::FamilyOf(0xFFFFFFFF), 0u);
}

}  // namespace
