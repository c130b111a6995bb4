// The NT device over the PostScript variant of the Corvane 9100 model: GETTECHNOLOGY names
// PostScript, device query 3 reports the PostScript level, and PASSTHROUGH data reach the page in
// place, quoted in 8-bit mode; DrvFontManagement names a downloaded font and sends its face once.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/capability_bits.h"
#include "engine/core/document_command.h"
#include "engine/core/value_attribute.h"
#include "engine/services/memory_channel.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/support/channel_device_nt.h"
#include "tests/support/reduced_glyph_check.h"
#include "tests/support/server_fixture.h"
#include "tools/lib/corvane9100.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/device_nt.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Fixture like the PCL XL one, with two differences: the printer data "PassThrough" is set from
// the start, so escape 19 works in each test, and document_ stays at hand so that a test can
// change document settings. PrintPage returns the channel's raw bytes, in which tests search for
// text. Changes to settings or capabilities are followed by another SetUpJob.
class PsDeviceTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    identity_.reset(AddPrinter(u"Corvane PS", u"Corvane 9100 PS", TRV_DRIVER_DATA_FILE_PS));
    model_.reset(BuildCorvane9100DataFile(Corvane9100Pdl::kPostScript));
    device_.reset(new ChannelDeviceNT(*identity_, u"Corvane 9100 PS"));
    device_->SetConfiguration(model_->FindByKey(keys::datafile::kPeripheralTree)->DeepCopy());
    GAttributeComposite* settings = new GAttributeComposite(keys::settings::kJob);
    // A plain pointer into the settings tree handed to the device below; the fixture never deletes
    // it.
    document_ = new GAttributeComposite(keys::settings::kDocument);
    settings->AddChild(document_);
    settings->AddChild(new GAttributeComposite(keys::settings::kPage));
    settings->AddChild(new GAttributeComposite(keys::settings::kJobAttributes));
    device_->SetJobSettings(settings);
    ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk);
    device_->channel = &channel_;
    // Needs the device to exist, and stands before SetUpJob so that job set-up finds the value.
    ASSERT_TRUE(factory_->SetPrinterDataInt(device_.get(), RWWString(u"PassThrough"), 1));
    SetUpJob();
    EngSetLastError(0);
  }
  void TearDown() override {
    // Released before channel_ and identity_, which it refers to or was built from.
    device_.reset();
    model_.reset();
    ServerTest::TearDown();
  }
  MPersistentObject* Capabilities() {
    return device_->GetPrinterAttributes()->FindByKey(keys::printer::kCapabilitySets);
  }
  void SetUpJob() {
    device_->SetUpJob();
    device_->SetJobState(kJobIdle);
    device_->SetPdevState(kPdevSurfaceEnabled);
  }
  // Empty input goes in as a null pointer with length 0, as escape 20 is called below.
  ULONG Escape(ULONG code, const std::string& in, ULONG cjOut = 0, void* out = nullptr) {
    return device_->Escape(code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : const_cast<char*>(in.data()),
                           cjOut, out);
  }
  // Escape 8 asks whether another escape is supported; its input is that escape's number as four
  // bytes.
  ULONG Query(uint32_t code) { return Escape(8, std::string(reinterpret_cast<const char*>(&code), 4)); }
  // Returns all the channel holds, so a test that prints more than once clears the bytes between
  // jobs.
  std::string PrintPage(const std::function<void()>& inPage) {
    EXPECT_TRUE(device_->StartDoc(const_cast<LPWSTR>(u"Report"), 7));
    EXPECT_TRUE(device_->StartPage(nullptr));
    inPage();
    EXPECT_TRUE(device_->SendPage());
    EXPECT_TRUE(device_->EndDoc(0));
    return channel_.Bytes();
  }
  // The page's content: what stands between its set-up and its showpage.
  static std::string PageBody(const std::string& job) {
    // Both markers are left out of the result. The end marker names page 1, so only a first page
    // is found; a missing or misplaced marker gives an empty string, which fails the caller's size
    // check.
    const std::string setUp = "%%EndPageSetup\r\n";
    const size_t start = job.find(setUp);
    const size_t shown = job.find("AS\r\ngrestore\r\n(%%[Page: 1]");
    if (start == std::string::npos || shown == std::string::npos || shown < start) return "";
    return job.substr(start + setUp.size(), shown - start - setUp.size());
  }

  std::unique_ptr<GPrinterIdentity> identity_;
  std::unique_ptr<MPersistentComposite> model_;
  std::unique_ptr<ChannelDeviceNT> device_;
  GAttributeComposite* document_ = nullptr;
  GMemoryChannel channel_;
};

TEST_F(PsDeviceTest, IsPostScriptAndNamesItsTechnology) {
  EXPECT_EQ(device_->IsPostScript(), 1);
  char out[32] = {};
  ASSERT_EQ(Escape(20, "", sizeof out, out), 1u);
  EXPECT_STREQ(out, "PostScript");
}

TEST_F(PsDeviceTest, DeviceQuery3ReportsThePostScriptLevel) {
  struct Case {
    bool allowed;  // capability 120 bit 9: the first download flag
    bool second;   // capability 113 bit 1 beside it: the second
    uint32_t answer;
  } cases[] = {{false, false, 0}, {true, false, 3}, {true, true, 15}};
  // No download flag gives 0, the first alone 3, both together 15. Each round swaps in fresh sets
  // under keys 120 and 113 and runs job set-up again, so nothing carries over from the round
  // before.
  for (const Case& c : cases) {
    GCapabilities* allowed = new GCapabilities(capabilities::kDownloadAllowedSet, 32);
    GCapabilities* download = new GCapabilities(capabilities::kDownloadSet, 32);
    if (c.allowed) allowed->SetBit(capabilities::kDownloadAllowed);
    if (c.second) download->SetBit(capabilities::kSecondDownload);
    for (int32_t key : {120, 113}) delete Capabilities()->RemoveDescendantByKey(key);
    Capabilities()->AddChild(allowed);
    Capabilities()->AddChild(download);
    SetUpJob();
    // Filled with a pattern so that an answer of 0 must really be written: an untouched word would
    // read 0xEEEEEEEE.
    uint32_t out[2] = {0xEEEEEEEE, 0xEEEEEEEE};
    // The input is the query number 3 as a 16-bit little-endian value; the answer fills four
    // bytes.
    ASSERT_EQ(Escape(0x1003, std::string("\x03\x00", 2), 4, out), 1u);
    EXPECT_EQ(out[0], c.answer) << c.allowed << c.second;
  }
}

TEST_F(PsDeviceTest, PassThroughLandsInPlace) {
  // Each data string is a count word and its bytes: 8 bytes hold 6 of data, 5 hold 3. In the 8-bit
  // case the control byte 0x04 is quoted as 0x01 followed by 0x04 xor 0x40, which is 0x44, so a,
  // 04, b becomes a, 01, 44, b and then the line end, 6 bytes. The literals are split because a
  // hex escape would otherwise take the following b as another digit.
  struct Case {
    const char* name;
    int16_t eightBit;  // 574: 0 sends 8-bit data
    std::string data;
    std::string body;
  } cases[] = {
      // Data without a final line end: the driver ends the line before its page trailer.
      {"plain", 1, std::string("\x06\x00(hi) =", 8), "(hi) =\r\n"},
      {"8-bit", 0,
       std::string("\x03\x00"
                   "a\x04"
                   "b",
                   5),
       std::string("a\x01\x44"
                   "b\r\n",
                   6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // PageBody finds the first page 1 in the bytes, so without this the second round would check
    // the first round's job.
    channel_.ClearBytes();
    MPersistentObject* old = document_->RemoveDescendantByKey(keys::postscript::kEightBit);
    // The old attribute may be absent, and is deleted only when its reference count is below zero.
    if (old && old->GetReferenceCount() < 0) delete old;
    document_->AddChild(new GValueAttribute(c.eightBit, keys::postscript::kEightBit));
    SetUpJob();
    uint32_t passThrough = 19;
    const std::string job = PrintPage([&] {
      EXPECT_EQ(Query(passThrough), 1u);
      // The answer counts the data taken in, not the bytes sent: 6 and 3, without the count word,
      // the quoting byte or the added line end.
      EXPECT_EQ(Escape(passThrough, c.data), ULONG(c.data.size() - 2));
    });
    EXPECT_NE(job.find("@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"), std::string::npos);
    // The standard procset's dictionary takes the font procedures first; then the bytes.
    const std::string body = PageBody(job);
    // Guards the subtraction below, which would wrap round on a shorter body; on failure the last
    // 600 bytes of the job are shown.
    ASSERT_GE(body.size(), c.body.size()) << job.substr(job.size() > 600 ? job.size() - 600 : 0);
    // Only the tail is compared, since the procset lines stand before the data.
    EXPECT_EQ(body.substr(body.size() - c.body.size()), c.body);
    EXPECT_EQ(body.find("QX_Standard_Proc begin\r\n"), 0u) << body;
  }
}

// Font management on a PostScript device: 513 names a TrueType font's download F<number>000,
// and 514 sends its face once, as a whole Type 42 font under that number; a second 514 sends
// nothing.  Other modes answer 0.
TEST_F(PsDeviceTest, FontManagementNamesAFontAndSendsItsFaceOnce) {
  // The pool must exist before the font gets its consumer; it is destroyed last, after the font.
  ASSERT_NE(GTTFontFilePoolNT::CreateInstance(), nullptr);
  const ENGHOSTFONT desc = {0, 100, {}, 0, 0};
  FONTOBJ* font = EngHostRealizeFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &desc);
  ASSERT_NE(font, nullptr) << "fonts-dejavu-core provides DejaVu Sans";
  AttachFontConsumer(font);
  // Nine characters, so the length of 7 checked below proves that mode 513 wrote the name.
  char name[16] = "unchanged";
  const std::string job = PrintPage([&] {
    EXPECT_EQ(device_->FontManagement(font, 513, 0, nullptr, sizeof name, name), 1u);
    // Both calls answer 1, though only the first sends the face; the count of definitions below
    // tells them apart.
    EXPECT_EQ(device_->FontManagement(font, 514, 0, nullptr, 0, nullptr), 1u);
    EXPECT_EQ(device_->FontManagement(font, 514, 0, nullptr, 0, nullptr), 1u);
    EXPECT_EQ(device_->FontManagement(font, 256, 0, nullptr, 0, nullptr), 0u);
  });
  // Fatal, because the substrings and the number conversion below rely on the form F, three
  // digits, 000.
  ASSERT_EQ(std::strlen(name), 7u) << name;
  EXPECT_EQ(std::string(name).substr(0, 1), "F");
  EXPECT_EQ(std::string(name).substr(4), "000");
  // The font number: the three digits after F.
  const std::string number = std::to_string(std::stoi(std::string(name).substr(1, 3)));
  size_t definitions = 0;
  // Each search starts one byte past the last match, so each definition is counted once.
  for (size_t at = job.find(" initFont\r\n"); at != std::string::npos; at = job.find(" initFont\r\n", at + 1))
    ++definitions;
  EXPECT_EQ(definitions, 1u);
  EXPECT_NE(job.find("\r\n" + number + " 0 initFont\r\n"), std::string::npos) << name;
  // Skipping the F leaves all six digits: F007000 would be looked up as fontstring007000.
  EXPECT_NE(job.find("Type42DictBegin fontstring" + std::string(name + 1) + " def\r\n"), std::string::npos);
  EXPECT_NE(job.find("/" + std::string(name) + " t42newfontname t42mF\r\n"), std::string::npos);
  // The consumer goes while its font still exists, then the font, then the pool.
  DestroyFontConsumer(font);
  EngHostDeleteFont(font);
  GTTFontFilePool::DestroyInstance();
}

// Mode 3 sets a reduced PostScript page's glyphs where the interpreter's matrix puts them.
TEST_F(PsDeviceTest, AReducedPagesGlyphsStandWhereTheScalePutsThemBetweenDots) {
  // The same shared check as for PCL XL, run on the device as SetUp leaves it.
  ExpectReducedGlyphsBetweenDots(*device_, identity_->GetGdiDevice());
}

}  // namespace
