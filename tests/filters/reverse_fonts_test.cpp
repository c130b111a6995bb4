// Fonts across the disk: a reversed three-page job whose pages draw text in a TrueType font and
// a bitmap font.  The device's font database is emptied while the pages wait on disk, so each
// page's fonts can only come back from the font file spooled beside it, loaded before the
// page's commands are read; the recording stage then sees the same text as without the filter.
#include "engine/core/attribute_keys.h"
#include "engine/devices/pdl_device.h"
#include "engine/filters/reverse_filter.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttflpool.h"
#include "engine/fonts/ttftfile.h"
#include "engine/graphics/text_graphic.h"
#include "engine/services/unicode.h"
#include "tests/filters/filter_kit.h"
#include "tests/fonts/rectangle_font.h"
#include "tests/support/realised_font.h"
#include "tests/support/server_fixture.h"
#include "tests/support/spooling_device.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_font.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace filterkit;

namespace {

constexpr const char16_t* kDriver = u"Corvane 9100 PCL";
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kUnicode = 16;

// One text call as a stage sees it.
struct TextCall {
  uint32_t fontId = 0;
  uint32_t revision = 0;
  std::string face;
  int16_t x = 0;
  // What a generator asks before it downloads the font: its kind and classes.
  int16_t kind = 0;
  RWClassID handleClass = 0;
  RWClassID implementationClass = 0;
  // A TrueType font's answers from its file, which a replayed page has from the font file
  // alone (the font source is gone): the glyph of 'A' and the size of the head table.
  uint16_t glyphOfA = 0;
  uint32_t headSize = 0;
  bool operator==(const TextCall& other) const {
    return fontId == other.fontId && revision == other.revision && face == other.face && x == other.x &&
           kind == other.kind && handleClass == other.handleClass && implementationClass == other.implementationClass;
  }
};

std::vector<TextCall> TextCalls(const Chain& chain) {
  std::vector<TextCall> calls;
  for (const GCountedHandle& command : chain.recorder->received) {
    const auto* text = DynCast<GTextStringGraphic>(command.Get());
    if (!text) continue;
    TextCall call;
    call.x = text->GetStartPoint().x;
    const GFont* font = text->GetFont();
    const GFontImp* imp = font ? font->GetImplementation() : nullptr;
    if (imp) {
      call.fontId = imp->GetFontId();
      call.revision = imp->GetRevision();
      call.face = font->GetFaceName().std();
      call.kind = font->GetFontKind();
      call.handleClass = font->isA();
      call.implementationClass = imp->isA();
      if (auto* trueType = DynCast<GTTFont>(const_cast<GFont*>(font))) {
        call.glyphOfA = trueType->MapCodeToGlyph('A', kUnicode);
        call.headSize = trueType->GetTableSize(GTTTable::kHead);
      }
    }
    calls.push_back(call);
  }
  return calls;
}

class ReverseFontsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_NE(GTTFontFilePoolNT::CreateInstance(), nullptr);
    previousTemp_ = GOSFactoryNT::DefaultTempDirectory();
    GOSFactoryNT::SetDefaultTempDirectory(Utf8ToUtf16(temp_.Path()));
    factory_->makeDevice = &SpoolingDevice::MakeForJob<0x1a2b>;
    device_ = server_->GetDevice(AddPrinter(u"First", kDriver, TRV_DRIVER_DATA_FILE), &deviceId_);
    ASSERT_NE(device_, nullptr);
    ASSERT_NE(device_->GetFontDatabase(), nullptr);
  }
  void TearDown() override {
    server_->ReleaseDevice(deviceId_);
    GDriverServer::DestroyRecorded();
    GTTFontFilePool::DestroyInstance();
    GUnicodeConverter::DestroyInstance();
    GOSFactoryNT::SetDefaultTempDirectory(previousTemp_);
    ServerTest::TearDown();
  }
  GFontConstructionRecord Record(GFontSource source, const char* face) {
    GFontConstructionRecord record;
    record.fontSource = source;
    record.info.encoding = kUnicode;
    record.info.height = 40;
    record.info.ascent = 37;
    record.info.weight = 400;
    record.info.faceName = face;
    record.spec.weight = 400;
    record.spec.outlineEncoding = kUnicode;
    record.spec.glyphOptions = 4;
    record.device = device_;
    return record;
  }

  // Three pages, each with a line in each font at x = 10 times its number (and + 1 for the
  // bitmap font's), sent through a reverse filter with the order set or not.  Every font the
  // test holds is let go of before the document end.
  std::vector<TextCall> Run(int16_t order, std::vector<TextCall>& made) {
    Chain chain(new GReverseFilter(RWCString("Reverse"), 1109));
    RealisedFont sans(EngHostCreateFont(kSans, 40, 0));
    EXPECT_NE(sans.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
    if (!sans.pfo) return {};
    auto trueType = std::make_unique<GTTFont>(Record(sans.pfo, "DejaVu Sans"));
    auto bitmap = std::make_unique<GBitmapFont>(Record(rectangles_.get(), "Rect"));
    EXPECT_EQ(static_cast<GBitmapFontImp*>(bitmap->GetImplementation())->PrepareGlyph(1, 4), 1);
    made.clear();
    for (const GFont* font : {static_cast<GFont*>(trueType.get()), static_cast<GFont*>(bitmap.get())}) {
      TextCall call;
      call.fontId = font->GetImplementation()->GetFontId();
      call.face = font->GetFaceName().std();
      made.push_back(call);
    }

    GDocumentStart* start = MakeDocumentStart(DocumentSettings(), device_);
    start->GetAttributesPointer()->AddChild(new GValueAttribute(order, keys::document::kReverseOrder));
    chain.Send(start);
    static uint16_t word[] = {'A', 'g'};
    static uint16_t boxes[] = {1, 1};
    for (int16_t page = 1; page <= 3; ++page) {
      chain.Send(MakePageStart(0, Letter()));
      const GPoint16 at[2] = {{int16_t(10 * page), 50}, {int16_t(10 * page + 30), 50}};
      const GPoint16 below[2] = {{int16_t(10 * page + 1), 90}, {int16_t(10 * page + 31), 90}};
      chain.Send(new GTextStringGraphic(new GTTFont(*trueType), word, 0, kUnicode, at, 2, nullptr));
      chain.Send(new GTextStringGraphic(new GBitmapFont(*bitmap), boxes, 0, kUnicode, below, 2, nullptr));
      chain.Send(MakePageEnd());
    }
    // The revisions the fonts reached while their pages were spooled.
    made[0].revision = trueType->GetImplementation()->GetRevision();
    made[1].revision = bitmap->GetImplementation()->GetRevision();
    trueType.reset();
    bitmap.reset();
    if (order == 1) {
      // Only the font files hold the fonts now.
      device_->GetFontDatabase()->ReleaseAll();
      EXPECT_EQ(device_->GetFontDatabase()->GetCount(), 0u);
    }
    chain.Send(new GDocumentEnd);
    return TextCalls(chain);
  }

  GPdlDevice* device_ = nullptr;
  uint32_t deviceId_ = 0;
  TempDir temp_;
  std::u16string previousTemp_;
  fonttest::FontPtr rectangles_ = fonttest::RectangleFont({{64, 0, 384, 384}}, 64);
};

TEST_F(ReverseFontsTest, EachReplayedPageFindsTheFontsItWasSpooledWith) {
  std::vector<TextCall> plainFonts;
  const std::vector<TextCall> plain = Run(0, plainFonts);
  ASSERT_EQ(plain.size(), 6u);
  device_->GetFontDatabase()->Reset();

  std::vector<TextCall> fonts;
  const std::vector<TextCall> reversed = Run(1, fonts);
  ASSERT_EQ(reversed.size(), 6u);
  ASSERT_EQ(fonts.size(), 2u);
  // The same text calls as without the filter, page 3 first, each with the font (id and
  // revision) its page was spooled with.  Each run made its fonts anew, so the ids are each
  // run's own.
  for (size_t page = 0; page < 3; ++page) {
    for (size_t line = 0; line < 2; ++line) {
      SCOPED_TRACE(std::to_string(page) + "/" + std::to_string(line));
      const TextCall& got = reversed[2 * page + line];
      TextCall want = plain[2 * (2 - page) + line];
      EXPECT_EQ(want.fontId, plainFonts[line].fontId);
      want.fontId = fonts[line].fontId;
      want.revision = fonts[line].revision;
      EXPECT_EQ(got, want) << got.face << " " << got.fontId << " " << got.revision;
    }
    // The TrueType font came back as one, with its file: 'A' is glyph 36 of DejaVu Sans.
    EXPECT_EQ(reversed[2 * page].kind, 3);
    EXPECT_EQ(reversed[2 * page].implementationClass, GTTFontImpId);
    EXPECT_EQ(reversed[2 * page].glyphOfA, 36);
    EXPECT_GT(reversed[2 * page].headSize, 0u);
    EXPECT_EQ(reversed[2 * page + 1].kind, 1);
  }
}

}  // namespace
