// The PCL XL generator's figures and graphics state on a started page: path operators and their
// painting, relative-point runs by bytes, the raster operation's transparency, the attribute
// maps, clips, the page transform, arc end positions, halftone and colour map.
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/transform.h"
#include "engine/pclxl/tamsel.h"
#include "engine/services/memory_channel.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using pclxl_test::Record;

// Drives the PCL XL generator through its drawing and state methods and compares what reaches an
// in-memory channel with the expected protocol bytes. The fixture builds a generator with a small
// configuration, and most tests start a job and page first and drop the bytes that this writes. A
// step then calls the generator directly, or sends it a command, and takes the output either as
// raw bytes or as decoded records. Taking the output also empties the channel, so a step whose
// bytes are not taken would show up in the next comparison. Graphics state such as brush, pen and
// raster operation carries over from step to step within a test, so the order of the steps
// matters.
std::string B(std::initializer_list<int> bytes) {
  std::string text;
  for (int byte : bytes) text.push_back(char(byte));
  return text;
}

const std::string kNewPath = B({0x85});
const std::string kPaintPath = B({0x86});
const std::string kCloseSubPath = B({0x84});

GPointList Points(std::initializer_list<GPoint16> points) {
  std::vector<GPoint16> list(points);
  return GPointList::Copy(list.data(), uint32_t(list.size()));
}

GPointList PointsOf(const std::vector<GPoint16>& list) { return GPointList::Copy(list.data(), uint32_t(list.size())); }

// A generator whose pattern download succeeds or fails as the test says, so that the paint
// selection is seen apart from the pattern's bytes.
class PatternTamsel : public GTamsel {
 public:
  using GTamsel::GTamsel;
  // Ignores the paint and the number it is given; the tests look only at which pattern, or no
  // source, is then selected.
  int DownloadPattern(GRasterPaint*, int16_t) override { return patternWritten; }
  int patternWritten = 1;
};

class TamselVectors : public ::testing::Test {
 protected:
  // Sets up the two association lists that the halftone test relies on: both map 3, list 533 to 40
  // and list 537 to 70. These results come back as a byte in the records of SetHalftone and
  // SetColorMap, so a change here changes the bytes expected there.
  void SetUp() override {
    ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk);
    GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    static const uint8_t thresholds[4] = {10, 20, 30, 40};
    MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
    matrices->AddChild(new GDitherMatrix(2, 2, thresholds, 600));
    configuration->AddChild(matrices);
    for (auto entries : {std::pair<int32_t, int16_t>{533, 40}, std::pair<int32_t, int16_t>{537, 70}}) {
      MAssociationList* list = new MAssociationList(entries.first);
      list->AddChild(new MPersistentAssociation(new GValueAttribute(3, 0), new GValueAttribute(entries.second, 0)));
      configuration->AddChild(list);
    }
    generator_ = new PatternTamsel(RWCString("PCLXL"), nullptr, configuration, keys::peripherals::kGenerator);
    // The handle keeps a counted reference for the life of the fixture, while generator_ stays a
    // plain pointer through which the tests reach the methods and patternWritten.
    holder_ = GCountedHandle(generator_);
  }
  // Sends a command the way a client would, through ProcessCommand, and turns the answer into a
  // status: the code of an error command, or kStatusOk for an answer of another type. The handles
  // hold the command and the answer until the function returns, so callers can pass a fresh object
  // from new.
  GStatus StatusOf(GCommand* command) {
    GCountedHandle handle(command);
    GCountedHandle answer(generator_->ProcessCommand(command));
    GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    return error ? error->GetCode() : kStatusOk;
  }
  // A started job (colour output when asked) and page; the bytes so far are dropped.
  void StartPage(bool colour = false) {
    // The colour mode value runs opposite to the flag: 0 asks for colour and 1 for grey. Tests
    // that call StartPage() without an argument therefore expect one grey byte for a colour, and
    // StartPage(true) expects three.
    GState* document = new GState(keys::peripheral::kDocumentState);
    document->AddChild(new GValueAttribute(colour ? 0 : 1, keys::document::kColorMode));
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
    start->SetChannel(&channel_);
    // A failed ASSERT leaves only this helper, not the test that called it, so a page that did not
    // start is followed by further failures in the test body.
    ASSERT_EQ(StatusOf(start), kStatusOk);
    ASSERT_EQ(StatusOf(new GPageStart(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
    Bytes();
  }
  // Returns what was written since the last call. The flush has to come first, since output still
  // held by the generator would otherwise be missing here and turn up in the next step's bytes.
  std::string Bytes() {
    generator_->Flush();
    std::string bytes = channel_.Bytes();
    channel_.ClearBytes();
    return bytes;
  }
  // Decodes the bytes since the last call, and so empties the channel just as Bytes() does; a step
  // can use one or the other, not both. The header option is off because the start of the stream
  // was already taken when the page was started.
  std::vector<Record> Records() {
    pclxl_test::Options options;
    options.header = false;
    pclxl_test::Decoded decoded = pclxl_test::Decode(Bytes(), options);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    return decoded.records;
  }
  // Reduces records to their operator tags, for tests where the sequence of operators matters more
  // than their attributes.
  static std::vector<uint8_t> Tags(const std::vector<Record>& records) {
    std::vector<uint8_t> tags;
    for (const Record& record : records) tags.push_back(record.tag);
    return tags;
  }

  // Declared before holder_ and so destroyed after it: the fixture's reference to the generator is
  // given up while the channel, which the document start received by address, still exists.
  GMemoryChannel channel_;
  PatternTamsel* generator_ = nullptr;
  GCountedHandle holder_;
};

TEST_F(TamselVectors, RectangleIsAPathOfItsOwnOutsideAPath) {
  StartPage();
  GRectangleGraphic rectangle(GRect{10, 20, 300, 400});
  ASSERT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  // Coordinates are 16-bit with the low byte first: 0x2C 0x01 is 300 and 0x90 0x01 is 400. The
  // same bytes are expected for the rectangle alone and inside a path, so only the operators
  // around them can differ.
  const std::string box = B({0xE3, 0x0A, 0x00, 0x14, 0x00, 0x2C, 0x01, 0x90, 0x01, 0xF8, 0x42, 0xA1});
  EXPECT_EQ(Bytes(), kNewPath + box + kPaintPath);
  // After a rectangle the current position is its top left corner, not the corner drawn last.
  EXPECT_EQ(generator_->CurrentPosition().x, 10);
  EXPECT_EQ(generator_->CurrentPosition().y, 20);
  // Inside a path only the rectangle; the path paints once.
  GPathGraphic path;
  path.AddChild(new GRectangleGraphic(GRect{10, 20, 300, 400}));
  ASSERT_EQ(generator_->DrawPath(&path), kStatusOk);
  EXPECT_EQ(Bytes(), kNewPath + box + kPaintPath);
  // A closed path inside a path closes its sub-path and leaves the painting to the outer one.
  GPathGraphic outer;
  GPathGraphic* inner = new GPathGraphic;
  inner->AddChild(new GRectangleGraphic(GRect{10, 20, 300, 400}));
  inner->SetClosed(1);
  outer.AddChild(inner);
  ASSERT_EQ(generator_->DrawPath(&outer), kStatusOk);
  // One NewPath and one PaintPath for two nested paths: a second paint from the inner path would
  // ink the figure twice, which shows with raster operations that depend on what is already on the
  // page.
  EXPECT_EQ(Bytes(), kNewPath + box + kCloseSubPath + kPaintPath);
}

TEST_F(TamselVectors, PolygonOfSmallStepsIsOneByteRun) {
  StartPage();
  GPolygonGraphic polygon(Points({{100, 100},
                                  {110, 100},
                                  {120, 100},
                                  {130, 100},
                                  {130, 110},
                                  {130, 120},
                                  {120, 120},
                                  {110, 120},
                                  {100, 120},
                                  {100, 100}}));
  ASSERT_EQ(generator_->DrawPolygon(&polygon), kStatusOk);
  // The cursor goes to the first point in absolute coordinates, 0x64 being 100, and the run that
  // follows is relative to it.
  const std::string cursor = B({0xD3, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x4C, 0x6B});
  // Ten points in 20 bytes, two signed bytes a point. The first pair is (0, 0), because the
  // polygon also sends its starting point, as a step from the cursor to itself. Then come three
  // steps of 10 to the right, two of 10 down, three of -10 (0xF6) and a last one of -20 (0xEC)
  // back up to the start.
  const std::string run =
      B({0xC1, 0x0A, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x9D, 0xFB, 0x14, 0x00, 0x00, 0x0A, 0x00,
         0x0A, 0x00, 0x0A, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0xF6, 0x00, 0xF6, 0x00, 0xF6, 0x00, 0x00, 0xEC});
  EXPECT_EQ(Bytes(), kNewPath + cursor + run + kCloseSubPath + kPaintPath);
  EXPECT_EQ(generator_->CurrentPosition().x, 100);
  EXPECT_EQ(generator_->CurrentPosition().y, 100);
}

// Steps of a polyline and the runs they should be split into. Point type 1 packs a step into two
// signed bytes; type 3 uses two 16-bit values, four bytes in all.
struct RunCase {
  const char* name;
  std::vector<GPoint16> steps;
  // (NumberOfPoints, PointType) per run.
  std::vector<std::pair<int, int>> runs;
};

// `count` steps of `step` and its opposite in turn, so the points stay near where they began.
std::vector<GPoint16> alternating(GPoint16 step, size_t count) {
  std::vector<GPoint16> steps;
  // Seventy thousand steps of 200 in one direction would leave the 16-bit range; taken in turn, x
  // only swings between 1000 and 1200.
  for (size_t i = 0; i < count; ++i) steps.push_back(i % 2 ? GPoint16{int16_t(-step.x), int16_t(-step.y)} : step);
  return steps;
}

// Checks both how a line is cut into runs and that the decoded steps, joined over all runs, are
// the ones put in. The second check catches a step lost or repeated where one run ends and the
// next begins.
TEST_F(TamselVectors, LineRunsByTheFittingOfTheirSteps) {
  const GPoint16 s{5, -5};
  const GPoint16 l{200, 0};
  const GPoint16 edge{127, -127};
  const GPoint16 over{128, 0};
  // The cases fix where a change of format pays. Five small steps between large ones stay in the
  // 16-bit run, while six small steps after large ones get a byte run of their own. A step counts
  // as small when both parts fit a signed byte, so (127, -127) does and (128, 0) does not. The
  // count of points travels in 16 bits, which caps a run at 65,535 and leaves 70,000 - 65,535 =
  // 4,465 for a second one.
  const RunCase cases[] = {
      {"five small and one large, twice, stay 16-bit", {s, s, s, s, s, l, s, s, s, s, s, l}, {{12, 3}}},
      {"three large then six small", {l, l, l, s, s, s, s, s, s}, {{3, 3}, {6, 1}}},
      {"six small then a large one starts a new 16-bit run", {s, s, s, s, s, s, l, s}, {{6, 1}, {2, 3}}},
      {"few small steps alone go as bytes", {s, s, s}, {{3, 1}}},
      {"127 fits, 128 does not", {edge, edge, edge, edge, edge, edge, over}, {{6, 1}, {1, 3}}},
      {"a large step among few small ones keeps the run 16-bit", {s, l, s}, {{3, 3}}},
      {"70,000 small steps: byte runs of at most 65,535 points",
       std::vector<GPoint16>(70000, s),
       {{65535, 1}, {4465, 1}}},
      {"70,000 large steps: 16-bit runs of at most 65,535 points", alternating(l, 70000), {{65535, 3}, {4465, 3}}},
  };
  StartPage();
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GPoint16> points{{1000, 1000}};
    // With 70,000 steps of (5, -5) the coordinates pass the 16-bit range and the cast wraps them,
    // x going from 32765 to -32766. The step expected there is still 5, so the generator's
    // difference has to wrap in the same way.
    for (const GPoint16& step : c.steps)
      points.push_back(GPoint16{int16_t(points.back().x + step.x), int16_t(points.back().y + step.y)});
    GPolyLineGraphic line(PointsOf(points));
    ASSERT_EQ(generator_->DrawPolyLine(&line), kStatusOk);
    std::vector<Record> records = Records();
    std::vector<std::pair<int, int>> runs;
    std::vector<GPoint16> sent;
    for (const Record& record : records) {
      // Only the relative line operator carries steps; the path, cursor and paint records are
      // checked by their place after the loop.
      if (record.tag != 0x9D) continue;
      // Attributes 77 and 80 are the number of points and the point type, the 0x4D and 0x50 in the
      // polygon's bytes above.
      const int count = int(record.Find(77)->values[0]);
      const int type = int(record.Find(80)->values[0]);
      runs.emplace_back(count, type);
      // Stops the test when the data does not match the count, since the loop below indexes the
      // data by that count.
      ASSERT_EQ(record.data.size(), size_t(count) * (type == 1 ? 2 : 4));
      for (int i = 0; i < count; ++i) {
        if (type == 1) {
          // The casts bring back the sign: a byte of 0xFB is read as -5, not 251.
          sent.push_back(GPoint16{int8_t(record.data[2 * i]), int8_t(record.data[2 * i + 1])});
        } else {
          // Low byte first: 0xC8 0x00 gives 200. The cast to int16_t turns values from 0x8000 up
          // into negative steps.
          sent.push_back(GPoint16{int16_t(record.data[4 * i] | record.data[4 * i + 1] << 8),
                                  int16_t(record.data[4 * i + 2] | record.data[4 * i + 3] << 8)});
        }
      }
    }
    EXPECT_EQ(runs, c.runs);
    // The starting point is not sent as a step here, unlike in the polygon, so there are as many
    // steps as were given and one point more. The sizes must agree before the loop compares them
    // by index.
    ASSERT_EQ(sent.size(), c.steps.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].x, c.steps[i].x) << i;
      EXPECT_EQ(sent[i].y, c.steps[i].y) << i;
    }
    // Whatever the number of runs, there is one NewPath, the cursor right after it and one
    // PaintPath at the very end.
    EXPECT_EQ(Tags(records).front(), 0x85);
    EXPECT_EQ(Tags(records)[1], 0x6B);
    EXPECT_EQ(Tags(records).back(), 0x86);
  }
}

TEST_F(TamselVectors, BezierSegmentsAndThePointsLeftOver) {
  StartPage();
  // One segment of small steps stays 16-bit; every point is a step from the segment's start.
  GPolyBezierGraphic one(Points({{100, 100}, {110, 100}, {120, 110}, {130, 130}}));
  ASSERT_EQ(generator_->DrawPolyBezier(&one), kStatusOk);
  const std::string cursor = B({0xD3, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x4C, 0x6B});
  // Three points in 12 bytes, measured from (100, 100): (110, 100) is (10, 0), (120, 110) is (20,
  // 10) and (130, 130) is (30, 30). They would fit into bytes, but a single segment is too short
  // for the change of format.
  const std::string segment = B({0xC1, 0x03, 0x00, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50, 0x95, 0xFB, 0x0C,
                                 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00, 0x0A, 0x00, 0x1E, 0x00, 0x1E, 0x00});
  EXPECT_EQ(Bytes(), kNewPath + cursor + segment + kPaintPath);
  EXPECT_EQ(generator_->CurrentPosition().x, 130);

  // Two segments of small steps go as one byte run; one point left over is a line to it.
  GPolyBezierGraphic two(Points({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {500, 7}}));
  // Eight points are the start, two segments of three and one left over, (500, 7).
  ASSERT_EQ(generator_->DrawPolyBezier(&two), kStatusOk);
  std::vector<Record> records = Records();
  ASSERT_EQ(Tags(records), (std::vector<uint8_t>{0x85, 0x6B, 0x95, 0x9B, 0x86}));
  EXPECT_EQ(records[2].Find(77)->values, std::vector<double>{6});
  EXPECT_EQ(records[2].Find(80)->values, std::vector<double>{1});
  // The second segment is measured from its own start, (3, 3), the end of the first. That is why
  // (4, 4), (5, 5) and (6, 6) appear as 1, 2 and 3 again.
  EXPECT_EQ(records[2].data, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(records[3].Find(69)->values, (std::vector<double>{500, 7}));

  // Two points left over: a Bezier with both control points at the first.
  GPolyBezierToGraphic rest(Points({{10, 20}, {30, 40}}));
  ASSERT_EQ(generator_->DrawPolyBezierTo(&rest), kStatusOk);
  // The points are absolute here: both controls are (10, 20) and the end is (30, 40). This form
  // continues from the current position, so neither a NewPath nor a cursor comes before the curve.
  const std::string bezier = B({0xD3, 0x0A, 0x00, 0x14, 0x00, 0xF8, 0x51, 0xD3, 0x0A, 0x00, 0x14,
                                0x00, 0xF8, 0x52, 0xD3, 0x1E, 0x00, 0x28, 0x00, 0xF8, 0x45, 0x93});
  EXPECT_EQ(Bytes(), bezier + kPaintPath);
}

TEST_F(TamselVectors, ForegroundBackgroundRopSwitchesTransparencyAroundPainting) {
  StartPage();
  // The low byte, 0xCC, is the operation that gets sent. The high byte is for the background; 0xAA
  // is the ternary code that leaves the destination unchanged, so the background is to be
  // transparent.
  GRasterOperation rop(0xAACC, kRopForeBack, 0);
  ASSERT_EQ(generator_->SetRasterOperation(&rop), kStatusOk);
  const std::string transparent = B({0xC0, 0x01, 0xF8, 0x2D, 0x78, 0xC0, 0x01, 0xF8, 0x2D, 0x7C});
  const std::string opaque = B({0xC0, 0x00, 0xF8, 0x2D, 0x78, 0xC0, 0x00, 0xF8, 0x2D, 0x7C});
  // Both transparency modes, 0x78 and 0x7C, are written before the raster operation itself.
  EXPECT_EQ(Bytes(), transparent + B({0xC0, 0xCC, 0xF8, 0x2C, 0x7B}));
  EXPECT_EQ(generator_->GetTransparency(), 1);
  GColorPaint black(new GRGBColor(0, 0, 0, 255));
  ASSERT_EQ(generator_->SetBrushColorPaint(&black), kStatusOk);
  Bytes();
  GRectangleGraphic rectangle(GRect{0, 0, 10, 10});
  ASSERT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  const std::string box = B({0xE3, 0, 0, 0, 0, 0x0A, 0, 0x0A, 0, 0xF8, 0x42, 0xA1});
  // With a solid brush the modes turn opaque only after the path is built and just before it is
  // painted, and go back to transparent afterwards. The rest of the page thus still finds the
  // state that the raster operation asked for.
  EXPECT_EQ(Bytes(), kNewPath + box + opaque + kPaintPath + transparent);
  // Without a brush the pen decides; a transparent pattern brush paints as it is.
  GNoBrush noBrush;
  ASSERT_EQ(generator_->SetNoBrush(&noBrush), kStatusOk);
  GNoPen noPen;
  ASSERT_EQ(generator_->SetNoPen(&noPen), kStatusOk);
  Bytes();
  ASSERT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  // With neither brush nor pen the modes are left alone and the figure goes out without the
  // switch, although the transparent operation is still in force.
  EXPECT_EQ(Bytes(), kNewPath + box + kPaintPath);
  // A ternary operation writes SetROP alone and keeps the transparency state.
  GRasterOperation copy(0xF0, kRopTernary, 0);
  ASSERT_EQ(generator_->SetRasterOperation(&copy), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC0, 0xF0, 0xF8, 0x2C, 0x7B}));
  // Another background makes both opaque.
  GRasterOperation opaqueRop(0xCCCC, kRopForeBack, 0);
  ASSERT_EQ(generator_->SetRasterOperation(&opaqueRop), kStatusOk);
  // Foreground and background now use the same operation, 0xCC, so nothing is left transparent and
  // the modes are switched once, ahead of the operation.
  EXPECT_EQ(Bytes(), opaque + B({0xC0, 0xCC, 0xF8, 0x2C, 0x7B}));
  EXPECT_EQ(generator_->GetTransparency(), 0);
}

// An engine value and the bytes it should produce. A value without a counterpart in the protocol
// is accepted with kStatusOk and writes nothing, leaving the printer's setting as it was.
struct MapCase {
  int32_t engine;
  std::string bytes;  // empty: nothing written
};

TEST_F(TamselVectors, CapsJoinsAndFillModesMapToTheProtocol) {
  StartPage();
  const MapCase caps[] = {{kCapRound, B({0xC0, 1, 0xF8, 0x47, 0x71})},
                          {kCapSquare, B({0xC0, 2, 0xF8, 0x47, 0x71})},
                          {kCapFlat, B({0xC0, 0, 0xF8, 0x47, 0x71})},
                          {7, ""}};
  for (const MapCase& c : caps) {
    GCap cap(c.engine, 0);
    cap.SetChanged(1);
    ASSERT_EQ(generator_->SetCap(&cap), kStatusOk);
    EXPECT_EQ(Bytes(), c.bytes) << c.engine;
    // The changed flag is cleared for the unknown value 7 as well, so an attribute that cannot be
    // written is not kept as pending.
    EXPECT_FALSE(cap.IsChanged());
  }
  const MapCase joins[] = {{kJointRound, B({0xC0, 1, 0xF8, 0x48, 0x72})},
                           {kJointBevel, B({0xC0, 2, 0xF8, 0x48, 0x72})},
                           {kJointNone, B({0xC0, 3, 0xF8, 0x48, 0x72})},
                           {9, ""}};
  for (const MapCase& c : joins) {
    GJoint joint(c.engine, 0);
    ASSERT_EQ(generator_->SetJoint(&joint), kStatusOk);
    EXPECT_EQ(Bytes(), c.bytes) << c.engine;
  }
  const MapCase fills[] = {{kFillAlternate, B({0xC0, 1, 0xF8, 0x46, 0x6E})},
                           {kFillWinding, B({0xC0, 0, 0xF8, 0x46, 0x6E})},
                           {kFillNotGiven, ""}};
  for (const MapCase& c : fills) {
    GFillMode mode(c.engine, 0);
    ASSERT_EQ(generator_->SetFillMode(&mode), kStatusOk);
    EXPECT_EQ(Bytes(), c.bytes) << c.engine;
  }
  // The miter limit's whole part, then the miter join.
  GMiterJoint miter(GReal(10.75f), 0);
  ASSERT_EQ(generator_->SetMiterJoint(&miter), kStatusOk);
  // 10.75 goes out as 10 in two bytes, 0x0A 0x00. The join that follows is value 0, the one that
  // the table of joins above leaves free.
  EXPECT_EQ(Bytes(), B({0xC1, 0x0A, 0x00, 0xF8, 0x49, 0x73, 0xC0, 0, 0xF8, 0x48, 0x72}));
}

TEST_F(TamselVectors, PensAndPaints) {
  StartPage();
  // Solid pen of width 300 in grey output: solid line, width, then the grey of black.
  GPen pen(300, new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0);
  ASSERT_EQ(generator_->SetPen(&pen), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC0, 0, 0xF8, 0x4E, 0x70, 0xC1, 0x2C, 0x01, 0xF8, 0x4B, 0x7A,
                        0xC0, 1, 0xF8, 0x03, 0x6A, 0xC0, 0,    0xF8, 0x09, 0x79}));
  EXPECT_EQ(generator_->GetPenSourceKind(), kXLSourceColour);
  // A one-dot pen (GDI's cosmetic pen) goes as width 0, the thinnest line, which inks one row of
  // dots as GDI does; width 1 would ink the two rows either side of the dots' edges.
  GPen thin(1, new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0);
  ASSERT_EQ(generator_->SetPen(&thin), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC0, 0, 0xF8, 0x4E, 0x70, 0xC1, 0x00, 0x00, 0xF8, 0x4B, 0x7A,
                        0xC0, 1, 0xF8, 0x03, 0x6A, 0xC0, 0,    0xF8, 0x09, 0x79}));
  // Dashed: the dash lengths as a uint16 array and the offset.
  int16_t* dashes = new int16_t[2]{30, 10};
  // The expected bytes tell the arguments apart: 2 lengths, width 4 and offset 5. With no paint
  // given, the record ends at the width and the pen's colour is not written.
  GDashedPen dashed(dashes, 2, 4, nullptr, 5, 0);
  ASSERT_EQ(generator_->SetDashedPen(&dashed), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC9, 0xC1, 0x02, 0x00, 0x1E, 0x00, 0x0A, 0x00, 0xF8, 0x4A, 0xC1,
                        0x05, 0x00, 0xF8, 0x43, 0x70, 0xC1, 0x04, 0x00, 0xF8, 0x4B, 0x7A}));
  // Lengths that mark nothing (all 0, all negative) draw solid, as GDI draws them: SolidLine 0
  // and the width; a negative gap among marks counts as 0 rather than wrapping to 65534.
  for (const std::vector<int16_t>& lengths : {std::vector<int16_t>{0, 0}, std::vector<int16_t>{-3, -1}}) {
    int16_t* copy = new int16_t[lengths.size()];
    std::copy(lengths.begin(), lengths.end(), copy);
    // The offset and the dash array are dropped together: the bytes hold the solid line setting
    // where the array would be, then the width 4.
    GDashedPen solid(copy, int32_t(lengths.size()), 4, nullptr, 0, 0);
    ASSERT_EQ(generator_->SetDashedPen(&solid), kStatusOk);
    EXPECT_EQ(Bytes(), B({0xC0, 0, 0xF8, 0x4E, 0x70, 0xC1, 0x04, 0x00, 0xF8, 0x4B, 0x7A}));
  }
  GDashedPen negativeGap(new int16_t[2]{30, -2}, 2, 4, nullptr, 0, 0);
  ASSERT_EQ(generator_->SetDashedPen(&negativeGap), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC9, 0xC1, 0x02, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xF8, 0x4A, 0xC1,
                        0x00, 0x00, 0xF8, 0x43, 0x70, 0xC1, 0x04, 0x00, 0xF8, 0x4B, 0x7A}));
  // White brush in grey: 255.
  GColorPaint white(new GRGBColor(255, 255, 255, 255));
  ASSERT_EQ(generator_->SetBrushColorPaint(&white), kStatusOk);
  // A brush and a pen send a colour with the same colour space and level records and differ in the
  // last operator, 0x63 for the brush and 0x79 for the pen.
  EXPECT_EQ(Bytes(), B({0xC0, 1, 0xF8, 0x03, 0x6A, 0xC0, 0xFF, 0xF8, 0x09, 0x63}));
  // Raster paints: pattern 1 when it was written, else no source; the kind follows the value.
  GRasterPaint flagged(GBitmap(), 1, 0);
  ASSERT_EQ(generator_->SetBrushRasterPaint(&flagged), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC3, 0x01, 0x00, 0xF8, 0x08, 0x63}));
  // The source kind comes from the paint's own value, 1 here and 0 for the plain paint below, and
  // not from how the pattern was written.
  EXPECT_EQ(generator_->GetBrushSourceKind(), kXLSourceRasterFlagged);
  // From here on the pattern download reports that nothing was written. The generator must then
  // select no source, as naming pattern 1 would refer to a pattern the printer does not have.
  generator_->patternWritten = 0;
  GRasterPaint plain(GBitmap(), 0, 0);
  ASSERT_EQ(generator_->SetPenRasterPaint(&plain), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC0, 0, 0xF8, 0x05, 0x79}));
  // The kind is recorded even though the pattern was not written and the pen has no source.
  EXPECT_EQ(generator_->GetPenSourceKind(), kXLSourceRaster);
  ASSERT_EQ(generator_->SetBrushRasterPaint(&plain), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC0, 0, 0xF8, 0x04, 0x63}));
}

TEST_F(TamselVectors, ColourOutputSendsRgb) {
  StartPage(true);
  GColorPaint orange(new GRGBColor(255, 128, 0, 255));
  ASSERT_EQ(generator_->SetPenColorPaint(&orange), kStatusOk);
  // Colour space 2 instead of the 1 used on grey pages, then an array of three bytes: 255, 128 and
  // 0. The fourth component of the colour, 255, is not sent.
  EXPECT_EQ(Bytes(), B({0xC0, 2, 0xF8, 0x03, 0x6A, 0xC8, 0xC1, 0x03, 0x00, 0xFF, 0x80, 0x00, 0xF8, 0x0B, 0x79}));
}

TEST_F(TamselVectors, ClipsToPathsAndRectangles) {
  StartPage();
  // A path clip: the rule's clip mode, the path without painting, the region.
  GPathGraphic* path = new GPathGraphic;
  path->AddChild(new GRectangleGraphic(GRect{0, 0, 10, 10}));
  GClipToPath clip(path, kClipOutside, kClipFillEvenOdd);
  ASSERT_EQ(generator_->SetClipToPath(&clip), kStatusOk);
  const std::string box = B({0xE3, 0, 0, 0, 0, 0x0A, 0, 0x0A, 0, 0xF8, 0x42, 0xA1});
  // Even-odd gives clip mode 1 and outside gives region 1. The rectangle keeps its NewPath, but
  // where PaintPath would stand the clip operator takes the path.
  EXPECT_EQ(Bytes(), B({0xC0, 1, 0xF8, 0x54, 0x7F}) + kNewPath + box + B({0xC0, 1, 0xF8, 0x53, 0x62}));
  // The state of defining a clip must not outlast the command that set it.
  EXPECT_EQ(generator_->IsDefiningClipPath(), 0);

  // One rectangle: SetClipRectangle; winding rule gives clip mode 0; inside gives region 0.
  GClipToRectangle one(GRect{1, 2, 3, 4}, kClipInside, kClipFillWinding);
  ASSERT_EQ(generator_->SetClipToRectangle(&one), kStatusOk);
  EXPECT_EQ(Bytes(),
            B({0xC0, 0, 0xF8, 0x54, 0x7F, 0xE3, 1, 0, 2, 0, 3, 0, 4, 0, 0xF8, 0x42, 0xC0, 0, 0xF8, 0x53, 0x68}));
  // Several: a path of rectangles replaces the clip; a rule not given writes no clip mode.
  GClipToRectangle two(std::vector<GRect>{GRect{0, 0, 10, 10}, GRect{1, 2, 3, 4}}, kClipInside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToRectangle(&two), kStatusOk);
  EXPECT_EQ(Bytes(),
            kNewPath + box + B({0xE3, 1, 0, 2, 0, 3, 0, 4, 0, 0xF8, 0x42, 0xA1}) + B({0xC0, 0, 0xF8, 0x53, 0x62}));
  GClipToRectangle none(std::vector<GRect>{}, kClipInside, kClipFillWinding);
  ASSERT_EQ(generator_->SetClipToRectangle(&none), kStatusOk);
  // An empty list writes nothing at all, not even the clip mode for its winding rule, so the clip
  // in force stays.
  EXPECT_EQ(Bytes(), "");
  GClipToSingleRectangle single(GRect{1, 2, 3, 4}, kClipOutside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToSingleRectangle(&single), kStatusOk);
  // Same form as the list with one rectangle, but without a clip mode, as no rule was given;
  // outside makes the region 1.
  EXPECT_EQ(Bytes(), B({0xE3, 1, 0, 2, 0, 3, 0, 4, 0, 0xF8, 0x42, 0xC0, 1, 0xF8, 0x53, 0x68}));
  GClipToPage page;
  ASSERT_EQ(generator_->SetClipToPage(&page), kStatusOk);
  EXPECT_EQ(Bytes(), B({0x69}));
}

// The page clip stops at the printable area, in the units the page transform scales: a shape
// crossing the sheet's edge prints no further than the page's rasters do.  Without a medium
// the page clip is the printer's own.
TEST_F(TamselVectors, PageClipIsThePrintableArea) {
  const std::string clipToPage = B({0x69});
  // A page and the clip expected on it; medium says whether the page's state names a paper size.
  struct Case {
    const char* name;
    bool medium;
    GRealPoint scale;
    std::string bytes;
  };
  // The pages' states add up, so the page without a medium comes first.
  const Case cases[] = {
      {"no medium", false, GRealPoint(1.0f, 1.0f), clipToPage},
      // Letter at 600 dpi: 4900 x 6400 printable; SetClipRectangle (0, 0, 4900, 6400), region 0.
      {"unscaled", true, GRealPoint(1.0f, 1.0f),
       clipToPage + B({0xE3, 0, 0, 0, 0, 0x24, 0x13, 0x00, 0x19, 0xF8, 0x42, 0xC0, 0, 0xF8, 0x53, 0x68})},
      // A page drawn at twice its size (the transform's scale): the area in its own units, 2450 x 3200.
      {"scaled", true, GRealPoint(2.0f, 2.0f),
       clipToPage + B({0xE3, 0, 0, 0, 0, 0x92, 0x09, 0x80, 0x0C, 0xF8, 0x42, 0xC0, 0, 0xF8, 0x53, 0x68})},
  };
  // Starts the job itself instead of calling StartPage, because each case needs a page with its
  // own medium and transform.
  GDocumentStart* start =
      new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, new GState(keys::peripheral::kDocumentState));
  start->SetChannel(&channel_);
  ASSERT_EQ(StatusOf(start), kStatusOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GState* page = new GState(keys::peripheral::kPageState);
    if (c.medium) {
      // The sheet is 5100 x 6600 dots and the printable area 4900 x 6400, with a margin of 100 on
      // each side: 4900 + 2 * 100 = 5100.
      page->AddChild(new GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, 0,
                                1, 600, 600, keys::document::kMedium));
    }
    // The scale divides the printable area, 4900 / 2 = 2450 and 6400 / 2 = 3200. The origin is the
    // margin's corner, and the expected rectangle starts at (0, 0) in both cases with a medium.
    page->AddChild(new GTransformAttribute(0, GPoint16{100, 100}, c.scale));
    ASSERT_EQ(StatusOf(new GPageStart(page, 0)), kStatusOk);
    Bytes();
    GClipToPage clip;
    ASSERT_EQ(generator_->SetClipToPage(&clip), kStatusOk);
    EXPECT_EQ(Bytes(), c.bytes);
    // The page has to be ended before the next case can start its own.
    ASSERT_EQ(StatusOf(new GPageEnd(new GState(keys::peripheral::kPageState), 0)), kStatusOk);
  }
}

TEST_F(TamselVectors, TransformGoesOutOnlyInsideAPage) {
  GTransformAttribute transform(90, GPoint16{300, -20}, GRealPoint(0.5f, 2.0f));
  transform.SetChanged(1);
  // Outside a page the call succeeds but leaves the changed flag set, so the transform remains
  // due. Clearing it here would lose the transform, because the same object is sent again once the
  // page has started.
  ASSERT_EQ(generator_->SetTransform(&transform), kStatusOk);
  EXPECT_TRUE(transform.IsChanged());
  StartPage();
  ASSERT_EQ(generator_->SetTransform(&transform), kStatusOk);
  EXPECT_FALSE(transform.IsChanged());
  // SetPageDefaultCTM, SetPageOrigin (300, -20), SetPageRotation 90, SetPageScale (0.5, 2.0).
  EXPECT_EQ(Bytes(), B({0x74, 0xD3, 0x2C, 0x01, 0xEC, 0xFF, 0xF8, 0x2A, 0x75, 0xC3, 0x5A, 0x00, 0xF8, 0x29,
                        0x76, 0xD5, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40, 0xF8, 0x2B, 0x77}));
}

TEST_F(TamselVectors, TransformOfThePageGoesOutWithItsFirstGraphic) {
  GState* document = new GState(keys::peripheral::kDocumentState);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
  start->SetChannel(&channel_);
  ASSERT_EQ(StatusOf(start), kStatusOk);
  GState* page = new GState(keys::peripheral::kPageState);
  // The transform is part of the page's state, so it is the generator that has to send it; the
  // test never calls SetTransform.
  page->AddChild(new GTransformAttribute(0, GPoint16{10, 10}, GRealPoint(1, 1)));
  ASSERT_EQ(StatusOf(new GPageStart(page, 0)), kStatusOk);
  Bytes();
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->SetBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0));
  // Goes through ProcessCommand rather than DrawRectangle, so that the page's pending state and
  // the figure's bundle are applied before the figure is drawn.
  ASSERT_EQ(StatusOf(new GRectangleGraphic(GRect{0, 0, 10, 10}, bundle)), kStatusOk);
  std::vector<Record> records = Records();
  std::vector<uint8_t> tags = Tags(records);
  // The transform (SetPageDefaultCTM to SetPageScale) and the brush before the rectangle.
  const std::vector<uint8_t> transform{0x74, 0x75, 0x76, 0x77};
  // The four transform operators have to stand next to each other and in this order, but may have
  // other records before or after them.
  EXPECT_NE(std::search(tags.begin(), tags.end(), transform.begin(), transform.end()), tags.end());
  EXPECT_EQ(std::vector<uint8_t>(tags.end() - 3, tags.end()), (std::vector<uint8_t>{0x85, 0xA1, 0x86}));
}

// The end point given for an arc and the position on the ellipse where the arc really ends.
struct ArcCase {
  const char* name;
  GPoint16 end;
  GPoint16 position;
};

TEST_F(TamselVectors, ArcEndPositions) {
  // A box of 200 x 100 centred on (200, 100).
  const GRect box{100, 50, 300, 150};
  // The end point gives only a direction from the centre; its distance does not matter, so (200,
  // 0) and (200, 400) both land on the box's edge. The angle is that of the point itself, not
  // adjusted to the ellipse: (300, 200) lies 100 right and 100 down, hence 45 degrees. Truncation
  // applies to the sum and not to the offset: 200 - 70.71 = 129.29 gives 129, where truncating the
  // offset first would give 130.
  const ArcCase cases[] = {
      {"straight above", {200, 0}, {200, 50}},
      {"straight below", {200, 400}, {200, 150}},
      {"left on the centre line", {0, 100}, {100, 100}},
      {"right on the centre line", {250, 100}, {300, 100}},
      // 45 degrees: (200 + 100 cos 45, 100 + 50 sin 45), truncated.
      {"down to the right", {300, 200}, {270, 135}},
      {"up to the left", {100, 0}, {129, 64}},
  };
  for (const ArcCase& c : cases) {
    const GPoint16 position = GTamsel::ArcEndPosition(box, c.end);
    EXPECT_EQ(position.x, c.position.x) << c.name;
    EXPECT_EQ(position.y, c.position.y) << c.name;
  }
}

TEST_F(TamselVectors, ArcChordAndPieWriteTheirPoints) {
  StartPage();
  GEllipseGraphic arc(GRect{100, 50, 300, 150}, 1);
  arc.SetStartPoint(GPoint16{300, 100});
  arc.SetEndPoint(GPoint16{200, 0});
  ASSERT_EQ(generator_->DrawArc(&arc), kStatusOk);
  std::vector<Record> records = Records();
  ASSERT_EQ(Tags(records), (std::vector<uint8_t>{0x85, 0x91, 0x86}));
  EXPECT_EQ(records[1].Find(65)->values, std::vector<double>{1});
  EXPECT_EQ(generator_->CurrentPosition().x, 200);
  // The position is where the arc ends on the ellipse, (200, 50), and not the end point (200, 0)
  // that was set. A following figure that continues from the current position would otherwise
  // start off the curve.
  EXPECT_EQ(generator_->CurrentPosition().y, 50);
  // Direction 0 exchanges the points of a chord and of a pie.
  GEllipseGraphic chord(GRect{0, 0, 100, 100}, 0);
  chord.SetStartPoint(GPoint16{1, 2});
  chord.SetEndPoint(GPoint16{3, 4});
  ASSERT_EQ(generator_->DrawChord(&chord), kStatusOk);
  records = Records();
  ASSERT_EQ(Tags(records), (std::vector<uint8_t>{0x85, 0x97, 0x86}));
  // Attributes 79 and 69 are the start and end points. The chord was given (1, 2) as its start, so
  // finding it as the end shows the exchange.
  EXPECT_EQ(records[1].Find(79)->values, (std::vector<double>{3, 4}));
  EXPECT_EQ(records[1].Find(69)->values, (std::vector<double>{1, 2}));
  ASSERT_EQ(generator_->DrawPie(&chord), kStatusOk);
  records = Records();
  ASSERT_EQ(Tags(records), (std::vector<uint8_t>{0x85, 0x9F, 0x86}));
  EXPECT_EQ(records[1].Find(79)->values, (std::vector<double>{3, 4}));
  GEllipseGraphic forward(GRect{0, 0, 100, 100}, 1);
  forward.SetStartPoint(GPoint16{1, 2});
  forward.SetEndPoint(GPoint16{3, 4});
  ASSERT_EQ(generator_->DrawChord(&forward), kStatusOk);
  records = Records();
  // With direction 1 the points stay as they were set, which ties the exchange above to the
  // direction alone.
  EXPECT_EQ(records[1].Find(79)->values, (std::vector<double>{1, 2}));
}

TEST_F(TamselVectors, HalftoneAndColourMapSendTheirEntries) {
  StartPage();
  // The 3 is a key, not a value to send: the association list from SetUp turns it into the 40 in
  // the bytes below, and the colour map's 3 becomes 70 through the other list.
  GHalftone halftone(3, 0);
  ASSERT_EQ(generator_->SetHalftone(&halftone), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC2, 0x02, 0x20, 0x78, 0x71, 0xF8, 0x91, 0xC0, 40, 0xF8, 0x93, 0x46}));
  // The colour map's second attribute carries 0.
  GColorMap map(3, 0);
  ASSERT_EQ(generator_->SetColorMap(&map), kStatusOk);
  EXPECT_EQ(Bytes(), B({0xC2, 0x01, 0x20, 0x78, 0x71, 0xF8, 0x91, 0xC0, 70, 0xF8, 0x93, 0xC0, 0x00, 0xF8, 0x94, 0x46}));
}

TEST_F(TamselVectors, GrayLevelsByTheirIndex) {
  const uint16_t expected[16] = {204, 1, 2, 3, 84, 221, 86, 87, 168, 169, 170, 171, 252, 253, 252, 51};
  // The lookup needs no job or page, so the test does not call StartPage. Levels count from 1, so
  // level 1 reads entry 0.
  for (uint16_t level = 1; level <= 16; ++level) EXPECT_EQ(generator_->GetGrayLevel(level), expected[level - 1]);
  EXPECT_EQ(generator_->GetGrayLevel(0), 51);    // (0 - 1) & 15 = 15
  EXPECT_EQ(generator_->GetGrayLevel(17), 204);  // wraps to entry 0
}

TEST_F(TamselVectors, ScanLinesAsGapsAndLengths) {
  StartPage();
  GColorPaint black(new GRGBColor(0, 0, 0, 255));
  // A transparent operation together with a solid brush is what makes the generator switch the
  // modes, so the scan lines are tested with the switch included.
  GRasterOperation rop(0xAACC, kRopForeBack, 0);
  ASSERT_EQ(generator_->SetRasterOperation(&rop), kStatusOk);
  ASSERT_EQ(generator_->SetBrushColorPaint(&black), kStatusOk);
  Bytes();
  GPolyLineToGraphic line(Points({{0, 40}, {10, 20}, {25, 30}}));
  // The three calls belong together in this order, begin, draw, end, and all take the same points.
  ASSERT_EQ(generator_->BeginScanLines(&line), kStatusOk);
  ASSERT_EQ(generator_->DrawScanLine(&line), kStatusOk);
  ASSERT_EQ(generator_->EndScanLines(&line), kStatusOk);
  std::vector<Record> records = Records();
  // The modes turn opaque before the scan lines begin and transparent after they end, so the
  // switch surrounds the whole sequence instead of each line.
  ASSERT_EQ(Tags(records), (std::vector<uint8_t>{0x78, 0x7C, 0xB6, 0xB9, 0xB8, 0x78, 0x7C}));
  // The line: y 40 ... as the library frames it; the pairs: (0, 10) then (25 - 20, 30 - 25).
  const std::vector<uint8_t>& data = records[3].data;
  // Guards the step back of eight bytes from the end. Only the pairs are compared, as two 16-bit
  // values each: the span from 10 to 20 has length 10 and gap 0, and the span from 25 to 30
  // follows after a gap of 5 with length 5.
  ASSERT_GE(data.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(data.end() - 8, data.end()), (std::vector<uint8_t>{0, 0, 10, 0, 5, 0, 5, 0}));
}

}  // namespace
