// The font handle and implementation: counting, width look-ups, preparation, equality,
// download records, neutral answers without implementation, and the implementation's stored form.
#include "engine/fonts/font.h"
#include "engine/fonts/font_metrics.h"
#include "tests/support/object_bytes.h"
#include "tests/support/test_font.h"
#include "winnt/font_metrics_nt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using fonttest::CountedRecord;
using fonttest::MetricsFactory;
using fonttest::SmallInfo;
using fonttest::TableMetrics;
using fonttest::TestFont;
using fonttest::TestFontImp;
using namespace objectbytes;

// Tests font handles that share one counted implementation, and the implementation's own rules and
// stored form. A handle passes its calls on to the implementation, which holds the source, the
// download record and the metrics obtained from the current factory. For that reason a
// MetricsFactory has to exist before an implementation is made. Table metrics with known widths
// show which queries were made, and TestFontImp records which preparations reached it. The stored
// form is checked against bytes put together by hand.
GFontSource Source(uintptr_t value) { return reinterpret_cast<GFontSource>(value); }

// One run: how many handles are made and dropped, then what must remain. Dropping a handle clears
// the shared source even while others stay, so sourceKept is true only where none was dropped.
struct CountRow {
  int handles;
  int destroyed;
  int16_t count;
  int implementationsDeleted;
  bool sourceKept;
};

TEST(FontHandle, CountsItsImplementation) {
  const CountRow rows[] = {
      {3, 2, 1, 0, false},  // copied twice, destroyed twice
      {1, 1, 0, 1, false},  // the last handle goes
      {2, 1, 1, 0, false},  // one of two: the source is no longer valid
      {2, 0, 2, 0, true},
  };
  for (const CountRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.handles << " handles, " << row.destroyed << " destroyed");
    MetricsFactory factory;
    int deleted = 0;
    int recordsDeleted = 0;
    TestFontImp* implementation = new TestFontImp(Source(0x1234), SmallInfo(), GFontInstanceSpec());
    implementation->destroyed = &deleted;
    std::vector<std::unique_ptr<TestFont>> handles;
    handles.emplace_back(new TestFont(implementation, nullptr));
    // Set through one handle but held by the implementation, so the record is deleted together
    // with it and not with this handle.
    handles.front()->SetDownloadRecord(new CountedRecord(&recordsDeleted));
    for (int i = 1; i < row.handles; ++i) handles.emplace_back(new TestFont(*handles.front()));
    // Copies go from the back, so the original handle is the last to be dropped.
    for (int i = 0; i < row.destroyed; ++i) handles.pop_back();
    EXPECT_EQ(deleted, row.implementationsDeleted);
    EXPECT_EQ(recordsDeleted, row.implementationsDeleted);
    // With no handle left the implementation is deleted, and the pointer to it must not be used
    // any more.
    if (handles.empty()) continue;
    EXPECT_EQ(implementation->GetHandleCount(), row.count);
    EXPECT_EQ(handles.front()->GetFontSource(), row.sourceKept ? Source(0x1234) : nullptr);
    // A source set through one handle is seen through the other, since both read it from the
    // implementation.
    handles.front()->SetFontSource(Source(0x99));
    EXPECT_EQ(handles.back()->GetFontSource(), Source(0x99));
  }
}

// Text commands on several threads copy and drop handles on one implementation at once (a font
// object GDI deletes on another thread drops its cached handle there): no count is lost, the
// implementation goes exactly once, with the last handle.
TEST(FontHandle, HandlesCopiedAndDroppedOnThreadsAtOnceKeepTheCount) {
  MetricsFactory factory;
  int deleted = 0;
  TestFontImp* implementation = new TestFontImp(Source(0x1234), SmallInfo(), GFontInstanceSpec());
  implementation->destroyed = &deleted;
  // This handle stays alive until all threads have ended, so the count cannot reach zero early and
  // the threads can copy from it throughout.
  auto first = std::make_unique<TestFont>(implementation, nullptr);
  constexpr int kThreads = 6;
  constexpr int kRounds = 3000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&first, t] {
      std::vector<std::unique_ptr<TestFont>> held;
      for (int i = 0; i < kRounds; ++i) {
        held.emplace_back(new TestFont(*first));
        // Every third round also writes the shared source, so these writes run alongside drops on
        // other threads, which clear it.
        if (i % 3 == 0) held.front()->SetFontSource(Source(0x1000 + t));
        // Each thread keeps the latest four handles: the fifth pushes out the oldest, so copies
        // and drops alternate through most of the 3000 rounds.
        if (held.size() > 4) held.erase(held.begin());
      }
    });
  }
  // Handles still held are dropped as each thread's function returns, so after the joins only the
  // first handle counts.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(implementation->GetHandleCount(), 1);
  first.reset();
  EXPECT_EQ(deleted, 1);
}

TEST(FontHandle, DownloadRecordBelongsToTheImplementation) {
  MetricsFactory factory;
  int destroyed = 0;
  TestFont font(new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec()), nullptr);
  CountedRecord* first = new CountedRecord(&destroyed);
  font.SetDownloadRecord(first);
  // Setting the record that is already there must not delete it.
  font.SetDownloadRecord(first);
  EXPECT_EQ(destroyed, 0);
  // A different record replaces the first, which nobody else could free.
  font.SetDownloadRecord(new CountedRecord(&destroyed));
  EXPECT_EQ(destroyed, 1);
  // Taking hands the record to the caller and leaves the font without one; it is deleted only when
  // the caller lets go.
  std::unique_ptr<GFontDownloadRecord> taken(font.TakeDownloadRecord());
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(font.GetDownloadRecord(), nullptr);
  taken.reset();
  EXPECT_EQ(destroyed, 2);
}

TEST(FontHandle, WithoutImplementationAnswersNeutralValues) {
  TestFont font;
  int destroyed = 0;
  // With no implementation to hold it, the record is deleted at once. Otherwise it would leak,
  // since the caller has given it away.
  font.SetDownloadRecord(new CountedRecord(&destroyed));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(font.GetDownloadRecord(), nullptr);
  EXPECT_EQ(font.GetFaceName().length(), 0u);
  EXPECT_EQ(font.GetEscapement().GetDegrees(), GReal(0));
  EXPECT_EQ(font.GetOrientation().GetDegrees(), GReal(0));
  EXPECT_EQ(font.GetHeight(), 0);
  EXPECT_EQ(font.GetEncoding(), 0);
  EXPECT_EQ(font.GetFontSource(), nullptr);
  EXPECT_EQ(font.GetInfo().firstChar, 0);
  EXPECT_EQ(font.SetFontNumber(5), 0);
  std::unique_ptr<GTextString> text(fonttest::ByteText({65, 66}));
  GValueBuffer widths(GValueBuffer::AllocateBlock(4), 2, 1);
  EXPECT_EQ(font.GetCharWidths(*text, widths), 0);
  EXPECT_EQ(font.PrepareText(*text, 2), 0);
  EXPECT_EQ(font.PrepareCode(2, 4), 0);
  // The 7 is a marker: a query that answers 0 must leave the caller's variable as it was.
  int16_t position = 7;
  int16_t thickness = 7;
  EXPECT_EQ(font.GetUnderlineMetrics(position, thickness), 0);
  EXPECT_EQ(position, 7);
}

class FontWidths : public testing::Test {
 protected:
  void SetUp() override {
    implementation_ = new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec());
    font_ = std::make_unique<TestFont>(implementation_, nullptr);
    // The factory remembers the metrics it made last, which here are those of the implementation
    // just created. The implementation owns them; this pointer is only for setting widths and
    // reading the calls.
    metrics_ = factory_.last;
    // A known width is the code minus 60, so 65 is 5 wide and 70 is 10 wide.
    for (uint16_t code = 65; code <= 70; ++code) metrics_->Know(code, static_cast<int16_t>(code - 60));
    metrics_->Know(63, 9);  // the default character
  }

  // An owned buffer of n values, all 0x7777, exactly as large as asked.
  static std::unique_ptr<GValueBuffer> Buffer(uint32_t n) {
    std::unique_ptr<GValueBuffer> buffer(GValueBuffer::CreateOwned(n, 2));
    // The filler equals none of the widths used, so a position that was not written can be
    // recognised.
    for (uint32_t i = 0; i < n; ++i) buffer->SignedWords()[i] = 0x7777;
    return buffer;
  }
  static std::vector<int16_t> Values(const GValueBuffer& buffer) {
    return std::vector<int16_t>(buffer.SignedWords(), buffer.SignedWords() + buffer.count);
  }

  MetricsFactory factory_;
  TestFontImp* implementation_ = nullptr;
  std::unique_ptr<TestFont> font_;
  TableMetrics* metrics_ = nullptr;
};

// The font covers codes 65 to 70. A range wholly outside needs just one query, for the default
// character 63, whose width fills all four places.
TEST_F(FontWidths, RangeBelowTheFontIsAllDefaults) {
  auto widths = Buffer(4);
  EXPECT_EQ(font_->GetCharWidthRange(60, 63, *widths), 1);
  EXPECT_EQ(Values(*widths), (std::vector<int16_t>{9, 9, 9, 9}));
  EXPECT_EQ(metrics_->widthCalls, std::vector<uint16_t>{63});
  EXPECT_TRUE(metrics_->rangeCalls.empty());
}

TEST_F(FontWidths, RangeOverBothEndsKeepsPositions) {
  auto widths = Buffer(11);
  EXPECT_EQ(font_->GetCharWidthRange(62, 72, *widths), 1);
  // Codes 62 to 64 and 71 to 72 get the default width 9 and the middle comes from one range query
  // for 65 to 70. The 9 in the eighth place is the real width of code 69.
  EXPECT_EQ(Values(*widths), (std::vector<int16_t>{9, 9, 9, 5, 6, 7, 8, 9, 10, 9, 9}));
  EXPECT_EQ(metrics_->rangeCalls, (std::vector<std::pair<uint16_t, uint16_t>>{{65, 70}}));
}

TEST_F(FontWidths, FailedRangeFallsBackCodeByCode) {
  metrics_->rangeWorks = false;
  auto widths = Buffer(4);
  EXPECT_EQ(font_->GetCharWidthRange(67, 70, *widths), 1);
  EXPECT_EQ(Values(*widths), (std::vector<int16_t>{7, 8, 9, 10}));
  // The default width is asked for first, then each code by itself once the range query has
  // failed.
  EXPECT_EQ(metrics_->widthCalls, (std::vector<uint16_t>{63, 67, 68, 69, 70}));
}

TEST_F(FontWidths, FailingDefaultKeepsWhatWasWritten) {
  TableMetrics* metrics = metrics_;
  // A font whose default character the metrics do not know.
  GFontInfo info = SmallInfo();
  // Code 200 has no width in the table, so any code that needs the default makes the whole query
  // fail.
  info.defaultChar = 200;
  TestFont other(new TestFontImp(nullptr, info, GFontInstanceSpec()), nullptr);
  // Making the second font has moved the factory's last pointer on, so this sets a width for that
  // font alone.
  factory_.last->Know(65, 5);
  std::unique_ptr<GTextString> text(fonttest::ByteText({65, 99, 65}));
  auto widths = Buffer(3);
  EXPECT_EQ(other.GetCharWidths(*text, *widths), 0);
  // Code 65 gets its width 5, then 99 needs the missing default and the query stops. The third
  // place stays unwritten although code 65 is known.
  EXPECT_EQ(Values(*widths), (std::vector<int16_t>{5, 0x7777, 0x7777}));
  auto range = Buffer(3);
  EXPECT_EQ(other.GetCharWidthRange(63, 65, *range), 0);
  // The range starts below the font, so the default is needed before anything is written.
  EXPECT_EQ(Values(*range), (std::vector<int16_t>{0x7777, 0x7777, 0x7777}));
  EXPECT_NE(metrics, factory_.last);
}

TEST_F(FontWidths, WidthsPerCodeWithDefaults) {
  std::unique_ptr<GTextString> text(fonttest::ByteText({65, 99, 70}));
  auto widths = Buffer(3);
  EXPECT_EQ(font_->GetCharWidths(*text, *widths), 1);
  EXPECT_EQ(Values(*widths), (std::vector<int16_t>{5, 9, 10}));
}

TEST_F(FontWidths, NeverWritesPastTheBuffer) {
  // Buffers sized exactly: the sanitizer build sees any write past them.
  auto range = Buffer(3);
  // The range holds 11 codes but the buffer only 3 values. The query fills what fits and still
  // answers 1.
  EXPECT_EQ(font_->GetCharWidthRange(62, 72, *range), 1);
  EXPECT_EQ(Values(*range), (std::vector<int16_t>{9, 9, 9}));
  auto inner = Buffer(2);
  EXPECT_EQ(font_->GetCharWidthRange(66, 70, *inner), 1);
  // Codes 66 and 67 fit; the range is cut to the buffer, not refused.
  EXPECT_EQ(Values(*inner), (std::vector<int16_t>{6, 7}));
  std::unique_ptr<GTextString> text(fonttest::ByteText({65, 66, 67, 68}));
  auto widths = Buffer(2);
  EXPECT_EQ(font_->GetCharWidths(*text, *widths), 1);
  EXPECT_EQ(Values(*widths), (std::vector<int16_t>{5, 6}));
}

TEST_F(FontWidths, ReferredValuesAreCopiedBeforeWriting) {
  int16_t callers[2] = {1, 2};
  // The last argument 0 marks the memory as the caller's. The query has to switch to a block of
  // its own before writing, so the caller's array keeps its values.
  GValueBuffer widths(callers, 2, 0);
  EXPECT_EQ(font_->GetCharWidthRange(65, 66, widths), 1);
  EXPECT_EQ(widths.owned, 1);
  EXPECT_NE(widths.data, static_cast<void*>(callers));
  EXPECT_EQ(Values(widths), (std::vector<int16_t>{5, 6}));
  EXPECT_EQ(callers[0], 1);
}

TEST_F(FontWidths, UnderlineAsksWithTheCellHeight) {
  int16_t position = 0;
  int16_t thickness = 0;
  EXPECT_EQ(font_->GetUnderlineMetrics(position, thickness), 1);
  // The sum is 44, the cell height the metrics are asked with; the font height alone would be 40.
  EXPECT_EQ(position, 44);  // height 40 + internal leading 4
  EXPECT_EQ(font_->GetStrikeoutMetrics(position, thickness), 0);
}

TEST(FontWidthsNT, KernelMetricsAnswerNothing) {
  fonttest::FontFactory factory;  // the kernel factory's own metrics
  TestFont font(new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec()), nullptr);
  ASSERT_TRUE(IsA<GFontMetricsNT>(font.GetImplementation()->GetMetrics()));
  std::unique_ptr<GTextString> text(fonttest::ByteText({65}));
  // Eight bytes hold four 16-bit values, enough for the range 65 to 68, so the 0 below does not
  // come from a lack of room.
  GValueBuffer widths(GValueBuffer::AllocateBlock(8), 4, 1);
  EXPECT_EQ(font.GetCharWidths(*text, widths), 0);
  EXPECT_EQ(font.GetCharWidthRange(65, 68, widths), 0);
  int16_t position = 0;
  int16_t thickness = 0;
  EXPECT_EQ(font.GetUnderlineMetrics(position, thickness), 0);
  EXPECT_EQ(font.GetStrikeoutMetrics(position, thickness), 0);
}

TEST(FontMetricsNT, StoredAsVersionAfterTheMetricsPart) {
  GFontMetricsNT metrics;
  const Bytes stored = SaveStream(&metrics);
  // Saving numbers the object.
  Bytes expected = Root(0, metrics.GetSerial());
  Put32(expected, 1);  // the interface's version
  Put32(expected, 1);  // its own
  // As a whole object the fields stand between braces, after a colon and the class id 868.
  Bytes object = {':'};
  Put16(object, 868);
  object.push_back('{');
  Append(object, expected);
  object.push_back('}');
  EXPECT_EQ(stored, object);
  // The 8 bytes are two version numbers of 4 bytes each, one for the interface part and one for
  // this class.
  EXPECT_EQ(metrics.binaryStoreSize(), MPersistentObject().binaryStoreSize() + 8);
  std::unique_ptr<GFontMetricsNT> back = RestoreStream<GFontMetricsNT>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsKindOf(GFontMetricsId));
  EXPECT_TRUE(back->IsKindOf(GFontMetricsNTId));
  EXPECT_EQ(RWFactory::className(868), std::string("GFontMetricsNT"));
}

TEST(FontImplementation, RevisionStopsAtTheLast) {
  MetricsFactory factory;
  TestFontImp font(nullptr, SmallInfo(), GFontInstanceSpec());
  EXPECT_EQ(font.GetRevision(), 0u);
  font.NextRevision();
  EXPECT_EQ(font.GetRevision(), 1u);
  font.SetRevision(0xFFFFFFFF);
  // The revision stays at the largest value. Wrapping round to 0 would make it equal to that of a
  // new font.
  font.NextRevision();
  EXPECT_EQ(font.GetRevision(), 0xFFFFFFFFu);
}

TEST(FontImplementation, PreparationGuards) {
  MetricsFactory factory;
  GFontInstanceSpec resident;
  resident.renderFlags = GFontInstanceSpec::kResidentFont;
  TestFontImp* residentImp = new TestFontImp(nullptr, SmallInfo(), resident);
  // Marked as not ready on purpose: a resident font must answer 1 without the implementation being
  // asked to prepare anything.
  residentImp->ready = 0;
  TestFont residentFont(residentImp, nullptr);
  std::unique_ptr<GTextString> text(fonttest::ByteText({65, 66}));
  EXPECT_EQ(residentFont.PrepareText(*text, 2), 1);
  EXPECT_EQ(residentFont.PrepareCode(2, 4), 1);
  EXPECT_TRUE(residentImp->preparedTexts.empty());
  EXPECT_TRUE(residentImp->preparedCodes.empty());

  TestFontImp* waiting = new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec());
  TestFont font(waiting, nullptr);
  // An ordinary font that is not ready answers 0, and the request does not reach the
  // implementation's own preparation.
  waiting->ready = 0;
  EXPECT_EQ(font.PrepareText(*text, 2), 0);
  EXPECT_TRUE(waiting->preparedTexts.empty());
  waiting->ready = 1;
  EXPECT_EQ(font.PrepareText(*text, 1), 1);
  EXPECT_EQ(waiting->preparedTexts, (std::vector<std::pair<uint16_t, int32_t>>{{2, 1}}));
  EXPECT_EQ(font.PrepareCode(2, 16), 1);
  EXPECT_EQ(waiting->preparedCodes, (std::vector<std::pair<int32_t, int32_t>>{{2, 16}}));
}

TEST(FontImplementation, UsedCodesArePreparedInOrder) {
  MetricsFactory factory;
  TestFontImp* implementation = new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec());
  TestFont font(implementation, nullptr);
  // With no codes collected there is nothing to prepare, and the answer is 0.
  EXPECT_EQ(font.PrepareUsedCodes(), 0);
  EXPECT_TRUE(implementation->preparedGlyphs.empty());
  // The code 70 comes twice and 300 & 0xFF is 44. AddUsedCodes answers 4, the repeat included, but
  // each code is prepared once and in rising order: 44, 65, 70.
  std::unique_ptr<GTextString> text(fonttest::ByteText({70, 65, 70, 300 & 0xFF}));
  EXPECT_EQ(font.AddUsedCodes(*text), 4);
  EXPECT_EQ(font.PrepareUsedCodes(), 1);
  const int32_t latin = GEncoding::kWindowsLatin1;
  EXPECT_EQ(implementation->preparedGlyphs,
            (std::vector<std::pair<uint16_t, int32_t>>{{44, latin}, {65, latin}, {70, latin}}));
  implementation->ready = 0;
  // The collected codes do not help while the font is not ready.
  EXPECT_EQ(font.PrepareUsedCodes(), 0);
}

TEST(FontImplementation, EqualityLeavesOutHowTheFontIsUsed) {
  MetricsFactory factory;
  // Without this each implementation would get a metrics object of its own; with it the comparison
  // rests on the fonts' own fields.
  factory.giveMetrics = false;
  GFontInstanceSpec spec;
  spec.weight = 400;
  GFontInstanceSpec used = spec;
  used.renderFlags = 3;
  used.orientation = GReal(90);
  TestFontImp a(Source(1), SmallInfo(), spec);
  TestFontImp b(Source(2), SmallInfo(), used);
  // The number, the face-sent mark, the source, the render flags and the orientation now differ
  // between a and b, and none of them may count. Weight and face name must, as c and d show.
  b.SetFontNumber(7);
  b.SetFaceSent(1);
  EXPECT_TRUE(a.IsEqualTo(&b));
  GFontInstanceSpec heavier = spec;
  heavier.weight = 700;
  TestFontImp c(nullptr, SmallInfo(), heavier);
  EXPECT_FALSE(a.IsEqualTo(&c));
  GFontInfo renamed = SmallInfo();
  renamed.faceName = "Arial Black";
  TestFontImp d(nullptr, renamed, spec);
  EXPECT_FALSE(a.IsEqualTo(&d));

  TestFont handleA(new TestFontImp(nullptr, SmallInfo(), spec), nullptr);
  TestFont handleB(new TestFontImp(nullptr, SmallInfo(), used), nullptr);
  TestFont handleC(new TestFontImp(nullptr, SmallInfo(), heavier), nullptr);
  TestFont empty;
  EXPECT_TRUE(handleA.IsEqualTo(&handleB));
  EXPECT_FALSE(handleA.IsEqualTo(&handleC));
  EXPECT_TRUE(handleA.IsEqualTo(&empty));  // only the root parts can be compared
}

class FontStoredForm : public testing::Test {
 protected:
  // Makes the implementations hold no metrics, so the stored form has only a null object in that
  // place.
  FontStoredForm() { factory_.giveMetrics = false; }

  static GFontInfo Info() {
    GFontInfo info;
    info.resolution = 600;
    info.xResolution = 300;
    info.ascent = 20;
    info.internalLeading = 3;
    info.externalLeading = -1;
    info.italic = 1;
    info.underline = 0;
    info.strikeOut = 1;
    info.weight = 700;
    info.encoding = 16;
    // 1.5 and 1.0 are exact in binary, so the restored record can be compared for plain equality.
    info.scaleX = GReal(1.5f);
    info.scaleY = GReal(1.0f);
    info.height = 40;
    info.fixedPitch = 1;
    info.family = 32;
    info.averageWidth = 18;
    info.maxWidth = 36;
    info.firstChar = 32;
    info.lastChar = 0xFFFD;
    info.defaultChar = 63;
    info.breakChar = 32;
    info.faceName = "Arial";
    info.vertical = 0;
    info.unitsPerEm = 2048;
    return info;
  }
  static GFontInstanceSpec Spec() {
    GFontInstanceSpec spec;
    // The angles have fractions on purpose: they are stored as whole degrees, 37.5 as 37 and 127.9
    // as 127, so a restored font does not get them back exactly.
    spec.escapement = GReal(37.5f);
    spec.baselineAngle = GReal(37.5f);
    spec.weight = 1000;
    spec.italic = 1;
    spec.underline = 0;
    spec.strikeOut = 1;
    spec.renderFlags = 4;
    spec.orientation = GReal(127.9f);
    spec.outlineEncoding = 16;
    // The value needs more than 16 bits, so storing it in a shorter field would lose the upper
    // part.
    spec.glyphOptions = 0x10004;
    return spec;
  }
  // The fields as the file and the stream hold them, after the root part.
  static Bytes Fields(uint32_t fontId) {
    Bytes b;
    Put32(b, 1);  // version
    for (uint16_t v : {600, 300, 20, 3}) Put16(b, v);
    Put16(b, 0xFFFF);                            // external leading -1
    Put32(b, 1), Put32(b, 0), Put32(b, 1);       // italic, underline, strike-out
    Put16(b, 700), Put32(b, 16);                 // weight, encoding
    Put32(b, 0x3FC00000), Put32(b, 0x3F800000);  // 1.5 and 1.0
    Put16(b, 40), Put32(b, 1), Put32(b, 32), Put16(b, 18), Put16(b, 36);
    Put16(b, 32), Put16(b, 0xFFFD), Put16(b, 63), Put16(b, 32);
    Put32(b, 5);
    for (char c : std::string("Arial")) b.push_back(static_cast<unsigned char>(c));
    Put32(b, 0), Put16(b, 2048);  // vertical, units per em
    Put32(b, 37), Put32(b, 37);   // escapement and baseline, whole degrees
    Put16(b, 1000), Put32(b, 1), Put32(b, 0), Put32(b, 1), Put32(b, 4);
    Put32(b, 127);  // orientation
    Put32(b, 16), Put32(b, 0x10004);
    // The null object takes a single byte, and the number after it is a field of its own.
    b.push_back('@'), Put32(b, 0);  // no metrics object
    Put32(b, fontId), Put32(b, 0);  // font id, revision
    return b;
  }

  MetricsFactory factory_;
};

TEST_F(FontStoredForm, SavedFieldByField) {
  TestFontImp font(Source(5), Info(), Spec());
  font.SetKey(3);
  RWGrowOutBuf out;
  RWbostream s(&out);
  font.saveGuts(s);
  // Saving numbers the object.
  Bytes expected = Root(3, font.GetSerial());
  Append(expected, Fields(font.GetFontId()));
  EXPECT_EQ(out.bytes(), expected);
  // The 110 bytes are the fixed fields from the version to the glyph options, with the name's
  // length among them. The 5 are the letters of Arial, and 14 remain for what follows.
  EXPECT_EQ(font.binaryStoreSize(), MPersistentObject().binaryStoreSize() + 110 + 5 + 14);
}

TEST_F(FontStoredForm, RestoredToWholeDegrees) {
  Bytes stored = Root(3, 0);
  Append(stored, Fields(4242));
  TestFontImp font;
  // Starts at a value other than 0, so that the check below proves the restore reported that
  // nothing was left.
  size_t left = 99;
  EXPECT_FALSE(RestoreFields(font, stored, &left));
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(font.GetEscapement().GetDegrees(), GReal(37));
  EXPECT_EQ(font.GetBaselineAngle().GetDegrees(), GReal(37));
  EXPECT_EQ(font.GetOrientation().GetDegrees(), GReal(127));
  EXPECT_EQ(font.GetInfo(), Info());
  // The stored id replaces the one given at construction. The source is not stored, so it stays
  // null and has to be set again after a restore.
  EXPECT_EQ(font.GetFontId(), 4242u);
  EXPECT_EQ(font.GetFontSource(), nullptr);
  EXPECT_EQ(font.GetRenderFlags(), 4u);
  EXPECT_EQ(font.GetSpecWeight(), 1000);
  EXPECT_EQ(font.GetInstanceSpec().glyphOptions, 0x10004u);
  EXPECT_EQ(font.GetHandleCount(), 0);
  EXPECT_EQ(font.IsSaved(), 0);
}

TEST_F(FontStoredForm, AnotherVersionLeavesTheDefaults) {
  Bytes stored = Root(3, 0);
  Bytes fields = Fields(4242);
  // Changes the low byte of the version from 1 to 2. An unknown version does not fail the stream:
  // the fields are left alone and the font keeps the id from its construction.
  fields[0] = 2;
  Append(stored, fields);
  TestFontImp font;
  const uint32_t id = font.GetFontId();
  EXPECT_FALSE(RestoreFields(font, stored));
  EXPECT_EQ(font.GetResolution(), 0);
  EXPECT_EQ(font.GetFaceName().length(), 0u);
  EXPECT_EQ(font.GetFontId(), id);
}

TEST_F(FontStoredForm, DamagedFormsFailWithoutReadingPastTheEnd) {
  Bytes full = Root(3, 0);
  Append(full, Fields(1));
  // The root part, then 62 bytes of fields before the face name's length.
  const size_t nameLengthAt = 12 + 62;
  Bytes hugeName = full;
  // Sets the highest byte of the length, turning 5 into 0x7F000005. The restore has to notice that
  // the stream ends long before that many characters.
  hugeName[nameLengthAt + 3] = 0x7F;  // a face name of about 2 GB
  Bytes badMetrics = full;
  // The last 12 bytes are three 32-bit numbers: the one after the null mark, the font id and the
  // revision. This changes the first of them.
  badMetrics[badMetrics.size() - 12] = 9;  // a back-reference nobody made
  // The first form ends 8 bytes into the fields, just after the two resolutions, and the second
  // lacks the last 3 bytes of the revision.
  const Bytes cases[] = {Bytes(full.begin(), full.begin() + 20), Bytes(full.begin(), full.end() - 3), hugeName,
                         badMetrics};
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    TestFontImp font;
    EXPECT_TRUE(RestoreFields(font, bytes));
    // Whatever was damaged, the font must end up without metrics and not with a pointer to
    // something half restored.
    EXPECT_EQ(font.GetMetrics(), nullptr);
  }
}

}  // namespace
