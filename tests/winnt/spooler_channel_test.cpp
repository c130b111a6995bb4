// The "Basic Spooler" provider and its channel writing a job to the spool file.
#include "winnt/spooler_channel.h"
#include "engine/services/provider.h"
#include "engine/services/spooler_provider.h"
#include "tests/support/nt_fixture.h"
#include "tests/support/temp_dir.h"

#include <iterator>
#include <memory>

namespace {

class SpoolerChannelTest : public NtServicesTest {
 protected:
  void SetUp() override {
    NtServicesTest::SetUp();
    // The registry keeps the address of a fixture member, so TearDown has to unregister it before
    // the fixture is destroyed.
    ASSERT_EQ(GProviderRegistry::Instance().Register(&provider_, kBasicSpoolerName), 0);
  }
  void TearDown() override {
    GProviderRegistry::Instance().Unregister(kBasicSpoolerName);
    NtServicesTest::TearDown();
  }
  // The path is asked from the spooler rather than assumed, so the bytes are read from where the
  // job really went.
  std::string SpoolFileBytes() {
    std::string path;
    EXPECT_EQ(Spooler::GetSpoolFile(device_.printer, path), ERROR_SUCCESS);
    return FileBytes(path);
  }

  GSpoolerProvider provider_;
};

TEST_F(SpoolerChannelTest, ChannelByProviderNameWritesTheJob) {
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(device_.printer, u"Untitled", dir_.File("job.prn"), &job), ERROR_SUCCESS);
  EXPECT_EQ(GProviderRegistry::Instance().Find(u"Basic Spooler"), &provider_);
  std::unique_ptr<GOutputChannel> channel(GProviderRegistry::Instance().CreateChannel(&device_, u"LPT1:", 0));
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetName(), RWWString(u"LPT1:"));
  // The channel already answers 1 here, before Open is called.
  EXPECT_EQ(channel->IsOpen(), 1);
  ASSERT_EQ(channel->Open(u"Untitled"), 0);
  uint32_t written = 0;
  ASSERT_EQ(channel->Write(RWCString("\x1B%-12345X@PJL\r\n"), &written), 0);
  EXPECT_EQ(written, 15u);
  // Split because a hex escape takes in every hex digit that follows: written in one piece, the E
  // would become part of the escape.
  const char reset[] =
      "\x1B"
      "E";
  ASSERT_EQ(channel->WriteRaw(reset, 2, &written), 0);
  // The count adds up formatted and raw writes: 15 + 2.
  EXPECT_EQ(channel->GetByteCount(), 17u);
  ASSERT_EQ(channel->Close(), 0);
  // Closed: further raw writes send nothing.
  ASSERT_EQ(channel->WriteRaw("X", 1, &written), 0);
  // A write after Close reports success, so the caller has to look at the written count to see
  // that nothing went out.
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(Spooler::EndDoc(device_.printer), ERROR_SUCCESS);
  EXPECT_EQ(SpoolFileBytes(),
            "\x1B%-12345X@PJL\r\n\x1B"
            "E");
}

TEST_F(SpoolerChannelTest, FailedWriteAnswersFiveWithTheCountWritten) {
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(device_.printer, u"Untitled", dir_.File("job.prn"), &job), ERROR_SUCCESS);
  std::unique_ptr<GOutputChannel> channel(factory_->CreateSpoolerChannel(&device_));
  ASSERT_NE(channel, nullptr);
  ASSERT_EQ(channel->Open(u"Untitled"), 0);
  uint32_t written = 0;
  ASSERT_EQ(channel->WriteRaw("abc", 3, &written), 0);
  // The job is aborted at the spooler, behind the channel's back, so the channel learns of it from
  // its next write.
  ASSERT_EQ(Spooler::AbortDoc(device_.printer), ERROR_SUCCESS);
  // A value no write here could give, to show that a failed write sets the count itself.
  written = 99;
  EXPECT_EQ(channel->WriteRaw("defg", 4, &written), kChannelWriteFailed);
  EXPECT_EQ(written, 0u);
  // The state stays for the caller to abort.
  EXPECT_EQ(channel->GetState(), kChannelInJob);
  EXPECT_EQ(channel->Abort(), 0);
  EXPECT_EQ(channel->GetState(), kChannelAborted);
  EXPECT_EQ(channel->IsOpen(), 0);
  // The three accepted bytes stay counted after the abort, and the four refused ones were never
  // added.
  EXPECT_EQ(channel->GetByteCount(), 3u);
}

// Open succeeds in both cases and the trouble appears at the first write. Without a device the
// channel itself refuses with kChannelWrongState and stays open; with a printer but no job the
// spooler refuses, which gives kChannelWriteFailed.
TEST_F(SpoolerChannelTest, ChannelWithoutPrinterOrJob) {
  GSpoolerChannel detached(nullptr, u"LPT1:");
  ASSERT_EQ(detached.Open(u"doc"), 0);
  uint32_t written = 5;
  EXPECT_EQ(detached.WriteRaw("x", 1, &written), kChannelWrongState);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(detached.GetState(), kChannelOpen);

  // A printer without a started job: the spooler refuses the bytes.
  std::unique_ptr<GOutputChannel> channel(factory_->CreateSpoolerChannel(&device_));
  ASSERT_EQ(channel->Open(u"doc"), 0);
  EXPECT_EQ(channel->Write(RWCString("x"), &written), kChannelWriteFailed);
  EXPECT_EQ(written, 0u);

  EXPECT_EQ(factory_->CreateSpoolerChannel(nullptr), nullptr);
}

// The provider is still registered, but it needs the factory to make a channel, so the registry
// answers null.
TEST_F(SpoolerChannelTest, NoFactoryNoChannel) {
  GOSFactory::DestroyRecorded();
  EXPECT_EQ(GOSFactory::Instance(), nullptr);
  EXPECT_EQ(GProviderRegistry::Instance().CreateChannel(&device_, u"LPT1:", 0), nullptr);
}

}  // namespace
