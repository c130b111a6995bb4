// The driver server hands out the rendering side of the devices it binds.
#include "engine/core/attribute_keys.h"
#include "engine/core/printer.h"
#include "engine/devices/pdl_device.h"
#include "engine/services/provider.h"
#include "engine/services/spooler_provider.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_dir.h"

#include <iterator>

namespace {

// Runs a PDL device through the driver server: binding to a printer, lookup by id, reuse for a
// second printer, and a whole job written to a spool file. The server makes its devices through
// the factory's function pointer, so each test sets that before asking for one. The device keeps a
// copy of the printer identity and answers handle requests from it, which ties its output to the
// bound printer.
constexpr const char16_t* kDriver = u"Corvane 9100 PCL";

class BoundPdlDevice : public GPdlDevice {
 public:
  explicit BoundPdlDevice(const GPrinterIdentity& identity) : identity_(identity) {
    SetPrinterName(identity.GetPrinterName());
    SetDriverName(identity.GetDriverName());
    SetPortName(identity.GetPortName());
    SetJobSettings(new GAttributeComposite(keys::settings::kJob));
  }
  // Has the plain function form the factory pointer takes, so the constructor can be reached
  // without the server knowing this class.
  static GDevice* Make(const GPrinterIdentity& identity) { return new BoundPdlDevice(identity); }
  void ClearAppFlags() override {}
  GAttributeComposite* CreateJobSettings() override { return new GAttributeComposite(keys::settings::kJob); }
  GAttributeComposite* CreateDefaultSettings() override { return CreateJobSettings(); }
  GPrinterIdentity* GetPrinterIdentity() override { return new GPrinterIdentity(identity_); }
  // The stored identity is replaced before the base class runs, so any handle asked for during the
  // base call already belongs to the new printer.
  void Invalidate(const GPrinterIdentity& identity) override {
    identity_ = identity;
    GPdlDevice::Invalidate(identity);
  }
  HANDLE GetDevicePrinterHandle() const override { return identity_.GetPrinterHandle(); }
  HDEV GetDeviceGdiHandle() const override { return identity_.GetGdiDevice(); }
  uint32_t GetServerId() override { return 0; }
  GStatus CheckStatus() override { return 0; }

 private:
  GPrinterIdentity identity_;
};

TEST_F(ServerTest, TheServerAnswersTheRenderingSideOfItsDevices) {
  factory_->makeDevice = &BoundPdlDevice::Make;
  uint32_t id = 0;
  GPdlDevice* device = server_->GetDevice(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &id);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(server_->LookupDevice(id), device);
  EXPECT_EQ(server_->LookupDeviceObject(id)->AsPdlDevice(), device);
  ASSERT_NE(DynCast<GPrinter>(device->GetPrinter()), nullptr);
  device->SetUpJob();
  EXPECT_NE(device->GetGeneratorClass(), 765);
  EXPECT_EQ(device->GetRenderMode(), kRenderDirect);
}

// Leaves a failed state, a pending document and a first-page word on a device, releases it, and
// checks that binding it to another printer clears them. Both printers share one driver and data
// file, and the second request must return the same object.
TEST_F(ServerTest, AReusedDeviceStartsItsNextJobClean) {
  factory_->makeDevice = &BoundPdlDevice::Make;
  GPrinterIdentity* second = AddPrinter(u"Second", kDriver, TRV_DRIVER_DATA_FILE);
  uint32_t id = 0;
  GPdlDevice* device = server_->GetDevice(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &id);
  ASSERT_NE(device, nullptr);
  device->SetUpJob();
  device->SetDocumentNames(RWWString(u"Doc"), RWWString(u"LPT1:"));
  device->SetJobState(kJobFailed);
  device->SetDocumentPending(1);
  device->SetFirstPageWord(1);
  server_->ReleaseDevice(id);
  // The job state is already back to new on release, before any second binding.
  EXPECT_EQ(device->GetJobState(), kJobNew);

  uint32_t secondId = 0;
  ASSERT_EQ(server_->GetDevice(second, &secondId), device);
  // The constructor that stored the first name does not run again for a reused device, so the new
  // name has to come from the rebinding.
  EXPECT_EQ(device->GetPrinterName(), RWWString(u"Second"));
  EXPECT_EQ(device->GetDocumentPending(), 0);
  EXPECT_EQ(device->GetFirstPageWord(), 0);
  EXPECT_EQ(device->GetFirstError(), 0);
  // Nothing is pending after the rebinding, so a document start is refused.
  EXPECT_EQ(device->SendDocumentStart(), kStatusJobFailed);
  server_->ReleaseDevice(secondId);
}

TEST_F(ServerTest, AnEmptyPageReachesTheSpoolFileBetweenThePjlHeaderAndTrailer) {
  factory_->makeDevice = &BoundPdlDevice::Make;
  // The registry receives the address of a local object, so the provider is unregistered further
  // down, before it goes out of scope.
  GSpoolerProvider provider;
  ASSERT_EQ(GProviderRegistry::Instance().Register(&provider, kBasicSpoolerName), 0);
  GPrinterIdentity* identity = AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE);
  HANDLE printer = identity->GetPrinterHandle();
  uint32_t id = 0;
  GPdlDevice* device = server_->GetDevice(identity, &id);
  ASSERT_NE(device, nullptr);
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(printer, u"Doc", dir_.File("job.prn"), &job), ERROR_SUCCESS);

  device->SetUpJob();
  device->SetDocumentNames(RWWString(u"Doc"), device->GetPortName());
  // These values stand in for a job under way. The pending mark has to precede SendDocumentStart,
  // which refuses to run when nothing is pending.
  device->SetJobState(kJobInDocument);
  device->SetDocumentPending(1);
  device->SetPageReady(1);
  ASSERT_EQ(device->SendDocumentStart(), 0);
  ASSERT_EQ(device->EnsurePageStarted(), 0);
  ASSERT_EQ(device->FinishDocument(), 0);
  ASSERT_EQ(Spooler::EndDoc(printer), ERROR_SUCCESS);
  GProviderRegistry::Instance().Unregister(kBasicSpoolerName);
  server_->ReleaseDevice(id);

  std::string path;
  ASSERT_EQ(Spooler::GetSpoolFile(printer, path), ERROR_SUCCESS);
  const std::string bytes = FileBytes(path);
  // The universal exit language opens the PJL header and closes the trailer.
  const std::string uel = "\x1B%-12345X";
  // The marker is 9 bytes, so the file must exceed 18. That keeps header and trailer from being
  // the same bytes and stops the subtraction in the last check from wrapping below zero.
  ASSERT_GT(bytes.size(), 2 * uel.size());
  EXPECT_EQ(bytes.compare(0, uel.size() + 4, uel + "@PJL"), 0);
  const size_t enter = bytes.find("@PJL ENTER LANGUAGE=PCL\r\n");
  ASSERT_NE(enter, std::string::npos);
  // The PCL job after the switch: a reset, the page with its form feed, then the trailer.
  const size_t reset = bytes.find(
      "\x1B"
      "E",
      enter);
  // The search began at the language switch, so an escape in the header cannot match. The reset is
  // written as two literals because E is a hex digit and would otherwise be absorbed into the \x1B
  // escape.
  ASSERT_NE(reset, std::string::npos);
  EXPECT_NE(bytes.find('\x0C', reset), std::string::npos);
  EXPECT_EQ(bytes.compare(bytes.size() - uel.size(), uel.size(), uel), 0);
}

}  // namespace
