// PCL soft fonts in a whole job of the shipped Corvane 9100 model through the NT device: the
// model's printer has wide soft fonts, so a TrueType font goes as a format-16 header with its
// default glyph, and its characters land in the page between the job's set-up and its end.
// The text path does not reach the generator's soft fonts yet, so the test asks the model's
// generator itself while the page is open.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/services/unicode.h"
#include "os/win32k/eng_debug.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/memory_pool.h"
#include "tests/support/pjl_testing.h"
#include "tools/lib/corvane9100.h"
#include "winnt/device_nt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Chars(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(char(uint8_t(b)));
  return text;
}

class SoftFontDevice : public GDeviceNT {
 public:
  SoftFontDevice()
      : GDeviceNT(nullptr, RWWString(u"Corvane 9100"), RWWString(u"Corvane 9100 PCL"), RWWString(u"LPT1:"), nullptr) {}
  GDocumentStart* MakeDocumentStart(const RWWString& document, const RWWString& output) override {
    GDocumentStart* start = GDeviceNT::MakeDocumentStart(document, output);
    start->SetChannel(channel);
    return start;
  }
  GOutputChannel* channel = nullptr;
};

// Two glyphs (the empty glyph 0 and a 12-byte program), advances 500 and 600, the space and
// 'A' both glyph 1, and an OS/2 table (PANOSE all 0).
ttbuild::Bytes SmallFont() {
  const ttbuild::Bytes program = {0x00, 0x01, 0, 0, 0, 0, 0, 10, 0, 10, 0x00, 0x02};
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables({{}, program}, false);
  ttbuild::Put(tables, "hmtx", ttbuild::Metrics({{500, 0}, {600, 0}}, {}));
  ttbuild::Put(
      tables, "cmap",
      cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{32, 32, uint16_t(1 - 32), {}}, {65, 65, uint16_t(1 - 65), {}}})}}));
  return ttbuild::Image(tables);
}

class DeviceSoftFontTest : public PjlFixture {
 protected:
  void SetUp() override {
    PjlFixture::SetUp();
    pool_.reset(new fonttest::MemoryPool);
    model_.reset(BuildCorvane9100DataFile());
    device_.reset(new SoftFontDevice);
    device_->SetConfiguration(model_->FindByKey(keys::datafile::kPeripheralTree)->DeepCopy());
    GAttributeComposite* settings = new GAttributeComposite(keys::settings::kJob);
    settings->AddChild(new GAttributeComposite(keys::settings::kDocument));
    settings->AddChild(new GAttributeComposite(keys::settings::kPage));
    GAttributeComposite* job = new GAttributeComposite(keys::settings::kJobAttributes);
    job->AddChild(new GValueAttribute(1, keys::job::kCollate));
    settings->AddChild(job);
    device_->SetJobSettings(settings);
    device_->channel = channel_.get();
    device_->SetUpJob();
    device_->SetJobState(kJobIdle);
    device_->SetPdevState(kPdevSurfaceEnabled);
    EngSetLastError(0);
  }
  void TearDown() override {
    device_.reset();
    model_.reset();
    pool_.reset();
    GUnicodeConverter::DestroyInstance();
    PjlFixture::TearDown();
  }

  std::unique_ptr<fonttest::MemoryPool> pool_;
  std::unique_ptr<MPersistentComposite> model_;
  std::unique_ptr<SoftFontDevice> device_;
};

TEST_F(DeviceSoftFontTest, TrueTypeSoftFontReachesTheJobInItsPage) {
  ttbuild::Bytes image = SmallFont();
  GFontConstructionRecord construction;
  construction.fontSource = &image;
  construction.info.encoding = GEncoding::kUnicode;
  construction.info.weight = 700;
  construction.info.faceName = "Small";
  GTTFont font(construction);

  ASSERT_TRUE(device_->StartDoc(const_cast<LPWSTR>(u"Letter"), 7));
  ASSERT_TRUE(device_->StartPage(nullptr));
  GPcl5e* generator = DynCast<GPcl5e>(device_->FindPdlGenerator());
  ASSERT_NE(generator, nullptr);
  ASSERT_EQ(generator->HasCapability(capabilities::pcl5e::kWideSoftFonts), 1);  // the model's wide soft fonts
  GPcl5eDownloadedFontProxy* record = nullptr;
  ASSERT_EQ(generator->CreateSoftFont(&font, GEncoding::kUnicode, &record), kStatusOk);
  ASSERT_NE(record, nullptr);
  const uint16_t codes[] = {'A', 'A', ' '};
  GTextString text(GValueBuffer::CreateCopy(codes, 3, 2), 3, GTextString::kWordCodes, GEncoding::kUnicode);
  ASSERT_EQ(generator->DownloadTrueTypeGlyphs(font, text, text), kStatusOk);
  const std::string id = std::to_string(record->GetFontId());
  ASSERT_TRUE(device_->SendPage());
  ASSERT_TRUE(device_->EndDoc(0));

  const std::string& job = channel_->Bytes();
  // The header: format 16, font type 3, style MSB 3; 2048 units per em at 64; GT behind the
  // CE, CC, GC and PA segments: 5 entries and head, hhea, hmtx and maxp padded (56 + 36 + 8 +
  // 8) after 92 directory bytes, 200 in all; 72 + 14 + 14 + 18 + 16 + 206 + 6 + 2 bytes.
  const std::string header = "\x1b*c" + id + "D\x1b)s348W" + Chars({0x00, 0x48, 0x10, 0x03, 0x03});
  const size_t headerAt = job.find(header);
  ASSERT_NE(headerAt, std::string::npos);
  EXPECT_EQ(job.compare(headerAt + header.size() - 5 + 64, 2, Chars({0x08, 0x00})), 0);
  EXPECT_EQ(job.compare(headerAt + header.size() - 5 + 24, 1, Chars({0x03})), 0);  // bold
  const size_t gtAt = job.find(Chars({'G', 'T', 0, 0, 0, 0xC8, 0, 1, 0, 0, 0, 5, 0, 0x40, 0, 2, 0, 0x10}), headerAt);
  EXPECT_NE(gtAt, std::string::npos);
  // Glyph 0 under 0xFFFF after the header, then 'A' once; the space is glyph 1 too, but its
  // code is another character: glyph 1 goes again under 32.
  const std::string characters =
      "\x1b*c" + id + "D\x1b*c65535E\x1b(s10W" + Chars({15, 0, 2, 15, 0, 4, 0, 0, 0, 0xFC}) + "\x1b*c" + id +
      "D\x1b*c65E\x1b(s22W" + Chars({15, 0, 2, 15, 0, 0x10, 0, 1, 0, 1, 0, 0, 0, 0, 0, 10, 0, 10, 0, 2, 0, 0xD8}) +
      "\x1b*c32E\x1b(s22W" + Chars({15, 0, 2, 15, 0, 0x10, 0, 1, 0, 1, 0, 0, 0, 0, 0, 10, 0, 10, 0, 2, 0, 0xD8});
  const size_t charactersAt = job.find(characters, headerAt);
  ASSERT_NE(charactersAt, std::string::npos);
  EXPECT_EQ(charactersAt, headerAt + header.size() - 5 + 348);
  // Inside the job: after its PJL header and PCL set-up, before the page's end and the trailer.
  EXPECT_EQ(job.rfind(PjlUel(), 0), 0u);
  EXPECT_LT(job.find("@PJL ENTER LANGUAGE=PCL"), headerAt);
  const size_t formFeed = job.find('\x0c', charactersAt);
  ASSERT_NE(formFeed, std::string::npos);
  EXPECT_LT(formFeed, job.rfind(PjlUel()));
}

}  // namespace
