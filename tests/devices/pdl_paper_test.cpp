// The PDL device's paper over the real printer model: the medium of a paper code at the job's
// resolution and orientation, the printer's margins, the medium that replaces the paper code
// in the document and page settings, and the page scale asked of the tree.
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/configuration.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/string_attribute.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/transform.h"
#include "engine/services/error_report.h"
#include "tests/support/pdl_test_device.h"
#include "tools/lib/c9100_parts.h"
#include "tools/lib/corvane9100.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int16_t kUnknownPaper = 0x3FF0;

class ModelPaper : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
    device_.SetConfiguration(model->FindByKey(keys::datafile::kPeripheralTree)->DeepCopy());
    ASSERT_NE(device_.GetPrinterAttributes(), nullptr);
  }
  // The job's orientation, resolution (both axes) and paper; a negative resolution leaves it out.
  void SetJob(int16_t orientation, int16_t dpi, int16_t paper) {
    device_.SetDocumentSetting(new GValueAttribute(orientation, keys::document::kOrientation));
    device_.SetDocumentSetting(new GValueAttribute(paper, keys::document::kPaperCode));
    if (dpi < 0) {
      delete device_.GetJobSettings()
          ->FindByKey(keys::settings::kDocument)
          ->RemoveDescendantByKey(keys::document::kResolution);
      return;
    }
    GAttributeComposite* resolution = new GAttributeComposite(keys::document::kResolution);
    resolution->AddChild(new GValueAttribute(dpi, keys::resolution::kX));
    resolution->AddChild(new GValueAttribute(dpi, keys::resolution::kY));
    device_.SetDocumentSetting(resolution);
  }
  void SetPrinterValue(int32_t key, int16_t value) {
    auto* attribute = DynCast<GValueAttribute>(device_.GetPrinterAttributes()->FindByKey(key));
    ASSERT_NE(attribute, nullptr) << key;
    attribute->SetValue(value);
  }
  // The job's custom size (tenths of a millimetre) and one user custom medium, 4 x 6 inches.
  void AddCustomSizes() {
    device_.SetJobValue(keys::document::kCustomWidth, 1000);
    device_.SetJobValue(keys::document::kCustomLength, 1500);
    GAttributeComposite* customs = new GAttributeComposite(keys::settings::kCustomSizes);
    customs->AddChild(new GCustomMediaSize(16385, "Card", kMediaUnitHundredthInch, 400, 600));
    device_.GetJobSettings()->AddChild(customs);
  }

  TestPdlDevice device_;
};

struct MediaCase {
  const char* name;
  int16_t code;
  int16_t orientation;
  int16_t dpi;
  int16_t printerMargins;  // job attribute 442
  GPoint16 paper;
  GPoint16 origin;
  GPoint16 printable;
  int16_t paperId;
};

// Expected values worked out by hand: Letter is 8.5 x 11 inches; the model's margins are
// 1/6 inch (1667/10000) on every side of its media and single margins; the printer margins of
// the test are 2500/10000 inch across (501) and 5000/10000 inch down (502).  The job's custom
// size of 100 x 150 mm is 39370 x 59055 in 1/10000 inch (halves rounded up), so 2362 x 3543
// dots at 600 dpi.
const MediaCase kMediaCases[] = {
    {"Letter portrait", corvane9100::kLetter, 0, 600, 0, {5100, 6600}, {100, 100}, {4900, 6400}, 1},
    {"Letter landscape", corvane9100::kLetter, 90, 600, 0, {6600, 5100}, {100, 100}, {6400, 4900}, 1},
    {"Letter at 300 dpi", corvane9100::kLetter, 0, 300, 0, {2550, 3300}, {50, 50}, {2450, 3200}, 1},
    {"Letter, printer margins", corvane9100::kLetter, 0, 600, 1, {5100, 6600}, {150, 300}, {4800, 6000}, 1},
    {"Letter landscape, printer margins turned",
     corvane9100::kLetter,
     90,
     600,
     1,
     {6600, 5100},
     {300, 150},
     {6000, 4800},
     1},
    {"job custom size", kJobCustomPaperCode, 0, 600, 0, {2362, 3543}, {100, 100}, {2162, 3343}, 0x4000},
    {"job custom size landscape", kJobCustomPaperCode, 90, 600, 0, {3543, 2362}, {100, 100}, {3343, 2162}, 0x4000},
    {"job custom size keeps its margins",
     kJobCustomPaperCode,
     0,
     600,
     1,
     {2362, 3543},
     {100, 100},
     {2162, 3343},
     0x4000},
    {"user custom medium", 16385, 0, 600, 0, {2400, 3600}, {100, 100}, {2200, 3400}, 0x4000},
    {"user custom medium, printer margins", 16385, 0, 600, 1, {2400, 3600}, {150, 300}, {2100, 3000}, 0x4000},
};

TEST_F(ModelPaper, MediaOfPaperCodesAtTheJobsResolutionAndOrientation) {
  SetPrinterValue(keys::printer::kMarginAcross, 2500);
  SetPrinterValue(keys::printer::kMarginDown, 5000);
  AddCustomSizes();
  for (const MediaCase& c : kMediaCases) {
    SetJob(c.orientation, c.dpi, c.code);
    device_.SetJobValue(442, c.printerMargins);
    std::unique_ptr<GMedia> media(device_.GetMediaInfo(c.code));
    ASSERT_NE(media, nullptr) << c.name;
    EXPECT_EQ(media->GetPaperSize().x, c.paper.x) << c.name;
    EXPECT_EQ(media->GetPaperSize().y, c.paper.y) << c.name;
    EXPECT_EQ(media->GetPrintableOrigin().x, c.origin.x) << c.name;
    EXPECT_EQ(media->GetPrintableOrigin().y, c.origin.y) << c.name;
    EXPECT_EQ(media->GetPrintableSize().x, c.printable.x) << c.name;
    EXPECT_EQ(media->GetPrintableSize().y, c.printable.y) << c.name;
    EXPECT_EQ(media->GetPaperId(), c.paperId) << c.name;
    EXPECT_EQ(media->GetOrientation(), c.orientation) << c.name;
    EXPECT_EQ(media->GetResolutionX(), static_cast<uint16_t>(c.dpi)) << c.name;

    // The same medium asked with an explicit resolution and orientation.
    std::unique_ptr<GMedia> area(device_.GetPrintableArea(c.code, c.dpi, c.dpi, c.orientation));
    ASSERT_NE(area, nullptr) << c.name;
    EXPECT_TRUE(area->IsEqualTo(media.get())) << c.name;
  }
}

TEST_F(ModelPaper, NoMediumForUnknownPapersOrAJobWithoutResolution) {
  AddCustomSizes();
  struct Case {
    const char* name;
    int16_t code;
    int16_t dpi;
  } cases[] = {{"unknown paper code", kUnknownPaper, 600},
               {"resolution the pool lacks", corvane9100::kLetter, 450},
               {"user custom code the job lacks", 16390, 600},
               {"no resolution", corvane9100::kLetter, -1}};
  for (const Case& c : cases) {
    SetJob(0, c.dpi, c.code);
    EXPECT_EQ(std::unique_ptr<GMedia>(device_.GetMediaInfo(c.code)), nullptr) << c.name;
  }
  // A job custom size without its width and height.
  TestPdlDevice bare;
  bare.SetConfiguration(device_.GetConfiguration()->DeepCopy());
  EXPECT_EQ(std::unique_ptr<GMedia>(bare.GetPrintableArea(kJobCustomPaperCode, 600, 600, 0)), nullptr);
}

std::vector<ErrorReport>& Reports() {
  static std::vector<ErrorReport> reports;
  return reports;
}

void Observe(const ErrorReport& report) { Reports().push_back(report); }

TEST_F(ModelPaper, AJobPaperWithoutAMediumPrintsOnTheLocalesDefaultPaperAndIsReported) {
  Reports().clear();
  ErrorObserver previous = SetErrorObserver(&Observe);
  SetJob(90, 600, kUnknownPaper);
  std::unique_ptr<GMedia> media(device_.GetJobMedia(kUnknownPaper));
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->GetPaperId(), corvane9100::kLetter);
  EXPECT_EQ(media->GetPaperSize().x, 6600);  // turned like the job
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].errorId, kErrorNoMediumForPaper);
  EXPECT_EQ(Reports()[0].severity, kSeverityWarning);
  // The report says in words what the job does about it, naming the papers as the user does.
  EXPECT_EQ(Reports()[0].detail, "the printer has no paper number " + std::to_string(kUnknownPaper) +
                                     " at 600 dpi in landscape; the page is laid out on Letter instead");

  // Asked again in the same job (the surface, the document, each page), the device says nothing
  // more; the next job hears of it again.
  Reports().clear();
  EXPECT_NE(std::unique_ptr<GMedia>(device_.GetJobMedia(kUnknownPaper)), nullptr);
  EXPECT_TRUE(Reports().empty());
  device_.ResetJobState();

  // A paper the device has: no report.  Without a resolution there is no medium at all.
  SetJob(0, 600, corvane9100::kA4);
  EXPECT_NE(std::unique_ptr<GMedia>(device_.GetJobMedia(corvane9100::kA4)), nullptr);
  EXPECT_TRUE(Reports().empty());
  SetJob(0, -1, kUnknownPaper);
  EXPECT_EQ(std::unique_ptr<GMedia>(device_.GetJobMedia(kUnknownPaper)), nullptr);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].detail, "the printer has no paper number " + std::to_string(kUnknownPaper) +
                                     " in portrait; the page is laid out on the printer's default paper instead");
  device_.ResetJobState();

  // A custom size the job gives no sides for, and a paper the printer has only at other
  // resolutions, named as the user knows them.
  Reports().clear();
  SetJob(0, 600, kJobCustomPaperCode);
  EXPECT_NE(std::unique_ptr<GMedia>(device_.GetJobMedia(kJobCustomPaperCode)), nullptr);
  SetJob(0, 450, corvane9100::kA5);
  EXPECT_EQ(std::unique_ptr<GMedia>(device_.GetJobMedia(corvane9100::kA5)), nullptr);
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].detail,
            "the job asks for a custom paper size without its width and length; the page is laid out on Letter "
            "instead");
  EXPECT_EQ(Reports()[1].detail,
            "the printer has no A5 at 450 dpi in portrait; the page is laid out on the printer's default paper "
            "instead");
  SetErrorObserver(previous);
}

TEST_F(ModelPaper, PrinterMarginsReplaceTheMedium) {
  SetPrinterValue(keys::printer::kMarginAcross, 1000);
  SetPrinterValue(keys::printer::kMarginDown, 0);
  GMedia* media = new GMedia("Card", GPoint16{3000, 1000}, GPoint16{2800, 800}, GPoint16{100, 100}, 270, 7, 300, 600,
                             259, 4, "aux", "Bond");
  std::unique_ptr<GMedia> fresh(device_.ApplyPrinterMargins(media));
  ASSERT_NE(fresh, nullptr);
  // Turned by 270 degrees: 501 runs down the sheet (600 x 1000 / 10000 = 60 dots), 502 across.
  EXPECT_EQ(fresh->GetPrintableOrigin().x, 0);
  EXPECT_EQ(fresh->GetPrintableOrigin().y, 60);
  EXPECT_EQ(fresh->GetPrintableSize().x, 3000);
  EXPECT_EQ(fresh->GetPrintableSize().y, 880);
  EXPECT_EQ(fresh->GetName(), "Card");
  EXPECT_EQ(fresh->GetPaperId(), 7);
  EXPECT_EQ(fresh->GetKey(), 259);
  EXPECT_EQ(fresh->GetAuxId(), 4);
  EXPECT_EQ(fresh->GetMediaType(), "Bond");
  EXPECT_EQ(device_.ApplyPrinterMargins(nullptr), nullptr);

  // Margins wider than half the sheet leave no printable area rather than a negative one.
  SetPrinterValue(keys::printer::kMarginAcross, 30000);
  fresh.reset(device_.ApplyPrinterMargins(fresh.release()));
  EXPECT_EQ(fresh->GetPrintableSize().y, 0);
  // At the largest resolution the margin is held at the medium's largest value, not wrapped.
  fresh.reset(device_.ApplyPrinterMargins(
      new GMedia("Big", GPoint16{1000, 1000}, GPoint16{1000, 1000}, GPoint16{0, 0}, 0, 7, 65535, 65535, 259)));
  EXPECT_EQ(fresh->GetPrintableOrigin().x, 0x7FFF);
  EXPECT_EQ(fresh->GetPrintableSize().x, 0);
}

TEST_F(ModelPaper, ReorientingTakesTheDevicesMediumInTheOtherOrientation) {
  SetJob(0, 600, corvane9100::kLetter);
  std::unique_ptr<GMedia> media(device_.GetMediaInfo(corvane9100::kLetter));
  ASSERT_NE(media, nullptr);
  media->SetKey(keys::document::kMedium);
  ASSERT_EQ(device_.ReorientMedia(*media, 450), 1);
  EXPECT_EQ(media->GetOrientation(), 90);
  EXPECT_EQ(media->GetPaperSize().x, 6600);
  EXPECT_EQ(media->GetPaperSize().y, 5100);
  EXPECT_EQ(media->GetKey(), 259);
  media->SetPaperId(kUnknownPaper);
  EXPECT_EQ(device_.ReorientMedia(*media, 0), 0);
  EXPECT_EQ(media->GetOrientation(), 90);
}

// A saved custom paper or a form becomes a medium of the job's custom code: turned, it keeps
// its own size, whatever the job's custom size fields hold (here 100 x 150 mm, 2362 x 3543
// dots at 600 dpi).  Sizes by hand: 4 x 6 inches is 2400 x 3600 dots at 600 dpi; 139 x 229 mm
// is 54724 x 90157 in 1/10000 inch (halves rounded up), so 3283 x 5409 dots at 600 dpi and
// 6566 x 10818 at 1200; the model's margins of 1/6 inch are 100 dots at 600 dpi, 200 at 1200;
// the printer margins of the test, 2500/10000 inch across and 5000/10000 down, are 150 x 300
// dots at 600 dpi, exchanged when the medium is turned a quarter.
TEST_F(ModelPaper, ACustomMediumTurnsByItsOwnSize) {
  SetPrinterValue(keys::printer::kMarginAcross, 2500);
  SetPrinterValue(keys::printer::kMarginDown, 5000);
  AddCustomSizes();
  device_.GetJobSettings()
      ->FindByKey(keys::settings::kCustomSizes)
      ->AddChild(new GCustomMediaSize(16386, "Narrow", kMediaUnitMillimetre, 139, 229));
  struct Case {
    const char* name;
    int16_t code;
    int16_t dpi;
    int16_t printerMargins;
    int32_t turn;
    GPoint16 paper;
    GPoint16 origin;
    GPoint16 printable;
  } cases[] = {
      {"4 x 6 in to landscape", 16385, 600, 0, 90, {3600, 2400}, {100, 100}, {3400, 2200}},
      {"4 x 6 in upside down", 16385, 600, 0, 180, {2400, 3600}, {100, 100}, {2200, 3400}},
      {"4 x 6 in to 270", 16385, 600, 0, 270, {3600, 2400}, {100, 100}, {3400, 2200}},
      {"4 x 6 in, printer margins", 16385, 600, 1, 270, {3600, 2400}, {300, 150}, {3000, 2100}},
      {"139 x 229 mm at 600 dpi", 16386, 600, 0, 90, {5409, 3283}, {100, 100}, {5209, 3083}},
      {"139 x 229 mm at 1200 dpi", 16386, 1200, 0, 270, {10818, 6566}, {200, 200}, {10418, 6166}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetJob(0, c.dpi, c.code);
    device_.SetJobValue(442, c.printerMargins);
    std::unique_ptr<GMedia> media(device_.GetMediaInfo(c.code));
    ASSERT_NE(media, nullptr);
    media->SetKey(keys::document::kMedium);
    media->SetMediaType("Bond");
    ASSERT_EQ(device_.ReorientMedia(*media, c.turn), 1);
    EXPECT_EQ(media->GetOrientation(), c.turn);
    EXPECT_EQ(media->GetPaperSize().x, c.paper.x);
    EXPECT_EQ(media->GetPaperSize().y, c.paper.y);
    EXPECT_EQ(media->GetPrintableOrigin().x, c.origin.x);
    EXPECT_EQ(media->GetPrintableOrigin().y, c.origin.y);
    EXPECT_EQ(media->GetPrintableSize().x, c.printable.x);
    EXPECT_EQ(media->GetPrintableSize().y, c.printable.y);
    EXPECT_EQ(media->GetPaperId(), kJobCustomPaperCode);
    EXPECT_EQ(media->GetKey(), keys::document::kMedium);
    EXPECT_EQ(media->GetMediaType(), "Bond");
    // Turned back, it is the medium it was, dot for dot.
    std::unique_ptr<GMedia> upright(device_.GetMediaInfo(c.code));
    ASSERT_EQ(device_.ReorientMedia(*media, 0), 1);
    EXPECT_EQ(media->GetPaperSize().x, upright->GetPaperSize().x);
    EXPECT_EQ(media->GetPaperSize().y, upright->GetPaperSize().y);
    EXPECT_EQ(media->GetPrintableSize().x, upright->GetPrintableSize().x);
    EXPECT_EQ(media->GetPrintableSize().y, upright->GetPrintableSize().y);
  }
}

const GMedia* MediaIn(const MPersistentObject* state) {
  return state ? DynCast<GMedia>(state->FindByKey(keys::document::kMedium)) : nullptr;
}

TEST_F(ModelPaper, ThePaperCodeBecomesTheMediumWithItsTypeAndThePageTransform) {
  SetJob(0, 600, corvane9100::kLetter);
  GAttributeComposite* job =
      DynCast<GAttributeComposite>(device_.GetJobSettings()->FindByKey(keys::settings::kJobAttributes));
  job->AddChild(new GStringAttribute("Plain", keys::document::kFirstMediaType));
  job->AddChild(new GStringAttribute("Bond", keys::document::kLaterMediaType));
  device_.SetUpJob();

  std::unique_ptr<GDocumentStart> start(device_.MakeDocumentStart(RWWString(u"D"), RWWString(u"P")));
  const GState* document = device_.GetDocumentSettings();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->FindByKey(keys::document::kPaperCode), nullptr);
  ASSERT_NE(MediaIn(document), nullptr);
  EXPECT_EQ(MediaIn(document)->GetPaperId(), corvane9100::kLetter);
  EXPECT_EQ(MediaIn(document)->GetMediaType(), "Plain");
  EXPECT_EQ(document->FindByClassId(GTransformAttributeId), nullptr) << "no page yet";

  struct Page {
    const char* type;
  } pages[] = {{"Plain"}, {"Bond"}, {"Bond"}};
  for (const Page& page : pages) {
    std::unique_ptr<GPageStart> start(device_.MakePageStart());
    const MPersistentObject* state = start->GetAttributesPointer();
    ASSERT_NE(MediaIn(state), nullptr);
    EXPECT_EQ(state->FindByKey(keys::document::kPaperCode), nullptr);
    EXPECT_EQ(MediaIn(state)->GetMediaType(), page.type) << device_.GetPageCount();
    const auto* transform = DynCast<GTransformAttribute>(state->FindByClassId(GTransformAttributeId));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetOffset().x, 100);
    EXPECT_EQ(transform->GetOffset().y, 100);
    EXPECT_EQ(transform->GetScale(), GRealPoint(GReal(1), GReal(1)));
  }

  // With the first-page word set every page takes the first page's media type.
  device_.SetFirstPageWord(1);
  std::unique_ptr<GPageStart> later(device_.MakePageStart());
  EXPECT_EQ(MediaIn(later->GetAttributesPointer())->GetMediaType(), "Plain");
}

TEST_F(ModelPaper, AnUnknownPaperCodeGivesTheDocumentAndThePageTheLocalesDefaultMedium) {
  // A paper code without a medium would give the page no size: the document and every page
  // print on the locale's default paper instead.
  SetJob(0, 600, kUnknownPaper);
  device_.SetUpJob();
  std::unique_ptr<GDocumentStart> start(device_.MakeDocumentStart(RWWString(u"D"), RWWString(u"P")));
  std::unique_ptr<GPageStart> page(device_.MakePageStart());
  const MPersistentObject* states[] = {device_.GetDocumentSettings(), page->GetAttributesPointer()};
  for (const MPersistentObject* state : states) {
    EXPECT_EQ(state->FindByKey(keys::document::kPaperCode), nullptr);
    ASSERT_NE(MediaIn(state), nullptr);
    EXPECT_EQ(MediaIn(state)->GetPaperId(), corvane9100::kLetter);
    EXPECT_EQ(MediaIn(state)->GetPaperSize().x, 5100);
  }
}

TEST_F(ModelPaper, TheDocumentsOtherMediaAreResolvedOrTurnedOff) {
  SetJob(0, 600, corvane9100::kLetter);
  struct Case {
    const char* name;
    int16_t flag;  // 270 or 279
    int16_t code;  // 272 or 280
    int32_t flagKey;
    int32_t codeKey;
    int32_t mediaKey;
    int16_t flagAfter;
    bool media;
  } cases[] = {
      {"second medium", 1, corvane9100::kA4, 270, 272, 273, 1, true},
      {"second medium unknown", 1, kUnknownPaper, 270, 272, 273, 0, false},
      {"second medium off", 0, corvane9100::kA4, 270, 272, 273, 0, false},
      {"font medium", 2, corvane9100::kA4, 279, 280, 281, 2, true},
      {"font medium unknown", 1, kUnknownPaper, 279, 280, 281, 0, false},
  };
  for (const Case& c : cases) {
    device_.SetDocumentSetting(new GValueAttribute(c.flag, c.flagKey));
    device_.SetDocumentSetting(new GValueAttribute(c.code, c.codeKey));
    device_.SetUpJob();
    std::unique_ptr<GState> state(device_.MakeDocumentSettings());
    const auto* flag = DynCast<GValueAttribute>(state->FindByKey(c.flagKey));
    ASSERT_NE(flag, nullptr) << c.name;
    EXPECT_EQ(flag->GetValue(), c.flagAfter) << c.name;
    const auto* media = DynCast<GMedia>(state->FindByKey(c.mediaKey));
    EXPECT_EQ(media != nullptr, c.media) << c.name;
    EXPECT_EQ(state->FindByKey(c.codeKey) == nullptr, c.media) << c.name;
    if (media) {
      EXPECT_EQ(media->GetPaperId(), corvane9100::kA4) << c.name;
    }
    delete device_.GetJobSettings()->FindByKey(keys::settings::kDocument)->RemoveDescendantByKey(c.flagKey);
    delete device_.GetJobSettings()->FindByKey(keys::settings::kDocument)->RemoveDescendantByKey(c.codeKey);
  }
}

// The smallest generator, so that the device asks the tree for the page flag.
constexpr RWClassID PaperTestGeneratorId = 30991;
class PaperTestGenerator : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(PaperTestGenerator);
  PaperTestGenerator() = default;
  GStatus RemoveFont(const RWCString&) override { return kStatusOk; }
  GStatus SetPenRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetPenColorPaint(GColorPaint*) override { return kStatusOk; }
  GStatus SetBrushRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetBrushColorPaint(GColorPaint*) override { return kStatusOk; }
};
TRV_DEFINE_CLASS(PaperTestGenerator, GPdlGenerator);

// A printer whose page scale the test chooses and which remembers how it was asked.
constexpr RWClassID ScalingPrinterId = 30992;
class ScalingPrinter : public GPeripheralComposite {
 public:
  TRV_DECLARE_CLASS(ScalingPrinter);
  ScalingPrinter() : GPeripheralComposite(keys::peripherals::kPrinter) { AddChild(new PaperTestGenerator); }
  GRealPoint GetPageScale(GAttributeComposite* job, GAttributeComposite* page, uint32_t number,
                          int32_t& query) override {
    ++asked;
    askedJob = job;
    askedPage = page;
    askedNumber = number;
    askedQuery = query;
    return scale;
  }
  GRealPoint scale{GReal(1), GReal(1)};
  int asked = 0;
  GAttributeComposite* askedJob = nullptr;
  GAttributeComposite* askedPage = nullptr;
  uint32_t askedNumber = 0;
  int32_t askedQuery = -1;
};
TRV_DEFINE_CLASS(ScalingPrinter, GPeripheralComposite);

TEST(PdlPageScale, APageIsScaledUnlessTheTreeAnswersOneOrZero) {
  struct Case {
    float x, y;
    int scaled;
  } cases[] = {{1, 1, 0}, {0, 0, 0}, {0.5f, 0.5f, 1}, {2, 1, 1}, {1, 0, 1}};
  for (const Case& c : cases) {
    TestPdlDevice device;
    MPersistentComposite* configuration = new MPersistentComposite(0);
    ScalingPrinter* printer = new ScalingPrinter;
    printer->scale = GRealPoint(GReal(c.x), GReal(c.y));
    configuration->AddChild(printer);
    device.SetConfiguration(configuration);
    device.SetUpJob();
    ASSERT_EQ(device.GetPageFlagAnswer(), 1);
    std::unique_ptr<GDocumentStart> start(device.MakeDocumentStart(RWWString(u"D"), RWWString(u"P")));
    std::unique_ptr<GPageStart> page(device.MakePageStart());
    EXPECT_EQ(device.IsPageScaled(), c.scaled) << c.x << " " << c.y;
    EXPECT_EQ(device.GetPageScale(), GRealPoint(GReal(c.x), GReal(c.y)));
    EXPECT_EQ(printer->asked, 1);
    EXPECT_EQ(printer->askedJob, device.GetDocumentSettings());
    EXPECT_EQ(printer->askedPage, page->GetAttributesPointer());
    EXPECT_EQ(printer->askedNumber, 1u);
    EXPECT_EQ(printer->askedQuery, 0);
    // The scale was taken for this page: no no-op command is due.
    EXPECT_EQ(device.SendNoCommand(), 0);
  }
}

TEST(PdlPageScale, NotAskedWithoutThePageFlag) {
  TestPdlDevice device;
  MPersistentComposite* configuration = new MPersistentComposite(0);
  ScalingPrinter* printer = new ScalingPrinter;
  printer->scale = GRealPoint(GReal(2), GReal(2));
  configuration->AddChild(printer);
  device.SetConfiguration(configuration);
  device.SetUpJob();
  // Capability set 135 bit 1 in render mode 1 turns the page flag off.
  GConfiguration* config = new GConfiguration;
  MPersistentComposite* caps = new MPersistentComposite(keys::printer::kCapabilitySets);
  GCapabilities* set = new GCapabilities(135, 8);
  set->SetBit(1);
  caps->AddChild(set);
  config->AddChild(caps);
  printer->SetConfiguration(config);
  device.SetUpJob();
  ASSERT_EQ(device.GetPageFlagAnswer(), 0);
  std::unique_ptr<GPageStart> page(device.MakePageStart());
  EXPECT_EQ(printer->asked, 0);
  EXPECT_EQ(device.IsPageScaled(), 0);
}

}  // namespace
