// TrueType fonts: DejaVu Sans realised through the host layer and read through the rendering
// library's pool; synthetic fonts from memory for validity, vertical faces, glyph preparation
// that tries every code, the strike-out pre-store, registration with the pool and the stored
// form that finds its file again, or answers 0 when the file is gone.
#include "engine/fonts/truetype_font.h"

#include "engine/fonts/bitmap_font_manager.h"
#include "engine/fonts/ttflpool.h"
#include "engine/fonts/ttftfile.h"
#include "engine/services/unicode.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/fonts/rectangle_font.h"
#include "tests/support/object_bytes.h"
#include "tests/support/realised_font.h"
#include "tests/support/test_font.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using ttbuild::Bytes;

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kUnicode = 16;

GFontInfo Info(int32_t vertical = 0) {
  GFontInfo info;
  info.encoding = kUnicode;
  info.height = 40;
  info.ascent = 37;
  info.weight = 400;
  info.faceName = "Synthetic";
  info.vertical = vertical;
  return info;
}

GFontInstanceSpec Spec() {
  GFontInstanceSpec spec;
  spec.weight = 400;
  spec.outlineEncoding = kUnicode;
  spec.glyphOptions = 4;
  return spec;
}

GFontConstructionRecord Record(GFontSource source, int32_t vertical = 0) {
  GFontConstructionRecord record;
  record.fontSource = source;
  record.info = Info(vertical);
  record.spec = Spec();
  return record;
}

GTTFontImp* Imp(const GTTFont& font) { return static_cast<GTTFontImp*>(font.GetImplementation()); }

// Forty glyphs: 'A' to 'C' are glyphs 3 to 5, squares but glyph 4, a composite cut off after
// its header, which cannot be prepared.  'A' has a vertical form, glyph 33, through "GSUB".
Bytes SyntheticFont() {
  std::vector<Bytes> programs(40);
  programs[3] = fonttest::RectangleGlyph({0, 0, 1024, 1024});
  programs[5] = programs[3];
  programs[4] = Bytes(10, 0);
  programs[4][0] = 0xFF;
  programs[4][1] = 0xFF;
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(programs, false);
  ttbuild::Put(tables, "cmap", cmapbuild::Cmap({{3, 1, cmapbuild::Format4({{0x41, 0x43, uint16_t(3 - 0x41), {}}})}}));
  ttbuild::Put(tables, "OS/2", cmapbuild::Os2(0x20, 0xFF));
  ttbuild::Put(tables, "GSUB",
               cmapbuild::Gsub({{"vert", {0}}}, {{1, {cmapbuild::SingleDelta(cmapbuild::CoverageList({3}), 30)}}}));
  return ttbuild::Image(tables);
}

class TrueTypeFontTest : public ::testing::Test {
 protected:
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }
  fonttest::FontFactory factory_;
  fonttest::MemoryPool pool_;
  Bytes image_ = SyntheticFont();
};

TEST_F(TrueTypeFontTest, MadeWithItsFileFromThePool) {
  GTTFont font(Record(&image_));
  ASSERT_NE(Imp(font), nullptr);
  ASSERT_NE(Imp(font)->GetFontFile(), nullptr);
  EXPECT_EQ(font.GetFontKind(), 3);
  EXPECT_EQ(font.IsValid(), 1);
  EXPECT_EQ(font.isA(), 853);
  EXPECT_EQ(Imp(font)->isA(), 854);
  for (RWClassID id : {853, 857, 851, 751}) EXPECT_TRUE(font.IsKindOf(id)) << id;
  for (RWClassID id : {854, 858, 852, 751}) EXPECT_TRUE(Imp(font)->IsKindOf(id)) << id;
  EXPECT_NE(Imp(font)->GetManager(), nullptr);
  // A second font of the same source shares the file.
  GTTFont second(Record(&image_));
  EXPECT_EQ(Imp(second)->GetFontFile()->GetFile(), Imp(font)->GetFontFile()->GetFile());
  EXPECT_EQ(pool_.EntryCount(), 1u);
  EXPECT_EQ(Imp(font)->GetFontFile()->GetFile()->GetPoolReferences(), 2);

  // The TrueType questions reach the file.
  int16_t box[4] = {};
  EXPECT_EQ(font.GetFontBox(box), 8u);
  EXPECT_EQ(box[0], -100);
  EXPECT_EQ(box[3], 900);
  uint16_t count = 0;
  EXPECT_EQ(font.GetGlyphCount(&count), 1);
  EXPECT_EQ(count, 40);
  int16_t descender = 0;
  EXPECT_EQ(font.GetTypoDescender(&descender), 1);
  EXPECT_EQ(descender, -200);
  uint16_t advance = 0;
  int16_t bearing = 0;
  EXPECT_EQ(font.GetHorizontalMetrics(5, &advance, &bearing), 1);
  EXPECT_EQ(advance, 505);
  EXPECT_EQ(bearing, 5);
  EXPECT_EQ(font.GetVerticalMetrics(5, &advance, &bearing), 0);  // no "vhea"
  EXPECT_EQ(font.GetTableSize(GTTTable::kHead), 54u);
  GByteBuffer* table = nullptr;
  EXPECT_EQ(font.GetTable(GTTTable::kMaxp, 1, &table), 6u);
  std::unique_ptr<GByteBuffer> heldTable(table);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetData()[5], 40);
  uint8_t units[2] = {};
  EXPECT_EQ(font.ReadTableBytes(GTTTable::kHead, 18, 0, units, 2), 2u);
  EXPECT_EQ(units[0] << 8 | units[1], 2048);
  GByteBuffer* program = nullptr;
  EXPECT_EQ(font.GetGlyphData(0, 4, &program), 10u);
  delete program;
  EXPECT_EQ(font.GetGlyphOffset(4), 34u);  // after the square of glyph 3
  EXPECT_EQ(font.GetGlyphOffset(5), 44u);
  EXPECT_EQ(font.MapCodeToGlyph('B', kUnicode), 4);
  GByteBuffer* outline = nullptr;
  GFontInfo info = Info();
  EXPECT_EQ(font.GetGlyphOutline(0, 5, 'C', &outline, 1, 2, info), 4u);
  std::unique_ptr<GByteBuffer> heldOutline(outline);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(Bytes(outline->GetData(), outline->GetData() + 4), (Bytes{0, 5, 0, 'C'}));
  EXPECT_EQ(font.GetGlyphOutlineSize(5, 'C', 0, info), 4u);

  // A handle without a TrueType implementation answers 0.
  GTTFont empty;
  EXPECT_EQ(empty.GetFontKind(), 0);
  EXPECT_EQ(empty.MapCodeToGlyph('A', kUnicode), 0);
  table = reinterpret_cast<GByteBuffer*>(0x1);
  EXPECT_EQ(empty.GetTable(GTTTable::kHead, 1, &table), 0u);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(empty.GetTableSize(GTTTable::kHead), 0u);
}

TEST_F(TrueTypeFontTest, AFontMissingARequiredTableIsNotValid) {
  for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "OS/2"}) {
    SCOPED_TRACE(tag);
    std::vector<ttbuild::Table> tables = ttbuild::RequiredTables(std::vector<Bytes>(3), false);
    ttbuild::Remove(tables, tag);
    Bytes image = ttbuild::Image(tables);
    GTTFont font(Record(&image));
    EXPECT_EQ(font.GetFontKind(), 3);
    EXPECT_EQ(font.IsValid(), 0);
  }
}

TEST_F(TrueTypeFontTest, AVerticalFaceAsksForTheVerticalForm) {
  GTTFont horizontal(Record(&image_, 0));
  GTTFont vertical(Record(&image_, 1));
  EXPECT_EQ(horizontal.MapCodeToGlyph('A', kUnicode), 3);
  EXPECT_EQ(vertical.MapCodeToGlyph('A', kUnicode), 33);
  EXPECT_EQ(vertical.MapCodeToGlyph('B', kUnicode), 4);
}

TEST_F(TrueTypeFontTest, PreparingTriesEveryCode) {
  GTTFont font(Record(&image_));
  GTTFontFile* file = Imp(font)->GetFontFile();
  auto* memory = static_cast<fonttest::MemoryFontFile*>(file->GetFile());
  auto outlineCached = [&](uint16_t glyph) {
    GByteBuffer* cached = nullptr;
    const uint32_t size = file->GetCachedGlyphOutline(glyph, &cached);
    delete cached;
    return size != 0;
  };
  std::unique_ptr<GTextString> text(fonttest::ByteText({'A', 'B', 'C'}, kUnicode));
  // Mode 1 asks for glyph images alone: no outline is read.
  EXPECT_EQ(Imp(font)->PrepareText(*text, 1), 1);
  EXPECT_EQ(memory->outlines, 0);
  // 'B' fails, 'C' is still prepared.
  EXPECT_EQ(Imp(font)->PrepareText(*text, 2), 0);
  EXPECT_TRUE(outlineCached(3));
  EXPECT_FALSE(outlineCached(4));
  EXPECT_TRUE(outlineCached(5));
  EXPECT_EQ(memory->outlines, 2);
  std::unique_ptr<GTextString> good(fonttest::ByteText({'A', 'C'}, kUnicode));
  EXPECT_EQ(Imp(font)->PrepareText(*good, 2), 1);
  EXPECT_EQ(memory->outlines, 2);  // both outlines come from the cache
  std::unique_ptr<GTextString> empty(fonttest::ByteText({}, kUnicode));
  EXPECT_EQ(Imp(font)->PrepareText(*empty, 2), 1);
  // Through the handle: not ready until the file preloaded, which it does on the first ask.
  EXPECT_EQ(file->GetFile()->IsPreloaded(), 0);
  EXPECT_EQ(font.PrepareText(*good, 2), 1);
  EXPECT_EQ(file->GetFile()->IsPreloaded(), 1);

  // The codes 32 to 255: 'B' fails, everything after it is tried; with encoding 0 no outline.
  const int before = memory->outlines;
  EXPECT_EQ(Imp(font)->PrepareCodes(1, kUnicode), 1);
  EXPECT_EQ(memory->outlines, before);
  EXPECT_EQ(Imp(font)->PrepareCodes(2, 0), 0);
  EXPECT_EQ(memory->outlines, before);
  GTTFont other(Record(&image_));
  EXPECT_EQ(Imp(other)->PrepareGlyph('C', 0), 1);
  // The font's own revision is not raised; the file keeps its own.
  EXPECT_EQ(Imp(font)->GetRevision(), 0u);
}

// A code once prepared is not prepared again while its file keeps the glyph; a file whose glyph
// cache was handed to another file, or replaced by a restore, has it prepared anew.
TEST_F(TrueTypeFontTest, APreparedCodeIsPreparedAgainOnlyWhenItsFileLostTheGlyph) {
  GTTFont font(Record(&image_));
  auto* memory = static_cast<fonttest::MemoryFontFile*>(Imp(font)->GetFontFile()->GetFile());
  auto outlineCached = [&](uint16_t glyph) {
    GByteBuffer* cached = nullptr;
    const uint32_t size = memory->GetCachedGlyphOutline(glyph, &cached);
    delete cached;
    return size != 0;
  };
  RWGrowOutBuf out;
  RWbostream stream(&out);
  fonttest::MemoryFontFile({}, true, memory->GetFileId()).saveGuts(stream);
  ASSERT_TRUE(stream.good());
  const objectbytes::Bytes withoutCaches = out.bytes();

  struct Case {
    const char* name;
    std::function<void()> lose;
  } cases[] = {
      {"given to another file",
       [&] {
         fonttest::MemoryFontFile taker(image_);
         taker.AssignFrom(*memory);
       }},
      {"restored anew", [&] { EXPECT_FALSE(objectbytes::RestoreFields(*memory, withoutCaches)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Imp(font)->PrepareGlyph('A', kUnicode), 1);
    EXPECT_TRUE(outlineCached(3));
    const int reads = memory->rangeReads + memory->wholeReads + memory->lengthQueries;
    EXPECT_EQ(Imp(font)->PrepareGlyph('A', kUnicode), 1);
    EXPECT_EQ(memory->rangeReads + memory->wholeReads + memory->lengthQueries, reads);
    // A failed code is asked again each time.
    EXPECT_EQ(Imp(font)->PrepareGlyph('B', kUnicode), 0);
    EXPECT_EQ(Imp(font)->PrepareGlyph('B', kUnicode), 0);
    const int outlines = memory->outlines;
    c.lose();
    EXPECT_FALSE(outlineCached(3));
    EXPECT_EQ(Imp(font)->PrepareGlyph('A', kUnicode), 1);
    EXPECT_TRUE(outlineCached(3));
    EXPECT_GT(memory->outlines, outlines);
  }
}

TEST_F(TrueTypeFontTest, StrikeoutStoresTheAscentFirst) {
  GTTFont font(Record(&image_));
  int16_t position = -1;
  int16_t thickness = -1;
  // The memory file writes nothing and fails: the ascent stays in the position.
  EXPECT_EQ(font.GetStrikeoutMetrics(position, thickness), 0);
  EXPECT_EQ(position, 37);
  EXPECT_EQ(thickness, -1);
  position = -1;
  EXPECT_EQ(font.GetUnderlineMetrics(position, thickness), 0);
  EXPECT_EQ(position, -1);
}

TEST_F(TrueTypeFontTest, MarkDirtyRegistersTheFileUnderTheOwner) {
  GTTFont font(Record(&image_));
  GTTFontFileImp* file = Imp(font)->GetFontFile()->GetFile();
  EXPECT_EQ(pool_.Contains(file->GetFileId()), 0);
  uint32_t owner = 77;
  Imp(font)->MarkDirty(owner);
  EXPECT_EQ(Imp(font)->IsSaved(), 1);
  EXPECT_EQ(pool_.Contains(file->GetFileId()), 1);
  EXPECT_EQ(file->HasSaveOwner(77), 1);
  EXPECT_EQ(file->HasSaveOwner(78), 0);
}

// Two faces of one family and style are told apart by the platform's number of the face, which
// a font held on a page file brings back: the first stored form with the number behind it.
TEST_F(TrueTypeFontTest, StoredFormKeepsTheFacesNumber) {
  using namespace objectbytes;
  GFontConstructionRecord record = Record(&image_);
  record.info.faceId = 0x01020304;
  GTTFont font(record);
  GTTFontImp* imp = Imp(font);
  uint32_t owner = 5;
  imp->MarkDirty(owner);
  EXPECT_EQ(imp->binaryStoreSize(), imp->GBitmapFontImp::binaryStoreSize() + 4 + rwStoreSize(imp->GetFontFile()) + 4);
  for (bool kitFile : {false, true}) {
    SCOPED_TRACE(kitFile ? "kit file" : "virtual stream");
    const Bytes saved = kitFile ? SaveKitFile(imp) : SaveStream(imp);
    ASSERT_GT(saved.size(), 4u);
    // The kit file ends with the object's last field.
    if (kitFile) {
      EXPECT_EQ(Bytes(saved.end() - 4, saved.end()), (Bytes{4, 3, 2, 1}));
    }
    std::unique_ptr<GTTFontImp> restored =
        kitFile ? RestoreKitFile<GTTFontImp>(saved) : RestoreStream<GTTFontImp>(saved);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetInfo().faceId, 0x01020304u);
    ASSERT_NE(restored->GetFontFile(), nullptr);
    EXPECT_EQ(restored->GetFontFile()->GetFile(), imp->GetFontFile()->GetFile());
    EXPECT_TRUE(restored->IsEqualTo(imp));
  }
  // Another face of the family, and a font the platform gave no number, are other fonts.
  record.info.faceId = 0x01020305;
  GTTFont other(record);
  std::unique_ptr<GTTFontImp> otherBack = RestoreStream<GTTFontImp>(SaveStream(Imp(other)));
  ASSERT_NE(otherBack, nullptr);
  EXPECT_FALSE(otherBack->IsEqualTo(imp));
  GTTFont unnumbered(Record(&image_));
  std::unique_ptr<GTTFontImp> unnumberedBack = RestoreStream<GTTFontImp>(SaveStream(Imp(unnumbered)));
  ASSERT_NE(unnumberedBack, nullptr);
  EXPECT_EQ(unnumberedBack->GetInfo().faceId, 0u);
  EXPECT_FALSE(unnumberedBack->IsEqualTo(imp));
}

TEST_F(TrueTypeFontTest, StoredFormFindsItsFileAgain) {
  using namespace objectbytes;
  GTTFont font(Record(&image_));
  GTTFontImp* imp = Imp(font);
  GTTFontFileImp* file = imp->GetFontFile()->GetFile();
  uint32_t owner = 5;
  imp->MarkDirty(owner);
  EXPECT_EQ(imp->binaryStoreSize(), imp->GBitmapFontImp::binaryStoreSize() + 4 + rwStoreSize(imp->GetFontFile()));
  for (bool kitFile : {false, true}) {
    SCOPED_TRACE(kitFile ? "kit file" : "virtual stream");
    std::unique_ptr<GTTFontImp> restored =
        kitFile ? RestoreKitFile<GTTFontImp>(SaveKitFile(imp)) : RestoreStream<GTTFontImp>(SaveStream(imp));
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->GetFontFile(), nullptr);
    EXPECT_EQ(restored->GetFontFile()->GetFile(), file);
    EXPECT_EQ(restored->GetFontSource(), nullptr);
    EXPECT_EQ(restored->GetFontId(), imp->GetFontId());
    EXPECT_TRUE(restored->IsEqualTo(imp));
    EXPECT_TRUE(imp->IsEqualTo(restored.get()));
    // Back at a text call, the restored font answers through the file.
    restored->SetFontSource(&image_);
    EXPECT_EQ(restored->MapCodeToGlyph('C', kUnicode), 5);
  }
  // Without a file the stored form is 10 bytes after the bitmap part.
  GTTFontImp bare;
  EXPECT_EQ(bare.binaryStoreSize(), bare.GBitmapFontImp::binaryStoreSize() + 10);

  // The handle keeps its own version behind the bitmap font's part.
  EXPECT_EQ(font.binaryStoreSize(), font.GBitmapFont::binaryStoreSize() + 4);
  std::unique_ptr<GTTFont> handle = RestoreStream<GTTFont>(SaveStream(&font));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->isA(), 853);

  // A file the pool no longer holds is not found: every TrueType question answers 0.
  const Bytes saved = SaveStream(imp);
  ASSERT_EQ(pool_.ReleaseKey(file->GetFileId()), 1);
  std::unique_ptr<GTTFontImp> orphan = RestoreStream<GTTFontImp>(saved);
  ASSERT_NE(orphan, nullptr);
  orphan->SetFontSource(&image_);
  EXPECT_EQ(orphan->IsValid(), 0);
  EXPECT_EQ(orphan->IsReady(), 0);
  EXPECT_EQ(orphan->MapCodeToGlyph('C', kUnicode), 0);
  EXPECT_EQ(orphan->GetTableSize(GTTTable::kHead), 0u);
  EXPECT_EQ(orphan->PrepareGlyph('C', kUnicode), 0);
  int16_t box[4] = {};
  EXPECT_EQ(orphan->GetFontBox(box), 0u);
  int16_t position = 0;
  int16_t thickness = 0;
  EXPECT_EQ(orphan->GetStrikeoutMetrics(position, thickness), 0);
  EXPECT_EQ(position, 37);
  uint32_t nextOwner = 6;
  orphan->MarkDirty(nextOwner);
  EXPECT_EQ(pool_.Contains(file->GetFileId()), 0);
  // A factory-made implementation has no file at all and answers the same.
  GTTFontImp fresh;
  EXPECT_EQ(fresh.GetFontFile(), nullptr);
  EXPECT_EQ(fresh.IsValid(), 0);
  EXPECT_EQ(fresh.GetGlyphOutlineSize(1, 'A', 0, Info()), 0u);
}

// A realised font with the driver's record on it, deleted with the record.
class DejaVuFontTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(GTTFontFilePoolNT::CreateInstance(), nullptr); }
  void TearDown() override {
    GTTFontFilePool::DestroyInstance();
    GUnicodeConverter::DestroyInstance();
  }
  fonttest::FontFactory factory_;
};

TEST_F(DejaVuFontTest, RealisedThroughTheHostLayer) {
  RealisedFont realised(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(realised.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  GFontConstructionRecord record = Record(realised.pfo);
  record.info.faceName = "DejaVu Sans";
  GTTFont font(record);
  EXPECT_EQ(font.GetFontKind(), 3);
  EXPECT_EQ(font.IsValid(), 1);
  const WCHAR text[] = {'A', 'g'};
  STROBJ* str = EngHostCreateString(realised.pfo, text, 2, {0, 0}, TRUE);
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(font.MapCodeToGlyph('A', kUnicode), str->pgp[0].hg);
  EXPECT_EQ(font.MapCodeToGlyph('g', kUnicode), str->pgp[1].hg);
  EngHostDeleteString(str);
  uint16_t count = 0;
  EXPECT_EQ(font.GetGlyphCount(&count), 1);
  EXPECT_GT(count, 3000);
  EXPECT_EQ(font.GetTableSize(GTTTable::kHead), 54u);
  // Decoration metrics come from the file, at the font's em.
  int16_t position = 0;
  int16_t thickness = 0;
  EXPECT_EQ(font.GetUnderlineMetrics(position, thickness), 1);
  EXPECT_GT(thickness, 0);
  EXPECT_EQ(font.GetStrikeoutMetrics(position, thickness), 1);
  EXPECT_GT(position, 0);
  EXPECT_NE(position, 37);
  // Ready once the download tables are held; the text's outlines are then prepared.
  std::unique_ptr<GTextString> word(fonttest::ByteText({'A', 'g'}, kUnicode));
  EXPECT_EQ(font.PrepareText(*word, 2), 1);
  GByteBuffer* outline = nullptr;
  EXPECT_GT(Imp(font)->GetFontFile()->GetCachedGlyphOutline(font.MapCodeToGlyph('g', kUnicode), &outline), 10u);
  delete outline;
  // A TrueType font is a bitmap font too.
  GGlyphBitmapPlacement placement;
  GByteBuffer* bitmap = nullptr;
  EXPECT_GT(font.GetGlyphBitmap(font.MapCodeToGlyph('A', kUnicode), 0, &placement, &bitmap), 0u);
  delete bitmap;
  EXPECT_GT(placement.rows, 10);
}

// A text prepared again is passed over while its font keeps the glyph images the first
// preparation made; a manager whose images a restore replaced has them made again, however
// often the same text was prepared before.
TEST_F(DejaVuFontTest, ATextIsPreparedAgainOnlyWhenItsManagerLostTheImages) {
  RealisedFont realised(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(realised.pfo, nullptr) << "fonts-dejavu-core provides " << kSans;
  GFontConstructionRecord record = Record(realised.pfo);
  record.info.faceName = "DejaVu Sans";
  GTTFont font(record);
  GBitmapFontManager* manager = Imp(font)->GetManager();
  ASSERT_NE(manager, nullptr);
  RWGrowOutBuf out;
  RWbostream stream(&out);
  manager->saveGuts(stream);
  ASSERT_TRUE(stream.good());
  const objectbytes::Bytes withoutImages = out.bytes();
  std::unique_ptr<GTextString> word(fonttest::ByteText({'A', 'g', 'A'}, kUnicode));
  const uint16_t glyphs[] = {font.MapCodeToGlyph('A', kUnicode), font.MapCodeToGlyph('g', kUnicode)};
  GGlyphBitmapPlacement placement;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (uint16_t glyph : glyphs) EXPECT_EQ(manager->GetCachedPlacement(glyph, &placement), 0);
    EXPECT_EQ(Imp(font)->PrepareText(*word, 1), 1);
    for (uint16_t glyph : glyphs) EXPECT_EQ(manager->GetCachedPlacement(glyph, &placement), 1);
    const uint32_t puts = manager->GetCachedGlyphCount();
    EXPECT_EQ(Imp(font)->PrepareText(*word, 1), 1);
    EXPECT_EQ(manager->GetCachedGlyphCount(), puts);
    EXPECT_FALSE(objectbytes::RestoreFields(*manager, withoutImages));
  }
}

}  // namespace
