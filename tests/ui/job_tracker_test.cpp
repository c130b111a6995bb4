// The job-tracking plug-in and the mini-installer as the UI library binds them, with stand-ins
// of both modules in the driver directory: which plug-ins are used, what each entry point gets
// (the job and page blocks by their bytes), and when the mini-installer starts and stops.
#include "ui/core/job_tracker.h"
#include "engine/core/attribute_composite.h"
#include "os/win32/modules.h"
#include "tests/ui/font_storage_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what GJobTracker and GMiniInstaller send to their modules and compares it with what a
// job or a printer should cause. The entry points with C linkage append to ksCalls or
// installerCalls and answer from nextCookie or installerAnswer, so a test scripts the answer
// before the call and reads the log after it. A log keeps the order of the calls, and tests
// address entries by index. These globals outlive a test, so the fixture clears the logs and
// presets both answers before each one.
struct KsCall {
  std::string name;
  std::vector<std::u16string> strings;
  std::vector<uint8_t> block;
  std::vector<uint8_t> secondBlock;
  uint32_t cookie = 0;
  uint32_t completed = 0;
};

std::vector<KsCall> ksCalls;
// Answered by both begin calls. Zero makes the tracker treat the job as refused, while another
// value must come back in the page and end calls.
uint32_t nextCookie = 0;

// Text() turns a null name into the words "(null)", so namePassed keeps apart a null pointer and a
// printer that really has that name.
struct InstallerCall {
  std::string name;
  HANDLE printer;
  std::u16string printerName;
  bool namePassed;
  uint32_t flag;
};
std::vector<InstallerCall> installerCalls;
// The start call's answer. The tests show that 0 and 1 keep the module loaded, and that 2 unloads
// it without a stop call.
int32_t installerAnswer = 0;

// Building a string from a null pointer is undefined, so null gets a visible placeholder that can
// still be compared and printed.
std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }

}  // namespace

// Strings are logged in argument order, which puts the output at index 3 and its repeat at index
// 4. The bytes are copied because the log is read after the call has returned, when the caller's
// block may be gone.
extern "C" uint32_t UiTestKsBeginJobEx(const WCHAR* application, const WCHAR* document, const WCHAR* printer,
                                       const WCHAR* output, const WCHAR* sameOutput, const uint8_t* jobBlock) {
  KsCall call;
  call.name = "ksBeginJobEx";
  call.strings = {Text(application), Text(document), Text(printer), Text(output), Text(sameOutput)};
  call.block.assign(jobBlock, jobBlock + kJobBlockSize);
  ksCalls.push_back(call);
  return nextCookie;
}

// This form has no application or printer argument, so the output and its repeat sit at indexes 1
// and 2 here, not 3 and 4.
extern "C" uint32_t UiTestKsBeginJob(const WCHAR* document, const WCHAR* output, const WCHAR* sameOutput,
                                     const uint8_t* jobBlock) {
  KsCall call;
  call.name = "ksBeginJob";
  call.strings = {Text(document), Text(output), Text(sameOutput)};
  call.block.assign(jobBlock, jobBlock + kJobBlockSize);
  ksCalls.push_back(call);
  return nextCookie;
}

// The page block arrives through two pointers. Both are copied in full, so a test can tell a wrong
// second pointer from a wrong first one.
extern "C" uint32_t UiTestKsEndPage(const uint8_t* pageBlock, uint32_t cookie, const uint8_t* samePageBlock) {
  KsCall call;
  call.name = "ksEndPage";
  call.block.assign(pageBlock, pageBlock + kPageBlockSize);
  call.secondBlock.assign(samePageBlock, samePageBlock + kPageBlockSize);
  call.cookie = cookie;
  ksCalls.push_back(call);
  return 0;
}

extern "C" uint32_t UiTestKsEndJob(uint32_t cookie, uint32_t completed) {
  KsCall call;
  call.name = "ksEndJob";
  call.cookie = cookie;
  call.completed = completed;
  ksCalls.push_back(call);
  return 0;
}

extern "C" int32_t UiTestInitializeMiniInstaller(HANDLE printer, const WCHAR* printerName, uint32_t flag) {
  installerCalls.push_back({"InitializeMiniInstaller", printer, Text(printerName), printerName != nullptr, flag});
  return installerAnswer;
}

extern "C" int32_t UiTestKillMiniInstaller(HANDLE printer, const WCHAR* printerName, uint32_t flag) {
  installerCalls.push_back({"KillMiniInstaller", printer, Text(printerName), printerName != nullptr, flag});
  return 0;
}

// For the printer-event tests, which start the mini-installer through the initialise event.
void UiTestResetMiniInstaller() {
  // The printer-event tests do not use the fixture below, so the log and the answer are reset
  // here. The answer 1 keeps the mini-installer loaded after its start.
  installerCalls.clear();
  installerAnswer = 1;
}
std::vector<std::string> UiTestMiniInstallerCalls() {
  std::vector<std::string> names;
  for (const InstallerCall& call : installerCalls) names.push_back(call.name);
  return names;
}

namespace {

using fontstoragetest::FontStorageTest;

class JobTrackerTest : public FontStorageTest {
 protected:
  // The base runs first, because the lines after it use the factory and device that the base class
  // provides. The plug-in folder is set twice: once for the module loader and once as the
  // factory's driver directory.
  void SetUp() override {
    FontStorageTest::SetUp();
    Win32HostAddModuleFolder(TRV_PLUGIN_DIR);
    factory_->drivers_ = Utf8ToUtf16(TRV_PLUGIN_DIR);
    device_->SetPortName(RWWString(u"LPT1:"));
    ksCalls.clear();
    installerCalls.clear();
    // A value other than zero, so that finding 77 in a later call proves the tracker handed back
    // the begin call's answer and not a default.
    nextCookie = 77;
    installerAnswer = 1;
  }
  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const KsCall& call : ksCalls) names.push_back(call.name);
    return names;
  }
  // The value is split into bytes from the lowest up, so 0x01020304 is stored as 4, 3, 2, 1. A
  // failed ASSERT leaves this helper but not the test that called it.
  void SetPrinterDword(const char16_t* name, DWORD value) {
    const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, bytes, 4), ERROR_SUCCESS);
  }
};

// Written from the block's layout: its size, 4, the driver's major version 4, setting 291 (1
// without settings), printer value 434 (2 without one), zeros, the second version word.
const std::vector<uint8_t> kJobBlock = {32, 0, 0, 0, 4, 0, 0, 0, 4, 0, 1, 0, 2, 0, 0, 0,
                                        0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 1, 0};
// The block's own size, 16, as a little-endian number, then twelve zero bytes.
const std::vector<uint8_t> kPageBlock = {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(JobTrackerTest, TheExtendedPlugInFollowsAJobFromStartToEnd) {
  GJobTracker tracker;
  DOCINFOW document{sizeof(DOCINFOW), u"Report", u"/tmp/report.prn", nullptr, 0};
  tracker.BeginJob(*device_, nullptr, &document);
  ASSERT_EQ(ksCalls.size(), 1u);
  EXPECT_EQ(ksCalls[0].name, "ksBeginJobEx");
  EXPECT_EQ(ksCalls[0].strings,
            (std::vector<std::u16string>{u"Application", u"Report", kPrinter, u"/tmp/report.prn", u"/tmp/report.prn"}));
  EXPECT_EQ(ksCalls[0].block, kJobBlock);
  tracker.CountPage();
  tracker.CountPage();
  tracker.EndJob();
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"ksBeginJobEx", "ksEndPage", "ksEndPage", "ksEndJob"}));
  EXPECT_EQ(ksCalls[1].block, kPageBlock);
  EXPECT_EQ(ksCalls[1].secondBlock, kPageBlock);
  EXPECT_EQ(ksCalls[1].cookie, 77u);
  EXPECT_EQ(ksCalls[3].cookie, 77u);
  // EndJob reports 1 for a finished job, where AbortJob reports 0. The cookie is the same in both
  // cases, so this argument alone tells them apart.
  EXPECT_EQ(ksCalls[3].completed, 1u);
  EXPECT_EQ(tracker.GetModule(), nullptr);
  // Nothing is announced any more.
  tracker.CountPage();
  tracker.EndJob();
  EXPECT_EQ(ksCalls.size(), 4u);
}

TEST_F(JobTrackerTest, WithoutAnOutputFileThePortIsTheOutput) {
  GJobTracker tracker;
  DOCINFOW document{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  tracker.BeginJob(*device_, nullptr, &document);
  ASSERT_EQ(ksCalls.size(), 1u);
  EXPECT_EQ(ksCalls[0].strings[3], u"LPT1:");
  EXPECT_EQ(ksCalls[0].strings[4], u"LPT1:");
  // The plain begin call gets the document and the output twice.
  GJobTracker basic(u"trvjtkbasic.dll");
  // The same document goes to a plug-in that is reached through the plain begin call. Its log
  // entry is the second, because the first tracker's begin is already in ksCalls.
  basic.BeginJob(*device_, nullptr, &document);
  ASSERT_EQ(ksCalls.size(), 2u);
  EXPECT_EQ(ksCalls[1].name, "ksBeginJob");
  EXPECT_EQ(ksCalls[1].strings, (std::vector<std::u16string>{u"Report", u"LPT1:", u"LPT1:"}));
  EXPECT_EQ(ksCalls[1].block, kJobBlock);
  basic.EndJob();
}

// AbortJob itself makes the end call, with completed 0. The page and the end that follow must add
// nothing, which leaves three calls in the log.
TEST_F(JobTrackerTest, AnAbortEndsTheJobIncompleteAndLaterPagesCallNothing) {
  GJobTracker tracker;
  DOCINFOW document{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  tracker.BeginJob(*device_, nullptr, &document);
  tracker.CountPage();
  tracker.AbortJob();
  tracker.CountPage();
  tracker.EndJob();
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"ksBeginJobEx", "ksEndPage", "ksEndJob"}));
  EXPECT_EQ(ksCalls[2].completed, 0u);
  EXPECT_EQ(ksCalls[2].cookie, 77u);
}

TEST_F(JobTrackerTest, ASecondStartDropsTheFirstJobUnended) {
  GJobTracker tracker;
  DOCINFOW document{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  tracker.BeginJob(*device_, nullptr, &document);
  // A different cookie for the second job shows which of the two the single end call belongs to.
  // The first job, 77, never gets an end call.
  nextCookie = 78;
  tracker.BeginJob(*device_, nullptr, &document);
  tracker.EndJob();
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"ksBeginJobEx", "ksBeginJobEx", "ksEndJob"}));
  EXPECT_EQ(ksCalls[2].cookie, 78u);
}

// Two ways to end up without a module: the plug-in is called and answers cookie 0, or it cannot be
// bound completely and is not called at all. The later calls on the tracker must then be harmless
// no-ops.
TEST_F(JobTrackerTest, ARefusedJobOrAnIncompletePlugInLeavesNothingLoaded) {
  DOCINFOW document{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  nextCookie = 0;
  GJobTracker refused;
  refused.BeginJob(*device_, nullptr, &document);
  EXPECT_EQ(refused.GetModule(), nullptr);
  refused.CountPage();
  refused.EndJob();
  EXPECT_EQ(CallNames(), std::vector<std::string>{"ksBeginJobEx"});

  nextCookie = 77;
  ksCalls.clear();
  for (const char16_t* name : {u"trvjtknopage.dll", u"trvjtkmissing.dll"}) {
    GJobTracker incomplete(name);
    incomplete.BeginJob(*device_, nullptr, &document);
    EXPECT_EQ(incomplete.GetModule(), nullptr);
    incomplete.EndJob();
  }
  EXPECT_TRUE(ksCalls.empty()) << "an incomplete plug-in is never called";
}

// The inner blocks matter: the destructor makes the stop call, so the second entry can be checked
// only after the scope has closed. With a handle the name goes as null, and without one the name
// goes in its place.
TEST_F(JobTrackerTest, TheMiniInstallerRunsForAPrinterNeverDiscovered) {
  {
    GMiniInstaller installer(kPrinter, printer_);
    EXPECT_TRUE(installer.IsLoaded());
    ASSERT_EQ(installerCalls.size(), 1u);
    EXPECT_EQ(installerCalls[0].name, "InitializeMiniInstaller");
    EXPECT_EQ(installerCalls[0].printer, printer_);
    EXPECT_FALSE(installerCalls[0].namePassed);
    EXPECT_EQ(installerCalls[0].flag, 1u);
  }
  ASSERT_EQ(installerCalls.size(), 2u);
  EXPECT_EQ(installerCalls[1].name, "KillMiniInstaller");
  EXPECT_EQ(installerCalls[1].printer, printer_);
  EXPECT_FALSE(installerCalls[1].namePassed);

  // Without a handle, by name; a start answering 0 keeps it too.
  installerCalls.clear();
  installerAnswer = 0;
  {
    GMiniInstaller installer(kPrinter, nullptr);
    EXPECT_TRUE(installer.IsLoaded());
  }
  ASSERT_EQ(installerCalls.size(), 2u);
  EXPECT_EQ(installerCalls[0].printer, nullptr);
  EXPECT_EQ(installerCalls[0].printerName, kPrinter);
  EXPECT_EQ(installerCalls[1].printerName, kPrinter);

  // Any other start result unloads it: no stop.
  installerCalls.clear();
  installerAnswer = 2;
  {
    GMiniInstaller installer(kPrinter, printer_);
    EXPECT_FALSE(installer.IsLoaded());
  }
  // One entry means the start alone. The destructor found nothing loaded and made no stop call.
  EXPECT_EQ(installerCalls.size(), 1u);
}

TEST_F(JobTrackerTest, TheMiniInstallerIsNotStartedOnceDiscoveryAskedOrForAnUnknownPrinter) {
  {
    GMiniInstaller unknown(u"No Such Printer", nullptr);
    EXPECT_FALSE(unknown.IsLoaded());
  }
  // The stored value is 0, so it is the presence of the value that holds the mini-installer back,
  // not a setting other than zero.
  SetPrinterDword(u"QxrdbUpdateRequest", 0);
  {
    GMiniInstaller asked(kPrinter, printer_);
    EXPECT_FALSE(asked.IsLoaded());
  }
  EXPECT_TRUE(installerCalls.empty());
}

}  // namespace
