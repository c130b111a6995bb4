// The exports over the real driver server: the user-mode factory makes a UI driver instance
// for a printer of the shipped model, the export reaches it, and the server keeps it for the
// next request.  The instance starts from the application flags that the attach read.
#include "engine/devices/drvrsrvr.h"
#include "engine/services/identity.h"
#include "os/spooler/spooler.h"
#include "os/win32k/utf.h"
#include "tests/support/tempdir.h"
#include "tests/winnt40/attachfixture.h"
#include "ui/core/osfactui.h"
#include "ui/core/uidriverinstance.h"

#include <gtest/gtest.h>

namespace {

class InstanceExportsTest : public AttachedTest {
 protected:
  void SetUp() override {
    AttachedTest::SetUp();
    SpoolPrinterConfig config{u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", u"",
                              Utf8ToUtf16(TRV_DRIVER_DATA_FILE), dir_.Path()};
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  }
  void TearDown() override {
    AttachedTest::TearDown();
    Spooler::Reset();
  }
  bool HasPrinterData(const std::u16string& name) {
    HANDLE printer = nullptr;
    EXPECT_EQ(Spooler::OpenPrinter(u"Corvane 9100", &printer), ERROR_SUCCESS);
    DWORD type = 0, needed = 0;
    BYTE buffer[64];
    DWORD result = Spooler::GetPrinterData(printer, name, &type, buffer, sizeof buffer, &needed);
    EXPECT_EQ(Spooler::ClosePrinter(printer), ERROR_SUCCESS);
    return result == ERROR_SUCCESS;
  }

  TempDir dir_{"trvuiexp"};
};

TEST_F(InstanceExportsTest, AnExportReachesTheInstanceMadeForItsPrinter) {
  Attach();
  GDriverServer* server = GDriverServer::Instance();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(dynamic_cast<GOSFactoryUI*>(GOSFactory::Instance())->GetApplicationFlags(), 0x00040100u);
  // Registering a name probes the user's write access in the printer's data first; an unknown
  // extension is not registered.
  EXPECT_NE(QXDrv_RegisterExtension("Corvane 9100", 0, "QXNOSUCH", 0), 0u);
  EXPECT_TRUE(HasPrinterData(u"RegWriteTestStr"));
  // The instance went back to the server as its cached one, with the process's flags.
  uint32_t id = 0;
  auto* instance = dynamic_cast<GUIDriverInstance*>(
      server->GetUIInstance(new GPrinterIdentity(nullptr, RWWString(u"Corvane 9100"), nullptr), &id));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetDriverName().std(), u"Corvane 9100 PCL");
  EXPECT_NE(instance->GetConfiguration(), nullptr);
  EXPECT_EQ(instance->GetAppFlags(), 0x00040100u);
  server->ReleaseUIInstance(id);
  EXPECT_EQ(server->ReleaseCached(), 1);
  // A printer the spooler does not know gets no instance: the fallback.
  EXPECT_EQ(QXDrv_RegisterExtension("Nowhere", 0, "QXNOSUCH", 0), 1u);
  EXPECT_EQ(server->ReleaseCached(), 0);
}

}  // namespace
