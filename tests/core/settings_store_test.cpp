// Stored objects through the settings stream: printer attribute 940 selects the wide form for
// objects kept in printer data, except the bin pool, and loading merges into the device's
// defaults.
#include "tests/core/settings_io.h"

#include "engine/core/settings_store.h"
#include "engine/services/osfactry.h"
#include "engine/services/platform_device.h"
#include "engine/services/stream_wrapper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace settingsio;

namespace {

// Keeps printer data in a map, so a store and a later load pass through real stream wrappers while
// the test can inspect the bytes in between.
class MemoryFactory : public GOSFactory {
 public:
  GInputStreamWrapper* CreateMemoryInputStream(const void* buffer, size_t size, int kind) override {
    return new GInputStreamWrapper(buffer, size, kind);
  }
  GOutputStreamWrapper* CreateMemoryOutputStream(void* buffer, size_t size, int kind) override {
    return new GOutputStreamWrapper(std::make_unique<GMemoryOutBuf>(buffer, size), kind);
  }
  int SetPrinterDataBinary(GPlatformDevice*, const RWWString& name, const void* bytes, uint32_t size) override {
    values[name.std()] = std::string(static_cast<const char*>(bytes), size);
    return 1;
  }
  int GetPrinterDataBinary(GPlatformDevice*, const RWWString& name, void* buffer, uint32_t bufferSize,
                           uint32_t* size) override {
    auto found = values.find(name.std());
    if (found == values.end()) return 0;
    *size = static_cast<uint32_t>(found->second.size());
    // The size is already set here, so a call with a null or short buffer answers 0 but still
    // tells how many bytes are needed; an unknown name leaves it untouched.
    if (!buffer || bufferSize < found->second.size()) return 0;
    found->second.copy(static_cast<char*>(buffer), found->second.size());
    return 1;
  }
  std::map<std::u16string, std::string> values;
};

// A device as the device base will be: a platform device that also supplies the defaults.
class SettingsDevice : public GPlatformDevice, public GSettingsSource {
 public:
  explicit SettingsDevice(int16_t flag) : attributes_(C(0, {C(359, {C(366, {V(940, flag)})})})) {}
  HANDLE GetDevicePrinterHandle() const override { return nullptr; }
  RWWString GetDevicePortName() const override { return RWWString(); }
  GAttributeComposite* GetDevicePrinterAttributes() const override { return attributes_.get(); }
  // Builds a new tree on each call. Its children 1 and 2 decide which stored keys survive a merged
  // load.
  GAttributeComposite* CreateDefaultSettings() override { return C(360, {C(365, {V(1, 0), V(2, 0)})}); }
  GAttributeComposite* GetPrinterAttributes() const override { return attributes_.get(); }

 private:
  std::unique_ptr<GAttributeComposite> attributes_;
};

class StoredSettingsTest : public ::testing::Test {
 protected:
  // Other tests replace the factory's hook; these put the real one back.
  void SetUp() override { InstallStoredObjectStreamer(); }
  void TearDown() override { InstallStoredObjectStreamer(); }
};

TEST_F(StoredSettingsTest, FlagFollowsTheKeyPath) {
  std::unique_ptr<GAttributeComposite> on(C(0, {C(359, {C(366, {V(940, 1)})})}));
  // Without the 366 level, or as a string instead of a value, 940 must not count.
  std::unique_ptr<GAttributeComposite> elsewhere(C(0, {C(359, {V(940, 1)})}));
  std::unique_ptr<GAttributeComposite> notValue(C(0, {C(359, {C(366, {S(940, "1")})})}));
  EXPECT_EQ(1, SettingsStreamFlag(on.get()));
  EXPECT_EQ(0, SettingsStreamFlag(elsewhere.get()));
  EXPECT_EQ(0, SettingsStreamFlag(notValue.get()));
  EXPECT_EQ(0, SettingsStreamFlag(nullptr));
}

TEST_F(StoredSettingsTest, FlagOneStoresTheWideFormAndLoadsMerged) {
  MemoryFactory factory;
  SettingsDevice device(1);
  std::unique_ptr<GAttributeComposite> item(C(365, {V(2, 5), V(9, 1)}));
  ASSERT_EQ(1, factory.StorePersistentObject(&device, u"365", item.get()));
  const std::string& stored = factory.values[u"365"];
  // After the 20-byte signature, 6D 01 00 00 is key 365 and 0E 00 the length 14: two records of
  // five bytes, plus 4. Code 73 is 6E + 5, so value 5 for key 2; 6F is value 1 for key 9. The
  // explicit lengths of 11 are needed because the literals contain zero bytes.
  std::string expected = std::string(20, 's') + std::string("\x01\x01\x00\x00\x00\x6D\x01\x00\x00\x0E\x00", 11) +
                         std::string("\x73\x02\x00\x00\x00\x6F\x09\x00\x00\x00\x00", 11);
  EXPECT_EQ(expected, stored);
  std::unique_ptr<MPersistentObject> loaded(factory.LoadPersistentObject(&device, u"365", 0));
  // The stored 2=5 replaces the default 0, 1=0 comes from the defaults, and stored key 9 is
  // dropped because the defaults have no such child.
  EXPECT_EQ("C365{2=5,1=0}", Describe(loaded.get()));
}

TEST_F(StoredSettingsTest, OtherFlagAndTheBinPoolUseTheKitStream) {
  std::unique_ptr<GAttributeComposite> item(C(365, {V(2, 5)}));
  {
    MemoryFactory factory;
    SettingsDevice device(0);
    ASSERT_EQ(1, factory.StorePersistentObject(&device, u"365", item.get()));
    // Searching backwards from position 0 can match only at the start, so a nonzero result means
    // the data does not open with the signature.
    EXPECT_NE(0u, factory.values[u"365"].rfind(std::string(20, 's'), 0));
    std::unique_ptr<MPersistentObject> loaded(factory.LoadPersistentObject(&device, u"365", 0));
    // Key 1 is absent because this form is not merged into the defaults.
    EXPECT_EQ("C365{2=5}", Describe(loaded.get()));
  }
  MemoryFactory factory;
  SettingsDevice device(1);
  // The flag is 1 here, so it is the value name alone that rules out the wide form.
  ASSERT_EQ(1, factory.StorePersistentObject(&device, kBinPoolValueName, item.get()));
  EXPECT_NE(0u, factory.values[kBinPoolValueName].rfind(std::string(20, 's'), 0));
}

// An object the stream has no record for is not stored as if it were whole.
TEST_F(StoredSettingsTest, ObjectWithoutRecordIsNotStored) {
  MemoryFactory factory;
  SettingsDevice device(1);
  std::unique_ptr<MPersistentObject> leaf(V(365, 1));
  EXPECT_EQ(0, factory.StorePersistentObject(&device, u"365", leaf.get()));
  // Checked with count because operator[] would itself create the entry.
  EXPECT_EQ(0u, factory.values.count(u"365"));
}

}  // namespace
