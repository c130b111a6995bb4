// The platform kinds of the UI library: the version record's platform and major version, the
// product options in any letter case, the 552-byte retry and the old version call.
#include "ui/core/platform_version.h"

#include "os/win32/registry.h"
#include "os/win32/system_info.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks what QueryPlatformVersion makes of a simulated host. A Win32Platform decides what the
// version calls answer, and a registry kept in a temporary folder holds the product options; both
// are set before the query, then the record's kind, major and minor are compared. Both settings
// are global to the host, so TearDown puts them back for the tests that follow.
class PlatformVersionTest : public ::testing::Test {
 protected:
  void SetUp() override { Win32HostSetRegistryFolder(dir_.Path()); }
  void TearDown() override {
    // Runs before dir_ is destroyed, so the host lets go of the folder first.
    Win32HostSetRegistryFolder("");
    Win32HostSetPlatform(Win32Platform());
  }

  void SetProduct(const char16_t* type, bool suite) {
    std::u16string text(type);
    std::vector<uint8_t> bytes;
    // The added NUL makes the stored text end as REG_SZ data normally does, and each unit is
    // written low byte first: "WinNT" becomes 12 bytes.
    for (char16_t unit : text + u'\0') {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    ASSERT_EQ(Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, kProductOptionsKey, u"ProductType", REG_SZ, bytes),
              ERROR_SUCCESS);
    // Without the suite the value is not written at all, rather than written empty.
    if (suite) {
      ASSERT_EQ(
          Win32HostSetRegistryValue(HKEY_LOCAL_MACHINE, kProductOptionsKey, u"ProductSuite", REG_SZ, {0, 0, 0, 0}),
          ERROR_SUCCESS);
    }
  }

  TempDir dir_;
};

struct PlatformCase {
  DWORD platformId;
  DWORD major;
  const char16_t* productType;  // null: no product options at all
  bool suite;
  uint32_t kind;
};

TEST_F(PlatformVersionTest, KindsFromPlatformVersionAndProductOptions) {
  // The suite matters to the workstation type alone: WinNT gives 6 without it and 10 with it,
  // while LanmanNT stays 7 even with it. The two platforms other than NT need no product options.
  const PlatformCase cases[] = {
      {VER_PLATFORM_WIN32s, 3, nullptr, false, 4},       {VER_PLATFORM_WIN32_WINDOWS, 4, nullptr, false, 5},
      {VER_PLATFORM_WIN32_NT, 4, u"WinNT", false, 6},    {VER_PLATFORM_WIN32_NT, 5, u"winnt", false, 6},
      {VER_PLATFORM_WIN32_NT, 4, u"ServerNT", false, 7}, {VER_PLATFORM_WIN32_NT, 5, u"LanmanNT", true, 7},
      {VER_PLATFORM_WIN32_NT, 5, u"WINNT", true, 10},    {VER_PLATFORM_WIN32_NT, 4, u"Winnt", true, 10},
  };
  for (const PlatformCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "platform " << c.platformId << " major " << c.major);
    // The previous pass's TempDir ended with the loop body, so its folder is dropped before a new
    // one is made. A fresh registry per case keeps one case's product type or suite out of the
    // next.
    Win32HostSetRegistryFolder("");
    TempDir registry;
    Win32HostSetRegistryFolder(registry.Path());
    if (c.productType) SetProduct(c.productType, c.suite);
    Win32Platform platform;
    platform.platformId = c.platformId;
    platform.majorVersion = c.major;
    platform.minorVersion = 1;
    // Wider than 16 bits on purpose: the record keeps the low half, 0x2345.
    platform.buildNumber = 0x12345;
    Win32HostSetPlatform(platform);
    GOSVersionInfo record;
    ASSERT_EQ(QueryPlatformVersion(&record), 1);
    EXPECT_EQ(record.kind, c.kind);
    // Major version in the high word, minor in the low: 5.1 gives 0x50001.
    EXPECT_EQ(record.major, (c.major << 16) | 1);
    EXPECT_EQ(record.minor, 0x2345u);
  }
}

TEST_F(PlatformVersionTest, NtWithoutProductOptionsCannotBeTold) {
  Win32HostSetPlatform(Win32Platform());
  GOSVersionInfo record;
  // A marker value, to show that a failed query leaves the kind as it was.
  record.kind = 99;
  EXPECT_EQ(QueryPlatformVersion(&record), 0);
  EXPECT_EQ(record.kind, 99u);

  // The key without its product type tells nothing either.
  ASSERT_EQ(Win32HostCreateRegistryKey(HKEY_LOCAL_MACHINE, kProductOptionsKey), ERROR_SUCCESS);
  EXPECT_EQ(QueryPlatformVersion(&record), 0);
  EXPECT_EQ(record.kind, 99u);
}

TEST_F(PlatformVersionTest, LongRecordRetryAndOldVersionCall) {
  SetProduct(u"WinNT", true);
  Win32Platform platform;
  // With the short record refused, the answer has to come from the long one; build 2195 in the
  // result shows that it did.
  platform.answersShortRecord = false;
  Win32HostSetPlatform(platform);
  GOSVersionInfo record;
  ASSERT_EQ(QueryPlatformVersion(&record), 1);
  EXPECT_EQ(record.kind, 10u);
  EXPECT_EQ(record.major, 0x50000u);
  EXPECT_EQ(record.minor, 2195u);

  // Only the old call: the version from its bytes, no build.
  platform.answersLongRecord = false;
  Win32HostSetPlatform(platform);
  ASSERT_EQ(QueryPlatformVersion(&record), 1);
  EXPECT_EQ(record.kind, 10u);
  EXPECT_EQ(record.major, 0x50000u);
  // The record still held 2195 from the query before, so this also shows that the build is
  // cleared.
  EXPECT_EQ(record.minor, 0u);

  platform.platformId = VER_PLATFORM_WIN32_NT;
  platform.majorVersion = 4;
  Win32HostSetPlatform(platform);
  ASSERT_EQ(QueryPlatformVersion(&record), 1);
  EXPECT_EQ(record.kind, 10u);
  EXPECT_EQ(record.major, 0x40000u);

  // The high bit marks the platforms other than NT: 3 is Win32s, anything else Windows 95.
  platform.platformId = VER_PLATFORM_WIN32_WINDOWS;
  platform.majorVersion = 4;
  platform.minorVersion = 10;
  Win32HostSetPlatform(platform);
  ASSERT_EQ(QueryPlatformVersion(&record), 1);
  // The registry still says WinNT with a suite, which would give 10 on NT; here it is ignored.
  EXPECT_EQ(record.kind, 5u);
  // Version 4.10: major 4 in the high word and minor 10, or 0x0A, in the low.
  EXPECT_EQ(record.major, 0x4000Au);
  platform.platformId = VER_PLATFORM_WIN32s;
  platform.majorVersion = 3;
  Win32HostSetPlatform(platform);
  ASSERT_EQ(QueryPlatformVersion(&record), 1);
  EXPECT_EQ(record.kind, 4u);
}

}  // namespace
