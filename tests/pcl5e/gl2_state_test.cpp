// GL/2 mode and graphics state of the PCL 5e generator: the first entry of a page, leaving and
// re-entering, pens, dashes, caps and joins, the clip window, transparency, raster operations,
// the page transform and print modes, as bytes.
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/transform.h"
#include "engine/pcl5e/pcl_raster.h"
#include "tests/pcl5e/gl2_rig.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using GL2State = GL2Fixture;

TEST_F(GL2State, FirstEntryOfAPageSendsTheSetUpOnce) {
  Start();
  generator_->EnterGL2(0);
  EXPECT_EQ(Bytes(), GL2SetUp());
  generator_->EnterGL2(0);
  EXPECT_EQ(Bytes(), "");
  generator_->LeaveGL2(0);
  EXPECT_EQ(Bytes(), "\x1b%0A");
  generator_->EnterGL2(0);
  EXPECT_EQ(Bytes(), "\x1b%B");  // the set-up stands for the rest of the page
  generator_->SetGL2Mode(0);
  EXPECT_EQ(Bytes(), "\x1b%0A");

  // The next page leaves nothing to leave and sets GL/2 up again.
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  Send(new GPageStart(page, 0));
  Bytes();
  generator_->SetGL2Mode(1);
  EXPECT_EQ(Bytes(), GL2SetUp());
}

// A job aborted in GL/2 leaves nothing behind: the next job's reset puts the printer in PCL.
TEST_F(GL2State, NextJobStartsInPclAfterAnAbortInGL2) {
  Start();
  generator_->EnterGL2(kGL2DrawingMask);
  Send(new GJobAbort);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(&channel_);
  Send(start);
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  Send(new GPageStart(page, 0));
  Bytes();
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "\x1b*v0N" + GL2SetUp());
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  EXPECT_EQ(Bytes().substr(0, 4), "\x1b%0A");
}

TEST_F(GL2State, SetUpSelectsPenOneWithPrinterCapabilityOne) {
  Start(WithCapabilities({1}));
  generator_->EnterGL2(0);
  EXPECT_EQ(Bytes(), "\x1b%BSC0,1.6934,0,-1.6934,2RO0IR0,100,0,100WUAC4,4SP1PP1PW0TD1IW");
}

// A drawing's entry first makes the PCL source transparent, once.
TEST_F(GL2State, DrawingEntryMakesTheSourceTransparentOnce) {
  Start();
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "\x1b*v0N" + GL2SetUp());
  generator_->LeaveGL2(0);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b%B");
  // Raster output brings PCL back to the stored value: opaque source.
  generator_->LeaveGL2(kPclRasterMask);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b*v1N");
  generator_->LeaveGL2(kPclRasterMask);
  EXPECT_EQ(Bytes(), "");
}

TEST_F(GL2State, PenWidthIsSentOnce) {
  Start();
  generator_->EnterGL2(0);
  Bytes();
  GPen thin(0, nullptr, 0);
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  EXPECT_EQ(Bytes(), "PW0.084");  // (1 + 1) x 25.4 / 600 mm - 0.0003
  EXPECT_EQ(thin.IsChanged(), 0);
  GPen again(0, nullptr, 0);
  EXPECT_EQ(generator_->SetPen(&again), kStatusOk);
  EXPECT_EQ(Bytes(), "");
  GPen wide(23, nullptr, 0);
  EXPECT_EQ(generator_->SetPen(&wide), kStatusOk);
  EXPECT_EQ(Bytes(), "PW1.015");  // (23 + 1) x 25.4 / 600 mm - 0.0003
  EXPECT_EQ(generator_->GL2State().penBrushMask, kPenSelected);
  GNoPen none;
  EXPECT_EQ(generator_->SetNoPen(&none), kStatusOk);
  EXPECT_EQ(generator_->GL2State().penBrushMask, 0u);
}

TEST_F(GL2State, ThePenAfterTheSetUpSendsItsWidth) {
  Start();
  GPen thin(0, nullptr, 0);
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  // The set-up's PW0 leaves the width unknown, so the pen's width follows it.
  EXPECT_EQ(Bytes(), GL2SetUp() + "PW0.084");
}

// The pen width is in millimetres, so a line of so many dots needs another width at each
// resolution: (dots + 1) x 25.4 / resolution mm, less 0.0003, three digits truncated.
TEST_F(GL2State, PenWidthFollowsTheJobResolution) {
  struct Row {
    int32_t resolution;
    int32_t dots;
    const char* width;
  };
  const Row rows[] = {
      {300, 5, "PW0.507"},   {300, 10, "PW0.931"},
      {300, 20, "PW1.777"},  // 6, 11, 21 x 25.4 / 300: 0.508, 0.9313, 1.778
      {600, 5, "PW0.253"},   {600, 10, "PW0.465"},
      {600, 20, "PW0.888"},  // 6, 11, 21 x 25.4 / 600: 0.254, 0.4657, 0.889
      {1200, 5, "PW0.126"},  {1200, 10, "PW0.232"},
      {1200, 20, "PW0.444"},  // 6, 11, 21 x 25.4 / 1200: 0.127, 0.2328, 0.4445
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dots << " dots at " << row.resolution << " dpi");
    Pcl5eRigOptions options;
    options.resolutions = {300, 600, 1200};
    GState* document = new GState(keys::peripheral::kDocumentState);
    GState* resolution = new GState(keys::document::kResolution);
    resolution->AddChild(new GValueAttribute(int16_t(row.resolution), keys::resolution::kX));
    resolution->AddChild(new GValueAttribute(int16_t(row.resolution), keys::resolution::kY));
    document->AddChild(resolution);
    Start(options, document);
    generator_->EnterGL2(0);
    Bytes();
    GPen pen(row.dots, nullptr, 0);
    EXPECT_EQ(generator_->SetPen(&pen), kStatusOk);
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes, row.width);
    // Less the dot the pen is widened by, the width is the line's own in inches (25.4 mm to the
    // inch): 1/60 inch for 5 dots at 300, 10 at 600 and 20 at 1200 dpi alike.
    const double millimetres = bytes.size() > 2 ? std::atof(bytes.c_str() + 2) : 0;
    EXPECT_NEAR(millimetres / 25.4 - 1.0 / row.resolution, double(row.dots) / row.resolution, 0.0013 / 25.4);
  }
}

TEST_F(GL2State, DashedLineTypeAndBackToSolid) {
  Start();
  GPen thin(0, nullptr, 0);
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  Bytes();
  GDashedPen dashed(new int16_t[2]{10, 7}, 2, 0, nullptr, 0, 0);
  EXPECT_EQ(generator_->SetDashedPen(&dashed), kStatusOk);
  // The gaps in dots, then the pattern length 17 dots = 0.7197 mm to the nearest hundredth,
  // absolute.
  EXPECT_EQ(Bytes(), "UL1,10,7LT1,0.72,1");
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  EXPECT_EQ(Bytes(), "LT");
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  EXPECT_EQ(Bytes(), "");
}

// On a page printed at another size the dashes are as long on the sheet as the page's scale
// makes them, as the pen's width is: 17 dots at 50 % are 8.5 dots (0.3598 mm), at 200 % 34
// dots (1.4393 mm); the gaps keep their share of the pattern.
TEST_F(GL2State, DashesFollowThePageScale) {
  Start();
  struct Row {
    float scale;
    const char* bytes;
  };
  const Row rows[] = {{0.5f, "UL1,10,7LT1,0.36,1"}, {2.0f, "UL1,10,7LT1,1.44,1"}, {1.0f, "UL1,10,7LT1,0.72,1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scale);
    GTransformAttribute transform(0, GPoint16{0, 0}, GRealPoint(row.scale, row.scale));
    EXPECT_EQ(generator_->SetTransform(&transform), kStatusOk);
    GPen thin(0, nullptr, 0);
    EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
    Bytes();
    GDashedPen dashed(new int16_t[2]{10, 7}, 2, 0, nullptr, 0, 0);
    EXPECT_EQ(generator_->SetDashedPen(&dashed), kStatusOk);
    EXPECT_EQ(Bytes(), row.bytes);
  }
}

// A form feed leaves the printer's line type as it was and the page's GL/2 set-up sends none:
// a solid pen on the page after a dashed one sets the solid line type again, and a further
// page, solid from the start, sends no line type.
TEST_F(GL2State, LineTypeGoesOnThroughAPageEject) {
  auto nextPage = [this]() {
    Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(MakeLetter());
    Send(new GPageStart(page, 0));
    Bytes();
  };
  Start();
  GDashedPen dashed(new int16_t[2]{10, 5}, 2, 0, nullptr, 0, 0);
  EXPECT_EQ(generator_->SetDashedPen(&dashed), kStatusOk);
  Bytes();
  nextPage();
  GPen thin(0, nullptr, 0);
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  EXPECT_EQ(Bytes(), GL2SetUp() + "PW0.084LT");
  nextPage();
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  EXPECT_EQ(Bytes(), GL2SetUp() + "PW0.084");
}

TEST_F(GL2State, DashedPenWithoutDashesDrawsSolid) {
  Start();
  GPen thin(0, nullptr, 0);
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  Bytes();
  GDashedPen empty(nullptr, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(generator_->SetDashedPen(&empty), kStatusOk);
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(generator_->GL2State().dashed, 0);
}

struct LineAttributeRow {
  std::shared_ptr<GAttribute> attribute;
  const char* bytes;
};

TEST_F(GL2State, CapsAndJoins) {
  std::shared_ptr<GJoint> miter = std::make_shared<GJoint>(kJointRound, 0);
  miter->SetStyle(kJointMiter);
  const LineAttributeRow rows[] = {
      {std::make_shared<GCap>(kCapRound, 0), "LA1,4"},
      {std::make_shared<GCap>(kCapSquare, 0), "LA1,2"},
      {std::make_shared<GCap>(kCapFlat, 0), "LA1,1"},
      {std::make_shared<GCap>(7, 0), ""},
      {miter, "LA2,1"},
      {std::make_shared<GJoint>(kJointRound, 0), "LA2,4"},
      {std::make_shared<GJoint>(kJointBevel, 0), "LA2,5"},
      {std::make_shared<GJoint>(kJointNone, 0), "LA2,6"},
      {std::make_shared<GMiterJoint>(GReal(10.7f), 0), "LA2,1,3,10"},
  };
  Start();
  generator_->EnterGL2(0);
  Bytes();
  for (const LineAttributeRow& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(row.attribute->SendToHandler(generator_), kStatusOk);
    EXPECT_EQ(Bytes(), row.bytes);
    EXPECT_EQ(row.attribute->IsChanged(), 0);
  }
}

TEST_F(GL2State, CapEntersGL2) {
  Start();
  GCap cap(kCapRound, 0);
  EXPECT_EQ(generator_->SetCap(&cap), kStatusOk);
  EXPECT_EQ(Bytes(), GL2SetUp() + "LA1,4");
}

TEST_F(GL2State, ClipWindowIsSentWithTheNextDrawingOnly) {
  Start();
  generator_->EnterGL2(kGL2DrawingMask);
  Bytes();
  GClipToSingleRectangle single(GRect{100, 200, 300, 400}, kClipInside, kClipFillWinding);
  EXPECT_EQ(generator_->SetClipToSingleRectangle(&single), kStatusOk);
  EXPECT_EQ(Bytes(), "");
  generator_->EnterGL2(0);  // attribute handlers do not send the window
  EXPECT_EQ(Bytes(), "");
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "IW99,199,300,400");
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "");

  GClipToPage page;
  EXPECT_EQ(generator_->SetClipToPage(&page), kStatusOk);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "IW");

  GClipToRectangle one(std::vector<GRect>{GRect{10, 20, 30, 40}}, kClipInside, kClipFillWinding);
  EXPECT_EQ(generator_->SetClipToRectangle(&one), kStatusOk);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "IW9,19,30,40");

  GClipToRectangle two(std::vector<GRect>{GRect{10, 20, 30, 40}, GRect{50, 60, 70, 80}}, kClipInside, kClipFillWinding);
  EXPECT_EQ(generator_->SetClipToRectangle(&two), kStatusOk);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "IW");  // several rectangles: the window is the page
  EXPECT_EQ(generator_->GL2State().clipMode, kClipWindowComplex);

  GClipToPath path;
  EXPECT_EQ(generator_->SetClipToPath(&path), kStatusOk);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "");  // path clips stay in the driver
}

TEST_F(GL2State, ClipWindowStopsAtTheLogicalPageEdge) {
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(1, keys::document::kEdgeToEdge));
  Start({}, document);
  generator_->EnterGL2(kGL2DrawingMask);
  Bytes();
  GClipToSingleRectangle wide(GRect{0, 0, 4950, 500}, kClipInside, kClipFillWinding);
  EXPECT_EQ(generator_->SetClipToSingleRectangle(&wide), kStatusOk);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "IW-1,-1,5000,500");  // printable width 4900 + left margin 100
  GClipToSingleRectangle inside(GRect{0, 0, 4000, 500}, kClipInside, kClipFillWinding);
  EXPECT_EQ(generator_->SetClipToSingleRectangle(&inside), kStatusOk);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "IW-1,-1,4000,500");
}

TEST_F(GL2State, PatternTransparencyToAValueAndBack) {
  Start();
  generator_->EnterGL2(0);
  Bytes();
  generator_->SetPatternTransparency(1);
  EXPECT_EQ(Bytes(), "TR1");
  EXPECT_EQ(generator_->GL2State().gl2Pending & kGL2PendingTransparency, kGL2PendingTransparency);
  generator_->SetPatternTransparency(1);
  EXPECT_EQ(Bytes(), "");
  generator_->SetPatternTransparency(0);
  EXPECT_EQ(Bytes(), "TR0");
  EXPECT_EQ(generator_->GL2State().gl2Pending, 0u);
  generator_->SetGL2Mode(0);
  Bytes();
  generator_->SetPatternTransparency(1);
  EXPECT_EQ(Bytes(), "\x1b*v0O");  // PCL: 0 is transparent
  generator_->SetPatternTransparency(0);
  EXPECT_EQ(Bytes(), "\x1b*v1O");
  EXPECT_EQ(generator_->GL2State().pclPending, 0u);
}

TEST_F(GL2State, SourceTransparencyLeavesGL2First) {
  Start();
  generator_->EnterGL2(0);
  Bytes();
  generator_->SetSourceTransparency(1);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b*v0N");
  generator_->SetSourceTransparency(0);
  EXPECT_EQ(Bytes(), "\x1b*v1N");
}

// A foreground-background operation whose background is 0xA (leave the page alone) makes the
// pattern transparent; both languages then owe the printer the value.
TEST_F(GL2State, RasterOperationTransparencyReachesBothLanguages) {
  Start();
  GRasterOperation rop(0xAAF0, kRopForeBack, 0);
  EXPECT_EQ(generator_->SetRasterOperation(&rop), kStatusOk);
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(generator_->GL2State().patternTransparency, 1);
  EXPECT_EQ(generator_->GL2State().rasterOperation, 0xF0);
  // The raster's leave states the opaque source too: the job's reset left it transparent.
  generator_->LeaveGL2(kPclRasterMask);
  EXPECT_EQ(Bytes(), "\x1b*v1N\x1b*v0O");
  generator_->EnterGL2(kGL2PendingTransparency);
  EXPECT_EQ(Bytes(), GL2SetUp() + "TR1");
}

TEST_F(GL2State, RasterOperationWithLogicalOperations) {
  Start(WithCapabilities({2}));
  GRasterOperation rop(0xCC, kRopTernary, 0);
  EXPECT_EQ(generator_->SetRasterOperation(&rop), kStatusOk);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "\x1b*v0N" + GL2SetUp() + "MC1,204");
  generator_->LeaveGL2(kPclRasterMask);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b*l204O\x1b*v1N");
}

TEST_F(GL2State, RasterOperationWithoutLogicalOperationsSendsNone) {
  Start();
  GRasterOperation rop(0xCC, kRopTernary, 0);  // equal halves: the pattern does not matter
  EXPECT_EQ(generator_->SetRasterOperation(&rop), kStatusOk);
  generator_->EnterGL2(kGL2DrawingMask);
  EXPECT_EQ(Bytes(), "\x1b*v0N" + GL2SetUp());
  generator_->LeaveGL2(kPclRasterMask);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b*v1N");
}

TEST_F(GL2State, FillModeIsKeptForTheFill) {
  Start();
  GFillMode winding(kFillWinding, 0);
  EXPECT_EQ(generator_->SetFillMode(&winding), kStatusOk);
  EXPECT_EQ(generator_->GL2State().fillMode, 1);
  GFillMode notGiven(kFillNotGiven, 0);
  EXPECT_EQ(generator_->SetFillMode(&notGiven), kStatusOk);
  EXPECT_EQ(generator_->GL2State().fillMode, 1);
  EXPECT_EQ(Bytes(), "");
}

TEST_F(GL2State, BrushAndNoBrush) {
  Start();
  GBrush brush(nullptr, 0);
  EXPECT_EQ(generator_->SetBrush(&brush), kStatusOk);
  EXPECT_EQ(generator_->GL2State().penBrushMask, kBrushSelected);
  GNoBrush none;
  EXPECT_EQ(generator_->SetNoBrush(&none), kStatusOk);
  EXPECT_EQ(generator_->GL2State().penBrushMask, 0u);
  EXPECT_EQ(Bytes(), "");
}

// The identity transform at 600 dpi: 1016 / 600 with four fraction digits, the printable
// area's corner (100, 100) as the origin.
TEST_F(GL2State, PageTransformScalesFromThePrintableCorner) {
  Start();
  GTransformAttribute identity;
  EXPECT_EQ(generator_->SetTransform(&identity), kStatusOk);
  EXPECT_EQ(Bytes(), "\x1b&a0P\x1b%BWUAC4,4SP1PW0TD1IWSC100,1.6933,100,-1.6933,2RO0IR0,100,0,100");
  // The transform replaces the default scaling for the rest of the page.
  generator_->LeaveGL2(0);
  Bytes();
  generator_->EnterGL2(0);
  EXPECT_EQ(Bytes(), "\x1b%B");
}

struct TransformRow {
  int16_t rotation;
  GPoint16 offset;
  float scale;
  const char* bytes;
};

TEST_F(GL2State, PageTransformRotations) {
  // Letter: printable origin (100, 100), printable size 4900 x 6400.  Scale 2 gives 40640000 /
  // 600 = 67733 twenty-thousandths.
  const TransformRow rows[] = {
      {0, {50, 60}, 2.0f, "\x1b&a0P\x1b%BSC25,3.3866,20,-3.3866,2IR0,100,0,100"},
      {90, {50, 60}, 1.0f, "\x1b&a90P\x1b%BSC-6440,1.6933,50,-1.6933,2RO90IR0,100,0,100"},
      {180, {50, 60}, 1.0f, "\x1b&a180P\x1b%BSC-4950,1.6933,-6440,-1.6933,2RO180IR0,100,0,100"},
      {270, {50, 60}, 1.0f, "\x1b&a270P\x1b%BSC40,1.6933,-4950,-1.6933,2RO270IR0,100,0,100"},
  };
  for (const TransformRow& row : rows) {
    SCOPED_TRACE(row.rotation);
    Start();
    generator_->EnterGL2(0);
    generator_->LeaveGL2(0);
    Bytes();
    GTransformAttribute transform(row.rotation, row.offset, GRealPoint(row.scale, row.scale));
    EXPECT_EQ(generator_->SetTransform(&transform), kStatusOk);
    EXPECT_EQ(Bytes(), row.bytes);
  }
}

TEST_F(GL2State, TransformOutsideAPageSendsNothing) {
  Start();
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  Bytes();
  GTransformAttribute identity;
  EXPECT_EQ(generator_->SetTransform(&identity), kStatusOk);
  EXPECT_EQ(Bytes(), "");
}

TEST_F(GL2State, PageScaleAndTransformFromTheGraphicsState) {
  Start();
  GState* graphics = generator_->GetStateFor(keys::peripheral::kGraphicsState);
  EXPECT_EQ(generator_->GetPageScale(), GRealPoint(1, 1));
  graphics->AddChild(new GTransformAttribute(90, GPoint16{300, 200}, GRealPoint(0.5f, 0)));
  EXPECT_EQ(generator_->GetPageScale(), GRealPoint(0.5f, 1));
  const GPcl5ePageTransform transform = generator_->GetPageTransform();
  EXPECT_EQ(transform.rotation, 90);
  // Paper height 6600 - 200 + 1; 300.
  EXPECT_EQ(transform.offset.x, 6401);
  EXPECT_EQ(transform.offset.y, 300);
}

// A graphic's bundle: a brush without paint (black) and the given pen.
GGraphicBundle* BrushAndPen(GPen* pen) {
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->SetPen(pen);
  bundle->SetBrush(new GBrush(nullptr, 0));
  return bundle;
}

// The page's GL/2 set-up gives the printer pen width 0 and the whole page as window again, so
// the first drawing of the next page sends its attributes again, equal ones included.
TEST_F(GL2State, EveryPageSendsTheGraphicsStateAgain) {
  Start();
  GClipToSingleRectangle* clip = new GClipToSingleRectangle(GRect{0, 0, 500, 500}, kClipInside, kClipFillWinding);
  GGraphicBundle* first = BrushAndPen(new GPen(23, nullptr, 0));
  first->SetClip(clip);
  Send(new GRectangleGraphic(GRect{10, 10, 20, 20}, first));
  EXPECT_NE(Bytes().find("PW1.015"), std::string::npos);
  GGraphicBundle* same = BrushAndPen(new GPen(23, nullptr, 0));
  same->SetClip(new GClipToSingleRectangle(GRect{0, 0, 500, 500}, kClipInside, kClipFillWinding));
  Send(new GRectangleGraphic(GRect{10, 10, 20, 20}, same));
  EXPECT_EQ(Bytes().find("PW"), std::string::npos);  // same page: nothing again

  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  Send(new GPageStart(page, 0));
  Bytes();
  GGraphicBundle* again = BrushAndPen(new GPen(23, nullptr, 0));
  again->SetClip(new GClipToSingleRectangle(GRect{0, 0, 500, 500}, kClipInside, kClipFillWinding));
  Send(new GRectangleGraphic(GRect{10, 10, 20, 20}, again));
  const std::string bytes = Bytes();
  EXPECT_EQ(bytes.substr(0, GL2SetUp().size() + 7), GL2SetUp() + "PW1.015");
  EXPECT_NE(bytes.find("IW-1,-1,500,500"), std::string::npos);
}

// A page filter's transform in the page settings goes out before the page's first mark, in
// place of the default scaling.
TEST_F(GL2State, PageSettingsTransformComesFirst) {
  Start();
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  page->AddChild(new GTransformAttribute);
  Send(new GPageStart(page, 0));
  Bytes();
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->SetBrush(new GBrush(nullptr, 0));
  bundle->SetPen(new GNoPen);
  Send(new GRectangleGraphic(GRect{600, 600, 1200, 1200}, bundle));
  EXPECT_EQ(Bytes(),
            "\x1b&a0P\x1b%BWUAC4,4SP1PW0TD1IWSC100,1.6933,100,-1.6933,2RO0IR0,100,0,100"
            "\x1b%0A\x1b*v0N\x1b%BFT10,100CF2PU600,600RR600,600");
}

struct PageOffsetRow {
  int16_t rotation;
  GPoint16 offset;
  GPoint16 moved;
};

// Offsets move into the unrotated page: Letter paper 5100 x 6600, printable origin (100, 100),
// printable size 4900 x 6400.  A quarter turn measures from the paper's corner, where the logical
// page starts: turned 90 degrees x runs up from the paper's lower edge and y across from its left
// edge, turned 270 degrees x runs down from its top edge and y across from its right edge.
TEST_F(GL2State, PageTransformOffsetsInTheUnrotatedPage) {
  const PageOffsetRow rows[] = {
      {0, {300, 200}, {300, 200}},     {90, {300, 200}, {6401, 300}},  // 6600 - 200 + 1, 300
      {180, {300, 200}, {4800, 6100}},                                 // 2 x 100 + 4900 - 300, 6400 - 100 - 200
      {270, {300, 200}, {200, 4800}},                                  // 200, 5100 - 300
      {45, {300, 200}, {300, 200}},
  };
  Start();
  GState* graphics = generator_->GetStateFor(keys::peripheral::kGraphicsState);
  for (const PageOffsetRow& row : rows) {
    SCOPED_TRACE(row.rotation);
    graphics->AddChild(new GTransformAttribute(row.rotation, row.offset, GRealPoint(1, 1)));
    const GPcl5ePageTransform transform = generator_->GetPageTransform();
    EXPECT_EQ(transform.rotation, row.rotation);
    EXPECT_EQ(transform.offset.x, row.moved.x);
    EXPECT_EQ(transform.offset.y, row.moved.y);
  }
}

// The printer's default graphics state reaches every page.
TEST_F(GL2State, DefaultBundleIsMergedAtPageStart) {
  GState* defaults = new GState(keys::peripheral::kDefaultState);
  GState* bundle = new GState(keys::peripheral::kGraphicsState);
  bundle->AddChild(new GFillMode(kFillWinding, keys::bundle::kFillMode));
  defaults->AddChild(bundle);
  generator_ = new GPcl5e(RWCString("PCL"), defaults, MakePcl5eConfiguration(), keys::peripherals::kGenerator);
  holder_ = GCountedHandle(generator_);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(&channel_);
  Send(start);
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  Send(new GPageStart(page, 0));
  GGraphicBundle* brush = new GGraphicBundle;
  brush->SetBrush(new GBrush(nullptr, 0));
  Send(new GRectangleGraphic(GRect{0, 0, 10, 10}, brush));
  EXPECT_EQ(generator_->GL2State().fillMode, kFillWinding);
}

// The monochrome colour mode has no print modes.
TEST_F(GL2State, PrintModeIsNotSentInTheMonochromeMode) {
  Start();
  generator_->SetPrintMode(3);
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(generator_->GL2State().printModeSent, kPrintModeNone);
}

// In a colour mode the first entry of a page selects print mode 2; another mode is selected in
// PCL, and GL/2 is entered again with the pen number unknown.
TEST_F(GL2State, PrintModesInTheColourMode) {
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(0, keys::document::kColorMode));
  Start({}, document);
  ASSERT_EQ(generator_->GetColourMode(), 1);
  generator_->EnterGL2(0);
  EXPECT_EQ(Bytes(), "\x1b&p2S" + GL2SetUp());
  EXPECT_EQ(generator_->GL2State().penNumberSent, 1);
  generator_->SetPrintMode(4);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b&p4S\x1b%B");
  EXPECT_EQ(generator_->GL2State().printModeSent, 4);
  EXPECT_EQ(generator_->GL2State().penNumberSent, kPenNumberUnknown);
  generator_->SetPrintMode(4);
  EXPECT_EQ(Bytes(), "");
  generator_->SetGL2Mode(0);
  Bytes();
  generator_->SetPrintMode(2);
  EXPECT_EQ(Bytes(), "\x1b&p2S");  // in PCL it stays in PCL
}

TEST_F(GL2State, ValueAttributesOnlyLoseTheirChangedMark) {
  Start();
  GValueAttribute value(3, 17);
  EXPECT_EQ(generator_->SetValueAttribute(&value), kStatusOk);
  EXPECT_EQ(value.IsChanged(), 0);
  EXPECT_EQ(Bytes(), "");
}

}  // namespace
