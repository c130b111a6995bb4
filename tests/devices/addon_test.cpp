// Add-on images and the proxy that stands for an add-on peripheral.
#include "engine/core/error_command.h"
#include "engine/devices/addon_proxy.h"
#include "engine/services/string_convert.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/win32k/eng_image.h"
#include "tests/devices/addon_counters.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>

// Loads add-on images by file name, alone and through a peripheral proxy, and checks the
// conversions between wide and narrow strings. The image and the tests meet in one function-local
// static block of counters, which lives in the test program and so keeps its numbers after an
// unload. AddonTest clears the block and creates the factory before each test. Both fixtures
// destroy the recorded factory afterwards, because two of the conversion tests assert that none
// exists.
extern "C" AddonCounters* TrvTestAddonCounters() {
  static AddonCounters counters;
  return &counters;
}

namespace {

class AddonTest : public ::testing::Test {
 protected:
  // Images are loaded through the OS-services factory, here the rendering library's.
  void SetUp() override {
    // The directory must be set before a test loads anything, since the tests give bare file names
    // with no path.
    EngHostSetDriverDirectory(TRV_PLUGIN_DIR);
    *TrvTestAddonCounters() = AddonCounters();
    ASSERT_NE(GOSFactoryNT::Create(), nullptr);
  }
  void TearDown() override { GOSFactory::DestroyRecorded(); }
  AddonCounters& counters() { return *TrvTestAddonCounters(); }
};

TEST_F(AddonTest, LoadEnablesAndUnloadDisables) {
  GDynamicLibrary library(u"echoaddon.so");
  EXPECT_EQ(library.Load(), 1);
  EXPECT_EQ(counters().enables, 1);
  EXPECT_EQ(library.CallExport("Sum", 2, 3), 5);
  // A missing export answers 0, which a caller cannot tell from an export that returned 0.
  EXPECT_EQ(library.CallExport("Missing", 2, 3), 0);
  {
    // The copy counts as loaded without a Load of its own, since it shares the original's image.
    // The inner braces end its life before the disable count is read.
    GDynamicLibrary copy(library);
    EXPECT_EQ(copy.IsLoaded(), 1);
    EXPECT_EQ(copy.GetImage(), library.GetImage());
  }
  // The copy let go of its share; the image is still enabled for the original.
  EXPECT_EQ(counters().disables, 0);
  // The call goes through the original once the copy is gone, so the export must still be
  // reachable, not just counted as enabled.
  EXPECT_EQ(library.CallExport("Sum", 1, 1), 2);
  library.Unload();
  EXPECT_EQ(counters().disables, 1);
  EXPECT_EQ(library.IsLoaded(), 0);
}

TEST_F(AddonTest, RefusedOrMissingImagesAreNotKept) {
  // Must be set before Load: an enable answer of 0 refuses the image, while the default of 7
  // accepts it. The refused image gets no disable call, so that count stays 0.
  counters().enableAnswer = 0;
  GDynamicLibrary refused(u"echoaddon.so");
  EXPECT_EQ(refused.Load(), 0);
  EXPECT_EQ(refused.IsLoaded(), 0);
  EXPECT_EQ(counters().disables, 0);
  GDynamicLibrary missing(u"nosuchaddon.so");
  EXPECT_EQ(missing.Load(), 0);
  EXPECT_EQ(missing.CallExportV("_C_GENERIC_ADDON", nullptr), 0u);
}

// Names that are not bare file names are refused before anything is looked up, even when the
// last component names a module of the driver directory.
TEST_F(AddonTest, NamesWithPathsAreRefused) {
  const std::vector<const char16_t*> names = {u"..\\..\\echoaddon.so",
                                              u"../echoaddon.so",
                                              u"plugins/echoaddon.so",
                                              u"sub\\echoaddon.so",
                                              u"C:echoaddon.so",
                                              u"/etc/passwd",
                                              u"..",
                                              u".",
                                              u""};
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    GDynamicLibrary library(names[i]);
    EXPECT_EQ(library.Load(), 0);
    EXPECT_EQ(library.IsLoaded(), 0);
  }
  // No enable at all means that none of the names got as far as an image. The bare name then
  // loads, so the refusals came from the form of the names.
  EXPECT_EQ(counters().enables, 0);
  EXPECT_EQ(GDynamicLibrary(u"echoaddon.so").Load(), 1);
}

TEST_F(AddonTest, KeptProxyForwardsCommands) {
  GPeripheralProxy proxy(u"echoaddon.so", kAddonGeneric, kAddonKept);
  // A kept proxy has its add-on as soon as it is constructed, before any command arrives.
  ASSERT_EQ(proxy.HasAddon(), 1);
  GNoCommand* command = new GNoCommand;
  GCountedHandle hold(command);
  EXPECT_EQ(proxy.ProcessCommand(command), command);
  EXPECT_EQ(proxy.ProcessCommand(command), command);
  // Two commands against one create show that the same add-on object served both.
  EXPECT_EQ(counters().commands, 2);
  EXPECT_EQ(counters().creates, 1);
  EXPECT_EQ(proxy.GetPageFlags(), 0u);
}

TEST_F(AddonTest, PerCommandProxyLoadsAndUnloadsEachTime) {
  GPeripheralProxy proxy(u"echoaddon.so", kAddonGeneric, kAddonPerCommand);
  // Nothing is loaded between commands in this mode, so the answer is 0 even though the image
  // exists.
  EXPECT_EQ(proxy.HasAddon(), 0);
  GNoCommand* command = new GNoCommand;
  GCountedHandle hold(command);
  // Each pass runs the whole cycle of enable, create, command, destroy and disable, so three
  // passes leave every counter at 3.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(proxy.ProcessCommand(command), command);
  EXPECT_EQ(counters().enables, 3);
  EXPECT_EQ(counters().creates, 3);
  EXPECT_EQ(counters().destroys, 3);
  EXPECT_EQ(counters().disables, 3);
  EXPECT_EQ(counters().commands, 3);
  EXPECT_FALSE(proxy.GetModule().IsLoaded());
}

TEST_F(AddonTest, ProxiesWithoutAnAddonPassCommandsThrough) {
  GPeripheralProxy missing(u"nosuchaddon.so", kAddonGeneric, kAddonKept);
  EXPECT_EQ(missing.HasAddon(), 0);
  // Here the image exists, but the kind has no creator name to call, so no add-on object is made.
  GPeripheralProxy noKind(u"echoaddon.so", kAddonNone, kAddonKept);
  EXPECT_EQ(noKind.HasAddon(), 0);
  EXPECT_TRUE(GPeripheralProxy::CreatorName(kAddonNone).isNull());
  EXPECT_EQ(GPeripheralProxy::CreatorName(kAddonPjl), RWWString(u"_C_PJL_ADDON"));
  EXPECT_EQ(GPeripheralProxy::DestroyerName(kAddonPclXl), RWWString(u"_D_PCLXL_ADDON"));
  GNoCommand* command = new GNoCommand;
  GCountedHandle hold(command);
  EXPECT_EQ(missing.ProcessCommand(command), command);
  EXPECT_EQ(noKind.ProcessCommand(command), command);
  EXPECT_EQ(counters().creates, 0);
}

TEST_F(AddonTest, LibraryStoredFormAndRestoreUnloads) {
  GDynamicLibrary library(u"ab");
  library.SetSerial(1);
  RWGrowOutBuf out;
  RWbostream s(&out);
  library.saveGuts(s);
  std::vector<unsigned char> expected = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0};
  EXPECT_EQ(out.bytes(), expected);
  // The announced size must match what saveGuts wrote, here 24 bytes.
  EXPECT_EQ(library.binaryStoreSize(), expected.size());
  GDynamicLibrary loaded(u"echoaddon.so");
  ASSERT_EQ(loaded.Load(), 1);
  RWMemInBuf in(out.data(), out.size());
  RWbistream r(&in);
  // Restoring over a loaded library unloads its image first, hence the one disable, and then takes
  // the stored name without loading it.
  loaded.restoreGuts(r);
  EXPECT_EQ(loaded.IsLoaded(), 0);
  EXPECT_EQ(loaded.GetName(), RWWString(u"ab"));
  EXPECT_EQ(counters().disables, 1);
}

class StringConversions : public ::testing::Test {
 protected:
  // There is no matching SetUp: each test creates a factory or asserts that there is none, so none
  // may be left behind.
  void TearDown() override { GOSFactory::DestroyRecorded(); }
};

// Through the kernel factory the ANSI code page is 1252.
TEST_F(StringConversions, AsciiAndAnsi) {
  ASSERT_NE(GOSFactoryNT::Create(), nullptr);
  RWCString narrow;
  WideToNarrow(RWWString(u"Tray 1"), narrow);
  EXPECT_EQ(narrow, RWCString("Tray 1"));
  // In code page 1252 U+00E9 is byte E9 and U+20AC is byte 80.
  WideToNarrow(RWWString(u"caf\u00e9 \u20ac"), narrow);
  EXPECT_EQ(narrow, RWCString("caf\xe9 \x80"));
  RWWString wide;
  NarrowToWide("\x80 x", wide);
  EXPECT_EQ(wide, RWWString(u"\u20ac x"));
}

// A path is no text of the code page: it takes the host's spelling of file names, which holds
// letters 1252 lacks and spells "ü" as the host's file system does, and comes back whole.
TEST_F(StringConversions, PathsTakeTheHostsSpelling) {
  ASSERT_NE(GOSFactoryNT::Create(), nullptr);
  const struct {
    const char16_t* path;
    const char* host;
  } cases[] = {{u"/tmp/spool/1a2a.rft", "/tmp/spool/1a2a.rft"},
               {u"/tmp/Ordner \u00fc/x", "/tmp/Ordner \xc3\xbc/x"},
               {u"/tmp/\u65e5\u672c/x", "/tmp/\xe6\x97\xa5\xe6\x9c\xac/x"},
               {u"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // The old text shows that a conversion replaces its output instead of adding to it.
    RWCString name("stale");
    EXPECT_EQ(PathToHostName(RWWString(c.path), name), 1);
    EXPECT_EQ(name, RWCString(c.host));
    RWWString path(u"stale");
    EXPECT_EQ(HostNameToPath(RWCString(c.host), path), 1);
    EXPECT_EQ(path, RWWString(c.path));
  }
}

// Without a platform nothing knows the host's spelling: ASCII paths pass, others have none.
TEST_F(StringConversions, OnlyAsciiPathsWithoutFactory) {
  ASSERT_EQ(GOSFactory::Instance(), nullptr);
  RWCString name;
  EXPECT_EQ(PathToHostName(RWWString(u"/tmp/a b"), name), 1);
  EXPECT_EQ(name, RWCString("/tmp/a b"));
  // A failed conversion answers 0 and also empties the output, which still held the path converted
  // before.
  EXPECT_EQ(PathToHostName(RWWString(u"/tmp/\u00fc"), name), 0);
  EXPECT_EQ(name, RWCString(""));
  RWWString path;
  EXPECT_EQ(HostNameToPath(RWCString("/tmp/a b"), path), 1);
  EXPECT_EQ(path, RWWString(u"/tmp/a b"));
  EXPECT_EQ(HostNameToPath(RWCString("/tmp/\xc3\xbc"), path), 0);
  EXPECT_EQ(path, RWWString(u""));
}

// Without a factory bytes and units map one to one, and a unit no byte holds becomes '?'.
TEST_F(StringConversions, OneToOneWithoutFactory) {
  ASSERT_EQ(GOSFactory::Instance(), nullptr);
  RWCString narrow;
  WideToNarrow(RWWString(u"caf\u00e9 \u20ac"), narrow);
  EXPECT_EQ(narrow, RWCString("caf\xe9 ?"));
  RWWString wide;
  // Byte 80 becomes U+0080 here, where the 1252 conversion gives U+20AC.
  NarrowToWide("\x80 \xe9", wide);
  EXPECT_EQ(wide, RWWString(u"\u0080 \u00e9"));
}

}  // namespace
