// Providers, the registry and the port-name classes.
#include "engine/services/provider.h"
#include "engine/core/attribute.h"
#include "engine/core/persistent.h"
#include "engine/services/memory_channel.h"
#include "engine/services/spooler_provider.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A provider with a chosen mask that hands out capturing channels and records its calls.
class CapturingProvider : public GProvider {
 public:
  // Passing false for makes gives a provider that covers a request but declines to create
  // anything.
  explicit CapturingProvider(uint32_t mask, bool makes = true) : mask_(mask), makes_(makes) {}
  RWCollectable* newSpecies() const override { return nullptr; }
  GOutputChannel* CreateChannel(GPlatformDevice*, const RWWString& name, uint32_t requested,
                                const RWWString& extra) override {
    // Counted before the answer is decided, so a provider that declines still shows as asked.
    ++calls;
    lastName = name;
    lastExtra = extra;
    lastRequested = requested;
    // The port name in extra becomes the channel's name. The new object belongs to the caller, and
    // the tests hold it in a unique_ptr.
    return makes_ ? new GMemoryChannel(extra) : nullptr;
  }
  MPersistentObject* CreateForDevice(GPlatformDevice*, const RWWString& name, uint32_t, const RWWString&) override {
    ++calls;
    lastName = name;
    // Any persistent object would do here, since the test checks just that one came back.
    return makes_ ? new GSpoolerProvider : nullptr;
  }
  uint32_t GetCapabilityMask() const override { return mask_; }
  int calls = 0;
  RWWString lastName;
  RWWString lastExtra;
  uint32_t lastRequested = 0;

 private:
  uint32_t mask_;
  bool makes_;
};

class ProviderRegistryTest : public ::testing::Test {
 protected:
  // The registry is shared by the process and holds the addresses of providers that are locals of
  // the test body. They are gone by the time TearDown runs, so Clear has to forget the entries
  // without using them.
  void TearDown() override { GProviderRegistry::Instance().Clear(); }
  GProviderRegistry& registry() { return GProviderRegistry::Instance(); }
};

TEST_F(ProviderRegistryTest, RegisterRefusesATakenName) {
  CapturingProvider first(1), second(1);
  // Register answers 0 for success and 1 for a taken name, in which case the first provider keeps
  // its place. Unregistering frees the name for another.
  EXPECT_EQ(registry().Register(&first, u"Basic Spooler"), 0);
  EXPECT_EQ(registry().Register(&second, u"Basic Spooler"), 1);
  EXPECT_EQ(registry().Find(u"Basic Spooler"), &first);
  EXPECT_EQ(registry().Find(u"Other"), nullptr);
  registry().Unregister(u"Basic Spooler");
  EXPECT_EQ(registry().Find(u"Basic Spooler"), nullptr);
  EXPECT_EQ(registry().Register(&second, u"Basic Spooler"), 0);
}

TEST_F(ProviderRegistryTest, ListsChosenByMaskAndCounted) {
  // Bits in the lower half of the mask put a provider in the low list and bits in the upper half
  // in the high list, so the third one stands in both.
  CapturingProvider low(0x3), high(0x10000), both(0x10003);
  ASSERT_EQ(registry().Register(&low, u"low"), 0);
  ASSERT_EQ(registry().Register(&high, u"high"), 0);
  ASSERT_EQ(registry().Register(&both, u"both"), 0);
  // A name in the high list is taken for the low list too.
  CapturingProvider other(0x1);
  EXPECT_EQ(registry().Register(&other, u"high"), 1);
  struct Case {
    uint32_t mask;
    uint32_t count;
  } cases[] = {{0x0, 0}, {0x1, 2}, {0x3, 2}, {0x4, 0}, {0x10000, 2}, {0x10001, 2}, {0x20000, 0}};
  // A provider must cover the whole requested mask, and the count adds up both lists. For 0x10001
  // just "both" qualifies, but it is found once in each list, which gives 2. For 0x1 the low list
  // gives "low" and "both", also 2.
  for (const Case& c : cases) EXPECT_EQ(registry().CountProviders(c.mask), c.count) << std::hex << c.mask;
  registry().Unregister(u"both");
  // Neither remaining provider covers both halves, so the combined mask falls from 2 to 0 while
  // the single masks keep one each. Unregister thus removed "both" from the two lists.
  EXPECT_EQ(registry().CountProviders(0x10001), 0u);
  EXPECT_EQ(registry().CountProviders(0x1), 1u);
  EXPECT_EQ(registry().CountProviders(0x10000), 1u);
}

TEST_F(ProviderRegistryTest, CreateChannelAsksCoveringProvidersInOrder) {
  // The first declines although it covers the mask, the second has just bit 1, and the third
  // covers 1, 2 and 4.
  CapturingProvider refuses(0x3, false), narrow(0x1), wide(0x7);
  ASSERT_EQ(registry().Register(&refuses, u"refuses"), 0);
  ASSERT_EQ(registry().Register(&narrow, u"narrow"), 0);
  ASSERT_EQ(registry().Register(&wide, u"wide"), 0);

  // A requested mask of 0 is covered by each provider, so the order of registration decides. The
  // first answers null, the search goes on to "narrow", and "wide" is not asked.
  std::unique_ptr<GOutputChannel> channel(registry().CreateChannel(nullptr, u"LPT1:", 0));
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(refuses.calls, 1);
  EXPECT_EQ(narrow.calls, 1);
  EXPECT_EQ(wide.calls, 0);
  // A provider receives the name it was registered under, and the port name travels as the extra
  // argument.
  EXPECT_EQ(narrow.lastName, RWWString(u"narrow"));
  EXPECT_EQ(narrow.lastExtra, RWWString(u"LPT1:"));
  EXPECT_EQ(channel->GetName(), RWWString(u"LPT1:"));

  // Mask 4 is covered by "wide" only.
  channel.reset(registry().CreateChannel(nullptr, u"COM1:", 4));
  ASSERT_NE(channel, nullptr);
  // The counters carry over from the first request. An unchanged 1 shows that "narrow", whose mask
  // lacks bit 4, was passed over without being called.
  EXPECT_EQ(narrow.calls, 1);
  EXPECT_EQ(wide.calls, 1);
  EXPECT_EQ(wide.lastRequested, 4u);

  EXPECT_EQ(registry().CreateChannel(nullptr, u"COM1:", 8), nullptr);
}

TEST_F(ProviderRegistryTest, CreateForDeviceUsesTheHighList) {
  CapturingProvider low(0x3), high(0x10000);
  ASSERT_EQ(registry().Register(&low, u"low"), 0);
  ASSERT_EQ(registry().Register(&high, u"high"), 0);
  std::unique_ptr<MPersistentObject> object(registry().CreateForDevice(nullptr, u"LPT1:", 0x10000));
  EXPECT_NE(object, nullptr);
  EXPECT_EQ(high.calls, 1);
  EXPECT_EQ(low.calls, 0);
  // The mask is in the upper half, but 0x10000 does not cover 0x20000, so no provider is asked and
  // the answer is null.
  EXPECT_EQ(registry().CreateForDevice(nullptr, u"LPT1:", 0x20000), nullptr);
}

TEST(Provider, BaseAndSpoolerKinds) {
  GSpoolerProvider spooler;
  EXPECT_EQ(spooler.isA(), 953u);
  EXPECT_TRUE(spooler.IsKindOf(GSpoolerProviderId));
  EXPECT_TRUE(spooler.IsKindOf(GProviderId));
  EXPECT_TRUE(spooler.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(spooler.IsKindOf(GGraphicAttributeId));
  EXPECT_EQ(spooler.GetCapabilityMask(), 3u);
  // A request for nothing is covered by any mask. The mask 3 is 1 + 2, so 2 is covered and 4 is
  // not.
  EXPECT_TRUE(spooler.CoversCapabilities(0));
  EXPECT_TRUE(spooler.CoversCapabilities(2));
  EXPECT_FALSE(spooler.CoversCapabilities(4));
  GSpoolerProvider other;
  // Two spooler providers are equal only if they are the same object.
  EXPECT_TRUE(spooler.IsEqualTo(&spooler));
  EXPECT_FALSE(spooler.IsEqualTo(&other));
  // The double has no class id of its own and answers the base id, 952. The base comparison is
  // false even for the object itself.
  CapturingProvider base(0);
  EXPECT_EQ(base.isA(), 952u);
  EXPECT_FALSE(base.IsEqualTo(&base));
}

TEST(Provider, SpoolerProviderStreamLayout) {
  GSpoolerProvider provider;
  provider.SetKey(7);
  provider.SetSerial(3);
  RWGrowOutBuf out;
  {
    // The inner block ends the stream before the bytes are read from the buffer.
    RWbostream stream(&out);
    provider.saveGuts(stream);
    ASSERT_TRUE(stream.good());
  }
  // Root part (version 1, key, serial), the provider's version 1, the spooler provider's 1.
  const std::string expected(
      "\x01\x00\x00\x00\x07\x00\x00\x00\x03\x00\x00\x00"
      "\x01\x00\x00\x00\x01\x00\x00\x00",
      20);
  // Five 32-bit numbers, low byte first, make 20 bytes. The length is passed to the string because
  // the zero bytes would otherwise end it.
  EXPECT_EQ(out.str(), expected);
  // The measured size has to agree with what saveGuts writes, or buffers sized from it would not
  // fit.
  EXPECT_EQ(provider.binaryStoreSize(), 20u);

  RWMemInBuf in(expected.data(), expected.size());
  RWbistream stream(&in);
  GSpoolerProvider restored;
  restored.restoreGuts(stream);
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(restored.GetKey(), 7);
  // The restore must use up exactly what was saved; otherwise an object stored after this one
  // would be read from the wrong place.
  EXPECT_EQ(in.remaining(), 0u);
}

TEST(PortName, Classes) {
  // The kinds in the table: 5 for a name starting with two backslashes, 3 for LPT and 4 for COM
  // with a single digit and an optional colon, 2 for FILE:, 1 for other names ending in a colon,
  // and 0 for the rest. Letter case does not matter. A second digit leaves the special kinds, so
  // LPT10: is 1 and LPT10 is 0.
  struct Case {
    const char16_t* name;
    int kind;
  } cases[] = {
      {u"\\\\server\\printer", 5},
      {u"\\\\", 5},
      {u"\\server", 0},
      {u"LPT1:", 3},
      {u"lpt1", 3},
      {u"Lpt9:", 3},
      {u"LPT10:", 1},
      {u"LPT10", 0},
      {u"LPT:", 1},
      {u"LPTx:", 1},
      {u"LPT1::", 1},
      {u"COM2:", 4},
      {u"com3", 4},
      {u"cOm1", 4},
      {u"COM12:", 1},
      {u"FILE:", 2},
      {u"file:", 2},
      {u"File:", 2},
      {u"FILE:x", 0},
      {u"NUL:", 1},
      {u"Ne01:", 1},
      {u"IP_10.0.0.1", 0},
      {u"", 0},
      {u":", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyPortName(RWWString(c.name)), c.kind) << RWWString(c.name).toAscii();
  }
}

}  // namespace
