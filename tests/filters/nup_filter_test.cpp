// The N-up filter: the layout and its choice of grid and sheet orientation, the cells and page
// orders, the placement of a page, and the commands a sheet is made of, worked by hand on the
// model's Letter paper at 600 dpi (5100 x 6600 dots, margins 100, gutters 30).
#include "engine/filters/nup_filter.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/class_ids.h"
#include "engine/core/command_composite.h"
#include "engine/core/pass_through.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwmembuf.h"
#include "tests/filters/filter_kit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace filterkit;

namespace {

GNupFilter* NewFilter() { return new GNupFilter(RWCString("N-up"), nullptr, nullptr, 1101, nullptr); }

// Configures a filter for the document through a document start, as the device does.
struct Configured {
  explicit Configured(const DocumentSettings& d) : chain(NewFilter()) { chain.Send(MakeDocumentStart(d, &device)); }
  GNupFilter& filter() { return *static_cast<GNupFilter*>(chain.filter); }
  MediaDevice device;
  Chain chain;
};

const GTransformAttribute* TransformIn(const GCountedHandle& command) {
  MPersistentObject* attributes = static_cast<GCommand*>(command.Get())->GetAttributesPointer();
  return attributes ? DynCast<GTransformAttribute>(attributes->FindByClassId(GTransformAttributeId)) : nullptr;
}

void ExpectTransform(const GTransformAttribute* t, int16_t rotation, int16_t x, int16_t y, float scale) {
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetRotation(), rotation);
  EXPECT_EQ(t->GetOffset().x, x);
  EXPECT_EQ(t->GetOffset().y, y);
  EXPECT_FLOAT_EQ(t->GetScale().GetX().ToFloat(), scale);
  EXPECT_FLOAT_EQ(t->GetScale().GetY().ToFloat(), scale);
}

TEST(NupLayout, GridAndSheetFollowThePagesAndTheirShape) {
  struct Row {
    int16_t pages;
    int16_t orientation;
    int16_t rows, columns;
    int32_t sheet;
  };
  // target 772 on portrait Letter; e.g. N = 5 gives c0..c3 = 1152, 506, 1974, 867: c3.
  const Row rows[] = {
      {2, 0, 1, 2, 90},  // two portrait pages side by side on a landscape sheet
      {3, 0, 1, 3, 90},  // c0..c3 = 2318, 252, 3966, 431: three across, not three down
      {4, 0, 2, 2, 0},   // c0 = c1 = 764: the sheet keeps its orientation
      {5, 0, 2, 3, 90}, {6, 0, 2, 3, 90}, {9, 0, 3, 3, 0},  // c0 = c1 = 763
      {2, 90, 2, 1, 0},  // two landscape pages one above the other on a portrait sheet (c2)
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pages << " pages at " << row.orientation);
    DocumentSettings d;
    d.pagesPerSheet = row.pages;
    d.orientation = row.orientation;
    d.medium = Letter(row.orientation);
    Configured c(d);
    EXPECT_EQ(c.filter().GetRows(), row.rows);
    EXPECT_EQ(c.filter().GetColumns(), row.columns);
    EXPECT_EQ(c.filter().GetSheetOrientation(), row.sheet);
    EXPECT_EQ(c.filter().GetCells().size(), size_t(row.rows * row.columns));
    EXPECT_EQ(c.filter().GetPageFlags(), 42u);
  }
}

TEST(NupLayout, TwoUpOnLetterWorkedByHand) {
  DocumentSettings d;
  d.pagesPerSheet = 2;
  Configured c(d);
  GNupFilter& f = c.filter();
  // c3 wins (650 against the target 772); scale (6370 / 2) / 5100.
  EXPECT_EQ(f.GetSheetOrientation(), 90);
  EXPECT_FLOAT_EQ(f.GetLayoutScale().GetX().ToFloat(), 3185.0f / 5100.0f);
  ASSERT_EQ(f.GetCells().size(), 2u);
  const GNupCell& first = f.GetCells()[0];
  const GNupCell& second = f.GetCells()[1];
  EXPECT_EQ(std::make_pair(first.x, first.y), std::make_pair(int16_t(102), int16_t(102)));
  EXPECT_EQ(std::make_pair(second.x, second.y), std::make_pair(int16_t(3313), int16_t(102)));
  EXPECT_EQ(std::make_pair(first.width, first.height), std::make_pair(int16_t(3181), int16_t(4896)));

  // Both pages portrait: dx 0, dy 389.7, origin 100 x 3181/5100 = 62.4.
  c.chain.Send(MakePageStart(0, Letter()));
  ExpectTransform(&f.GetPageTransform(), 0, 164, 554, 3181.0f / 5100.0f);
  c.chain.Send(MakePageEnd());
  c.chain.Send(MakePageStart(0, Letter()));
  ExpectTransform(&f.GetPageTransform(), 0, 3375, 554, 3181.0f / 5100.0f);
  int32_t query = 0;
  std::unique_ptr<GState> page(new GState(keys::peripheral::kPageState));
  page->AddChild(new GMedia(Letter()));
  EXPECT_FLOAT_EQ(f.GetPageScale(nullptr, page.get(), 1, query).GetX().ToFloat(), 3181.0f / 5100.0f);
}

TEST(NupLayout, PlacementOfTurnedPages) {
  // The first cell of the two-up sheet and a portrait Letter page turned against the sheet.
  const GNupCell cell{102, 102, 3181, 4896, 0};
  struct Row {
    int32_t rotation;
    int16_t x, y;
    float scale;
  };
  // 90 and 270: extent 6600 x 5100, s = 3181/6600, dy = 1218.98, origin 48.2;
  // 180: s = 3181/5100, dy = 389.7, origin 62.4.
  const Row rows[] = {
      {0, 164, 554, 3181.0f / 5100.0f},
      {90, 150, 3731, 3181.0f / 6600.0f},
      {180, 3221, 4546, 3181.0f / 5100.0f},
      {270, 3235, 1369, 3181.0f / 6600.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rotation);
    GTransformAttribute t = GNupFilter::PlacePage(cell, GNupCell{100, 100, 5100, 6600, row.rotation});
    ExpectTransform(&t, int16_t(row.rotation), row.x, row.y, row.scale);
  }
  // A page medium of no size keeps scale 1 instead of dividing by zero.
  GTransformAttribute empty = GNupFilter::PlacePage(cell, GNupCell{0, 0, 0, 0, 0});
  EXPECT_FLOAT_EQ(empty.GetScale().GetX().ToFloat(), 1.0f);
}

TEST(NupLayout, PageOrdersOnAThreeByTwoGrid) {
  // Six pages: a landscape sheet of 2 rows and 3 columns, cells 2109 x 2431.
  const int16_t x[3] = {102, 2241, 4380};
  const int16_t y[2] = {102, 2563};
  struct Row {
    int16_t order;
    std::vector<std::pair<int, int>> cells;  // (column, row) of pages 1 to 6
  };
  const Row rows[] = {
      {0, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {2, {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}}},
      {3, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.order);
    DocumentSettings d;
    d.pagesPerSheet = 6;
    d.order = row.order;
    Configured c(d);
    const std::vector<GNupCell>& cells = c.filter().GetCells();
    ASSERT_EQ(cells.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(cells[i].x, x[row.cells[i].first]) << "page " << i + 1;
      EXPECT_EQ(cells[i].y, y[row.cells[i].second]) << "page " << i + 1;
      EXPECT_EQ(cells[i].width, 2109);
      EXPECT_EQ(cells[i].height, 2431);
    }
  }
}

TEST(NupLayout, SettingsWithoutRoomFallBackToOnePageASheet) {
  struct Row {
    const char* what;
    int16_t pages;
    int16_t order;
    GMedia medium;
  };
  const Row rows[] = {
      {"no pages-per-sheet group", 2, -1, Letter()},
      {"no pages per sheet", 0, 0, Letter()},
      {"negative pages per sheet", -4, 0, Letter()},
      {"one page per sheet", 1, 0, Letter()},
      {"paper of no size", 4, 0, Medium(0x4000, 0, 0, 0)},
      {"margins that fill the paper", 2, 0, Medium(0x4000, 200, 200, 0)},
      {"more pages than the paper holds cells", 32767, 0, Letter()},
      {"an unknown page order", 4, 7, Letter()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DocumentSettings d;
    d.pagesPerSheet = row.pages;
    d.withGroup = row.order != -1;
    d.order = row.order;
    d.medium = row.medium;
    Configured c(d);
    EXPECT_FALSE(c.filter().IsActive());
    EXPECT_EQ(c.filter().GetPageFlags(), 0u);
    int32_t query = 0;
    EXPECT_EQ(c.filter().GetPageScale(nullptr, nullptr, 1, query), GRealPoint(GReal(1), GReal(1)));
    // Every command passes untouched.
    c.chain.Send(MakePageStart(0, row.medium));
    c.chain.Send(MakePageEnd());
    c.chain.Send(new GDocumentEnd);
    EXPECT_EQ(c.chain.Classes(), (std::vector<RWClassID>{GDocumentStartId, GPageStartId, GPageEndId, GDocumentEndId}));
  }
}

TEST(NupLayout, QueryStateThreeAnswersZero) {
  DocumentSettings d;
  d.pagesPerSheet = 4;
  Configured c(d);
  int32_t query = 3;
  EXPECT_EQ(c.filter().GetPageScale(nullptr, nullptr, 1, query), GRealPoint(GReal(0), GReal(0)));
}

TEST(NupStream, ThreePagesAtFourASheetWithFrames) {
  DocumentSettings d;
  d.pagesPerSheet = 4;
  d.borders = 1;
  MediaDevice device;
  Chain chain(NewFilter());
  SendJob(chain, d, 3, &device);
  const std::vector<RWClassID> expected = {
      GDocumentStartId, GPageStartId,   GNullCommandId,      GRectangleGraphicId,
      GNullCommandId,                                                         // page 1 starts the sheet
      GNullCommandId,   GNullCommandId, GRectangleGraphicId, GNullCommandId,  // page 2
      GNullCommandId,   GNullCommandId, GRectangleGraphicId, GNullCommandId,  // page 3
      GPageEndId,       GDocumentEndId,  // the partial sheet is ejected; the fourth cell has no frame
  };
  ASSERT_EQ(chain.Classes(), expected);
  const std::vector<GCountedHandle>& r = chain.recorder->received;

  // The sheet's page start: its orientation and medium, no transform of its own.
  MPersistentObject* sheet = static_cast<GCommand*>(r[1].Get())->GetAttributesPointer();
  ASSERT_NE(sheet, nullptr);
  const GValueAttribute* orientation = DynCast<GValueAttribute>(sheet->FindByKey(keys::document::kOrientation));
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(orientation->GetValue(), 0);
  EXPECT_NE(DynCast<GMedia>(sheet->FindByKey(keys::document::kMedium)), nullptr);
  EXPECT_EQ(sheet->FindByClassId(GTransformAttributeId), nullptr);

  // Placements in the 2 x 2 grid: cells 2431 x 3181 at (102, 102), (2563, 102), (102, 3313);
  // s = 2431/5100, dy = (3181 - 6600 s) / 2 = 17.5, origin 100 s = 47.7.
  const float s = 2431.0f / 5100.0f;
  ExpectTransform(TransformIn(r[2]), 0, 149, 167, s);
  ExpectTransform(TransformIn(r[6]), 0, 2610, 167, s);
  ExpectTransform(TransformIn(r[10]), 0, 149, 3378, s);
  // The bundles travel under 244.
  EXPECT_EQ(static_cast<GCommand*>(r[2].Get())->GetAttributesPointer()->GetKey(), 244);

  // The frame of the first cell, in the printable area's coordinates: (101, 101) to (2534, 3284)
  // less the origin 100, black pen 2 units wide, no brush.
  GRectangleGraphic* frame = static_cast<GRectangleGraphic*>(r[3].Get());
  GRect bounds = frame->GetBounds();
  EXPECT_EQ(bounds.left, 1);
  EXPECT_EQ(bounds.top, 1);
  EXPECT_EQ(bounds.right, 2434);
  EXPECT_EQ(bounds.bottom, 3184);
  GGraphicBundle* bundle = DynCast<GGraphicBundle>(frame->GetAttributesPointer());
  ASSERT_NE(bundle, nullptr);
  GPen* pen = bundle->GetPen();
  ASSERT_TRUE(pen && pen->isA() == GPenId);
  EXPECT_EQ(pen->GetWidth(), 2);
  GColorPaint* paint = DynCast<GColorPaint>(pen->GetPaint());
  ASSERT_NE(paint, nullptr);
  const GRGBColor* black = dynamic_cast<const GRGBColor*>(paint->GetColor());
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->GetRed() | black->GetGreen() | black->GetBlue(), 0);
  EXPECT_EQ(black->GetAlpha(), 255);
  ASSERT_NE(bundle->GetBrush(), nullptr);
  EXPECT_EQ(bundle->GetBrush()->isA(), GNoBrushId);
  ExpectTransform(TransformIn(r[3]), 0, 100, 100, 1.0f);
  GClipToSingleRectangle* clip = DynCast<GClipToSingleRectangle>(bundle->GetClip());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(chain.filter->GetPageFlags(), 42u);

  // The page end that closes the partial sheet carries the last page end's settings, its
  // page copies among them, as the page end of a full sheet does.
  MPersistentObject* closing = static_cast<GCommand*>(r[13].Get())->GetAttributesPointer();
  ASSERT_NE(closing, nullptr);
  const GValueAttribute* copies = DynCast<GValueAttribute>(closing->FindByKey(keys::page::kCopies));
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->GetValue(), 1);
}

TEST(NupStream, FramesAreNullCommandsWithoutBorders) {
  DocumentSettings d;
  d.pagesPerSheet = 2;
  MediaDevice device;
  Chain chain(NewFilter());
  SendJob(chain, d, 2, &device);
  const std::vector<RWClassID> expected = {GDocumentStartId, GPageStartId,   GNullCommandId, GNullCommandId,
                                           GNullCommandId,   GNullCommandId, GNullCommandId, GNullCommandId,
                                           GPageEndId,       GDocumentEndId};
  ASSERT_EQ(chain.Classes(), expected);
  GGraphicBundle* bundle =
      DynCast<GGraphicBundle>(static_cast<GCommand*>(chain.recorder->received[3].Get())->GetAttributesPointer());
  ASSERT_NE(bundle, nullptr);
  EXPECT_NE(DynCast<GNoPen>(bundle->GetPen()), nullptr);
}

TEST(NupStream, TheBindingEdgeSwapsOnlyWhenTheSheetTurns) {
  struct Row {
    int16_t pages;
    int16_t duplex;
    int16_t sent;
  };
  const Row rows[] = {{2, 1, 2}, {2, 2, 1}, {2, 0, 0}, {4, 1, 1}, {4, 2, 2}, {1, 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pages << " pages, duplex " << row.duplex);
    DocumentSettings d;
    d.pagesPerSheet = row.pages;
    d.duplex = row.duplex;
    Configured c(d);
    MPersistentObject* settings = static_cast<GCommand*>(c.chain.recorder->received[0].Get())->GetAttributesPointer();
    const GValueAttribute* duplex = DynCast<GValueAttribute>(settings->FindByKey(keys::document::kDuplex));
    ASSERT_NE(duplex, nullptr);
    EXPECT_EQ(duplex->GetValue(), row.sent);
  }
}

TEST(NupStream, CommandsOwnTransformsAndPageClipsFollowThePlacement) {
  DocumentSettings d;
  d.pagesPerSheet = 2;
  Configured c(d);
  c.chain.Send(MakePageStart(0, Letter()));
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->AddChild(new GTransformAttribute(0, GPoint16{10, 20}, GRealPoint(GReal(2), GReal(2))));
  bundle->SetClip(new GClipToPage);
  c.chain.Send(new GRectangleGraphic(GRect{0, 0, 10, 10}, bundle));
  const GCountedHandle& drawn = c.chain.recorder->received.back();
  // Own transform first: 2 x (placement) + (10, 20): offset 10 + 2 x 164, 20 + 2 x 554.
  ExpectTransform(TransformIn(drawn), 0, 338, 1128, 2.0f * 3181.0f / 5100.0f);
  MPersistentObject* attributes = static_cast<GCommand*>(drawn.Get())->GetAttributesPointer();
  EXPECT_EQ(attributes->FindByClassId(GClipToPageId), nullptr);
  GClipToSingleRectangle* clip = DynCast<GClipToSingleRectangle>(attributes->FindByClassId(GClipToSingleRectangleId));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetKey(), 177);
}

// Data passed through on a page, which brings no clip, leaves clipped to its page's printable
// area as the page's own drawing does, whether it came with a bundle or without; between pages
// it belongs to no cell and passes as it came.
TEST(NupStream, DataPassedThroughOnAPageIsClippedToThePage) {
  DocumentSettings d;
  d.pagesPerSheet = 2;
  Configured c(d);
  const uint8_t bytes[] = {'0', ' ', 'g'};
  c.chain.Send(new GPassThroughCommand(bytes, sizeof bytes, GPostScriptId));
  EXPECT_EQ(static_cast<GCommand*>(c.chain.recorder->received.back().Get())->GetAttributesPointer(), nullptr);
  c.chain.Send(MakePageStart(0, Letter()));
  const GPoint16 size = Letter().GetPrintableSize();
  for (bool ownBundle : {false, true}) {
    SCOPED_TRACE(ownBundle ? "with a bundle of its own" : "without a bundle");
    GPassThroughCommand* command = new GPassThroughCommand(bytes, sizeof bytes, GPostScriptId);
    if (ownBundle) {
      GGraphicBundle* bundle = new GGraphicBundle;
      bundle->AddChild(new GValueAttribute(1, keys::document::kDeviceTransform));
      command->SetAttributes(bundle);
    }
    c.chain.Send(command);
    const GCountedHandle& passed = c.chain.recorder->received.back();
    ASSERT_EQ(passed->isA(), GPassThroughCommandId);
    MPersistentObject* attributes = static_cast<GCommand*>(passed.Get())->GetAttributesPointer();
    ASSERT_NE(attributes, nullptr);
    GClipToSingleRectangle* clip = DynCast<GClipToSingleRectangle>(attributes->FindByClassId(GClipToSingleRectangleId));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetKey(), keys::bundle::kClip);
    const GRect r = clip->GetRectangle();
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, size.x, size.y}));
    EXPECT_EQ(ownBundle, attributes->FindByKey(keys::document::kDeviceTransform) != nullptr);
  }
}

// A picture on a reduced page goes at the size its cell holds: at four a sheet (scale
// 2431/5100) an image of 400 x 200 pixels drawn over 400 x 200 page dots lands on 191 x 96
// sheet dots and is averaged down to that many pixels; one already no larger than its cell
// holds, and every picture at one page a sheet, stay as they came.
TEST(NupStream, PicturesOnAReducedPageGoAtTheirCellsSize) {
  const struct {
    const char* what;
    int16_t pagesPerSheet;
    int16_t width, height;
    int16_t sentWidth, sentHeight;
  } rows[] = {
      {"four a sheet", 4, 400, 200, 191, 96},
      {"already smaller than the cell", 4, 150, 60, 150, 60},
      {"one a sheet", 1, 400, 200, 400, 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DocumentSettings d;
    d.pagesPerSheet = row.pagesPerSheet;
    Configured c(d);
    c.chain.Send(MakePageStart(0, Letter()));
    GBitmapDescription description;
    description.ownsData = 1;
    description.dataSize = uint32_t(row.width) * uint32_t(row.height) * 3;
    description.data = new uint8_t[description.dataSize]();
    description.bounds = GRect{0, 0, row.width, row.height};
    description.bitsPerPlane = 24;
    const GBitmap picture(description);
    c.chain.Send(new GRasterGraphic(picture, GRect{0, 0, row.width, row.height}, GRect{100, 100, 500, 300}, GBitmap(),
                                    new GGraphicBundle, 0));
    const auto* sent = DynCast<GRasterGraphic>(c.chain.recorder->received.back().Get());
    ASSERT_NE(sent, nullptr);
    const GRect bounds = sent->GetBitmap().GetBounds();
    EXPECT_EQ(bounds.right - bounds.left, row.sentWidth);
    EXPECT_EQ(bounds.bottom - bounds.top, row.sentHeight);
    const GRect source = sent->GetSourceRect();
    EXPECT_EQ((std::vector<int>{source.left, source.top, source.right, source.bottom}),
              (std::vector<int>{0, 0, row.sentWidth, row.sentHeight}));
    const GRect destination = sent->GetDestinationRect();
    EXPECT_EQ((std::vector<int>{destination.left, destination.top, destination.right, destination.bottom}),
              (std::vector<int>{100, 100, 500, 300}));
    EXPECT_EQ(sent->GetBitmap().GetData() == picture.GetData(), row.sentWidth == row.width);
  }
}

TEST(NupPersistence, VersionThreeRoundTripsTheSettingsNotTheSheet) {
  std::unique_ptr<GNupFilter> filter(NewFilter());
  RWGrowOutBuf buffer;
  {
    RWbostream out(&buffer);
    rwSaveObject(out, filter.get());
  }
  std::vector<unsigned char> bytes = buffer.bytes();
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream stream(&in);
  bool created = false;
  std::unique_ptr<RWCollectable> restored(rwRestoreObject(stream, created));
  GNupFilter* copy = dynamic_cast<GNupFilter*>(restored.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPagesPerSheet(), 2);
  EXPECT_EQ(copy->GetLayoutScale(), GRealPoint(GReal(0), GReal(0)));
  EXPECT_EQ(copy->GetRows(), 0);
  EXPECT_EQ(copy->binaryStoreSize(), filter->binaryStoreSize());
}

}  // namespace
