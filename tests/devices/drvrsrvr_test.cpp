// The driver server over the real driver data file: binding, reuse, ids, release and failures.
#include "engine/core/configuration.h"
#include "engine/core/peripheral.h"
#include "engine/core/resource_mapping.h"
#include "engine/fonts/ttflpool.h"
#include "tests/support/server_fixture.h"
#include "tools/lib/corvane9100.h"
#include "winnt/truetype_font_file_nt.h"

#include <fstream>
#include <memory>

namespace {

// Takes printers through a driver server's cycle: an identity from AddPrinter goes into
// GetDeviceObject, which builds a device from a data file or reuses the cached one and gives out
// an id, and ReleaseDevice takes that id back. A released device moves into the single cache
// place, or is deleted while the server is critical. The tests share the fixture's server_ and
// factory_, the list of error reports and the static count BoundDevice::live. The id tests call
// static functions and a bare table, with no server behind them.
constexpr char16_t kDriver[] = u"Corvane 9100 PCL";

// Truncation drops what an earlier file of that name held, and an empty vector leaves a file of
// zero length, which the "empty" case below relies on.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Serialises a freshly built model, so that the damaged files are cut from bytes that were valid
// before the cut.
std::vector<unsigned char> ModelBytes() {
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
  return SaveDriverData(*model);
}

using DriverServerTest = ServerTest;

TEST_F(DriverServerTest, BindingRestoresTheDataFileIntoANewDevice) {
  uint32_t id = 0;
  GDevice* device = server_->GetDeviceObject(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &id);
  ASSERT_NE(device, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(server_->LookupDeviceObject(id), device);
  EXPECT_EQ(factory_->fileReads, 1);
  EXPECT_EQ(device->GetPrinterName(), RWWString(u"First"));
  EXPECT_EQ(device->GetDriverName(), RWWString(kDriver));

  ASSERT_NE(device->GetConfiguration(), nullptr);
  // The key checks tie each accessor to its own composite of the data file, so a mix-up between
  // two maps would show. Key 194 is the one DataFileWithoutMappingsGivesAnEmptyList takes out.
  EXPECT_EQ(device->GetConfiguration()->GetKey(), 353);
  ASSERT_NE(device->GetPrinter(), nullptr);
  EXPECT_NE(device->GetPrinterAttributes(), nullptr);
  ASSERT_NE(device->GetFormMediaMap(), nullptr);
  EXPECT_EQ(device->GetFormMediaMap()->GetKey(), 191);
  EXPECT_GT(device->GetFormMediaMap()->GetCount(), 0u);
  ASSERT_NE(device->GetOSTrayMap(), nullptr);
  EXPECT_EQ(device->GetOSTrayMap()->GetKey(), 84);
  ASSERT_NE(device->GetResourceMappings(), nullptr);
  EXPECT_EQ(device->GetResourceMappings()->GetKey(), 194);

  uint32_t found = 0;
  EXPECT_EQ(server_->FindDeviceId(device, &found), 1);
  EXPECT_EQ(found, id);
  EXPECT_EQ(server_->GetDevice(AddPrinter(u"Second", kDriver, TRV_DRIVER_DATA_FILE), &found), nullptr)
      << "this device has no rendering part";
  // The second printer was registered although GetDevice answered null: the null speaks of the
  // rendering part, not of the binding.
  EXPECT_EQ(server_->GetDeviceCount(), 2u);
}

TEST_F(DriverServerTest, ReleasedDeviceServesTheNextPrinterOfTheSameDriver) {
  GPrinterIdentity* second = AddPrinter(u"Second", kDriver, TRV_DRIVER_DATA_FILE);
  uint32_t id = 0;
  // The cast reaches the counters resets and invalidations, and holds only while the factory makes
  // BoundDevice objects.
  auto* device =
      static_cast<BoundDevice*>(server_->GetDeviceObject(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &id));
  ASSERT_NE(device, nullptr);
  server_->ReleaseDevice(id);
  EXPECT_EQ(device->resets, 1);
  // Release moves the device from the id table to the cache, so the old id finds nothing while the
  // object lives on.
  EXPECT_EQ(server_->GetCachedDevice(), device);
  EXPECT_EQ(server_->LookupDeviceObject(id), nullptr);

  uint32_t secondId = 0;
  EXPECT_EQ(server_->GetDeviceObject(second, &secondId), device);
  EXPECT_EQ(factory_->fileReads, 1) << "a reused device reads no data file";
  EXPECT_EQ(device->invalidations, 1);
  EXPECT_EQ(device->GetPrinterName(), RWWString(u"Second"));
  // A device is either cached or registered: handing it to the second printer empties the cache
  // and gives it an id again.
  EXPECT_EQ(server_->GetCachedDevice(), nullptr);
  EXPECT_EQ(server_->LookupDeviceObject(secondId), device);
  server_->ReleaseDevice(secondId);
  EXPECT_TRUE(reports().empty());
}

TEST_F(DriverServerTest, AnotherDriverGetsANewDeviceAndLeavesTheCachedOne) {
  // The data file is the same and only the driver's name differs, which is enough to rule out
  // reuse. The second device therefore reads the file again, making two reads.
  GPrinterIdentity* other = AddPrinter(u"Other", u"Another Driver", TRV_DRIVER_DATA_FILE);
  uint32_t id = 0;
  GDevice* first = server_->GetDeviceObject(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &id);
  ASSERT_NE(first, nullptr);
  server_->ReleaseDevice(id);
  GDevice* second = server_->GetDeviceObject(other, &id);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(server_->GetCachedDevice(), first);
  EXPECT_EQ(factory_->fileReads, 2);
}

TEST_F(DriverServerTest, DoubleReleaseReportsTheUnknownIdUnlessCritical) {
  uint32_t id = 0;
  ASSERT_NE(server_->GetDeviceObject(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &id), nullptr);
  server_->ReleaseDevice(id);
  EXPECT_TRUE(reports().empty());
  // The first release already took the id out of the table, so this one names a device the server
  // does not know.
  server_->ReleaseDevice(id);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].errorId, kErrorUnknownDeviceId);
  EXPECT_EQ(reports()[0].severity, 1);
  EXPECT_EQ(reports()[0].source, "drvrsrvr");
  EXPECT_EQ(reports()[0].line, 432);

  // Going critical also deletes or lets go of the cached device, and from here an unknown id adds
  // no report: the count stays at 1.
  server_->SetCritical();
  EXPECT_EQ(server_->GetCachedDevice(), nullptr);
  server_->ReleaseDevice(id);
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(DriverServerTest, CriticalModeDeletesReleasedDevicesUntilTheLastIsGone) {
  uint32_t first = 0;
  uint32_t second = 0;
  ASSERT_NE(server_->GetDeviceObject(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &first), nullptr);
  ASSERT_NE(server_->GetDeviceObject(AddPrinter(u"Second", kDriver, TRV_DRIVER_DATA_FILE), &second), nullptr);
  // A report of critical severity switches the server over by itself, with no call to SetCritical.
  ReportError(kSeverityCritical, 999, "test", 1, nullptr);
  EXPECT_EQ(server_->IsCritical(), 1);
  server_->ReleaseDevice(first);
  EXPECT_EQ(server_->GetCachedDevice(), nullptr);
  // Two devices were live and the released one was deleted instead of cached, leaving 1. The mode
  // lasts until that one goes too.
  EXPECT_EQ(BoundDevice::live, 1);
  EXPECT_EQ(server_->IsCritical(), 1);
  server_->ReleaseDevice(second);
  EXPECT_EQ(server_->IsCritical(), 0);
  EXPECT_EQ(BoundDevice::live, 0);
}

TEST_F(DriverServerTest, UnreadableDataFilesFailWithoutRegistering) {
  std::vector<unsigned char> bytes = ModelBytes();
  // The first half of a valid file: it opens correctly and ends too early, unlike the noise file,
  // which is wrong from its first byte.
  WriteBytes(dir_.File("cut.ddf"), std::vector<unsigned char>(bytes.begin(), bytes.begin() + bytes.size() / 2));
  WriteBytes(dir_.File("empty.ddf"), {});
  WriteBytes(dir_.File("noise.ddf"), std::vector<unsigned char>(64, 0xA5));
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", dir_.File("absent.ddf")},
      {"cut", dir_.File("cut.ddf")},
      {"empty", dir_.File("empty.ddf")},
      {"noise", dir_.File("noise.ddf")},
  };
  for (const Case& c : cases) {
    // Starts at a value other than 0, so that the check below proves the failing call cleared it.
    uint32_t id = 77;
    std::u16string printer = Utf8ToUtf16(c.name);
    EXPECT_EQ(server_->GetDeviceObject(AddPrinter(printer, kDriver, c.path), &id), nullptr) << c.name;
    EXPECT_EQ(id, 0u) << c.name;
    EXPECT_EQ(server_->GetDeviceCount(), 0u) << c.name;
    // A device made for the failed load must be deleted again, or it would be counted here and in
    // every later case.
    EXPECT_EQ(BoundDevice::live, 0) << c.name;
  }
}

TEST_F(DriverServerTest, DataFileWithoutMappingsGivesAnEmptyList) {
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
  // The removed composite no longer belongs to the model, so the caller has to delete it.
  delete model->RemoveDescendantByKey(194);
  WriteBytes(dir_.File("nomap.ddf"), SaveDriverData(*model));
  uint32_t id = 0;
  GDevice* device = server_->GetDeviceObject(AddPrinter(u"First", kDriver, dir_.File("nomap.ddf")), &id);
  ASSERT_NE(device, nullptr);
  // The list is present but empty, still under key 194, so a file without mappings does not lead
  // to a null pointer.
  ASSERT_NE(device->GetResourceMappings(), nullptr);
  EXPECT_EQ(device->GetResourceMappings()->GetKey(), 194);
  EXPECT_EQ(device->GetResourceMappings()->GetCount(), 0u);
}

TEST(DriverServerIds, CandidatesSkipZeroAndTakenIds) {
  EXPECT_EQ(GDriverServer::FirstCandidateId(nullptr), 1u);
  GDeviceTable table;
  // Only a non-null value to store and compare. No GDevice lies at this address, so nothing may
  // use it as one.
  auto* marker = reinterpret_cast<GDevice*>(&table);
  for (uint32_t id : {5u, 6u, 69u, 0xFFFFFFFFu, 1u}) table.Add(id, marker);
  struct Case {
    uint32_t candidate;
    uint32_t expected;
  } cases[] = {{0, 2}, {4, 4}, {5, 7}, {69, 70}, {0xFFFFFFFFu, 2}, {1, 2}};
  // From 5, both 5 and 6 are taken, which gives 7. From 0xFFFFFFFF, which is taken, the search
  // wraps to 0, skips it, finds 1 taken and gives 2. A free candidate such as 4 comes back
  // unchanged.
  for (const Case& c : cases) EXPECT_EQ(GDriverServer::NextFreeId(table, c.candidate), c.expected) << c.candidate;
  EXPECT_EQ(table.Count(), 5u);
  EXPECT_EQ(table.Remove(69), marker);
  // Removing an id twice answers null and leaves the count alone: it falls from 5 to 4 once.
  EXPECT_EQ(table.Remove(69), nullptr);
  EXPECT_EQ(table.Count(), 4u);
}

TEST(DriverServerIds, AddressIdsKeepTheUpperHalf) {
  // Two addresses 4 GB apart must not fold to one id.
  auto low = reinterpret_cast<const void*>(uintptr_t{0x0000000012340000});
  // The braces make this a compile error where uintptr_t has 32 bits, instead of silently dropping
  // the upper half.
  auto high = reinterpret_cast<const void*>(uintptr_t{0x0000000112340000});
  EXPECT_NE(GDevice::AddressId(low), GDevice::AddressId(high));
  // 0x12340000 ^ 0x1234 is 0x12341234, the address xored with itself shifted right by 16 bits.
  EXPECT_EQ(GDevice::AddressId(low), 0x12340000u ^ 0x1234u);
}

}  // namespace

namespace {

using ServerLifecycleTest = ServerTest;

TEST_F(ServerLifecycleTest, ReleaseAllResetsAndDeletesEveryDevice) {
  uint32_t first = 0;
  uint32_t second = 0;
  ASSERT_NE(server_->GetDeviceObject(AddPrinter(u"First", u"Corvane 9100 PCL", TRV_DRIVER_DATA_FILE), &first), nullptr);
  ASSERT_NE(server_->GetDeviceObject(AddPrinter(u"Second", u"Corvane 9100 PCL", TRV_DRIVER_DATA_FILE), &second),
            nullptr);
  ASSERT_NE(first, second);
  server_->ReleaseAll();
  EXPECT_EQ(server_->GetDeviceCount(), 0u);
  // Unlike ReleaseDevice, ReleaseAll leaves no device behind in the cache.
  EXPECT_EQ(BoundDevice::live, 0);
  EXPECT_EQ(server_->LookupDeviceObject(first), nullptr);
}

TEST_F(ServerLifecycleTest, FreeMemoryDropsTheCachedDeviceFirst) {
  uint32_t id = 0;
  ASSERT_NE(server_->GetDeviceObject(AddPrinter(u"First", u"Corvane 9100 PCL", TRV_DRIVER_DATA_FILE), &id), nullptr);
  EXPECT_EQ(server_->FreeMemory(), 0) << "a registered device with nothing to free";
  server_->ReleaseDevice(id);
  EXPECT_EQ(BoundDevice::live, 1);
  // The static call is given no server, yet it reaches the one of this test and deletes its cached
  // device. ReleaseCached then has nothing left to do and answers 0.
  EXPECT_EQ(GDriverServer::FreeInstanceMemory(), 1);
  EXPECT_EQ(BoundDevice::live, 0);
  EXPECT_EQ(server_->ReleaseCached(), 0);
}

// The identity is not handed to the server here, so the test deletes it.
TEST_F(ServerLifecycleTest, IdentityTakesItsNamesFromTheSpooler) {
  std::unique_ptr<GPrinterIdentity> identity(AddPrinter(u"First", u"Corvane 9100 PCL", TRV_DRIVER_DATA_FILE));
  EXPECT_EQ(identity->GetPrinterName(), RWWString(u"First"));
  EXPECT_EQ(identity->GetDriverName(), RWWString(u"Corvane 9100 PCL"));
  EXPECT_EQ(identity->GetPortName(), RWWString(u"LPT1:"));

  GPrinterIdentity same(*identity);
  GPrinterIdentity otherPort(identity->GetPrinterHandle(), identity->GetPrinterName(), identity->GetGdiDevice(),
                             identity->GetDriverName(), u"LPT2:");
  GPrinterIdentity otherDriver(nullptr, u"First", nullptr, u"Another Driver", u"LPT1:");
  GPrinterIdentity noHandle(nullptr, u"Given", nullptr);
  // IsEqual is the stricter test: a different port breaks it but not IsSameDriver. An identity
  // without a handle or driver name matches neither.
  struct Case {
    const GPrinterIdentity* other;
    int equal;
    int sameDriver;
  } cases[] = {{&same, 1, 1}, {&otherPort, 0, 1}, {&otherDriver, 0, 0}, {&noHandle, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(identity->IsEqual(*c.other), c.equal);
    EXPECT_EQ(identity->IsSameDriver(*c.other), c.sameDriver);
  }
  EXPECT_EQ(noHandle.GetPrinterName(), RWWString(u"Given"));
  EXPECT_TRUE(noHandle.GetDriverName().isNull());
}

}  // namespace

namespace {

// A pool whose files are made by the test.
class TestPool : public GTTFontFilePool {
 public:
  // The test makes its file through CreateHandle and looks none up by source, so null is enough.
  GTTFontFile* FindOrCreate(GFontSource) override { return nullptr; }
};

TEST_F(DriverServerTest, ReleasingTheLastDeviceEmptiesTheFontFilePool) {
  TestPool pool;
  uint32_t first = 0;
  uint32_t second = 0;
  ASSERT_NE(server_->GetDeviceObject(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &first), nullptr);
  ASSERT_NE(server_->GetDeviceObject(AddPrinter(u"Second", kDriver, TRV_DRIVER_DATA_FILE), &second), nullptr);
  std::unique_ptr<GTTFontFile> handle(pool.CreateHandle(new GTTFontFileNT(pool.NextFileId())));
  handle->MarkUsedBy(first);
  handle.reset();  // the pool's cache alone holds the file now
  server_->ReleaseDevice(first);
  // The file was marked with the id just released, yet it stays until the last device goes.
  EXPECT_EQ(pool.GetCachedCount(), 1u) << "a device is still there";
  server_->ReleaseDevice(second);
  EXPECT_EQ(pool.GetCachedCount(), 0u);
  // One id was already drawn for the file above, so 0 shows that numbering starts again once the
  // pool is emptied.
  EXPECT_EQ(pool.NextFileId(), 0u);
}

}  // namespace
