// The NT device over the PCL XL variant of the Corvane 9100 model, on a printer of the spooler so
// that its printer data counts: raw data of escape 19 only with the printer data "PassThrough",
// escape 0x4A51 without it, both framed by the PCL XL generator in the page; application flag
// 0x8 keeps fonts from being downloaded.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/document_command.h"
#include "engine/core/value_attribute.h"
#include "engine/services/memory_channel.h"
#include "os/win32k/eng_debug.h"
#include "tests/support/channel_device_nt.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/reduced_glyph_check.h"
#include "tests/support/server_fixture.h"
#include "tools/lib/corvane9100.h"
#include "winnt/device_nt.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Fixture: a printer registered with the server, a device built on it and configured from the
// generated model, and a memory channel that takes the job's bytes. Tests act inside PrintPage and
// read the decoded records. Job set-up is where printer data, application flags and capabilities
// take effect, so a test that changes one of them calls SetUpJob again before it looks at the
// device.
class XlDeviceTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    identity_.reset(AddPrinter(u"Corvane XL", u"Corvane 9100 PCL", TRV_DRIVER_DATA_FILE_PCLXL));
    model_.reset(BuildCorvane9100DataFile(Corvane9100Pdl::kPclXl));
    device_.reset(new ChannelDeviceNT(*identity_, u"Corvane 9100 PCL"));
    // The device gets its own copy, so changes to its configuration never reach the tree model_
    // owns.
    device_->SetConfiguration(model_->FindByKey(keys::datafile::kPeripheralTree)->DeepCopy());
    GAttributeComposite* settings = new GAttributeComposite(keys::settings::kJob);
    settings->AddChild(new GAttributeComposite(keys::settings::kDocument));
    settings->AddChild(new GAttributeComposite(keys::settings::kPage));
    GAttributeComposite* job = new GAttributeComposite(keys::settings::kJobAttributes);
    job->AddChild(new GValueAttribute(1, keys::job::kCollate));
    settings->AddChild(job);
    device_->SetJobSettings(settings);
    ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk);
    device_->channel = &channel_;
    // The printer lets raw data through: its pass-through set 565 loses bit 0.
    GCapabilities* set = DynCast<GCapabilities>(Capabilities()->FindByKey(capabilities::kPassThroughSet));
    // Stops before the dereference below; a fatal failure in SetUp also keeps the test body from
    // running.
    ASSERT_NE(set, nullptr);
    // Cleared before SetUpJob, so that the job is set up with the changed set.
    set->ClearBit(0);
    SetUpJob();
    EngSetLastError(0);
  }
  void TearDown() override {
    // The device goes first: it holds a plain pointer to channel_ and was built from identity_,
    // and both members outlive this call.
    device_.reset();
    model_.reset();
    ServerTest::TearDown();
  }
  MPersistentObject* Capabilities() {
    return device_->GetPrinterAttributes()->FindByKey(keys::printer::kCapabilitySets);
  }
  // Sets the two states by hand after the device's own set-up, since the fixture makes no call
  // that enables a surface; StartDoc then starts from an idle job.
  void SetUpJob() {
    device_->SetUpJob();
    device_->SetJobState(kJobIdle);
    device_->SetPdevState(kPdevSurfaceEnabled);
  }
  // The length comes from the string object, so zero bytes inside the input count as data.
  ULONG Escape(ULONG code, const std::string& in) {
    return device_->Escape(code, static_cast<ULONG>(in.size()), const_cast<char*>(in.data()), 0, nullptr);
  }
  // Prints one page around the escapes; answers the decoded job.
  pclxl_test::Decoded PrintPage(const std::function<void()>& inPage) {
    // EXPECT and not ASSERT: the fatal macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(device_->StartDoc(const_cast<LPWSTR>(u"Report"), 7));
    EXPECT_TRUE(device_->StartPage(nullptr));
    inPage();
    EXPECT_TRUE(device_->SendPage());
    EXPECT_TRUE(device_->EndDoc(0));
    // Decoded only after EndDoc, when the job's trailer is in the channel too.
    return pclxl_test::Decode(channel_.Bytes());
  }
  // Counts records whose whole payload equals the data; a record that still carried the count word
  // in front of "<XL>" would not match.
  static int PassThroughRecords(const pclxl_test::Decoded& decoded, const std::string& data) {
    int found = 0;
    for (const pclxl_test::Record& record : decoded.records) {
      if (record.kind == pclxl_test::Record::kPassThrough &&
          std::string(record.data.begin(), record.data.end()) == data)
        ++found;
    }
    return found;
  }

  std::unique_ptr<GPrinterIdentity> identity_;
  std::unique_ptr<MPersistentComposite> model_;
  std::unique_ptr<ChannelDeviceNT> device_;
  GMemoryChannel channel_;
};

TEST_F(XlDeviceTest, RawDataNeedsThePrinterDataPassThrough) {
  EXPECT_EQ(device_->GetPassThrough(), 0);
  // The input is a 16-bit little-endian count, 4, and four data bytes. The explicit length 6 is
  // needed because the literal holds a zero byte, at which the string would otherwise end.
  pclxl_test::Decoded decoded = PrintPage([&] { EXPECT_EQ(Escape(19, std::string("\x04\x00<XL>", 6)), 0u); });
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(PassThroughRecords(decoded, "<XL>"), 0);
  // The refused escape leaves the job whole: it still enters its language.
  EXPECT_NE(decoded.pjlHeader.find("@PJL ENTER LANGUAGE=PCLXL\r\n"), std::string::npos);
}

TEST_F(XlDeviceTest, RawDataWithThePrinterDataIsFramedInThePage) {
  ASSERT_TRUE(factory_->SetPrinterDataInt(device_.get(), RWWString(u"PassThrough"), 1));
  // SetUp already ran job set-up without the printer data, so it is run again to pick the value
  // up.
  SetUpJob();
  ASSERT_EQ(device_->GetPassThrough(), 1);
  // The answer counts the data alone: 6 bytes in, less the 2 of the count word, gives 4.
  pclxl_test::Decoded decoded = PrintPage([&] { EXPECT_EQ(Escape(19, std::string("\x04\x00<XL>", 6)), 4u); });
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  ASSERT_EQ(PassThroughRecords(decoded, "<XL>"), 1);
  // Between BeginPage and EndPage.
  size_t begin = 0, raw = 0, end = 0;
  // Each index keeps the last match; with one page and one raw record, that is the only one. A
  // missing EndPage would leave end at 0 and fail the second comparison.
  for (size_t i = 0; i < decoded.records.size(); ++i) {
    const pclxl_test::Record& record = decoded.records[i];
    if (record.kind == pclxl_test::Record::kOperator && record.tag == 0x43) begin = i;
    if (record.kind == pclxl_test::Record::kPassThrough) raw = i;
    if (record.kind == pclxl_test::Record::kOperator && record.tag == 0x44) end = i;
  }
  EXPECT_LT(begin, raw);
  EXPECT_LT(raw, end);
}

TEST_F(XlDeviceTest, PclXlEscapePassesRawDataWithoutThePrinterData) {
  ASSERT_EQ(device_->GetPassThrough(), 0);
  // This escape takes no count word: the four bytes are all data, and the answer is 4.
  pclxl_test::Decoded decoded = PrintPage([&] { EXPECT_EQ(Escape(0x4A51, "<XL>"), 4u); });
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(PassThroughRecords(decoded, "<XL>"), 1);
}

TEST_F(XlDeviceTest, ApplicationFlag8KeepsFontsFromBeingDownloaded) {
  // Downloads allowed by the printer: both flags set without the application flag.
  GCapabilities* allowed = new GCapabilities(capabilities::kDownloadAllowedSet, 32);
  allowed->SetBit(capabilities::kDownloadAllowed);
  GCapabilities* download = new GCapabilities(capabilities::kDownloadSet, 32);
  download->SetBit(capabilities::kSecondDownload);
  // The old sets go before the new ones are added, so a search by key can find only the
  // replacements. Removal hands the object to the caller, who deletes it; deleting null is
  // harmless.
  for (int32_t key : {120, 113}) delete Capabilities()->RemoveDescendantByKey(key);
  Capabilities()->AddChild(allowed);
  Capabilities()->AddChild(download);
  SetUpJob();
  EXPECT_EQ(device_->GetDownloadFlag(0), 1);
  EXPECT_EQ(device_->GetDownloadFlag(1), 1);
  // The capabilities stay as they are, so the flag alone turns both answers from 1 to 0.
  device_->SetAppFlags(0x8);
  SetUpJob();
  EXPECT_EQ(device_->GetDownloadFlag(0), 0);
  EXPECT_EQ(device_->GetDownloadFlag(1), 0);
}

TEST_F(XlDeviceTest, ApplicationFlag2000HoldsTheStreamToTheBaseProtocol) {
  device_->SetAppFlags(0x2000);
  SetUpJob();
  pclxl_test::Decoded decoded = PrintPage([] {});
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  // A search backwards from position 0 can match only at the start, so this tests for a prefix:
  // protocol 2, revision 0.
  EXPECT_EQ(decoded.header.rfind(") QX-PCL XL;2;0;Comment", 0), 0u) << decoded.header;
}

// A PCL XL page is scaled in the printer's matrix too: mode 3 sets a reduced page's glyphs where
// the scale puts them, between dots.
TEST_F(XlDeviceTest, AReducedPagesGlyphsStandWhereTheScalePutsThemBetweenDots) {
  ExpectReducedGlyphsBetweenDots(*device_, identity_->GetGdiDevice());
}

}  // namespace
