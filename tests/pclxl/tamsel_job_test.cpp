// The PCL XL generator's job: the stream header, session and data source, page starts with their
// media attributes and halftone choices, page and document ends, the manual-duplex break,
// pass-through data, the channel's poll schedule and failures, the stored form and the kind test.
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/mark_command.h"
#include "engine/pclxl/tamsel.h"
#include "engine/services/memory_channel.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pclxl_test::Decode;
using pclxl_test::Decoded;
using pclxl_test::Record;

// The header line at class 2, revision 1, and the session and data source of a 600 dpi job.
const std::string kHeader =
    ") QX-PCL XL;2;1;Comment Copyright Tallowmere Systems. All rights reserved. Version 4.2.1.8\n";
// The byte count is passed because the stream contains zero bytes. Built from the literal alone,
// the string would end at the first zero and keep 8 of these 16 bytes.
const std::string kSession = std::string("\xD1\x58\x02\x58\x02\xF8\x89\xC0\x00\xF8\x86\xC0\x03\xF8\x8F\x41", 16);
const std::string kOpenDataSource = std::string("\xC0\x00\xF8\x88\xC0\x01\xF8\x82\x48", 9);
const std::string kSetClipMode = std::string("\xC0\x00\xF8\x54\x7F", 5);
// The two bytes after 0xC1 are the copy count, low byte first, so this is the page end of a job
// with one copy. EndPageCarriesTheCopies checks the same attribute (0x31, which is 49) with 3.
const std::string kEndPage = std::string("\xC1\x01\x00\xF8\x31\x44", 6);
const std::string kEndJob = "\x49\x42";

// A channel that counts its polls.
class PollingChannel : public GMemoryChannel {
 public:
  // Notes the call and the byte count at that moment, then hands over to the memory channel, whose
  // answer goes back unchanged. The generator therefore sees the same channel behaviour as without
  // the counting.
  GStatus Poll() override {
    ++polls;
    pollCounts.push_back(GetByteCount());
    return GMemoryChannel::Poll();
  }
  int polls = 0;
  std::vector<uint32_t> pollCounts;
};

// The member order matters: the halftone rows below fill this struct by position, so {2, 18, 1}
// means type 2, plane 18, flags 1.
struct MatrixOptions {
  uint8_t type = 1;
  uint8_t plane = 0;
  // With 1 here, a matrix of type 2 and plane 18 has its thresholds sent after BeginPage; with 0
  // the same matrix is announced by a vendor unique before it.
  uint32_t flags = 0;
};

// Builds the configuration as a tree that the generator receives through a raw pointer; the tests
// keep no pointer to it and do not delete it. Each call makes a fresh tree, so generators made one
// after the other share no attributes.
GConfiguration* MakeConfiguration(const MatrixOptions& matrix = {}, bool sizeNames = true) {
  GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
  MAssociationList* sources = new MAssociationList(keys::generator::kSourceMap);
  // The values are the tray and the media source it maps to: tray 6 gives 3 and, on the next line,
  // tray 1 gives 4. A tray without an entry, such as 7 in TwoEmptyPagesOnOneTray, goes out as 0.
  sources->AddChild(new MPersistentAssociation(new GValueAttribute(6, 0), new GValueAttribute(3, 0)));
  sources->AddChild(new MPersistentAssociation(new GValueAttribute(1, 0), new GValueAttribute(4, 0)));
  configuration->AddChild(sources);
  if (sizeNames) {
    MAssociationList* sizes = new MAssociationList(keys::generator::kPaperSizes);
    // The 1 corresponds to the 1 that Letter() passes to its medium. The custom medium's 0x4000 +
    // 3 has no entry here, which is why that page carries dimensions and no size name.
    sizes->AddChild(new MPersistentAssociation(new GValueAttribute(1, 0), new GStringAttribute("LETTER", 0)));
    configuration->AddChild(sizes);
  }
  // Being static, the array outlives this call, so the matrix may refer to it for as long as it
  // likes. The four values reappear as 0A 14 1E 28 in the expected SetHalftoneMethod block.
  static const uint8_t thresholds[4] = {10, 20, 30, 40};
  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  GDitherMatrix* dither = new GDitherMatrix(2, 2, thresholds, 600, 600, matrix.type, matrix.plane, 0);
  dither->SetFlags(matrix.flags);
  matrices->AddChild(dither);
  configuration->AddChild(matrices);
  // The value comes first and the key second, here and in the next line. Together they give
  // protocol 2.1, matching the 2;1 in kHeader.
  configuration->AddChild(new GValueAttribute(2, keys::generator::kXLProtocolClass));
  configuration->AddChild(new GValueAttribute(1, keys::generator::kXLProtocolRevision));
  return configuration;
}

// Each pair is written as key, then value, while GValueAttribute takes the value first; that is
// why second and first change places below. {258, 7} thus adds the value 7 under key 258. A null
// medium adds nothing.
GState* Settings(int32_t key, std::initializer_list<std::pair<int32_t, int16_t>> values, GMedia* media = nullptr) {
  GState* state = new GState(key);
  for (auto& value : values) state->AddChild(new GValueAttribute(value.second, value.first));
  if (media) state->AddChild(media);
  return state;
}

// At 600 dpi, 5100 x 6600 dots are 8.5 x 11 inches. The printable 4900 x 6400 is what remains
// after 100 dots on every side. Leaving out the argument passes a null type name, while "" passes
// a name that is present but empty.
GMedia* Letter(const char* mediaType = nullptr) {
  return new GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, 0, 1, 600, 600,
                    259, 0, nullptr, mediaType);
}

class TamselJob : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk); }

  // Replaces the generator of an earlier call. holder_ keeps the new one alive, and generator_ is
  // a plain pointer to the same object, so pointers from before a second Make must not be used.
  GTamsel* Make(const MatrixOptions& matrix = {}, bool sizeNames = true) {
    generator_ =
        new GTamsel(RWCString("PCLXL"), nullptr, MakeConfiguration(matrix, sizeNames), keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
    return generator_;
  }
  // The handle takes hold of the command before it is processed, so callers can pass a bare new
  // expression and forget it. The answer gets its own handle before the first one is dropped on
  // return.
  GCountedHandle Send(GCommand* command) {
    GCountedHandle handle(command);
    return GCountedHandle(generator_->ProcessCommand(command));
  }
  // Reduces an answer to a status: the code of a GErrorCommand, or kStatusOk for any other kind of
  // answer. A test that expects failure has to compare with the exact code.
  GStatus StatusOf(GCommand* command) {
    GCountedHandle answer = Send(command);
    GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    return error ? error->GetCode() : kStatusOk;
  }
  // Makes a default generator if the test has none; a test that needs a particular matrix must
  // call Make before this. The start leaves its bytes in the generator's buffer, so the channel is
  // still empty afterwards.
  void StartJob(GState* document = nullptr) {
    if (!generator_) Make();
    GDocumentStart* start = document ? new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document)
                                     : new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
    // The channel must be attached before the start is processed, because the job's output goes to
    // the channel that this command brings along.
    start->SetChannel(&channel_);
    ASSERT_EQ(StatusOf(start), kStatusOk);
  }
  // A page with the page settings; answers the records of its bytes (header and session left
  // out), checked by the decoder.
  std::vector<Record> Page(GState* settings, GState* endSettings = nullptr) {
    // Pushes out what is still buffered, such as the header and session, so that the clearing on
    // the next line drops it. Without the flush those bytes would come out in front of the page.
    generator_->Flush();
    channel_.ClearBytes();
    // EXPECT is used because ASSERT macros return without a value and so cannot stand in a
    // function that returns records.
    EXPECT_EQ(StatusOf(new GPageStart(settings, 0)), kStatusOk);
    EXPECT_EQ(StatusOf(new GPageEnd(endSettings ? endSettings : new GState(keys::peripheral::kPageState), 0)),
              kStatusOk);
    // No flush is needed here, since the page end itself sends the buffer to the channel. The
    // bytes also stay in the channel after the decoding, so tests can compare them exactly once
    // Page returns.
    pclxl_test::Options options;
    options.header = false;
    Decoded decoded = Decode(channel_.Bytes(), options);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    return decoded.records;
  }

  // Declared before holder_ and therefore destroyed after it, so the channel still exists while
  // the generator is being released.
  PollingChannel channel_;
  GTamsel* generator_ = nullptr;
  GCountedHandle holder_;
};

TEST_F(TamselJob, TwoEmptyPagesOnOneTray) {
  Make();
  StartJob();
  // Tray 7 has no MediaSource code: 0.  No medium, no orientation.
  (void)Page(Settings(keys::peripheral::kPageState, {{258, 7}}));
  // Copied now, because the next call of Page clears the channel.
  const std::string first = channel_.Bytes();
  (void)Page(Settings(keys::peripheral::kPageState, {{258, 7}}));
  const std::string second = channel_.Bytes();
  channel_.ClearBytes();
  ASSERT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  // The first page has four bytes more than the second: C0 00 F8 26, which is attribute 38
  // (MediaSource) with the value 0 of an unmapped tray. The document end below needs no flush
  // either.
  EXPECT_EQ(first, std::string("\xC0\x00\xF8\x28\xC0\x00\xF8\x26\x43", 9) + kSetClipMode + kEndPage);
  // The tray is unchanged: no MediaSource.
  EXPECT_EQ(second, std::string("\xC0\x00\xF8\x28\x43", 5) + kSetClipMode + kEndPage);
  EXPECT_EQ(channel_.Bytes(), kEndJob);
}

TEST_F(TamselJob, DocumentStartWritesHeaderSessionAndDataSource) {
  Make();
  StartJob();
  EXPECT_EQ(channel_.Bytes(), "");  // still in the buffer
  generator_->Flush();
  EXPECT_EQ(channel_.Bytes(), kHeader + kSession + kOpenDataSource);
}

TEST_F(TamselJob, MediaAttributesOfBeginPage) {
  Make();
  StartJob();
  // Returns a copy, as the vector passed in is a temporary that is gone after the statement.
  // Without a BeginPage the result is a default Record.
  auto beginPage = [](const std::vector<Record>& records) {
    for (const Record& record : records) {
      if (record.tag == 0x43) return record;
    }
    return Record();
  };
  // Tray 6 (MediaSource 3) on a Letter medium that the size names know, of type "Bond", three
  // copies.
  Record first = beginPage(Page(Settings(keys::peripheral::kPageState, {{258, 6}}, Letter("Bond")),
                                Settings(keys::peripheral::kPageState, {{257, 3}})));
  ASSERT_NE(first.Find(38), nullptr);
  EXPECT_EQ(first.Find(38)->values, std::vector<double>{3});
  ASSERT_NE(first.Find(39), nullptr);
  EXPECT_EQ(first.Find(39)->type, 0xC8);
  // The decoder gives an array as one number per element, so the text is put together again from
  // its character codes.
  EXPECT_EQ(std::string(first.Find(39)->values.begin(), first.Find(39)->values.end()), "Bond");
  ASSERT_NE(first.Find(37), nullptr);
  EXPECT_EQ(first.Find(37)->type, 0xC8);
  EXPECT_EQ(std::string(first.Find(37)->values.begin(), first.Find(37)->values.end()), "LETTER");
  // Attribute 37 carries a size by name and 47 a size by dimensions. A page has one or the other:
  // the custom page below has 47 and lacks 37.
  EXPECT_EQ(first.Find(47), nullptr);
  // EndPage carries the copies of the page settings.
  channel_.ClearBytes();

  // Same tray, same type: neither again; an empty type name writes no MediaType.
  Record second = beginPage(Page(Settings(keys::peripheral::kPageState, {{258, 6}}, Letter(""))));
  // The generator remembers the tray from the page before and leaves the attribute out when it is
  // the same. The size name is written for each page, changed or not.
  EXPECT_EQ(second.Find(38), nullptr);
  EXPECT_EQ(second.Find(39), nullptr);
  ASSERT_NE(second.Find(37), nullptr);

  // A change of tray on page 3 writes MediaSource again; landscape custom paper of 8.5 x 14
  // inches goes out as a custom size in inches, turned.
  GMedia* custom = new GMedia(RWCString("Custom"), GPoint16{5100, 8400}, GPoint16{4900, 8200}, GPoint16{100, 100}, 0,
                              0x4000 + 3, 600, 600, 259);
  std::vector<Record> page3 = Page(Settings(keys::peripheral::kPageState, {{258, 1}, {265, 270}}, custom));
  Record third = beginPage(page3);
  ASSERT_NE(third.Find(38), nullptr);
  EXPECT_EQ(third.Find(38)->values, std::vector<double>{4});
  ASSERT_NE(third.Find(40), nullptr);
  // Setting 265 with 270 becomes 3 in attribute 40. Pages without that setting carry 0 there, seen
  // as C0 00 F8 28 in the expected bytes of the other tests.
  EXPECT_EQ(third.Find(40)->values, std::vector<double>{3});
  ASSERT_NE(third.Find(47), nullptr);
  EXPECT_EQ(third.Find(47)->type, 0xD5);
  // 8400 / 600 = 14 and 5100 / 600 = 8.5, with the longer side first because the page is turned.
  // Both numbers are exact in binary, so comparing for equality is sound.
  EXPECT_EQ(third.Find(47)->values, (std::vector<double>{14.0, 8.5}));
  ASSERT_NE(third.Find(48), nullptr);
  EXPECT_EQ(third.Find(48)->values, std::vector<double>{0});
  EXPECT_EQ(third.Find(37), nullptr);
}

TEST_F(TamselJob, EndPageCarriesTheCopies) {
  Make();
  StartJob();
  // The page starts without a copies setting and only the end state holds 3, which shows that the
  // count is read when the page ends.
  std::vector<Record> records =
      Page(Settings(keys::peripheral::kPageState, {}), Settings(keys::peripheral::kPageState, {{257, 3}}));
  ASSERT_FALSE(records.empty());
  // The copies are those of the page state when the page ends.
  const Record& end = records.back();
  EXPECT_EQ(end.tag, 0x44);
  ASSERT_NE(end.Find(49), nullptr);
  EXPECT_EQ(end.Find(49)->type, 0xC1);
  EXPECT_EQ(end.Find(49)->values, std::vector<double>{3});
}

TEST_F(TamselJob, DeviceHalftoneSettingWritesItsVendorUnique) {
  Make();
  StartJob(Settings(keys::peripheral::kDocumentState, {{900, 5}}));
  generator_->Flush();
  // Setting 900 adds one more operator after the data source, already at the document start. Its
  // value 5 appears in the bytes C0 05.
  const std::string expected =
      kHeader + kSession + kOpenDataSource + std::string("\xC2\x02\x20\x78\x71\xF8\x91\xC0\x05\xF8\x93\x46", 12);
  EXPECT_EQ(channel_.Bytes(), expected);
}

struct HalftoneRow {
  MatrixOptions matrix;
  std::string before;  // what comes before BeginPage's attributes
  std::string after;   // between BeginPage and SetClipMode
};

TEST_F(TamselJob, HalftoneChoicesOfThePageStart) {
  const std::string plane18 = std::string("\xC2\x08\x20\x78\x71\xF8\x91\x46", 8);
  const std::string plane22 = std::string("\xC2\x09\x20\x78\x71\xF8\x91\x46", 8);
  // SetHalftoneMethod: DitherMatrixSize (2, 2), depth 2, data type 0, then the four thresholds as
  // one block.
  const std::string method = std::string("\xD1\x02\x00\x02\x00\xF8\x32\xC0\x02\xF8\x33\xC0\x00\xF8\x22\x6D", 16) +
                             std::string("\xFB\x04\x0A\x14\x1E\x28", 6);
  // Of the matrices without flags, type 2 gives a vendor unique on planes 18 and 22 but not on 19,
  // and type 1 gives nothing on plane 18. The last row differs from the first in its flags alone
  // and moves the choice behind BeginPage.
  const HalftoneRow rows[] = {
      {{2, 18, 0}, plane18, ""}, {{2, 22, 0}, plane22, ""}, {{2, 19, 0}, "", ""},
      {{1, 18, 0}, "", ""},      {{2, 18, 1}, "", method},
  };
  for (const HalftoneRow& row : rows) {
    // Packs the row into one number for the failure message: plane 18, type 2, flags 1 gives 1800
    // + 20 + 1 = 1821.
    SCOPED_TRACE(int(row.matrix.plane) * 100 + row.matrix.type * 10 + int(row.matrix.flags));
    // Needed for every row, since StartJob keeps a generator that already exists and would go on
    // with the matrix of the row before.
    Make(row.matrix);
    // The matrix is picked by the document's type and plane.
    StartJob(Settings(keys::peripheral::kDocumentState, {{325, row.matrix.type}, {910, row.matrix.plane}}));
    (void)Page(Settings(keys::peripheral::kPageState, {}));
    EXPECT_EQ(channel_.Bytes(),
              row.before + std::string("\xC0\x00\xF8\x28\x43", 5) + row.after + kSetClipMode + kEndPage);
    channel_.ClearBytes();
  }
}

TEST_F(TamselJob, NoMatchingMatrixLeavesTheJobGoing) {
  Make();
  // No matrix of type 2 exists: no halftone choice, and the job goes on.
  StartJob(Settings(keys::peripheral::kDocumentState, {{325, 2}}));
  EXPECT_EQ(generator_->GetDitherMatrix(), nullptr);
  (void)Page(Settings(keys::peripheral::kPageState, {}));
  EXPECT_EQ(channel_.Bytes(), std::string("\xC0\x00\xF8\x28\x43", 5) + kSetClipMode + kEndPage);
}

TEST_F(TamselJob, ManualDuplexBreakEndsTheChannelsJobPart) {
  Make();
  StartJob();
  generator_->Flush();
  channel_.ClearBytes();
  const uint32_t stateBefore = channel_.GetState();
  ASSERT_EQ(StatusOf(new GManualDuplexFirstHalf), kStatusOk);
  // The block is 3 + 120 + 3 = 126 bytes. The 0x78 in front of the text is its length, 120, so the
  // two must change together.
  std::string expected = "\xC8\xC0\x78" + std::string(120, 'H') + "\xF8\x81\x47";
  EXPECT_EQ(channel_.Bytes(), expected);
  EXPECT_EQ(channel_.Bytes().size(), 126u);
  // Beyond the comment operator in the stream, the break must also reach the channel, which shows
  // as a change of its state.
  EXPECT_NE(channel_.GetState(), stateBefore);
  pclxl_test::Options options;
  options.header = false;
  Decoded decoded = Decode(channel_.Bytes(), options);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.Tags(), std::vector<uint8_t>{0x47});
}

TEST_F(TamselJob, PassThroughOnlyForThisGenerator) {
  Make();
  StartJob();
  const uint8_t data[] = {1, 2, 3};
  ASSERT_EQ(StatusOf(new GPassThroughCommand(data, 3, GTamselId)), kStatusOk);
  // What was buffered goes first; then the PassThrough operator with the data as its block.
  EXPECT_EQ(channel_.Bytes(), kHeader + kSession + kOpenDataSource + std::string("\xBF\xFB\x03\x01\x02\x03", 6));
  channel_.ClearBytes();
  // A block addressed to another id is no error: the status is fine and the data is dropped. The
  // flush that follows makes sure that nothing is waiting in the buffer either.
  ASSERT_EQ(StatusOf(new GPassThroughCommand(data, 3, 768)), kStatusOk);
  generator_->Flush();
  EXPECT_EQ(channel_.Bytes(), "");
}

TEST_F(TamselJob, PollsOnTheScheduleOfTheByteCount) {
  Make();
  StartJob();
  channel_.polls = 0;
  channel_.pollCounts.clear();
  const uint32_t before = channel_.GetByteCount();
  ASSERT_EQ(before, 0u);  // nothing flushed yet
  const std::vector<uint8_t> full(8192, 0x41);
  std::vector<int> polled;
  for (int flush = 1; flush <= 25; ++flush) {
    const int polls = channel_.polls;
    // Writing directly makes each call one flush of exactly 8192 bytes, independent of the
    // generator's own buffering. After call 12, 98304 of these bytes are out, and call 25 brings
    // them to 204800.
    ASSERT_EQ(generator_->WriteToChannel(full.data(), int32_t(full.size())), kStatusOk);
    // Comparing the counter before and after records the number of the call once, even if that
    // call polled more than once.
    if (channel_.polls != polls) polled.push_back(flush);
  }
  EXPECT_EQ(polled, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 25}));
}

TEST_F(TamselJob, ChannelFailingOnTheSecondFlushIsReportedOnce) {
  Make();
  StartJob();
  // The first flush (the document start's bytes, at the first page end) gets through; the
  // second does not.
  (void)Page(Settings(keys::peripheral::kPageState, {}));
  const size_t written = channel_.Bytes().size();
  channel_.SetWriteLimit(2);
  // Still succeeds, because a page start just fills the buffer. The failure shows at the page end,
  // which flushes.
  EXPECT_EQ(StatusOf(new GPageStart(Settings(keys::peripheral::kPageState, {}), 0)), kStatusOk);
  EXPECT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kChannelWriteFailed);
  // With the limit gone the channel would accept data again, so the silence checked below comes
  // from the generator having given up on the job.
  channel_.ClearWriteLimit();
  const std::string after = channel_.Bytes();
  EXPECT_LE(after.size(), written + 2);
  // Later operations answer 0 and write nothing, pass-through included.
  const uint8_t data[] = {9};
  EXPECT_EQ(StatusOf(new GPassThroughCommand(data, 1, GTamselId)), kStatusOk);
  EXPECT_EQ(StatusOf(new GPageStart(Settings(keys::peripheral::kPageState, {}), 0)), kStatusOk);
  EXPECT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  EXPECT_EQ(StatusOf(new GDocumentEnd), kStatusOk);
  EXPECT_EQ(channel_.Bytes(), after);
}

TEST_F(TamselJob, StoredFormRoundTrip) {
  Make();
  // Equal to a copy and to the generator read back from its stored form.
  GTamsel copy(*generator_);
  EXPECT_TRUE(copy.IsEqualTo(generator_));
  EXPECT_TRUE(copy.Writer().HasStream());
  for (const auto& back : roundtrip::ThroughEveryForm(*generator_)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(generator_));
  }
  // Now the generator is stored in the middle of a job. The checks are on the resolution, the
  // colour output and the stream, not on full equality as before.
  StartJob(Settings(keys::peripheral::kDocumentState, {{296, 0}}));
  for (const auto& back : roundtrip::ThroughEveryForm(*generator_)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetResolutionX(), 600);
    EXPECT_EQ(back->GetResolutionY(), 600);
    EXPECT_EQ(back->GetColourOutput(), 1);
    // The restored generator writes through a stream of its own.
    EXPECT_TRUE(back->Writer().HasStream());
  }
}

TEST_F(TamselJob, KindTestAndControlCharacter) {
  Make();
  for (RWClassID id : {767, 765, 770, 760, 753, 751}) EXPECT_TRUE(generator_->IsKindOf(RWClassID(id))) << id;
  for (RWClassID id : {788, 768, 766, 0}) EXPECT_FALSE(generator_->IsKindOf(RWClassID(id))) << id;
  EXPECT_EQ(generator_->isA(), 767);
  // For this generator "!" counts as a control character, while the escape character in the next
  // check does not.
  EXPECT_EQ(generator_->ContainsControlChar(RWCString("a!b")), 1);
  // The literal is split because a hex escape takes in every hex digit that follows: written
  // together, \x1bb would be read as one escape and not as escape plus b.
  EXPECT_EQ(generator_->ContainsControlChar(RWCString("a\x1b"
                                                      "b")),
            0);
}

TEST_F(TamselJob, ProtocolLevelComesFromTheConfiguration) {
  Make();
  uint16_t level = 0;
  uint16_t revision = 0;
  generator_->GetProtocolLevel(&level, &revision);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(revision, 1);
  EXPECT_TRUE(generator_->IsProtocolAtLeast(2, 1));
  // The class decides first: 2 is above 1, so revision 9 does not matter. Revisions count when the
  // classes are equal, as in the failing check of 2.2 against 2.1.
  EXPECT_TRUE(generator_->IsProtocolAtLeast(1, 9));
  EXPECT_FALSE(generator_->IsProtocolAtLeast(2, 2));
  EXPECT_FALSE(generator_->IsProtocolAtLeast(3, 0));
  // Without 561 and 562: class 2, revision 0.
  GTamsel bare(RWCString("PCLXL"), nullptr, new GConfiguration(keys::peripheral::kConfiguration),
               keys::peripherals::kGenerator);
  // The variables still hold 2 and 1 from above, so the revision of 0 shows that the call really
  // writes its result.
  bare.GetProtocolLevel(&level, &revision);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(revision, 0);
}

}  // namespace
