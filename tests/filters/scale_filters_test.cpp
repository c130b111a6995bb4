// The margin-emulation, fit-to-size and scale-page filters, worked by hand on media at 600 dpi
// with 100-dot margins: Letter 5100 x 6600, A4 4960 x 7015, A5 3495 x 4960.
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/media_pool.h"
#include "engine/core/printer.h"
#include "engine/filters/fit_filter.h"
#include "engine/filters/margin_filter.h"
#include "engine/filters/scale_filter.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwmembuf.h"
#include "tests/filters/filter_kit.h"

#include <gtest/gtest.h>

using namespace filterkit;

namespace {

const GMedia kA4 = Medium(23, 4960, 7015, 0);
const GMedia kA5 = Medium(24, 3495, 4960, 0);

// Letter printable to the edge, as the alternative pool offers it while margins are emulated.
GMedia EdgeToEdgeLetter() {
  return GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{5100, 6600}, GPoint16{0, 0}, 0, 1, 600, 600, 259);
}

// A device whose printer has a media pool: Letter and the custom-size reference (17384), both
// with 100-dot margins.
class PoolDevice : public TestPdlDevice {
 public:
  PoolDevice() {
    GMediaPool* pool = new GMediaPool(189);
    pool->AddChild(new GMedia(Letter()));
    pool->AddChild(new GMedia(Medium(17384, 5100, 8400, 0)));
    GConfiguration* attributes = new GConfiguration(keys::peripheral::kConfiguration);
    attributes->AddChild(pool);
    GPeripheralComposite* tree = new GPeripheralComposite(RWCString("tree"), nullptr, nullptr, 353);
    tree->AddChild(new GPrinter(RWCString("printer"), nullptr, attributes, 76));
    SetConfiguration(tree);
  }
};

GState* JobState(std::initializer_list<std::pair<int32_t, int16_t>> values, const GMedia* medium = nullptr) {
  GState* state = new GState(keys::peripheral::kDocumentState);
  for (const auto& value : values) state->AddChild(new GValueAttribute(value.second, value.first));
  if (medium) state->AddChild(new GMedia(*medium));
  return state;
}

GDocumentStart* DocumentStart(GState* state, GPdlDevice* device) {
  return new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), device, state);
}

// A page start without a transform of its own.
GPageStart* BarePageStart(const GMedia& medium) {
  GState* state = new GState(keys::peripheral::kPageState);
  state->AddChild(new GValueAttribute(0, keys::document::kOrientation));
  state->AddChild(new GMedia(medium));
  return new GPageStart(state, 0);
}

const GTransformAttribute* TransformOf(const MPersistentObject* attributes) {
  return attributes ? DynCast<GTransformAttribute>(attributes->FindByClassId(GTransformAttributeId)) : nullptr;
}

const GTransformAttribute* TransformIn(const GCountedHandle& command) {
  return TransformOf(static_cast<GCommand*>(command.Get())->GetAttributesPointer());
}

void ExpectTransform(const GTransformAttribute* t, int16_t x, int16_t y, float scale) {
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetRotation(), 0);
  EXPECT_EQ(t->GetOffset().x, x);
  EXPECT_EQ(t->GetOffset().y, y);
  EXPECT_FLOAT_EQ(t->GetScale().GetX().ToFloat(), scale);
  EXPECT_FLOAT_EQ(t->GetScale().GetY().ToFloat(), scale);
}

GEmulateMarginsFilter* NewMarginFilter() {
  return new GEmulateMarginsFilter(RWCString("Margin emulation"), nullptr, nullptr, 1108);
}

// ---- Margin emulation ----

TEST(MarginEmulation, TheSettingsChooseTheMode) {
  struct Row {
    const char* what;
    std::initializer_list<std::pair<int32_t, int16_t>> values;
    bool active;
    int32_t mode;
    uint32_t flags;
  };
  const Row rows[] = {
      {"neither", {{711, 0}, {713, 0}}, false, 0, 0},
      {"none given", {}, false, 0, 0},
      {"711", {{711, 1}, {713, 0}}, true, 0, 42},
      {"713", {{711, 0}, {713, 1}}, true, 1, 42},
      {"both: 711 wins", {{711, 1}, {713, 1}}, true, 0, 42},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PoolDevice device;
    Chain chain(NewMarginFilter());
    GEmulateMarginsFilter& filter = *static_cast<GEmulateMarginsFilter*>(chain.filter);
    EXPECT_EQ(filter.GetPageFlags(), kMarginsUndecidedFlags);
    chain.Send(DocumentStart(JobState(row.values), &device));
    EXPECT_EQ(filter.IsActive() != 0, row.active);
    EXPECT_EQ(filter.GetMode(), row.mode);
    EXPECT_EQ(filter.GetPageFlags(), row.flags);
    if (!row.active) continue;
    chain.Send(new GDocumentEnd);
    EXPECT_EQ(filter.GetPageFlags(), kMarginsUndecidedFlags);
  }
}

TEST(MarginEmulation, AnEdgeToEdgeLetterPageShrinksIntoTheDevicesArea) {
  // Width-limited: s = 4900/5100; the height left over is 6400 - 6341 = 59, less than half the
  // paper's shrink (259 / 2 = 129): shift 59 down; offset (100, 100 + 59).
  PoolDevice device;
  Chain chain(NewMarginFilter());
  GEmulateMarginsFilter& filter = *static_cast<GEmulateMarginsFilter*>(chain.filter);
  chain.Send(DocumentStart(JobState({{711, 1}}), &device));
  GState* state = new GState(keys::peripheral::kPageState);
  state->AddChild(new GMedia(EdgeToEdgeLetter()));
  state->AddChild(new GTransformAttribute(0, GPoint16{0, 0}, GRealPoint(GReal(1), GReal(1))));
  chain.Send(new GPageStart(state, 0));
  ExpectTransform(&filter.GetEmulation(), 100, 159, 4900.0f / 5100.0f);
  const GCountedHandle& page = chain.recorder->received.back();
  // The page goes down on the device's Letter, with the emulation composed first.
  const GMedia* medium =
      DynCast<GMedia>(static_cast<GCommand*>(page.Get())->GetAttributesPointer()->FindByKey(keys::document::kMedium));
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->GetPrintableOrigin().x, 100);
  EXPECT_EQ(medium->GetPrintableSize().y, 6400);
  ExpectTransform(TransformIn(page), 100, 159, 4900.0f / 5100.0f);

  // A drawing's own transform (offset 10, 10) is composed after the emulation: 100 + 9, 159 + 9.
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->AddChild(new GTransformAttribute(0, GPoint16{10, 10}, GRealPoint(GReal(1), GReal(1))));
  chain.Send(new GRectangleGraphic(GRect{0, 0, 5, 5}, bundle));
  ExpectTransform(TransformIn(chain.recorder->received.back()), 109, 168, 4900.0f / 5100.0f);

  int32_t query = 0;
  std::unique_ptr<GState> job(JobState({{711, 1}}));
  std::unique_ptr<GState> pageSettings(new GState(keys::peripheral::kPageState));
  pageSettings->AddChild(new GMedia(EdgeToEdgeLetter()));
  EXPECT_FLOAT_EQ(filter.GetPageScale(job.get(), pageSettings.get(), 1, query).GetX().ToFloat(), 4900.0f / 5100.0f);
  query = 3;
  EXPECT_EQ(filter.GetPageScale(job.get(), pageSettings.get(), 1, query), GRealPoint(GReal(0), GReal(0)));
}

TEST(MarginEmulation, EmulationsOfMedia) {
  struct Row {
    const char* what;
    GMedia page;
    int16_t x, y;
    float scale;
  };
  const Row rows[] = {
      // The device's own symmetric margins: nothing to emulate.
      {"the device's margins", Letter(), 0, 0, 1.0f},
      // Printable 5100 x 3000 from the top: width-limited, s = 4900/5100; the 3518 dots left below
      // are more than half the paper's shrink (129), which bounds the shift.
      {"a short printable area",
       GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{5100, 3000}, GPoint16{0, 0}, 0, 1, 600, 600, 259),
       100, 229, 4900.0f / 5100.0f},
      // Printable 2000 x 6600: height-limited, s = 6400/6600 = 0.9697; across 4900 - 1939 = 2961
      // left, half the shrink (5100 - 4945) / 2 = 77 bounds it: offset (100 + 77, 100).
      {"a narrow printable area",
       GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{2000, 6600}, GPoint16{0, 0}, 0, 1, 600, 600, 259),
       177, 100, 6400.0f / 6600.0f},
      // No printable area: the page prints as it is instead of dividing by zero.
      {"no printable area",
       GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{0, 0}, GPoint16{0, 0}, 0, 1, 600, 600, 259), 0, 0,
       1.0f},
      // A paper the printer lacks keeps its medium and the identity.
      {"a paper the device lacks", kA4, 0, 0, 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PoolDevice device;
    Chain chain(NewMarginFilter());
    GEmulateMarginsFilter& filter = *static_cast<GEmulateMarginsFilter*>(chain.filter);
    chain.Send(DocumentStart(JobState({{711, 1}}), &device));
    filter.ComputeEmulation(row.page);
    ExpectTransform(&filter.GetEmulation(), row.x, row.y, row.scale);
  }
}

TEST(MarginEmulation, EqualMediaComputeOnceAndCustomSizesTakeTheReferenceMargins) {
  PoolDevice device;
  Chain chain(NewMarginFilter());
  GEmulateMarginsFilter& filter = *static_cast<GEmulateMarginsFilter*>(chain.filter);
  chain.Send(DocumentStart(JobState({{711, 1}}), &device));
  chain.Send(BarePageStart(EdgeToEdgeLetter()));
  chain.Send(MakePageEnd());
  chain.Send(BarePageStart(EdgeToEdgeLetter()));
  EXPECT_EQ(filter.GetComputations(), 1);

  // A custom 3000 x 4000 page: 3000 - 5100 + 4900 by 4000 - 8400 + 8200, origin (100, 100).
  const GMedia custom(RWCString("Custom"), GPoint16{3000, 4000}, GPoint16{3000, 4000}, GPoint16{0, 0}, 0, 0x4001, 600,
                      600, 259);
  filter.ComputeEmulation(custom);
  EXPECT_EQ(filter.GetComputations(), 2);
  const GMedia& real = filter.GetDeviceMedium();
  EXPECT_EQ(real.GetPaperId(), 0x4001);
  EXPECT_EQ(real.GetPaperSize().x, 3000);
  EXPECT_EQ(real.GetPrintableSize().x, 2800);
  EXPECT_EQ(real.GetPrintableSize().y, 3800);
  EXPECT_EQ(real.GetPrintableOrigin().x, 100);
  EXPECT_EQ(real.GetPrintableOrigin().y, 100);
}

TEST(MarginEmulation, SymmetricMarginsReplaceTheMediumOnly) {
  PoolDevice device;
  Chain chain(NewMarginFilter());
  chain.Send(DocumentStart(JobState({{713, 1}}), &device));
  chain.Send(BarePageStart(EdgeToEdgeLetter()));
  const MPersistentObject* page = static_cast<GCommand*>(chain.recorder->received.back().Get())->GetAttributesPointer();
  const GMedia* medium = DynCast<GMedia>(page->FindByKey(keys::document::kMedium));
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->GetPrintableOrigin().x, 100);
  // Without a transform of its own the page gets the one of its printable origin, unscaled.
  ExpectTransform(TransformOf(page), 0, 0, 1.0f);
}

// ---- Fit to size ----

GFitToSizeFilter* NewFitFilter() { return new GFitToSizeFilter(RWCString("Fit to size"), nullptr, nullptr, 1103); }

TEST(FitToSize, FitTransformsWorkedByHand) {
  // Centred: the papers' middles meet, (4960 - 3495) / 2, (7015 - 4960) / 2; the page's own
  // transform carries its printable origin.
  GTransformAttribute centred = GFitToSizeFilter::ComputeFitTransform(kA4, kA5, 0);
  ExpectTransform(&centred, 732, 1027, 1.0f);
  // Letter on A4 scaled: width-limited, s = 4760/4900; down, the scaled paper centred, (7015 -
  // 6411) / 2 = 302, puts its printable area at 302 + 100 s = 399.1, within A4's (100 to 100 +
  // 6815 - 6217): y = 399.1 - 97.1; x = 100 - 97.1.
  GTransformAttribute fitted = GFitToSizeFilter::ComputeFitTransform(kA4, Letter(), 1);
  ExpectTransform(&fitted, 2, 302, 4760.0f / 4900.0f);
  // A4 on Letter: height-limited, s = 6400/6815; across, (5100 - 4657) / 2 = 221 and 221 + 100 s
  // = 314.9, within Letter's 100 to 100 + 4900 - 4470: x = 314.9 - 93.9; y = 100 - 93.9.
  GTransformAttribute shrunk = GFitToSizeFilter::ComputeFitTransform(Letter(), kA4, 1);
  ExpectTransform(&shrunk, 221, 6, 6400.0f / 6815.0f);
  // A5 on A4: height-limited, s = 6815/4760; the scaled paper (3495 s = 5003) is wider than A4,
  // so centred it starts (4960 - 5003) / 2 = -22 and its printable area at -22 + 100 s = 121.2,
  // inside A4's from 100: x = 121.2 - 143.2, the paper's own -22 (a printable area put at A4's
  // origin plus that half, 100 - 22, would lie left of A4's); y = 100 - 143.2.
  GTransformAttribute enlarged = GFitToSizeFilter::ComputeFitTransform(kA4, kA5, 1);
  EXPECT_NEAR(enlarged.GetOffset().x, -22, 1);
  EXPECT_EQ(enlarged.GetOffset().y, -43);
  EXPECT_FLOAT_EQ(enlarged.GetScale().GetX().ToFloat(), 6815.0f / 4760.0f);
  // Margins of their own: a source whose printable area starts 300 in, centred at its size,
  // still meets the target's middle: the origins do not count.
  const GMedia margins(RWCString("m"), GPoint16{3495, 4960}, GPoint16{2895, 4360}, GPoint16{300, 300}, 0, 25, 600, 600,
                       259);
  GTransformAttribute middle = GFitToSizeFilter::ComputeFitTransform(kA4, margins, 0);
  ExpectTransform(&middle, 732, 1027, 1.0f);
  // A source without a printable area keeps its size instead of an infinite scale.
  const GMedia empty(RWCString("x"), GPoint16{100, 100}, GPoint16{0, 0}, GPoint16{0, 0}, 0, 0x4001, 600, 600, 259);
  GTransformAttribute identity = GFitToSizeFilter::ComputeFitTransform(kA4, empty, 1);
  ExpectTransform(&identity, 0, 0, 1.0f);
}

TEST(FitToSize, PagesGoOnTheTargetWithTheFitComposedFirst) {
  MediaDevice device;
  Chain chain(NewFitFilter());
  GFitToSizeFilter& filter = *static_cast<GFitToSizeFilter*>(chain.filter);
  GMedia target(kA4);
  target.SetKey(keys::document::kFitTargetMedium);
  chain.Send(DocumentStart(JobState({{270, 1}, {271, 1}}, &target), &device));
  EXPECT_TRUE(filter.IsActive());
  EXPECT_EQ(filter.GetPageFlags(), 10u);
  // The document's medium is the target now.
  const MPersistentObject* document = static_cast<GCommand*>(chain.recorder->received[0].Get())->GetAttributesPointer();
  const GMedia* documentMedium = DynCast<GMedia>(document->FindByKey(keys::document::kMedium));
  ASSERT_NE(documentMedium, nullptr);
  EXPECT_EQ(documentMedium->GetPaperId(), 23);

  chain.Send(MakePageStart(0, Letter()));
  const MPersistentObject* page = static_cast<GCommand*>(chain.recorder->received.back().Get())->GetAttributesPointer();
  const GMedia* medium = DynCast<GMedia>(page->FindByKey(keys::document::kMedium));
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->GetPaperId(), 23);
  // (2, 302) + 4760/4900 x (100, 100).
  ExpectTransform(TransformOf(page), 99, 399, 4760.0f / 4900.0f);

  int32_t query = 0;
  std::unique_ptr<GState> job(JobState({{270, 1}, {271, 1}}, &target));
  std::unique_ptr<GState> pageSettings(new GState(keys::peripheral::kPageState));
  pageSettings->AddChild(new GMedia(Letter()));
  EXPECT_FLOAT_EQ(filter.GetPageScale(job.get(), pageSettings.get(), 1, query).GetX().ToFloat(), 4760.0f / 4900.0f);
  query = 3;
  EXPECT_EQ(filter.GetPageScale(job.get(), pageSettings.get(), 1, query), GRealPoint(GReal(0), GReal(0)));

  // A page already on the target passes unchanged: its own transform stays.
  GMedia onTarget(kA4);
  chain.Send(MakePageStart(0, onTarget));
  ExpectTransform(TransformIn(chain.recorder->received.back()), 100, 100, 1.0f);
}

TEST(FitToSize, WithoutFittingOrScalingToFit) {
  MediaDevice device;
  Chain chain(NewFitFilter());
  GFitToSizeFilter& filter = *static_cast<GFitToSizeFilter*>(chain.filter);
  GMedia target(kA4);
  target.SetKey(keys::document::kFitTargetMedium);
  chain.Send(DocumentStart(JobState({{270, 1}, {271, 0}}, &target), &device));
  EXPECT_EQ(filter.GetPageFlags(), 0u);
  chain.Send(MakePageStart(0, kA5));
  // (732, 1027) + (100, 100).
  ExpectTransform(TransformIn(chain.recorder->received.back()), 832, 1127, 1.0f);
  chain.Send(new GDocumentEnd);

  filter.Reset();
  chain.Send(DocumentStart(JobState({{270, 0}, {271, 1}}, &target), &device));
  EXPECT_FALSE(filter.IsActive());
}

// A page put on another paper shows its own printable area where it lies within the sheet's:
// a drawing clipped to the page is clipped to that, in the page's units, not to the sheet; a
// drawing with a clip of its own keeps it cut to that too.  A later page already on the target prints as it
// is: neither the clip nor the earlier page's fit carries on.  A4 pages on Letter (the test
// device turns Letter only; the landscape A4 page comes turned):
// - centred at its size, upright: offset ((5100 - 4960) / 2, (6600 - 7015) / 2) = (70, -207), so
//   the sheet's 4900 x 6400 shows x 0 to 4900 - 70 of the page's 4760, y 207 to 6400 + 207;
// - centred across: offset (-207, 70): x 207 to 6607, y 0 to 4830 of the page's 4760;
// - made smaller, upright: the transform takes the page's paper to the sheet's, offset (221, 6)
//   at 6400 / 6815: the sheet's printable area (100 to 5000, 100 to 6500) shows from the page's
//   (100 - 221) x 6815 / 6400 - 100 < 0 to (5000 - 221) x 6815 / 6400 - 100 > 4760 across and
//   from (100 - 6) x 6815 / 6400 - 100 = 0.1 to (6500 - 6) x 6815 / 6400 - 100 = 6815.1 down:
//   the whole page.
TEST(FitToSize, ADrawingClippedToThePageStopsAtWhatThePageShows) {
  struct Row {
    const char* what;
    int32_t orientation;
    int16_t scaleToFit;
    GRect shown;
    GRect ownCut;  // the drawing's own clip (5, 6, 300, 300) cut to what the page shows
  };
  const Row rows[] = {
      {"centred upright", 0, 0, GRect{0, 207, 4760, 6607}, GRect{5, 207, 300, 300}},
      {"centred across", 90, 0, GRect{207, 0, 6607, 4760}, GRect{207, 6, 300, 300}},
      {"scaled upright", 0, 1, GRect{0, 0, 4760, 6815}, GRect{5, 6, 300, 300}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MediaDevice device;
    Chain chain(NewFitFilter());
    GMedia target(Letter());
    target.SetKey(keys::document::kFitTargetMedium);
    chain.Send(DocumentStart(JobState({{270, 1}, {271, row.scaleToFit}}, &target), &device));
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(new GValueAttribute(int16_t(row.orientation), keys::document::kOrientation));
    page->AddChild(new GMedia(row.orientation ? Medium(23, 7015, 4960, 90) : kA4));
    chain.Send(new GPageStart(page, 0));
    GGraphicBundle* toPage = new GGraphicBundle;
    toPage->SetClip(new GClipToPage);
    chain.Send(new GRectangleGraphic(GRect{0, 0, 9000, 9000}, toPage));
    const MPersistentObject* drawn =
        static_cast<GCommand*>(chain.recorder->received.back().Get())->GetAttributesPointer();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->FindByClassId(GClipToPageId), nullptr);
    const auto* clip = DynCast<GClipToSingleRectangle>(drawn->FindByClassId(GClipToSingleRectangleId));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetKey(), 177);
    EXPECT_EQ(clip->GetClipRegion(), kClipInside);
    GRect bounds;
    ASSERT_TRUE(clip->GetBounds(bounds));
    EXPECT_EQ(bounds.left, row.shown.left);
    EXPECT_EQ(bounds.top, row.shown.top);
    EXPECT_EQ(bounds.right, row.shown.right);
    EXPECT_EQ(bounds.bottom, row.shown.bottom);

    GGraphicBundle* own = new GGraphicBundle;
    own->SetClip(new GClipToSingleRectangle(GRect{5, 6, 300, 300}, kClipInside, kClipFillWinding, 177));
    chain.Send(new GRectangleGraphic(GRect{0, 0, 9000, 9000}, own));
    const MPersistentObject* kept =
        static_cast<GCommand*>(chain.recorder->received.back().Get())->GetAttributesPointer();
    const auto* itsClip = DynCast<GClipToSingleRectangle>(kept->FindByClassId(GClipToSingleRectangleId));
    ASSERT_NE(itsClip, nullptr);
    EXPECT_EQ(itsClip->GetKey(), 177);
    EXPECT_EQ(itsClip->GetClipRegion(), kClipInside);
    ASSERT_TRUE(itsClip->GetBounds(bounds));
    EXPECT_EQ(bounds.left, row.ownCut.left);
    EXPECT_EQ(bounds.top, row.ownCut.top);
    EXPECT_EQ(bounds.right, row.ownCut.right);
    EXPECT_EQ(bounds.bottom, row.ownCut.bottom);

    chain.Send(MakePageEnd());
    chain.Send(MakePageStart(0, Letter()));
    GGraphicBundle* onTarget = new GGraphicBundle;
    onTarget->SetClip(new GClipToPage);
    onTarget->AddChild(new GTransformAttribute(0, GPoint16{10, 20}, GRealPoint(GReal(1), GReal(1))));
    chain.Send(new GRectangleGraphic(GRect{0, 0, 9000, 9000}, onTarget));
    const MPersistentObject* plain =
        static_cast<GCommand*>(chain.recorder->received.back().Get())->GetAttributesPointer();
    EXPECT_NE(plain->FindByClassId(GClipToPageId), nullptr);
    EXPECT_EQ(plain->FindByClassId(GClipToSingleRectangleId), nullptr);
    ExpectTransform(TransformOf(plain), 10, 20, 1.0f);
  }
}

// ---- Scale page ----

GScalePageFilter* NewScaleFilter() { return new GScalePageFilter(RWCString("Scale page"), nullptr, nullptr, 1104); }

TEST(ScalePage, ThePercentageDecidesWhetherTheStageWorks) {
  struct Row {
    const char* what;
    std::initializer_list<std::pair<int32_t, int16_t>> values;
    bool active;
    float scale;
  };
  const Row rows[] = {
      {"absent", {}, false, 1.0f},
      {"100", {{269, 100}}, false, 1.0f},
      {"50", {{269, 50}}, true, 0.5f},
      {"200", {{269, 200}}, true, 2.0f},
      {"0 counts as absent", {{269, 0}}, false, 1.0f},
      {"negative counts as absent", {{269, -50}}, false, 1.0f},
      {"two-sided without 983: the percentage only", {{269, 50}, {253, 1}}, true, 0.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MediaDevice device;
    Chain chain(NewScaleFilter());
    GScalePageFilter& filter = *static_cast<GScalePageFilter*>(chain.filter);
    const GMedia letter = Letter();
    chain.Send(DocumentStart(JobState(row.values, &letter), &device));
    EXPECT_EQ(filter.IsActive() != 0, row.active);
    int32_t query = 0;
    std::unique_ptr<GState> job(JobState(row.values, &letter));
    EXPECT_FLOAT_EQ(filter.GetPageScale(job.get(), nullptr, 1, query).GetX().ToFloat(), row.scale);
    query = 3;
    EXPECT_EQ(filter.GetPageScale(job.get(), nullptr, 1, query), GRealPoint(GReal(0), GReal(0)));
    if (!row.active) {
      chain.Send(BarePageStart(Letter()));
      EXPECT_EQ(chain.Classes(), (std::vector<RWClassID>{GDocumentStartId, GPageStartId}));
      continue;
    }
    EXPECT_EQ(filter.GetPageFlags(), 10u);
  }
}

TEST(ScalePage, HalfSizePagesCarryTheirTransformDown) {
  MediaDevice device;
  Chain chain(NewScaleFilter());
  const GMedia letter = Letter();
  chain.Send(DocumentStart(JobState({{269, 50}}, &letter), &device));
  chain.Send(BarePageStart(Letter()));
  ASSERT_EQ(chain.Classes(), (std::vector<RWClassID>{GDocumentStartId, GPageStartId, GNullCommandId}));
  const std::vector<GCountedHandle>& r = chain.recorder->received;
  ExpectTransform(TransformIn(r[1]), 0, 0, 0.5f);
  EXPECT_EQ(static_cast<GCommand*>(r[2].Get())->GetAttributesPointer()->GetKey(), 244);
  ExpectTransform(TransformIn(r[2]), 0, 0, 0.5f);

  // The page's own transform comes first: (100, 100) + 1 x (0, 0), scale 0.5.
  chain.Send(MakePageStart(0, Letter()));
  ExpectTransform(TransformIn(r[3]), 100, 100, 0.5f);
  ExpectTransform(TransformIn(r[4]), 100, 100, 0.5f);
  // So does a drawing's: (10, 20) + 2 x (0, 0), scale 2 x 0.5.
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->AddChild(new GTransformAttribute(0, GPoint16{10, 20}, GRealPoint(GReal(2), GReal(2))));
  chain.Send(new GRectangleGraphic(GRect{0, 0, 5, 5}, bundle));
  ExpectTransform(TransformIn(r.back()), 10, 20, 1.0f);
}

// A reduced page leaves room on the sheet beside it: a drawing clipped to the page is clipped
// to the page's printable area in the page's own units (Letter less 100-dot margins, turned with
// a page across), which the page transform carries onto the sheet, not to the sheet's.  An
// enlarged page reaches past the sheet's printable area: the clip stops where the sheet's does,
// at 3266 and 4266 of the page (4900 / 1.5 and 6400 / 1.5, the last whole pixels), or half of
// it at 200 %.  A drawing with a clip of its own keeps it cut to the same area, in the same
// units; wholly past it, the clip is an empty rectangle, which lets nothing through.
TEST(ScalePage, ADrawingClippedToThePageStopsAtThePagesEdge) {
  struct Row {
    int16_t percent;
    int32_t orientation;
    int16_t width, height;
    GRect ownCut;  // the drawing's own clip (3000, 4000, 5000, 6500) cut to what the page shows
  };
  for (const Row& row :
       {Row{50, 0, 4900, 6400, GRect{3000, 4000, 4900, 6400}}, Row{50, 90, 6400, 4900, GRect{3000, 4000, 5000, 4900}},
        Row{150, 0, 3266, 4266, GRect{3000, 4000, 3266, 4266}}, Row{200, 90, 3200, 2450, GRect{0, 0, 0, 0}}}) {
    SCOPED_TRACE(testing::Message() << row.percent << " " << row.orientation);
    MediaDevice device;
    Chain chain(NewScaleFilter());
    const GMedia letter = Letter();
    chain.Send(DocumentStart(JobState({{269, row.percent}}, &letter), &device));
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(new GValueAttribute(int16_t(row.orientation), keys::document::kOrientation));
    page->AddChild(new GMedia(Letter()));
    chain.Send(new GPageStart(page, 0));
    GGraphicBundle* toPage = new GGraphicBundle;
    toPage->SetClip(new GClipToPage);
    chain.Send(new GRectangleGraphic(GRect{0, 0, 9000, 9000}, toPage));
    const MPersistentObject* drawn =
        static_cast<GCommand*>(chain.recorder->received.back().Get())->GetAttributesPointer();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->FindByClassId(GClipToPageId), nullptr);
    const auto* clip = DynCast<GClipToSingleRectangle>(drawn->FindByClassId(GClipToSingleRectangleId));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetKey(), 177);
    EXPECT_EQ(clip->GetClipRegion(), kClipInside);
    GRect bounds;
    ASSERT_TRUE(clip->GetBounds(bounds));
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.right, row.width);
    EXPECT_EQ(bounds.bottom, row.height);

    GGraphicBundle* own = new GGraphicBundle;
    own->SetClip(new GClipToSingleRectangle(GRect{3000, 4000, 5000, 6500}, kClipInside, kClipFillWinding, 177));
    chain.Send(new GRectangleGraphic(GRect{0, 0, 9000, 9000}, own));
    const MPersistentObject* kept =
        static_cast<GCommand*>(chain.recorder->received.back().Get())->GetAttributesPointer();
    const auto* itsClip = DynCast<GClipToSingleRectangle>(kept->FindByClassId(GClipToSingleRectangleId));
    ASSERT_NE(itsClip, nullptr);
    EXPECT_EQ(itsClip->GetKey(), 177);
    EXPECT_EQ(itsClip->GetClipRegion(), kClipInside);
    ASSERT_TRUE(itsClip->GetBounds(bounds));
    EXPECT_EQ(bounds.left, row.ownCut.left);
    EXPECT_EQ(bounds.top, row.ownCut.top);
    EXPECT_EQ(bounds.right, row.ownCut.right);
    EXPECT_EQ(bounds.bottom, row.ownCut.bottom);
  }
}

// A clip made of a path (an application's clip path) reaches past the sheet's printable edge
// on an enlarged page as rectangles do: at 150 % the page shows x 0 to 3266 and y 0 to 4266,
// and the path is cut there.  A triangle across the right edge, (3000, 1000) (3600, 1000)
// (3000, 1600), keeps (3000, 1000), (3266, 1000), (3266, 1334) where the slanted side x + y =
// 4600 crosses the edge, and (3000, 1600); one wholly past the edge lets nothing through; one
// inside is the clip it was.
TEST(ScalePage, AClipPathStopsAtWhatAnEnlargedPageShows) {
  auto triangle = [](int16_t x, int16_t y) {
    const GPoint16 points[] = {{x, y}, {int16_t(x + 600), y}, {x, int16_t(y + 600)}};
    GPathGraphic* figure = new GPathGraphic;
    figure->AddChild(new GPolyLineGraphic(GPointList::Copy(points, 3)));
    figure->SetClosed(1);
    GPathGraphic* path = new GPathGraphic;
    path->AddChild(figure);
    return new GClipToPath(path, kClipInside, kClipFillWinding, 177);
  };
  MediaDevice device;
  Chain chain(NewScaleFilter());
  const GMedia letter = Letter();
  chain.Send(DocumentStart(JobState({{269, 150}}, &letter), &device));
  chain.Send(MakePageStart(0, Letter()));
  auto drawnWith = [&](GClip* clip) {
    GGraphicBundle* bundle = new GGraphicBundle;
    bundle->SetClip(clip);
    chain.Send(new GRectangleGraphic(GRect{0, 0, 9000, 9000}, bundle));
    return static_cast<GCommand*>(chain.recorder->received.back().Get())->GetAttributesPointer();
  };

  const MPersistentObject* across = drawnWith(triangle(3000, 1000));
  const auto* cut = DynCast<GClipToPath>(across->FindByClassId(GClipToPathId));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->GetKey(), 177);
  EXPECT_EQ(cut->GetClipRegion(), kClipInside);
  EXPECT_EQ(cut->GetFillRule(), kClipFillWinding);
  ASSERT_NE(cut->GetPath(), nullptr);
  std::vector<std::pair<int, int>> points;
  const auto& figures = cut->GetPath()->Members().Children();
  ASSERT_EQ(figures.Count(), 1u);
  const auto* figure = DynCast<GPathGraphic>(figures.ObjectAt(0));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->IsClosed(), 1);
  ASSERT_EQ(figure->Members().Children().Count(), 1u);
  const auto* line = DynCast<GPolyLineGraphic>(figure->Members().Children().ObjectAt(0));
  ASSERT_NE(line, nullptr);
  points.emplace_back(line->GetStartPoint()->x, line->GetStartPoint()->y);
  for (uint32_t k = 0; k < line->GetPointCount(); ++k) points.emplace_back(line->GetPoint(k)->x, line->GetPoint(k)->y);
  const std::vector<std::pair<int, int>> expected = {{3000, 1000}, {3266, 1000}, {3266, 1334}, {3000, 1600}};
  EXPECT_EQ(points, expected);

  const MPersistentObject* past = drawnWith(triangle(3400, 1000));
  EXPECT_EQ(past->FindByClassId(GClipToPathId), nullptr);
  const auto* nothing = DynCast<GClipToSingleRectangle>(past->FindByClassId(GClipToSingleRectangleId));
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(nothing->GetKey(), 177);
  GRect bounds;
  ASSERT_TRUE(nothing->GetBounds(bounds));
  EXPECT_TRUE(bounds.left >= bounds.right || bounds.top >= bounds.bottom) << "lets something through";

  GClipToPath* inside = triangle(100, 100);
  const GClipToPath same(*inside);
  const MPersistentObject* kept = drawnWith(inside);
  const auto* keptClip = DynCast<GClipToPath>(kept->FindByClassId(GClipToPathId));
  ASSERT_NE(keptClip, nullptr);
  EXPECT_TRUE(keptClip->IsEqualTo(&same));
}

TEST(ScalePage, TwoSidedPagesAreFittedToBalancedMargins) {
  // Top margin 100, bottom 150: Top = 150, v = (6600 - 300) / 6350; h = (5100 - 200) / 4900 = 1;
  // m = v; offset ((5100 - 4861) / 2 - 100, (6600 - 6300) / 2 - 100).
  const GMedia uneven(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6350}, GPoint16{100, 100}, 0, 1, 600,
                      600, 259);
  const float v = 6300.0f / 6350.0f;
  struct Row {
    const char* what;
    std::initializer_list<std::pair<int32_t, int16_t>> values;
    float scale;
    int16_t x, y;
  };
  const Row rows[] = {
      {"fit asked for", {{253, 1}, {983, 0}}, v, 19, 50},
      {"and half size", {{253, 2}, {983, 0}, {269, 50}}, v * 0.5f, 1235, 1625},
      {"983 absent", {{253, 1}}, 1.0f, 0, 0},
      {"983 not 0", {{253, 1}, {983, 1}}, 1.0f, 0, 0},
      {"one-sided", {{253, 0}, {983, 0}}, 1.0f, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MediaDevice device;
    Chain chain(NewScaleFilter());
    GScalePageFilter& filter = *static_cast<GScalePageFilter*>(chain.filter);
    chain.Send(DocumentStart(JobState(row.values, &uneven), &device));
    EXPECT_FLOAT_EQ(filter.GetScale().ToFloat(), row.scale);
    EXPECT_EQ(filter.GetOffset().x, row.x);
    EXPECT_EQ(filter.GetOffset().y, row.y);
    EXPECT_EQ(filter.IsActive() != 0, row.scale != 1.0f);
  }
}

TEST(ScalePage, ARestoreOfAnotherVersionKeepsTheFields) {
  std::unique_ptr<GScalePageFilter> filter(NewScaleFilter());
  RWGrowOutBuf buffer;
  {
    RWbostream out(&buffer);
    rwSaveObject(out, filter.get());
  }
  std::vector<unsigned char> bytes = buffer.bytes();
  ASSERT_GE(bytes.size(), 4u);
  {
    RWMemInBuf in(bytes.data(), bytes.size());
    RWbistream stream(&in);
    bool created = false;
    std::unique_ptr<RWCollectable> restored(rwRestoreObject(stream, created));
    GScalePageFilter* copy = dynamic_cast<GScalePageFilter*>(restored.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetScale().ToFloat(), 1.0f);  // version 1: scale 1
  }
  // The version is the last word of the stream: 2 leaves the constructed scale 0.
  bytes[bytes.size() - 4] = 2;
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream stream(&in);
  bool created = false;
  std::unique_ptr<RWCollectable> restored(rwRestoreObject(stream, created));
  GScalePageFilter* copy = dynamic_cast<GScalePageFilter*>(restored.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->GetScale().ToFloat(), 0.0f);
}

}  // namespace
