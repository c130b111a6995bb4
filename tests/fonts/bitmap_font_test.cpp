// Bitmap fonts: the construction record, the glyph request with its embolden rule, preparing
// glyphs (revision, the codes 32-255, text), taking over another copy's glyphs, equality and
// the stored forms, over the kernel manager and a rectangle font of the host layer.
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/glyph_cache.h"
#include "engine/fonts/text_string.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/rectangle_font.h"
#include "tests/support/object_bytes.h"
#include "tests/support/test_font.h"
#include "winnt/bitmap_font_manager_nt.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace objectbytes;

// The kernel manager, recording every glyph request before it answers it.
class RecordingManager : public GBitmapFontManagerNT {
 public:
  // The request is copied before the call goes on, so a glyph that cannot be rendered is recorded
  // too. The copy holds the caller's placement and buffer pointers; compare those, don't follow
  // them once the call has returned.
  uint32_t GetGlyphBitmap(const GGlyphBitmapRequest& request) override {
    requests.push_back(request);
    return GBitmapFontManagerNT::GetGlyphBitmap(request);
  }
  std::vector<GGlyphBitmapRequest> requests;
};

// A font built while this factory serves takes its manager from here, and last then points at it.
// The pointer is borrowed from the font, and the next recorded font replaces it, so a test with
// two fonts has to save the first one.
class ManagerFactory : public fonttest::FontFactory {
 public:
  GBitmapFontManager* CreateBitmapFontManager() override {
    // With record off, the plain kernel manager is made and last stays as it was, so tests that
    // turn recording off reach the manager through the font.
    if (!record) return GOSFactoryNT::CreateBitmapFontManager();
    last = new RecordingManager;
    return last;
  }
  bool record = true;
  RecordingManager* last = nullptr;
};

// Height and scales are chosen to be recognised again in the glyph request: 40 as the bold base,
// 1.25 and 1.0 as the x and y factors.
GFontInfo Info(uint16_t weight) {
  GFontInfo info;
  info.weight = weight;
  info.height = 40;
  info.scaleX = GReal(1.25f);
  info.scaleY = GReal(1.0f);
  info.encoding = 4;
  info.faceName = "Rect";
  return info;
}

GFontInstanceSpec Spec(uint16_t weight) {
  GFontInstanceSpec spec;
  spec.weight = weight;
  spec.escapement = GReal(90.0f);
  spec.baselineAngle = GReal(90.0f);
  spec.renderFlags = GFontInstanceSpec::kBitmapGlyphs;
  return spec;
}

class BitmapFontTest : public ::testing::Test {
 protected:
  // Equal default weights mean no emboldening. The record borrows the fixture's font source, so
  // fonts made from it belong inside the test body.
  GFontConstructionRecord Record(uint16_t faceWeight = 400, uint16_t specWeight = 400) {
    GFontConstructionRecord record;
    record.fontSource = source_.get();
    record.info = Info(faceWeight);
    record.spec = Spec(specWeight);
    return record;
  }
  // An unchecked downcast: use it just for fonts whose implementation is a GBitmapFontImp.
  static GBitmapFontImp* Imp(const GBitmapFont& font) { return static_cast<GBitmapFontImp*>(font.GetImplementation()); }

  ManagerFactory factory_;
  // Glyph 1 is 10 x 12 pixels, glyph 2 9 x 2.
  fonttest::FontPtr source_ = fonttest::RectangleFont({{64, 0, 384, 384}, {0, -64, 288, 0}}, 64);
};

TEST_F(BitmapFontTest, MadeFromTheConstructionRecord) {
  GFontConstructionRecord record = Record();
  // A made-up address that serves for comparison alone; construction must store it without
  // dereferencing it.
  record.device = reinterpret_cast<GPdlDevice*>(0x40);
  GBitmapFont font(record);
  ASSERT_NE(font.GetImplementation(), nullptr);
  EXPECT_EQ(font.GetDevice(), record.device);
  EXPECT_EQ(font.GetImplementation()->GetHandleCount(), 1);
  EXPECT_EQ(font.GetFontKind(), 1);
  EXPECT_EQ(font.IsValid(), 1);
  EXPECT_EQ(font.GetFontSource(), source_.get());
  EXPECT_STREQ(font.GetFaceName().data(), "Rect");
  EXPECT_EQ(font.isA(), 857);
  EXPECT_EQ(Imp(font)->isA(), 858);
  EXPECT_EQ(Imp(font)->GetManager(), factory_.last);
  for (RWClassID id : {857, 851, 751}) EXPECT_TRUE(font.IsKindOf(id)) << id;
  for (RWClassID id : {858, 852, 751}) EXPECT_TRUE(Imp(font)->IsKindOf(id)) << id;
  EXPECT_FALSE(Imp(font)->IsKindOf(GBitmapFontId));

  // Copying a handle shares the implementation and raises its handle count, whereas newSpecies
  // below gives a handle with no implementation at all.
  std::unique_ptr<GBitmapFont> copy(static_cast<GBitmapFont*>(font.copy()));
  EXPECT_EQ(copy->GetImplementation(), font.GetImplementation());
  EXPECT_EQ(font.GetImplementation()->GetHandleCount(), 2);
  std::unique_ptr<GBitmapFont> empty(static_cast<GBitmapFont*>(font.newSpecies()));
  EXPECT_EQ(empty->GetImplementation(), nullptr);
  EXPECT_EQ(empty->GetFontKind(), 0);
  GGlyphBitmapPlacement placement;
  // Set to a nonzero value first, so that the 0 expected below proves the failed request cleared
  // the placement.
  placement.rows = 3;
  GByteBuffer* buffer = nullptr;
  EXPECT_EQ(empty->GetGlyphBitmap(1, 1, &placement, &buffer), 0u);
  std::unique_ptr<GByteBuffer> held(buffer);
  EXPECT_EQ(placement.rows, 0);
  EXPECT_EQ(empty->GetGlyphPlacement(1, &placement), 0);

  // A copy of the implementation keeps the root part only.
  Imp(font)->SetKey(12);
  std::unique_ptr<GBitmapFontImp> bare(static_cast<GBitmapFontImp*>(Imp(font)->copy()));
  EXPECT_EQ(bare->GetKey(), 12);
  EXPECT_EQ(bare->GetManager(), nullptr);
  EXPECT_EQ(bare->GetFontSource(), nullptr);
  // The font id is not copied: two implementations with the same key still have different ids.
  EXPECT_NE(bare->GetFontId(), Imp(font)->GetFontId());
}

TEST_F(BitmapFontTest, GlyphRequestCarriesTheFontAndTheEmboldenRule) {
  const struct {
    uint16_t face, spec;
    int32_t embolden;
  } cases[] = {{400, 700, 1}, {400, 400, 0}, {700, 400, 0}, {0xFFFF, 1000, 0}, {100, 0xFFFF, 1}};
  // The cases fit emboldening when the requested weight exceeds the face's, compared as unsigned
  // 16-bit values. Read as signed, 0xFFFF would be -1 and the last two answers would swap.
  for (const auto& c : cases) {
    // Each case builds its own font and so its own manager, which is why exactly one request is
    // expected every time.
    GBitmapFont font(Record(c.face, c.spec));
    GGlyphBitmapPlacement placement;
    GByteBuffer* buffer = nullptr;
    // Bold base 40 makes amount 1: at 90 degrees one row more.
    EXPECT_EQ(font.GetGlyphBitmap(2, 0, &placement, &buffer), c.embolden ? 4u * 3u : 4u * 2u);
    std::unique_ptr<GByteBuffer> held(buffer);
    ASSERT_EQ(factory_.last->requests.size(), 1u);
    const GGlyphBitmapRequest& request = factory_.last->requests[0];
    EXPECT_EQ(request.embolden, c.embolden) << c.face << " " << c.spec;
    EXPECT_EQ(request.fontSource, source_.get());
    EXPECT_EQ(request.glyph, 2);
    EXPECT_EQ(request.cacheFlag, 0);
    EXPECT_EQ(request.escapement.GetDegrees(), GReal(90.0f));
    EXPECT_EQ(request.boldBase, 40);
    EXPECT_EQ(request.xFactor, GReal(1.25f));
    EXPECT_EQ(request.yFactor, GReal(1.0f));
    // The caller's own pointers are passed through, so the manager writes its results straight
    // into these two variables.
    EXPECT_EQ(request.placement, &placement);
    EXPECT_EQ(request.buffer, &buffer);
  }
}

TEST_F(BitmapFontTest, PreparingAGlyphTwiceRaisesTheRevisionOnce) {
  GBitmapFont font(Record());
  GBitmapFontImp* imp = Imp(font);
  EXPECT_EQ(imp->GetRevision(), 0u);
  EXPECT_EQ(imp->PrepareGlyph(1, 4), 1);
  EXPECT_EQ(imp->GetRevision(), 1u);
  EXPECT_EQ(imp->PrepareGlyph(1, 4), 1);
  EXPECT_EQ(imp->GetRevision(), 1u);
  // The engine rendered the glyph once; the second preparation was met from the cache, and the
  // revision stayed put.
  EXPECT_EQ(EngHostGlyphRequests(source_.get()), 1u);
  // A glyph the engine cannot render is not kept and raises nothing, yet preparing it succeeds.
  EXPECT_EQ(imp->PrepareGlyph(40, 4), 1);
  EXPECT_EQ(imp->GetRevision(), 1u);
  EXPECT_EQ(imp->GetManager()->GetCachedGlyphCount(), 1u);
  // Preparing asks with cacheFlag 1, for the failed glyph as well, while the direct request in the
  // test above arrives with 0.
  for (const GGlyphBitmapRequest& request : factory_.last->requests) EXPECT_EQ(request.cacheFlag, 1);
}

TEST_F(BitmapFontTest, PreparingCodesAndText) {
  GBitmapFont font(Record());
  GBitmapFontImp* imp = Imp(font);
  // A first argument of 2 succeeds without asking for anything; 3 walks the codes 32 to 255, which
  // makes 255 - 32 + 1 = 224 requests.
  EXPECT_EQ(imp->PrepareCodes(2, 4), 1);
  EXPECT_TRUE(factory_.last->requests.empty());
  EXPECT_EQ(imp->PrepareCodes(3, 4), 1);
  ASSERT_EQ(factory_.last->requests.size(), 224u);
  // Codes go to the manager in ascending order and unmapped, as glyph numbers.
  for (size_t i = 0; i < 224; ++i) EXPECT_EQ(factory_.last->requests[i].glyph, 32 + i);

  // Clearing the record makes the counts below concern the text alone. The revision is not reset.
  factory_.last->requests.clear();
  std::unique_ptr<GTextString> text(fonttest::ByteText({2, 1, 2}));
  EXPECT_EQ(imp->PrepareText(*text, 2), 1);
  EXPECT_TRUE(factory_.last->requests.empty());
  // Through the handle: a bitmap font is prepared with mode 1.
  EXPECT_EQ(font.PrepareText(*text, 1), 1);
  // The repeated 2 reaches the manager again even though it is cached by then.
  ASSERT_EQ(factory_.last->requests.size(), 3u);
  EXPECT_EQ(factory_.last->requests[0].glyph, 2);
  EXPECT_EQ(factory_.last->requests[1].glyph, 1);
  // Three requests, but two new glyphs. The total of 2 also shows that the 224 codes before added
  // nothing to the revision.
  EXPECT_EQ(imp->GetRevision(), 2u);
  std::unique_ptr<GTextString> empty(fonttest::ByteText({}));
  EXPECT_EQ(imp->PrepareText(*empty, 1), 1);
}

TEST_F(BitmapFontTest, AdoptTakesTheDonorsManagerAndGlyphs) {
  GBitmapFont donor(Record());
  // Saved now because building the adopter makes factory_.last point to another manager.
  RecordingManager* donorManager = factory_.last;
  EXPECT_EQ(Imp(donor)->PrepareGlyph(2, 4), 1);
  GBitmapFont adopter(Record());
  Imp(adopter)->Adopt(Imp(donor));
  // The manager moves instead of being shared, so the donor is left without one and a single font
  // holds it.
  EXPECT_EQ(Imp(donor)->GetManager(), nullptr);
  EXPECT_EQ(Imp(adopter)->GetManager(), donorManager);
  // The adopter answers the donor's glyph from the cache, even without a font source.
  Imp(adopter)->SetFontSource(nullptr);
  GGlyphBitmapPlacement placement;
  GByteBuffer* buffer = nullptr;
  EXPECT_EQ(adopter.GetGlyphBitmap(2, 0, &placement, &buffer), 8u);
  delete buffer;
  // Without a manager the donor answers 0. The call must also overwrite buffer, which still holds
  // the pointer just deleted, because the next line deletes it again.
  EXPECT_EQ(donor.GetGlyphBitmap(2, 0, &placement, &buffer), 0u);
  delete buffer;
  // Preparing on a font without a manager still reports success, as it does for a glyph that
  // cannot be rendered.
  EXPECT_EQ(Imp(donor)->PrepareGlyph(2, 4), 1);
  // Adopting from something that is not a bitmap font changes nothing.
  fonttest::TestFontImp other(nullptr, Info(400), Spec(400));
  Imp(adopter)->Adopt(&other);
  EXPECT_EQ(Imp(adopter)->GetManager(), donorManager);
}

TEST_F(BitmapFontTest, StoredWithItsCachedGlyphs) {
  // Must come before the font is built, since the manager is created during construction.
  factory_.record = false;
  GBitmapFont font(Record(400, 700));
  GBitmapFontImp* imp = Imp(font);
  EXPECT_EQ(imp->PrepareGlyph(1, 4), 1);
  EXPECT_EQ(imp->PrepareGlyph(2, 4), 1);
  EXPECT_EQ(imp->binaryStoreSize(), imp->GFontImp::binaryStoreSize() + 4 + rwStoreSize(imp->GetManager()));
  GGlyphBitmapPlacement original;
  GByteBuffer* buffer = nullptr;
  // The 10 x 12 glyph grows by one pixel each way. Its 11-pixel rows still fit 4 bytes, and 13 x 4
  // = 52.
  ASSERT_EQ(imp->GetGlyphBitmap(1, 0, &original, &buffer), 52u);  // 11 x 13: bold amount 1
  std::unique_ptr<GByteBuffer> originalBytes(buffer);
  for (bool file : {false, true}) {
    SCOPED_TRACE(file ? "kit file" : "virtual stream");
    std::unique_ptr<GBitmapFontImp> restored =
        file ? RestoreKitFile<GBitmapFontImp>(SaveKitFile(imp)) : RestoreStream<GBitmapFontImp>(SaveStream(imp));
    ASSERT_NE(restored, nullptr);
    // Equality holds in both directions although the restored font has no font source, so the
    // source does not take part in the comparison.
    EXPECT_TRUE(restored->IsEqualTo(imp));
    EXPECT_TRUE(imp->IsEqualTo(restored.get()));
    EXPECT_EQ(restored->GetFontSource(), nullptr);
    EXPECT_EQ(restored->GetRevision(), 2u);
    ASSERT_NE(restored->GetManager(), nullptr);
    EXPECT_EQ(restored->GetManager()->isA(), 865);
    GGlyphBitmapPlacement placement;
    // With no font source after the restore, these bytes can come only from the stored cache.
    ASSERT_EQ(restored->GetGlyphBitmap(1, 0, &placement, &buffer), 52u);
    std::unique_ptr<GByteBuffer> bytes(buffer);
    EXPECT_EQ(std::vector<uint8_t>(bytes->GetData(), bytes->GetData() + 52),
              std::vector<uint8_t>(originalBytes->GetData(), originalBytes->GetData() + 52));
    EXPECT_EQ(placement.y, original.y);
    EXPECT_EQ(placement.rows, 13);
  }
  // One glyph more makes the managers, and with them the fonts, unequal.
  std::unique_ptr<GBitmapFontImp> older = RestoreStream<GBitmapFontImp>(SaveStream(imp));
  ASSERT_NE(older, nullptr);
  GGlyphBitmapPlacement placement;
  placement.rowBits = 32;
  placement.rows = 1;
  // The four bytes match the placement's single row of 32 bits, and the key differs from the
  // prepared glyphs 1 and 2.
  imp->GetManager()->CacheGlyph(0x41, new GByteBuffer(new uint8_t[4](), 4, 1), placement);
  EXPECT_FALSE(older->IsEqualTo(imp));
}

TEST_F(BitmapFontTest, AnotherVersionKeepsNoManager) {
  // A manager-less implementation ends with its version, the nil reference ('@' and a 32-bit
  // 0); with that version made 2 a restore takes no manager, whatever it had.
  RWGrowOutBuf out;
  RWbostream s(&out);
  GBitmapFontImp().saveGuts(s);
  Bytes stored = out.bytes();
  ASSERT_GE(stored.size(), 9u);
  EXPECT_EQ(Bytes(stored.end() - 9, stored.end()), (Bytes{1, 0, 0, 0, '@', 0, 0, 0, 0}));
  // Nine bytes from the end is the low byte of the little-endian version: 4 for the version, 1 for
  // '@', 4 for the zero.
  stored[stored.size() - 9] = 2;
  GBitmapFont font(Record());
  // The font must hold a manager beforehand, or the null expected after the restore would prove
  // nothing.
  ASSERT_NE(Imp(font)->GetManager(), nullptr);
  (void)RestoreFields(*Imp(font), stored);
  EXPECT_EQ(Imp(font)->GetManager(), nullptr);
}

TEST_F(BitmapFontTest, HandleStoresItsVersionAfterTheFontPart) {
  GBitmapFont font(Record());
  RWGrowOutBuf out;
  RWbostream s(&out);
  font.saveGuts(s);
  const Bytes stored = out.bytes();
  ASSERT_GE(stored.size(), 4u);
  // The handle's part adds just its 32-bit version, 1, which accounts for the 4 extra bytes in the
  // store size.
  EXPECT_EQ(Bytes(stored.end() - 4, stored.end()), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(font.binaryStoreSize(), font.GFont::binaryStoreSize() + 4);
}

TEST(BitmapFontFactory, KernelFactoryMakesTheKernelManager) {
  fonttest::FontFactory factory;
  // The caller owns what the factory returns, hence the unique_ptr; in the fixture's tests the
  // font takes that role.
  std::unique_ptr<GBitmapFontManager> manager(factory.CreateBitmapFontManager());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->isA(), 865);
}

}  // namespace
