// The printer-interface exports over the driver server's UI side: their fallbacks without an
// instance, one get and one release per call, the property sheets' instance kept from their
// first request to their last, the document-event table, and lock failures that end the process.
#include "engine/services/error_report.h"
#include "engine/services/lock.h"
#include "os/win32/basics.h"
#include "tests/support/scripted_lock.h"
#include "tests/winnt40/attach_fixture.h"
#include "tests/winnt40/ui_doubles.h"
#include "ui/core/os_factory_ui.h"
#include "winnt40/document_event_table.h"
#include "winnt40/ui_process.h"

#include <gtest/gtest.h>

namespace {

// No test here opens a printer behind these handles; they only have to differ, so that two
// document-event entries can exist side by side.
HANDLE const kPrinter = reinterpret_cast<HANDLE>(0x5011);
HANDLE const kOtherPrinter = reinterpret_cast<HANDLE>(0x5021);

// Puts a counting double in the place of the driver server's UI side, so a test can check how
// often an export asked for an instance, looked one up again and released it.
class ExportsTest : public AttachedTest {
 protected:
  // The base attaches nothing yet; a test calls Attach() itself, and by then the double is already
  // installed.
  void SetUp() override {
    AttachedTest::SetUp();
    previous_ = SetUIInstanceServer(&server_);
  }
  // The previous server goes back in before the base detaches the library, so the detach and the
  // end of the watcher run without the double.
  void TearDown() override {
    SetUIInstanceServer(previous_);
    AttachedTest::TearDown();
  }

  // Each test gets a fresh fixture and so a fresh double: counters start at 0 and the first
  // instance has the id 0x100 unless the test sets nextId.
  CountingServer server_;
  GUIInstanceServer* previous_ = nullptr;
};

// Every export once with the arguments it needs to reach the driver server.
struct ExportCall {
  const char* name;
  // A plain function pointer: the lambdas in the table capture nothing, so whatever they pass must
  // live at namespace scope.
  long (*call)();
  // What the export returns when the server yields no instance. It is 0 throughout the table
  // except for QXDrv_RegisterExtension, where 0 means success and the fallback is therefore 1.
  long fallback;
};

// These arguments are shared by all calls in the table and are not const, because the exports take
// writable pointers.
DOCUMENTPROPERTYHEADER documentHeader{sizeof(DOCUMENTPROPERTYHEADER), 0, kPrinter, nullptr, nullptr, nullptr, 0, 0};
DEVICEPROPERTYHEADER deviceHeader{sizeof(DEVICEPROPERTYHEADER), 0, kPrinter, nullptr};
DEVQUERYPRINT_INFO queryInfo{sizeof(DEVQUERYPRINT_INFO), 1, kPrinter, nullptr, nullptr, 0, 0};
WCHAR printerName[] = u"Corvane 9100";
WCHAR oldDirectory[] = u"/old";
DRIVER_UPGRADE_INFO_1 upgradeInfo{printerName, oldDirectory};

// The order matters: EachCommonExportGetsAndReleasesOnce reads the server's records by position,
// for example 3 for PrinterProperties, 5 for DrvConvertDevMode and 9 for QXDrv_RegisterExtension.
// Add new entries at the end or adjust those indexes.
const ExportCall kCommonExports[] = {
    {"DrvDeviceCapabilities", [] { return long(DrvDeviceCapabilities(kPrinter, printerName, 1, nullptr, nullptr)); },
     0},
    {"DrvDocumentProperties",
     [] { return long(DrvDocumentProperties(nullptr, kPrinter, printerName, nullptr, nullptr, 0)); }, 0},
    {"DrvAdvancedDocumentProperties",
     [] { return long(DrvAdvancedDocumentProperties(nullptr, kPrinter, printerName, nullptr, nullptr)); }, 0},
    {"PrinterProperties", [] { return long(PrinterProperties(nullptr, kPrinter)); }, 0},
    {"DrvDocumentPropertySheets (direct)",
     [] { return long(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&documentHeader))); }, 0},
    {"DrvConvertDevMode", [] { return long(DrvConvertDevMode(printerName, nullptr, nullptr, nullptr, 0)); }, 0},
    {"DevQueryPrintEx", [] { return long(DevQueryPrintEx(&queryInfo)); }, 0},
    {"DrvUpgradePrinter", [] { return long(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgradeInfo))); }, 0},
    {"DrvPrinterEvent", [] { return long(DrvPrinterEvent(printerName, 1, 0, 0)); }, 0},
    {"QXDrv_RegisterExtension", [] { return long(QXDrv_RegisterExtension("Corvane 9100", 0, "Ext", 1)); }, 1},
};

TEST_F(ExportsTest, WithoutAnInstanceEachExportAnswersItsFallback) {
  Attach();
  // The server still counts each request but hands out nothing, which forces the fallback path.
  server_.makesInstances = false;
  for (const ExportCall& e : kCommonExports) {
    SCOPED_TRACE(e.name);
    int gets = server_.gets;
    EXPECT_EQ(e.call(), e.fallback);
    EXPECT_EQ(server_.gets, gets + 1);
  }
  // A sheet's first request: the reason is INIT, lParamInit carries the header that names the
  // printer, and UserData, the field before the last, starts at 0.
  PROPSHEETUI_INFO sheet{sizeof(PROPSHEETUI_INFO),
                         0,
                         0,
                         PROPSHEETUI_REASON_INIT,
                         nullptr,
                         nullptr,
                         reinterpret_cast<LPARAM>(&deviceHeader),
                         0,
                         0};
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), 0);
  sheet.lParamInit = reinterpret_cast<LPARAM>(&documentHeader);
  EXPECT_EQ(DrvDocumentPropertySheets(&sheet, 0), 0);
  // Here the fallback is -1, not 0, since 0 is an answer an instance can give to an event.
  EXPECT_EQ(DrvDocumentEvent(kPrinter, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr), -1);
  // A request that yielded no instance must not be followed by a release.
  EXPECT_EQ(server_.releases, 0);

  // Without a header, without a request or without an argument the server is not asked.
  int gets = server_.gets;
  // With no sheet info the second argument is taken as the header of a direct call, and here that
  // is missing too. A missing request answers -1, while a missing instance answered 0 above.
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
  // The device sheets have no direct form: a valid header in the second argument does not help
  // when the sheet info is null.
  EXPECT_EQ(DrvDevicePropertySheets(nullptr, reinterpret_cast<LPARAM>(&deviceHeader)), -1);
  sheet.lParamInit = 0;
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), -1);
  EXPECT_EQ(DrvDocumentPropertySheets(&sheet, 0), -1);
  EXPECT_EQ(DevQueryPrintEx(nullptr), 0);
  // Cleared first, so that the 87 (ERROR_INVALID_PARAMETER) can only come from the refused level
  // 2.
  SetLastError(0);
  EXPECT_EQ(DrvUpgradePrinter(2, reinterpret_cast<LPBYTE>(&upgradeInfo)), FALSE);
  EXPECT_EQ(GetLastError(), 87u);
  DRIVER_UPGRADE_INFO_1 noDirectory{printerName, nullptr};
  EXPECT_EQ(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&noDirectory)), FALSE);
  EXPECT_EQ(DrvUpgradePrinter(1, nullptr), FALSE);
  // A later reason of a sheet whose UserData is empty.
  sheet.Reason = PROPSHEETUI_REASON_DESTROY;
  sheet.lParamInit = reinterpret_cast<LPARAM>(&deviceHeader);
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), 0);
  EXPECT_EQ(server_.gets, gets);
  EXPECT_EQ(server_.releases, 0);
  // An empty UserData holds no instance id, so the DESTROY above ends without even a lookup.
  EXPECT_EQ(server_.lookups, 0);
}

TEST_F(ExportsTest, EachCommonExportGetsAndReleasesOnce) {
  Attach();
  for (const ExportCall& e : kCommonExports) {
    SCOPED_TRACE(e.name);
    int gets = server_.gets;
    int releases = server_.releases;
    // The double's instances answer 7, which differs from both fallbacks in the table (0 and 1),
    // so a 7 proves that the call reached an instance.
    EXPECT_EQ(e.call(), 7);
    EXPECT_EQ(server_.gets, gets + 1);
    EXPECT_EQ(server_.releases, releases + 1);
  }
  // The identities: a printer handle with an empty name, or a name without a handle.
  EXPECT_EQ(server_.handles[0], kPrinter);
  EXPECT_EQ(server_.names[0], u"Corvane 9100");
  EXPECT_EQ(server_.names[3], u"");
  EXPECT_EQ(server_.handles[5], nullptr);
  EXPECT_EQ(server_.names[5], u"Corvane 9100");
  EXPECT_EQ(server_.names[9], u"Corvane 9100");
  EXPECT_TRUE(server_.live.empty());
}

TEST_F(ExportsTest, APropertySheetKeepsItsInstanceFromInitToDestroy) {
  Attach();
  PROPSHEETUI_INFO sheet{sizeof(PROPSHEETUI_INFO),
                         0,
                         0,
                         PROPSHEETUI_REASON_INIT,
                         nullptr,
                         nullptr,
                         reinterpret_cast<LPARAM>(&deviceHeader),
                         0,
                         0};
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), 7);
  // INIT leaves its mark in UserData; the later reasons find the same instance through it instead
  // of asking for a new one.
  ASSERT_NE(sheet.UserData, 0u);
  RecordingInstance* instance = server_.Instance(0x100);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetServerId(), 0x100u);
  sheet.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), 7);
  sheet.Reason = PROPSHEETUI_REASON_SET_RESULT;
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), 7);
  // One entry each for INIT, GET_INFO_HEADER and SET_RESULT. The list is read before DESTROY,
  // which releases the instance.
  EXPECT_EQ(instance->calls, std::vector<std::string>(3, "DevicePropertySheets"));
  EXPECT_EQ(server_.releases, 0);
  sheet.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(DrvDevicePropertySheets(&sheet, 0), 7);
  EXPECT_EQ(server_.gets, 1);
  EXPECT_EQ(server_.released, std::vector<uint32_t>{0x100});
  // Cleared with the release, so a further request on this sheet cannot reach the released id.
  EXPECT_EQ(sheet.UserData, 0u);
}

TEST_F(ExportsTest, DocumentEventsFromCreationToDeletion) {
  Attach();
  const INT events[] = {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTDOC,
                        DOCUMENTEVENT_STARTPAGE,   DOCUMENTEVENT_ENDPAGE,      DOCUMENTEVENT_ENDDOC,
                        DOCUMENTEVENT_DELETEDC};
  for (INT event : events) {
    SCOPED_TRACE(event);
    EXPECT_EQ(DrvDocumentEvent(kPrinter, nullptr, event, 0, nullptr, 0, nullptr), 1);
    if (event == DOCUMENTEVENT_CREATEDCPRE) {
      EXPECT_EQ(DocumentEventTable()->Count(), 1u);
      EXPECT_TRUE(GKeepAlive::Instance().IsDocumentOpen());
    }
  }
  EXPECT_EQ(server_.gets, 1);
  // Of the seven events only CREATEDCPRE gets an instance; the other six find it by lookup through
  // the table entry, and DELETEDC then releases it.
  EXPECT_EQ(server_.lookups, 6);
  EXPECT_EQ(server_.released, std::vector<uint32_t>{0x100});
  EXPECT_EQ(DocumentEventTable()->Count(), 0u);
  EXPECT_FALSE(GKeepAlive::Instance().IsDocumentOpen());

  // Nothing is known of a printer handle that saw no creation.
  EXPECT_EQ(DrvDocumentEvent(kOtherPrinter, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(server_.gets, 1);
}

TEST_F(ExportsTest, ACreationAnswered0LeavesNoEntry) {
  Attach();
  server_.nextId = 0x200;
  // The instance answers 0 to its creation: made, asked and released at once.
  EXPECT_EQ(DrvDocumentEvent(kPrinter, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr), 1);
  // Set after the creation has already returned 1, so the DELETEDC below is the first event to see
  // the 0.
  server_.Instance(0x200)->documentEventAnswer = 0;
  EXPECT_EQ(DrvDocumentEvent(kOtherPrinter, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(DocumentEventTable()->Count(), 2u);
  // The export passes the instance's 0 on, yet the entry is removed and the instance released all
  // the same: the count falls from 2 to 1.
  EXPECT_EQ(DrvDocumentEvent(kPrinter, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(DocumentEventTable()->Count(), 1u);
  // The other device context keeps the document open.
  EXPECT_TRUE(GKeepAlive::Instance().IsDocumentOpen());
  EXPECT_EQ(DrvDocumentEvent(kOtherPrinter, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
  EXPECT_FALSE(GKeepAlive::Instance().IsDocumentOpen());
  EXPECT_EQ(server_.released, (std::vector<uint32_t>{0x200, 0x201}));
}

TEST_F(ExportsTest, ASecondCreationReleasesTheInstanceItReplaces) {
  Attach();
  EXPECT_EQ(DrvDocumentEvent(kPrinter, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(DrvDocumentEvent(kPrinter, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr), 1);
  // The table holds one entry per printer handle: the second creation takes over the entry with
  // 0x101 and releases 0x100, so a single DELETEDC leaves nothing live.
  EXPECT_EQ(server_.released, std::vector<uint32_t>{0x100});
  EXPECT_EQ(DocumentEventTable()->Count(), 1u);
  EXPECT_EQ(DrvDocumentEvent(kPrinter, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(server_.released, (std::vector<uint32_t>{0x100, 0x101}));
  EXPECT_TRUE(server_.live.empty());
}

// Breaks the one lock attach makes between the document-event table and its lock: the table
// lock.
class BrokenLockFactory : public GOSFactoryUI {
 public:
  static void Make() { SetInstance(new BrokenLockFactory); }
  GLock* CreateLock() override {
    // True only while the table exists and its lock does not, which singles out that one lock; the
    // others come from the real factory and work.
    if (DocumentEventTable() && !DocumentEventTableLock())
      return new ScriptedLock(-1, kLockReleaseFailed);  // a table lock whose take fails
    return GOSFactoryUI::CreateLock();
  }
};

using ExportsDeathTest = ExportsTest;

TEST_F(ExportsDeathTest, ALockFailureEndsTheProcess) {
  // In this style the child process runs the test afresh from its start instead of continuing from
  // a bare fork, which suits code that starts threads such as the watcher.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child alone, so the parent's fixture stays unattached. Reaching the end
  // would exit with 0 and fail the expectation; the process has to end itself with EXIT_FAILURE
  // after the report.
  EXPECT_EXIT(
      {
        GDriverServer::DestroyRecorded();
        GOSFactory::DestroyRecorded();
        BrokenLockFactory::Make();
        SetErrorObserver([](const ErrorReport& report) {
          // The expected pattern matches this line: severity 2, error 301, then the source. Its
          // four backslashes are one literal backslash after C++ and regex escaping.
          std::fprintf(stderr, "report %d %d %s\n", report.severity, report.errorId, report.source.c_str());
        });
        DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
        DrvDocumentEvent(kPrinter, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr);
        std::fprintf(stderr, "carried on\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "report 2 301 winnt40\\\\nt40qddi");
}

}  // namespace
