// Page set-up of the PCL 5e generator, one job per case on a borrowed capturing channel: duplex,
// paper source, media types, custom papers, negative top offsets, the logical-page block, a
// page without a medium, write failures, pass-through data and the manual-duplex first half.
#include "engine/core/attribute_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/pass_through.h"
#include "engine/services/memory_channel.h"
#include "tests/pcl5e/pcl5e_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kJobStart =
    "\x1b"
    "E"
    "\x1b&u600D"
    "\x1b*t600R";
// A portrait Letter page from the orientation on: the page number, the size code, default
// offsets, the dither phase, the frame and the cursor at the top margin.
const std::string kLetterPage =
    "\x1b&l0O"
    "\x1b&a0P"
    "\x1b&l2A"
    "\x1b&l0u0Z"
    "\x1b&l0E"
    "\x1b*p1x14Y"
    "\x1b*pR"
    "\x1b*c5880x7680Y"
    "\x1b*p0x100Y"
    "\x1b*c0T";
const std::string kPageEnd = "\x1b&l1X\x0c";

class Pcl5ePage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk); }

  GPcl5e* Make(const Pcl5eRigOptions& options = {}) {
    generator_ = new GPcl5e(RWCString("PCL"), nullptr, MakePcl5eConfiguration(options), keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
    return generator_;
  }
  GCountedHandle Send(GCommand* command) {
    GCountedHandle handle(command);
    return GCountedHandle(generator_->ProcessCommand(command));
  }
  // Starts the job with the document settings and forgets its bytes.
  void StartJob(GState* document = nullptr) {
    if (!generator_) Make();
    GDocumentStart* start = document ? new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document)
                                     : new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
    start->SetChannel(&channel_);
    GCountedHandle answer = Send(start);
    ASSERT_FALSE(IsA<GErrorCommand>(answer.Get()));
    generator_->Flush();
    EXPECT_EQ(channel_.Bytes(), kJobStart);
    channel_.ClearBytes();
  }
  // One page start with the page settings; answers the bytes it wrote.
  std::string StartPage(GState* page) {
    channel_.ClearBytes();
    GCountedHandle answer = Send(new GPageStart(page, 0));
    EXPECT_FALSE(IsA<GErrorCommand>(answer.Get()));
    generator_->Flush();
    std::string bytes = channel_.Bytes();
    channel_.ClearBytes();
    return bytes;
  }
  void EndPage() {
    GCountedHandle answer = Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
    EXPECT_FALSE(IsA<GErrorCommand>(answer.Get()));
    channel_.ClearBytes();
  }
  static GState* Settings(int32_t key, std::initializer_list<std::pair<int32_t, int16_t>> values,
                          GMedia* media = nullptr) {
    GState* state = new GState(key);
    for (auto& value : values) state->AddChild(new GValueAttribute(value.second, value.first));
    if (media) state->AddChild(media);
    return state;
  }

  GMemoryChannel channel_;
  GPcl5e* generator_ = nullptr;
  GCountedHandle holder_;
};

struct DuplexRow {
  int16_t document;
  int16_t page;
  const char* command;
};

// A document start the filters left one-sided (the job header's DUPLEX=OFF) bounds every page:
// a page held before the manual-duplex filter settled the job carries the job's own duplex.
TEST_F(Pcl5ePage, DuplexValues) {
  const DuplexRow rows[] = {
      {0, 0, ""},         {0, 1, ""},         {0, 2, ""},         {0, 3, ""},
      {1, 1, ""},  // recorded at job start without output
      {1, 0, "\x1b&l0S"}, {1, 2, "\x1b&l2S"}, {2, 1, "\x1b&l1S"}, {2, 3, "\x1b&l0S"},
  };
  for (const DuplexRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.document << " " << row.page);
    Make();
    StartJob(Settings(keys::peripheral::kDocumentState, {{keys::document::kDuplex, row.document}}));
    EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {{keys::document::kDuplex, row.page}}, MakeLetter())),
              row.command + kLetterPage);
  }
}

TEST_F(Pcl5ePage, DuplexNeverSentWithCapability11) {
  Make({{11}, {}, {}});
  StartJob();
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {{keys::document::kDuplex, 1}}, MakeLetter())),
            kLetterPage);
}

struct SourceRow {
  std::vector<std::pair<int16_t, int16_t>> map;
  int16_t tray;
  const char* command;
};

TEST_F(Pcl5ePage, PaperSourceBytes) {
  const SourceRow rows[] = {
      {{{6, 4}, {1, 1}}, 6, "\x1b&l4H"},
      {{{6, 4}, {1, 1}}, 1, "\x1b&l1H"},
      {{{6, 4}, {1, 1}}, 9, "\x1b&l7H"},  // not in the map
      {{}, 6, "\x1b&l7H"},                // no map at all
  };
  for (const SourceRow& row : rows) {
    SCOPED_TRACE(row.tray);
    Make({{}, row.map, {}});
    StartJob();
    EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {{keys::job::kSource, row.tray}}, MakeLetter())),
              row.command + kLetterPage);
    EndPage();
    // The same source again is not repeated.
    EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {{keys::job::kSource, row.tray}}, MakeLetter())),
              std::string("\x1b&l0O\x1b&a0P") + "\x1b&l0u0Z" + kLetterPage.substr(22));
  }
}

TEST_F(Pcl5ePage, MediaTypeByNumberFromTheList) {
  Make({{}, {}, {{3, "Transparency"}, {5, "Labels"}}});
  StartJob();
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter(keys::document::kMedium, "Labels"))),
            "\x1b&l0O"
            "\x1b&l5M" +
                kLetterPage.substr(5));
}

TEST_F(Pcl5ePage, MediaTypeMissingFromTheListGoesByName) {
  Make({{}, {}, {{3, "Transparency"}}});
  StartJob();
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter(keys::document::kMedium, "Labels"))),
            "\x1b&l0O"
            "\x1b&n7WdLabels" +
                kLetterPage.substr(5));
}

// A name is the user's text: its bytes are the command's data, as many as its count says, and
// none of them is read as a template ("#HH", "%") or reaches the printer outside the data.
TEST_F(Pcl5ePage, MediaTypeNameIsCountedDataWhateverItHolds) {
  struct Case {
    const char* name;
    const char* command;
  };
  const Case cases[] = {
      {"Card #2 heavy", "\x1b&n14WdCard #2 heavy"},
      {"50% Recycled", "\x1b&n13Wd50% Recycled"},
      {"%%-12345X", "\x1b&n10Wd%%-12345X"},
      {"Plain#1B%%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT#0D#0A",
       "\x1b&n54WdPlain#1B%%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT#0D#0A"},
      {"a\x1b%-12345X\r\n", "\x1b&n13Wda\x1b%-12345X\r\n"},
      {"\xe5\x8e\x9a\xe7\xba\xb8", "\x1b&n7Wd\xe5\x8e\x9a\xe7\xba\xb8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    StartJob();
    EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter(keys::document::kMedium, c.name))),
              std::string("\x1b&l0O") + c.command + kLetterPage.substr(5));
    EndPage();
  }
}

TEST_F(Pcl5ePage, MediaTypeSentByNameWithoutTheList) {
  Make();
  StartJob();
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter(keys::document::kMedium, "Labels"))),
            "\x1b&l0O"
            "\x1b&n7WdLabels" +
                kLetterPage.substr(5));
  EndPage();
  // Sent once per job.
  std::string second =
      StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter(keys::document::kMedium, "Labels")));
  EXPECT_EQ(second.find("Labels"), std::string::npos);
}

// Custom 5 x 7 inch paper at 600 dpi: 3000 x 4200 dots, 3600 x 5040 decipoints.
const std::string kCustomStart =
    "\x1b&l0O"
    "\x1b&a0P";
const std::string kCustomSize = "\x1b&f3600i5040J";
const std::string kCustomCode = "\x1b&l101A";
// Margins of 100 dots: the frame of 2800 x 4000 dots.
const std::string kCustomRest =
    "\x1b&l0E"
    "\x1b*p1x14Y"
    "\x1b*pR"
    "\x1b*c3360x4800Y"
    "\x1b*p0x100Y"
    "\x1b*c0T";

TEST_F(Pcl5ePage, CustomPaperWithoutCapability10UsesOffsets) {
  Make();
  StartJob();
  // Page 1 (odd), portrait, half offsets: F = w, E = ph, D = (W - w - rx/6)/2 with the paper as
  // its own reference = -120/2, T = 0.
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {}, MakeCustom(100, 100, 100, 100))),
            kCustomStart + kCustomCode + "\x1b&f4800f3600G\x1b&l-60u0Z" + kCustomRest);
}

TEST_F(Pcl5ePage, CustomPaperFullOffsetsOnTheSecondPage) {
  Make({{4}, {}, {}});
  StartJob();
  StartPage(Settings(keys::peripheral::kPageState, {}, MakeCustom(100, 100, 100, 100)));
  EndPage();
  // The second page: the counter, made even for simplex and then counted, is odd again; full
  // offsets give D = 0.
  std::string bytes = StartPage(Settings(keys::peripheral::kPageState, {}, MakeCustom(100, 100, 100, 100)));
  EXPECT_NE(bytes.find("\x1b&f4800f3600G\x1b&l0u0Z"), std::string::npos) << bytes;
}

TEST_F(Pcl5ePage, CustomPaperWithCapability10SendsSizeAndLogicalPage) {
  Make({{10}, {}, {}});
  StartJob();
  // Margins of 100 dots differ from 600 / 4: the logical page moves to the printable area.  Every
  // length in decipoints: the left margin 120, the landscape offset 0 in portrait, orientation 0
  // and the zero byte, the 5 x 7 inch sheet as 3600 x 5040.
  const std::string block(
      "\x1b&a10W"
      "\x00\x78"
      "\x00\x00"
      "\x00"
      "\x00"
      "\x0e\x10"
      "\x13\xb0",
      16);
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {}, MakeCustom(100, 100, 100, 100))),
            kCustomStart + kCustomSize + kCustomCode + block + kCustomRest);
}

TEST_F(Pcl5ePage, CustomPaperWithCapability10AndUsualMarginsHasNoBlock) {
  Make({{10}, {}, {}});
  StartJob();
  // 150-dot side margins: dither phase 4 - (149 mod 4) = 3; frame 2700 x 4000 dots.
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {}, MakeCustom(150, 100, 150, 100))),
            kCustomStart + kCustomSize + kCustomCode +
                "\x1b&l0E"
                "\x1b*p3x14Y"
                "\x1b*pR"
                "\x1b*c3240x4800Y"
                "\x1b*p0x100Y"
                "\x1b*c0T");
}

struct OffsetRow {
  uint32_t capability;
  int16_t degrees;
  const char* command;
};

TEST_F(Pcl5ePage, NegativeTopOffsets) {
  // Landscape Letter: the medium turned to 6600 x 5100 dots.
  const std::string landscape =
      "\x1b&l1O"
      "\x1b&a0P"
      "\x1b&l2A"
      "\x1b&l0u0Z"
      "\x1b&l0E"
      "\x1b*p1x14Y"
      "\x1b*pR"
      "\x1b*c7680x5880Y"
      "\x1b*p0x100Y"
      "\x1b*c0T";
  const OffsetRow rows[] = {
      {5, 0, "\x1b&l-120Z"},  {7, 0, "\x1b&l-120Z"}, {6, 0, ""}, {5, 90, "\x1b&l-120Z"},
      {6, 90, "\x1b&l-120Z"}, {7, 90, ""},           {0, 0, ""},
  };
  for (const OffsetRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.capability << " " << row.degrees);
    Make({{row.capability}, {}, {}});
    StartJob();
    EXPECT_EQ(
        StartPage(Settings(keys::peripheral::kPageState, {{keys::document::kOrientation, row.degrees}}, MakeLetter())),
        (row.degrees ? landscape : kLetterPage) + row.command);
  }
}

TEST_F(Pcl5ePage, LogicalPageBlock) {
  // With the flag the logical page is the whole sheet: offsets 0, the orientation and the zero
  // byte, the Letter sheet as it is fed, 8.5 x 11 inches = 6120 x 7920 decipoints, in portrait
  // and in landscape; the GL/2 frame is anchored at the printable corner (100, 100).
  struct Row {
    int16_t degrees;
    char code;
    std::string before;
    std::string frame;
  };
  const Row rows[] = {
      {0, 0,
       "\x1b&l0O"
       "\x1b&a0P"
       "\x1b&l2A"
       "\x1b&l0u0Z"
       "\x1b&l0E"
       "\x1b*p1x14Y"
       "\x1b*pR",
       "\x1b*c5880x7680Y"},
      {90, 1,
       "\x1b&l1O"
       "\x1b&a0P"
       "\x1b&l2A"
       "\x1b&l0u0Z"
       "\x1b&l0E"
       "\x1b*p1x14Y"
       "\x1b*pR",
       "\x1b*c7680x5880Y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.degrees);
    Make();
    StartJob(Settings(keys::peripheral::kDocumentState, {{keys::document::kEdgeToEdge, 1}}));
    const std::string block = std::string(
                                  "\x1b&a10W"
                                  "\x00\x00"
                                  "\x00\x00",
                                  10) +
                              row.code +
                              std::string(
                                  "\x00"
                                  "\x17\xe8"
                                  "\x1e\xf0"
                                  "\x1b&l0E\x1b&a0L",
                                  15);
    EXPECT_EQ(
        StartPage(Settings(keys::peripheral::kPageState, {{keys::document::kOrientation, row.degrees}}, MakeLetter())),
        row.before + block + row.frame +
            "\x1b*p100x100Y"
            "\x1b*c0T");
  }
}

TEST_F(Pcl5ePage, PageWithoutMediumTakesTheJobsMedium) {
  Make();
  StartJob(Settings(keys::peripheral::kDocumentState, {}, MakeLetter()));
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {})), kLetterPage);
}

TEST_F(Pcl5ePage, WithoutSizeMapTheOrientationStillGoesOut) {
  Pcl5eRigOptions options;
  options.sizeMap = false;
  Make(options);
  StartJob();
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter())),
            "\x1b&l0O"
            "\x1b&l0E"
            "\x1b*p1x14Y"
            "\x1b*pR"
            "\x1b*c5880x7680Y"
            "\x1b*p0x100Y"
            "\x1b*c0T");
}

TEST_F(Pcl5ePage, PageWithNoMediumAnywhere) {
  Make();
  StartJob();
  EXPECT_EQ(StartPage(Settings(keys::peripheral::kPageState, {})),
            "\x1b&l0E"
            "\x1b*p1x14Y"
            "\x1b*pR"
            "\x1b*p0x0Y"
            "\x1b*c0T");
}

TEST_F(Pcl5ePage, CopiesAtPageEnd) {
  Make();
  StartJob();
  StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter()));
  GCountedHandle answer = Send(new GPageEnd(Settings(keys::peripheral::kPageState, {{keys::page::kCopies, 3}}), 0));
  EXPECT_FALSE(IsA<GErrorCommand>(answer.Get()));
  EXPECT_EQ(channel_.Bytes(), "\x1b&l3X\x0c");
}

// A child stage that notes the generator's phase when a page starts and ends.
constexpr RWClassID PhaseWatcherId = 30789;
class PhaseWatcher : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(PhaseWatcher);
  PhaseWatcher() = default;
  uint32_t GetPageFlags() override { return 0; }
  GStatus StartPage(GPageStart*) override { return Note("start"); }
  GStatus EndPage(GPageEnd*) override { return Note("end"); }
  GStatus Note(const char* what) {
    const GPeripheral* generator = GetParents().empty() ? nullptr : GetParents().front();
    seen += std::string(what) + (generator && generator->IsInPage() ? " in page;" : " not in page;");
    return kStatusOk;
  }
  std::string seen;
};
TRV_DEFINE_CLASS(PhaseWatcher, GPeripheral);

TEST_F(Pcl5ePage, ChildrenSeePageEndsFirstAndOtherCommandsAfter) {
  Make();
  PhaseWatcher* watcher = new PhaseWatcher;
  generator_->AddChild(watcher);
  StartJob();
  StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter()));
  EndPage();
  EXPECT_EQ(watcher->seen, "start in page;end in page;");
  EXPECT_EQ(generator_->GetPhase(), kPhaseDocument);
}

TEST_F(Pcl5ePage, FailedWriteIsReportedOnce) {
  Make();
  StartJob();
  channel_.SetWriteLimit(4);
  StartPage(Settings(keys::peripheral::kPageState, {}, MakeLetter()));
  GCountedHandle end = Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  GErrorCommand* error = DynCast<GErrorCommand>(end.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), kChannelWriteFailed);
  channel_.ClearWriteLimit();
  channel_.ClearBytes();
  // Writing stays off for the rest of the document; the failure is not reported again.
  GCountedHandle documentEnd = Send(new GDocumentEnd);
  EXPECT_FALSE(IsA<GErrorCommand>(documentEnd.Get()));
  EXPECT_EQ(channel_.Bytes(), "");
}

TEST_F(Pcl5ePage, PassThroughOnlyForThisGenerator) {
  Make();
  StartJob();
  const uint8_t data[] = {'R', 'A', 'W'};
  generator_->Writer().Template("#1B&l0E");
  EXPECT_EQ(generator_->TakeWriteError(), kStatusOk);
  Send(new GPassThroughCommand(data, 3, 767));
  EXPECT_EQ(channel_.Bytes(), "");
  Send(new GPassThroughCommand(data, 3, GPcl5eId));
  EXPECT_EQ(channel_.Bytes(), "\x1b&l0ERAW");
}

TEST_F(Pcl5ePage, ManualDuplexFirstHalfPadsWithZeros) {
  Make();
  StartJob();
  EXPECT_EQ(generator_->EndManualDuplexFirstHalf(nullptr), kStatusOk);
  EXPECT_EQ(channel_.Bytes(), std::string(200, '\0'));
  EXPECT_EQ(channel_.GetState(), kChannelOpen);
}

TEST_F(Pcl5ePage, RawJobStringsAtStartAndEnd) {
  Make();
  GState* document = new GState(keys::peripheral::kDocumentState);
  GAttributeComposite* strings = new GAttributeComposite(keys::document::kRawJobStrings);
  strings->AddChild(new GStringAttribute("\x1b%-12345X@PJL\r\n", 0));
  document->AddChild(strings);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
  start->SetChannel(&channel_);
  Send(start);
  // The job start is flushed ahead of the strings.
  EXPECT_EQ(channel_.Bytes(), kJobStart + "\x1b%-12345X@PJL\r\n");
  channel_.ClearBytes();
  Send(new GDocumentEnd);
  EXPECT_EQ(channel_.Bytes(), "\x1b%-12345X@PJL\r\n");
}

TEST_F(Pcl5ePage, NoDitherMatrixForTheResolution) {
  Make();
  GState* document = new GState(keys::peripheral::kDocumentState);
  GState* resolution =
      Settings(keys::document::kResolution, {{keys::resolution::kX, 300}, {keys::resolution::kY, 300}});
  document->AddChild(resolution);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
  start->SetChannel(&channel_);
  GCountedHandle answer = Send(start);
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), kStatusNoDitherMatrix);
  EXPECT_EQ(channel_.Bytes(), "");
}

}  // namespace
