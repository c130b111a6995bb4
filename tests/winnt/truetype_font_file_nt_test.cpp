// TrueType files read from the fonts the host realised: tables, glyph programs, outlines in
// the driver's format, decoration metrics; the pool's files by family, weight and italic flag;
// the face of a collection chosen by its full name; damaged directories and collections.
#include "winnt/truetype_font_file_nt.h"
#include "engine/fonts/big_endian.h"
#include "engine/fonts/font_info.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/truetype_builder.h"
#include "tests/support/realised_font.h"
#include "tests/support/temp_dir.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/truetype_face.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using ttbuild::Bytes;

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

uint32_t Big16At(const Bytes& b, size_t at) { return (uint32_t(b[at]) << 8) | b[at + 1]; }
uint32_t Big32At(const Bytes& b, size_t at) { return (Big16At(b, at) << 16) | Big16At(b, at + 2); }
void SetBig32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A realised font with the driver's record on it, deleted with the record.
// Two fonts as one collection: the header, then each font with its table offsets moved.
Bytes Collection(const Bytes& first, const Bytes& second, uint32_t* secondDirectory) {
  Bytes out;
  ttbuild::Big32(out, TrueTypeTag("ttcf"));
  ttbuild::Big32(out, 0x00010000);
  ttbuild::Big32(out, 2);
  ttbuild::Big32(out, 0);
  ttbuild::Big32(out, 0);
  for (int face = 0; face < 2; ++face) {
    const Bytes& font = face == 0 ? first : second;
    while (out.size() % 4) out.push_back(0);
    const uint32_t start = static_cast<uint32_t>(out.size());
    SetBig32(out, 12 + 4 * face, start);
    out.insert(out.end(), font.begin(), font.end());
    for (uint32_t i = 0; i < Big16At(font, 4); ++i) {
      const size_t record = start + 12 + 16 * i + 8;
      SetBig32(out, record, Big32At(out, record) + start);
    }
    if (face == 1) *secondDirectory = start;
  }
  return out;
}

// A one-face collection whose only table is a "name" table with one full-name record.
Bytes NamedCollection(uint16_t encoding, const std::u16string& name) {
  Bytes table;
  ttbuild::Big16(table, 0);
  ttbuild::Big16(table, 1);
  ttbuild::Big16(table, 18);
  for (uint16_t v : {uint16_t(3), encoding, uint16_t(0x409), uint16_t(4), uint16_t(2 * name.size()), uint16_t(0)}) {
    ttbuild::Big16(table, v);
  }
  for (char16_t c : name) ttbuild::Big16(table, c);
  Bytes out;
  ttbuild::Big32(out, TrueTypeTag("ttcf"));
  ttbuild::Big32(out, 0x00010000);
  ttbuild::Big32(out, 1);
  ttbuild::Big32(out, 16);
  ttbuild::Big32(out, 0x00010000);  // the face's directory at 16
  ttbuild::Big16(out, 1);
  for (int i = 0; i < 3; ++i) ttbuild::Big16(out, 0);
  ttbuild::Big32(out, TrueTypeTag("name"));
  ttbuild::Big32(out, 0);
  ttbuild::Big32(out, 44);
  ttbuild::Big32(out, static_cast<uint32_t>(table.size()));
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

// A font FreeType accepts whose glyph 1 is the square (100, 0)-(500, 400) in 2048 units.
Bytes SquareFont() {
  Bytes square;
  for (int16_t v : {1, 100, 0, 500, 400, 3, 0}) ttbuild::Big16(square, static_cast<uint16_t>(v));
  for (int i = 0; i < 4; ++i) square.push_back(0x01);  // on the curve, 16-bit deltas
  for (int16_t dx : {100, 0, 400, 0}) ttbuild::Big16(square, static_cast<uint16_t>(dx));
  for (int16_t dy : {0, 400, 0, -400}) ttbuild::Big16(square, static_cast<uint16_t>(dy));
  std::vector<ttbuild::Table> tables = ttbuild::RequiredTables({{}, square}, false);
  // The side bearing is the box's left edge, so the rasteriser leaves the square where it is.
  ttbuild::Put(tables, "hmtx", ttbuild::Metrics({{600, 0}, {600, 100}}, {}));
  return ttbuild::Image(tables);
}

class NTFontFileTest : public ::testing::Test {
 protected:
  fonttest::FontFactory factory_;
};

TEST_F(NTFontFileTest, TablesAreTheFilesBytes) {
  const Bytes image = FileByteVector(kSans);
  ASSERT_FALSE(image.empty());
  RealisedFont font(EngHostCreateFont(kSans, 50, 0));
  ASSERT_NE(font.pfo, nullptr);
  GTTFontFileNT file(0);
  for (uint32_t i = 0; i < Big16At(image, 4); ++i) {
    const size_t record = 12 + 16 * i;
    const uint32_t tag = Big32At(image, record);
    const uint32_t offset = Big32At(image, record + 8);
    const uint32_t length = Big32At(image, record + 12);
    EXPECT_EQ(file.GetTableLength(font.pfo, tag), length);
    GByteBuffer* table = nullptr;
    ASSERT_EQ(file.ReadTable(font.pfo, tag, &table, length), length);
    std::unique_ptr<GByteBuffer> owned(table);
    EXPECT_EQ(table->Owns(), 0);  // a view of the font's own bytes
    EXPECT_TRUE(std::equal(table->GetData(), table->GetData() + length, image.begin() + offset));
    uint8_t last = 0;
    EXPECT_EQ(file.ReadTableRange(font.pfo, tag, length - 1, &last, 1), 1u);
    EXPECT_EQ(last, image[offset + length - 1]);
    // A range reaching past the table is refused, from the font and as a mapping.
    EXPECT_EQ(file.ReadTableData(font.pfo, tag, length - 1, &last, 2), 0);
    const uint8_t* mapped = nullptr;
    EXPECT_EQ(file.MapTableData(font.pfo, tag, 1, &mapped, length), 0);
    EXPECT_EQ(mapped, nullptr);
  }
  const uint32_t missing = TrueTypeTag("mort");
  EXPECT_EQ(file.GetTableLength(font.pfo, missing), 0u);
  uint8_t byte = 0;
  EXPECT_EQ(file.ReadTableData(font.pfo, missing, 0, &byte, 1), -1);
  const uint8_t* mapped = nullptr;
  EXPECT_EQ(file.MapTableData(font.pfo, missing, 0, &mapped, 1), -1);
  // Tag 0 reads the face from its directory on.
  uint8_t directory[6] = {};
  EXPECT_EQ(file.ReadTableData(font.pfo, 0, 0, directory, 6), 6);
  EXPECT_TRUE(std::equal(directory, directory + 6, image.begin()));
  // Without a font source everything answers 0.
  EXPECT_EQ(file.GetTableLength(nullptr, TrueTypeTag("head")), 0u);
  EXPECT_EQ(file.ReadTableData(nullptr, TrueTypeTag("head"), 0, &byte, 1), 0);
  // The engine's reads go through it: programs from "loca", metrics, validity.
  EXPECT_EQ(file.IsValid(font.pfo), 1);
  GByteBuffer* program = nullptr;
  const uint16_t glyph = file.MapCodeToGlyph(font.pfo, 0, 'A', 16);
  ASSERT_NE(glyph, 0);
  const uint32_t length = file.GetGlyphData(font.pfo, 1, glyph, &program);
  std::unique_ptr<GByteBuffer> ownedProgram(program);
  ASSERT_GT(length, 10u);
  EXPECT_EQ(program->Owns(), 0);
  GByteBuffer* cached = nullptr;
  EXPECT_EQ(file.GetCachedGlyphData(glyph, &cached), length);  // a copy of its own
  std::unique_ptr<GByteBuffer> ownedCached(cached);
  EXPECT_TRUE(std::equal(program->GetData(), program->GetData() + length, cached->GetData()));
}

TEST_F(NTFontFileTest, DecorationMetricsScaleToTheEm) {
  GTTFontFileNT file(0);
  EXPECT_EQ(file.ScaleFontUnits(-200, 50, 2048), -3);  // (-10000 + 2047) / 2048, truncated
  EXPECT_EQ(file.ScaleFontUnits(100, 50, 2048), 3);    // (5000 + 2047) / 2048
  EXPECT_EQ(file.ScaleFontUnits(100, 50, 0), 0);
  RealisedFont font(EngHostCreateFont(kSans, 50, 0));
  ASSERT_NE(font.pfo, nullptr);
  EXPECT_EQ(file.GetPixelsPerEm(font.pfo), 50);
  const IFIMETRICS* ifi = FONTOBJ_pifi(font.pfo);
  int16_t position = 0;
  int16_t thickness = 0;
  EXPECT_EQ(file.GetUnderlineMetrics(font.pfo, 0, &position, &thickness), 1);
  EXPECT_EQ(position, file.ScaleFontUnits(ifi->fwdUnderscorePosition, 50, 2048));
  EXPECT_EQ(thickness, file.ScaleFontUnits(ifi->fwdUnderscoreSize, 50, 2048));
  EXPECT_EQ(file.GetStrikeoutMetrics(font.pfo, 0, &position, &thickness), 1);
  EXPECT_EQ(position, file.ScaleFontUnits(ifi->fwdStrikeoutPosition, 50, 2048));
  EXPECT_EQ(file.GetUnderlineMetrics(nullptr, 0, &position, &thickness), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(thickness, 0);
}

TEST_F(NTFontFileTest, SquareOutlineInTheDriversFormat) {
  const Bytes image = SquareFont();
  // 128 pixels to 2048 units: one 28.4 device unit is one font unit.
  RealisedFont font(EngHostCreateFontFromMemory(image.data(), static_cast<ULONG>(image.size()), 128, 0));
  ASSERT_NE(font.pfo, nullptr);
  GTTFontFileNT file(0);
  GFontInfo info;
  info.height = 77;
  GByteBuffer* outline = nullptr;
  GGlyphOutlineRequest request;
  request.source = font.pfo;
  request.glyph = 1;
  request.outline = &outline;
  request.fontInfo = &info;
  const Bytes expected = {
      0x4D, 0, 0x64, 0,    0xF4, 0x01, 0x90, 0x01, 0, 0,  // height 77, left 100, right 500, top 400, bottom 0
      0x34, 0, 0,    0,    0,    0,    0,    0,           // contour of 52 bytes
      0,    0, 0x64, 0,    0,    0,    0,    0,           // starting at (100, 0)
      0x01, 0, 0x04, 0,                                   // four lines
      0,    0, 0x64, 0,    0,    0,    0x90, 0x01,        // (100, 400)
      0,    0, 0xF4, 0x01, 0,    0,    0x90, 0x01,        // (500, 400)
      0,    0, 0xF4, 0x01, 0,    0,    0,    0,           // (500, 0)
      0,    0, 0x64, 0,    0,    0,    0,    0,           // (100, 0)
  };
  EXPECT_EQ(file.GetGlyphOutlineSize(request), expected.size() + 64);
  ASSERT_EQ(file.GetGlyphOutline(request), expected.size());
  std::unique_ptr<GByteBuffer> owned(outline);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(Bytes(outline->GetData(), outline->GetData() + outline->GetSize()), expected);
  // Glyph 0 has no contours: no outline.
  request.glyph = 0;
  EXPECT_EQ(file.GetGlyphOutlineSize(request), 0u);
  EXPECT_EQ(file.GetGlyphOutline(request), 0u);
}

TEST_F(NTFontFileTest, CurvesSpacesAndTheSizePass) {
  RealisedFont font(EngHostCreateFont(kSans, 40, 0));
  ASSERT_NE(font.pfo, nullptr);
  GTTFontFileNT file(0);
  GFontInfo info;
  GGlyphOutlineRequest request;
  request.source = font.pfo;
  request.fontInfo = &info;
  request.cache = 1;
  GByteBuffer* outline = nullptr;
  request.outline = &outline;
  request.glyph = file.MapCodeToGlyph(font.pfo, 0, 'o', 16);
  const uint32_t size = file.GetGlyphOutlineSize(request);
  const uint32_t written = file.GetGlyphOutline(request);
  std::unique_ptr<GByteBuffer> owned(outline);
  ASSERT_GT(written, 10u);
  EXPECT_EQ(size, written + 64);
  // Walk the records: every curve record has type 0x82 and three points, contours add up.
  const uint8_t* b = outline->GetData();
  auto le16 = [&](size_t at) { return uint32_t(b[at] | (b[at + 1] << 8)); };
  size_t at = 10;
  int curves = 0;
  int contours = 0;
  while (at < written) {
    const uint32_t contourSize = le16(at) | (le16(at + 2) << 16);
    ASSERT_GE(contourSize, 16u);
    const size_t end = at + contourSize;
    ++contours;
    at += 16;
    while (at < end) {
      const uint32_t type = le16(at);
      const uint32_t count = le16(at + 2);
      ASSERT_TRUE(type == 1 || (type == 0x82 && count == 3)) << type << " " << count;
      curves += type == 0x82;
      at += 4 + 8 * count;
    }
    ASSERT_EQ(at, end);
  }
  EXPECT_EQ(contours, 2);
  EXPECT_GT(curves, 0);
  // The cached outline answers the next request without the font object.
  request.source = nullptr;
  GByteBuffer* again = nullptr;
  request.outline = &again;
  EXPECT_EQ(file.GetGlyphOutline(request), written);
  std::unique_ptr<GByteBuffer> ownedAgain(again);
  // A space has no ink and no outline.
  request.source = font.pfo;
  request.glyph = file.MapCodeToGlyph(font.pfo, 0, ' ', 16);
  EXPECT_EQ(file.GetGlyphOutlineSize(request), 0u);
  EXPECT_EQ(file.GetGlyphOutline(request), 0u);
}

TEST_F(NTFontFileTest, PoolSharesAFileByFamilyWeightAndItalicFlag) {
  GTTFontFilePool* pool = GTTFontFilePoolNT::CreateInstance();
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool, GTTFontFilePool::GetInstance());
  EXPECT_EQ(GTTFontFilePoolNT::CreateInstance(), pool);
  RealisedFont small(EngHostCreateFont(kSans, 20, 0));
  RealisedFont large(EngHostCreateFont(kSans, 60, 0));
  RealisedFont bold(EngHostCreateFont(kSansBold, 20, 0));
  RealisedFont lower(EngHostCreateFont(kSans, 20, 0));
  // The family name "DejaVu Sans" made "dejaVu Sans": letter case counts.
  IFIMETRICS* ifi = FONTOBJ_pifi(lower.pfo);
  reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(ifi) + ifi->dpwszFamilyName)[0] = u'd';
  std::unique_ptr<GTTFontFile> a(pool->FindOrCreate(small.pfo));
  std::unique_ptr<GTTFontFile> b(pool->FindOrCreate(large.pfo));
  std::unique_ptr<GTTFontFile> c(pool->FindOrCreate(bold.pfo));
  std::unique_ptr<GTTFontFile> d(pool->FindOrCreate(lower.pfo));
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(a->GetFile(), b->GetFile());
  EXPECT_NE(a->GetFile(), c->GetFile());
  EXPECT_NE(a->GetFile(), d->GetFile());
  EXPECT_EQ(a->GetFile()->GetFileId(), 0u);
  EXPECT_EQ(c->GetFile()->GetFileId(), 1u);
  EXPECT_EQ(a->GetFile()->GetPoolReferences(), 2);
  EXPECT_EQ(pool->FindOrCreate(nullptr), nullptr);

  // Entries: equal to themselves; two files with the same description are not equal.
  auto* first = new GTTFontFileNT(7);
  auto* second = new GTTFontFileNT(8);
  GTTFontFileEntryNT entry(first, small.pfo);
  GTTFontFileEntryNT same(first, large.pfo);
  GTTFontFileEntryNT other(second, small.pfo);
  GTTFontFileEntryNT heavier(first, bold.pfo);
  EXPECT_EQ(entry.GetFamilyName().std(), u"DejaVu Sans");
  EXPECT_EQ(entry.IsItalic(), 0);
  EXPECT_EQ(heavier.GetWeight(), 700);
  EXPECT_TRUE(entry.IsEqual(entry));
  EXPECT_TRUE(entry.IsEqual(same));
  EXPECT_FALSE(entry.IsEqual(other));
  EXPECT_FALSE(entry.IsEqual(heavier));
  delete first;
  delete second;
  // The last handle on a file takes its entry with it: a new request makes a new file.
  a.reset();
  b.reset();
  std::unique_ptr<GTTFontFile> e(pool->FindOrCreate(small.pfo));
  EXPECT_EQ(e->GetFile()->GetFileId(), 3u);
  e.reset();
  c.reset();
  d.reset();
  GTTFontFilePool::DestroyInstance();
  EXPECT_EQ(GTTFontFilePool::GetInstance(), nullptr);
}

TEST_F(NTFontFileTest, PoolTellsManyFilesApartAndForgetsThemOnReset) {
  GTTFontFilePool* pool = GTTFontFilePoolNT::CreateInstance();
  ASSERT_NE(pool, nullptr);
  RealisedFont font(EngHostCreateFont(kSans, 20, 0));
  IFIMETRICS* ifi = FONTOBJ_pifi(font.pfo);
  // Forty weights of one family, then the italic of each: eighty files, each found again.
  std::vector<std::unique_ptr<GTTFontFile>> handles;
  for (int italic = 0; italic < 2; ++italic) {
    ifi->fsSelection = italic ? FM_SEL_ITALIC : 0;
    for (USHORT weight = 100; weight < 500; weight += 10) {
      ifi->usWinWeight = weight;
      handles.emplace_back(pool->FindOrCreate(font.pfo));
      ASSERT_NE(handles.back(), nullptr);
      EXPECT_EQ(handles.back()->GetFile()->GetFileId(), uint32_t(handles.size() - 1));
    }
  }
  size_t i = 0;
  for (int italic = 0; italic < 2; ++italic) {
    ifi->fsSelection = italic ? FM_SEL_ITALIC : 0;
    for (USHORT weight = 100; weight < 500; weight += 10, ++i) {
      ifi->usWinWeight = weight;
      std::unique_ptr<GTTFontFile> again(pool->FindOrCreate(font.pfo));
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(again->GetFile(), handles[i]->GetFile()) << weight << " " << italic;
    }
  }
  // After a reset the pool knows none of them: a request makes a new file, numbered from 0.
  pool->Reset();
  ifi->fsSelection = 0;
  ifi->usWinWeight = 100;
  std::unique_ptr<GTTFontFile> fresh(pool->FindOrCreate(font.pfo));
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->GetFile(), handles[0]->GetFile());
  EXPECT_EQ(fresh->GetFile()->GetFileId(), 0u);
  fresh.reset();
  handles.clear();
  GTTFontFilePool::DestroyInstance();
}

TEST_F(NTFontFileTest, LookUpLockFailuresAreReportedAndTheLookUpGoesOn) {
  factory_.acquireResult = 1;
  factory_.releaseResult = -2;
  GTTFontFilePool* pool = GTTFontFilePoolNT::CreateInstance();
  ASSERT_NE(pool, nullptr);
  RealisedFont font(EngHostCreateFont(kSans, 20, 0));
  fonttest::ReportCollector collector;
  std::unique_ptr<GTTFontFile> handle(pool->FindOrCreate(font.pfo));
  EXPECT_NE(handle, nullptr);
  std::vector<std::pair<int, int>> lookUp;
  for (const ErrorReport& report : collector.Reports()) {
    if (report.source == ".\\winnt\\ttflplnt") lookUp.emplace_back(report.errorId, report.line);
  }
  EXPECT_EQ(lookUp, (std::vector<std::pair<int, int>>{{301, 225}, {302, 257}}));
  handle.reset();
  GTTFontFilePool::DestroyInstance();
}

TEST_F(NTFontFileTest, TheCollectionsFaceIsChosenByItsFullName) {
  uint32_t secondDirectory = 0;
  const Bytes collection = Collection(FileByteVector(kSans), FileByteVector(kSansBold), &secondDirectory);
  RealisedFont bold(
      EngHostCreateFontFaceFromMemory(collection.data(), static_cast<ULONG>(collection.size()), 1, 30, 0));
  ASSERT_NE(bold.pfo, nullptr);
  const auto* record = static_cast<const GFontConsumer*>(bold.pfo->pvConsumer);
  EXPECT_EQ(record->directoryOffset, secondDirectory);
  EXPECT_EQ(record->trueTypeFileSize, collection.size());  // the view is the whole collection
  // Tables are the second face's.
  GTTFontFileNT file(0);
  const Bytes boldImage = FileByteVector(kSansBold);
  uint16_t glyphs = 0;
  EXPECT_EQ(file.GetGlyphCount(bold.pfo, &glyphs), 1);
  uint32_t maxpAt = 0;
  ASSERT_GT(FindTrueTypeTable(boldImage.data(), boldImage.size(), 0, TrueTypeTag("maxp"), &maxpAt), 0);
  EXPECT_EQ(glyphs, Big16At(boldImage, maxpAt + 4));
  uint32_t nameAt = 0;
  const int32_t nameLength =
      FindTrueTypeTable(collection.data(), collection.size(), secondDirectory, TrueTypeTag("name"), &nameAt);
  EXPECT_EQ(static_cast<int32_t>(file.GetTableLength(bold.pfo, TrueTypeTag("name"))), nameLength);

  // A vertical realisation names the face with a leading "@": the style's terminating null
  // before the face name becomes the at-sign.
  IFIMETRICS* ifi = FONTOBJ_pifi(bold.pfo);
  ifi->dpwszFaceName -= 2;
  reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(ifi) + ifi->dpwszFaceName)[0] = u'@';
  uint32_t offset = 0;
  EXPECT_EQ(FindTrueTypeCollectionFace(bold.pfo, collection.data(), collection.size(), &offset), 1);
  EXPECT_EQ(offset, secondDirectory);
  ifi->dpwszFaceName += 2;

  // The first face, and a plain font at offset 0.
  RealisedFont regular(
      EngHostCreateFontFaceFromMemory(collection.data(), static_cast<ULONG>(collection.size()), 0, 30, 0));
  ASSERT_NE(regular.pfo, nullptr);
  EXPECT_EQ(static_cast<const GFontConsumer*>(regular.pfo->pvConsumer)->directoryOffset, 20u);
  const Bytes plain = FileByteVector(kSans);
  EXPECT_EQ(FindTrueTypeCollectionFace(regular.pfo, plain.data(), plain.size(), &offset), 1);
  EXPECT_EQ(offset, 0u);

  // Only a Windows Unicode record matches.
  const Bytes unicode = NamedCollection(1, u"DejaVu Sans Bold");
  EXPECT_EQ(FindTrueTypeCollectionFace(bold.pfo, unicode.data(), unicode.size(), &offset), 1);
  EXPECT_EQ(offset, 16u);
  const Bytes symbol = NamedCollection(0, u"DejaVu Sans Bold");
  EXPECT_EQ(FindTrueTypeCollectionFace(bold.pfo, symbol.data(), symbol.size(), &offset), 0);
  EXPECT_EQ(offset, 0u);
  const Bytes otherName = NamedCollection(1, u"DejaVu Sans Bolt");
  EXPECT_EQ(FindTrueTypeCollectionFace(bold.pfo, otherName.data(), otherName.size(), &offset), 0);
}

TEST_F(NTFontFileTest, DamagedDirectoriesAndCollections) {
  RealisedFont bold(EngHostCreateFont(kSansBold, 20, 0));
  ASSERT_NE(bold.pfo, nullptr);
  const Bytes good = NamedCollection(1, u"DejaVu Sans Bold");
  struct Case {
    const char* what;
    size_t at;       // byte changed (SIZE_MAX: none)
    uint32_t value;  // 32-bit value written there
    size_t keep;     // bytes kept
    int result;
  } cases[] = {
      {"whole", SIZE_MAX, 0, good.size(), 1},
      {"cut in the header", SIZE_MAX, 0, 10, 0},
      {"no room for the offsets", SIZE_MAX, 0, 14, 0},
      {"face count far too big", 8, 0xFFFFFFFF, good.size(), 1},
      {"directory beyond the image", 12, 0x7FFFFFF0, good.size(), 0},
      {"directory at the image's end", 12, static_cast<uint32_t>(good.size()), good.size(), 0},
      {"table count beyond the image", 20, 0xFFFF0000, good.size(), 1},
      {"name table beyond the image", 36, 0xFFFFFFF0, good.size(), 0},
      {"name table longer than the image", 40, 0x7FFFFFFF, good.size(), 0},
      {"name table cut short", SIZE_MAX, 0, good.size() - 2, 0},
      {"storage offset beyond the table", 46, 0x00010FFF, good.size(), 0},
      {"storage offset inside the records", 46, 0x00010010, good.size(), 0},
      {"record count 0", 46, 0x00000012, good.size(), 0},
      {"string beyond the table", 58, 0x00200040, good.size(), 0},
  };
  for (const Case& c : cases) {
    Bytes image(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.at != SIZE_MAX) SetBig32(image, c.at, c.value);
    uint32_t offset = 99;
    // The image is copied to a buffer of its exact size, so a read past it is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size()]);
    std::copy(image.begin(), image.end(), exact.get());
    EXPECT_EQ(FindTrueTypeCollectionFace(bold.pfo, exact.get(), image.size(), &offset), c.result) << c.what;
    EXPECT_EQ(offset, c.result ? 16u : 0u) << c.what;
    uint32_t at = 0;
    (void)FindTrueTypeTable(exact.get(), image.size(), 16, TrueTypeTag("name"), &at);
  }
  // Directory records beyond the image are not read; a missing tag answers -1 and offset 0.
  uint32_t at = 7;
  const uint8_t directory[12] = {0, 1, 0, 0, 0, 9};
  EXPECT_EQ(FindTrueTypeTable(directory, sizeof directory, 0, TrueTypeTag("name"), &at), -1);
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(FindTrueTypeTable(directory, sizeof directory, 13, TrueTypeTag("name"), &at), -1);
  EXPECT_EQ(FindTrueTypeTable(nullptr, 0, 0, TrueTypeTag("name"), &at), -1);
}

}  // namespace
