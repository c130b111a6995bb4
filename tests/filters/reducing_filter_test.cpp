// The rectangle-reducing filter: which rectangles it holds, how held rectangles are cut against a
// new one (opaque, cancelling XOR, XOR over black, incompatible pairs), what flushes them, and,
// on random pages, that the flushed rectangles paint exactly what the page asked for.
#include "engine/filters/reducing_filter.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/filters/filter_kit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using filterkit::Chain;

// Colours are packed with red in the low byte, then green, then blue. ColorBrush unpacks them in
// that order and ColorOf packs them again, so the two must change together.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
// In these raster operations F0 replaces the destination with the brush colour and 5A combines the
// two by exclusive or.
constexpr uint16_t kCopy = 0xF0;
constexpr uint16_t kXor = 0x5A;

// The filter can hold kPlain and, when the clip leaves something of the rectangle, kSingleClip.
// The other three make it flush what it holds and pass the rectangle on.
enum class Variant { kPlain, kOutlinePen, kPatternBrush, kMultiRectangleClip, kSingleClip };

// The four edges come first and the rest has defaults, so a case names only what it varies. The
// clip is read for kSingleClip alone.
struct Spec {
  int16_t left, top, right, bottom;
  uint16_t rop = kCopy;
  uint32_t color = kBlack;
  Variant variant = Variant::kPlain;
  GRect clip = {};
};

GBrush* ColorBrush(uint32_t color) {
  return new GBrush(new GColorPaint(new GRGBColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, 255)), 0);
}

// A filled rectangle as the device makes it: no outline, a colour brush, a raster operation.
GRectangleGraphic* MakeRectangle(const Spec& r) {
  GGraphicBundle* bundle = new GGraphicBundle;
  bundle->SetPen(r.variant == Variant::kOutlinePen ? new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0)
                                                   : new GNoPen);
  // A pattern brush has no colour paint, so r.color is ignored and ColorOf later answers
  // 0xFFFFFFFF for this rectangle.
  bundle->SetBrush(r.variant == Variant::kPatternBrush ? new GBrush(new GRasterPaint, 0) : ColorBrush(r.color));
  if (r.variant == Variant::kMultiRectangleClip) {
    bundle->SetClip(new GClipToRectangle(std::vector<GRect>{{0, 0, 10, 10}, {20, 20, 30, 30}}, 0, 0));
  }
  if (r.variant == Variant::kSingleClip) bundle->SetClip(new GClipToSingleRectangle(r.clip, 0, 0));
  bundle->SetRasterOperation(new GRasterOperation(r.rop, 0, 0));
  return new GRectangleGraphic(GRect{r.left, r.top, r.right, r.bottom}, bundle);
}

uint32_t ColorOf(const GGraphicBundle& bundle) {
  const GColorPaint* paint = DynCast<GColorPaint>(bundle.GetBrush() ? bundle.GetBrush()->GetPaint() : nullptr);
  const GRGBColor* color = DynCast<GRGBColor>(paint ? paint->GetColor() : nullptr);
  // Packed colours use the low 24 bits, so this value cannot be mistaken for a real one.
  if (!color) return 0xFFFFFFFF;
  return uint32_t(color->GetRed()) | uint32_t(color->GetGreen()) << 8 | uint32_t(color->GetBlue()) << 16;
}

// What the recording stage saw, one line per command: "rect l,t,r,b rop colour" or the class.
std::string Describe(MPersistentObject* object) {
  // Comparing text instead of objects lets one list hold rectangles and other commands alike, and
  // makes a failed comparison readable. Clip and pen are not part of the line; the tests that care
  // about them look at the bundle.
  GRectangleGraphic* rectangle = DynCast<GRectangleGraphic>(object);
  if (!rectangle) return "class " + std::to_string(object->isA());
  const GRect b = rectangle->GetBounds();
  const GGraphicBundle* bundle = DynCast<GGraphicBundle>(rectangle->GetAttributesPointer());
  char text[80];
  // The width in %06X is a minimum, so a missing colour prints as all eight digits, FFFFFFFF. The
  // longest line, four edges such as -32768 with both fallback values, stays well below 80
  // characters.
  snprintf(text, sizeof text, "rect %d,%d,%d,%d %02X %06X", b.left, b.top, b.right, b.bottom,
           bundle && bundle->GetRasterOperation() ? bundle->GetRasterOperation()->GetRop() : 0xFFFF,
           bundle ? ColorOf(*bundle) : 0xFFFFFFFF);
  return text;
}

std::vector<std::string> Seen(const Chain& chain) {
  std::vector<std::string> lines;
  for (const GCountedHandle& command : chain.recorder->received) lines.push_back(Describe(command.Get()));
  return lines;
}

// Must use the same format string as Describe, since expected and seen commands are matched as
// text.
std::string Rect(int l, int t, int r, int b, uint16_t rop, uint32_t color) {
  char text[80];
  snprintf(text, sizeof text, "rect %d,%d,%d,%d %02X %06X", l, t, r, b, rop, color);
  return text;
}

// A chain in a document, with nothing recorded yet.
struct StartedChain : Chain {
  StartedChain() : Chain(new GReducingFilter) {
    // The document start passes through to the recorder, so it is cleared afterwards and index 0
    // in the tests is the first command sent after it.
    Send(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
    recorder->received.clear();
  }
};

const std::string kPageEndSeen = "class " + std::to_string(GPageEndId);

// With the source taken as 0, only bits 0, 1, 4 and 5 of the code count; put together they form a
// number from 0 to 15, and the mix code is one more. F0 has bits 4 and 5 set, giving binary 1100 =
// 12 and code 13; 5A has bits 1 and 4, giving 0110 = 6 and code 7.
TEST(ReducingFilter, MixCodesComeFromTheSourceZeroSliceOfTheRop) {
  EXPECT_EQ(GReducingFilter::MixCode(0xF0), 13);
  EXPECT_EQ(GReducingFilter::MixCode(0x5A), 7);
  EXPECT_EQ(GReducingFilter::MixCode(0x00), 1);
  EXPECT_EQ(GReducingFilter::MixCode(0xFF), 16);
  // The device's foreground/background pairs: the low byte decides.
  EXPECT_EQ(GReducingFilter::MixCode(0xF0F0), 13);
}

// The boxes 0 to 10 and 9 to 20 share one unit and are left alone; starting the second at 8 makes
// it two, which counts. The third check asks the same of the vertical direction, where full
// horizontal overlap is not enough.
TEST(ReducingFilter, OverlapNeedsTwoSharedUnitsEachWay) {
  EXPECT_FALSE(ReducingBoxesOverlap({0, 0, 10, 10}, {9, 0, 20, 10}));
  EXPECT_TRUE(ReducingBoxesOverlap({0, 0, 10, 10}, {8, 0, 20, 10}));
  EXPECT_FALSE(ReducingBoxesOverlap({0, 0, 10, 10}, {0, 9, 10, 20}));
  EXPECT_FALSE(ReducingBoxesOverlap({0, 0, 10, 10}, {30, 30, 40, 40}));
}

// When pageEnd is false, the expected commands must already have gone out when the last rectangle
// arrived, so these cases also pin down when the filter flushes.
struct Case {
  const char* name;
  std::vector<Spec> rectangles;
  bool pageEnd;
  // What the next stage saw after the rectangles (and the page end when sent).
  std::vector<std::string> expected;
};

TEST(ReducingFilter, RectangleCases) {
  // The blue rectangle lying under the newcomer in the cases that flush or clip. It must come out
  // whole when the newcomer is not merged, and cut when it is.
  const Spec held{0, 0, 40, 40, kCopy, kBlue};
  // The expected order matters as much as the pieces. In the first case the blue square loses its
  // corner from (50, 50): what remains is the strip left of it, 0,50 to 50,100, then the
  // full-width strip above, 0,0 to 100,50, and the red square follows its remains. In the XOR case
  // the shared part from 50 to 100 drops out of both, because a colour applied twice by XOR
  // restores what was there. Black is 0, so XOR over it simply yields the new colour and can
  // become a copy.
  const std::vector<Case> cases = {
      {"opaque rectangles: the later one hides the earlier",
       {{0, 0, 100, 100, kCopy, kBlue}, {50, 50, 150, 150, kCopy, kRed}},
       true,
       {Rect(0, 50, 50, 100, kCopy, kBlue), Rect(0, 0, 100, 50, kCopy, kBlue), Rect(50, 50, 150, 150, kCopy, kRed),
        kPageEndSeen}},
      {"XOR rectangles of one colour cancel where they meet",
       {{0, 0, 100, 100, kXor, kRed}, {50, 0, 150, 100, kXor, kRed}},
       true,
       {Rect(0, 0, 50, 100, kXor, kRed), Rect(100, 0, 150, 100, kXor, kRed), kPageEndSeen}},
      {"XOR over black becomes a copy of the XOR colour",
       {{0, 0, 100, 100, kCopy, kBlack}, {0, 0, 100, 100, kXor, kRed}},
       true,
       {Rect(0, 0, 100, 100, kCopy, kRed), kPageEndSeen}},
      {"XOR over another colour is kept as it came and passed on at once",
       {{0, 0, 100, 100, kCopy, kBlue}, {0, 0, 100, 100, kXor, kRed}},
       false,
       {Rect(0, 0, 100, 100, kCopy, kBlue), Rect(0, 0, 100, 100, kXor, kRed)}},
      {"rectangles sharing one unit do not overlap",
       {{0, 0, 10, 10, kCopy, kBlue}, {9, 0, 20, 10, kCopy, kRed}},
       true,
       {Rect(0, 0, 10, 10, kCopy, kBlue), Rect(9, 0, 20, 10, kCopy, kRed), kPageEndSeen}},
      {"an outline pen flushes and follows",
       {held, {10, 10, 30, 30, kCopy, kRed, Variant::kOutlinePen}},
       false,
       {Rect(0, 0, 40, 40, kCopy, kBlue), Rect(10, 10, 30, 30, kCopy, kRed)}},
      {"a pattern brush flushes and follows",
       {held, {10, 10, 30, 30, kCopy, kRed, Variant::kPatternBrush}},
       false,
       {Rect(0, 0, 40, 40, kCopy, kBlue), Rect(10, 10, 30, 30, kCopy, 0xFFFFFFFF)}},
      {"a multi-rectangle clip flushes and follows",
       {held, {10, 10, 30, 30, kCopy, kRed, Variant::kMultiRectangleClip}},
       false,
       {Rect(0, 0, 40, 40, kCopy, kBlue), Rect(10, 10, 30, 30, kCopy, kRed)}},
      {"reversed edges are put in order",
       {{100, 100, 0, 0, kCopy, kBlue}},
       true,
       {Rect(0, 0, 100, 100, kCopy, kBlue), kPageEndSeen}},
      {"a single-rectangle clip cuts the rectangle before it is merged",
       {held, {20, 20, 80, 80, kCopy, kRed, Variant::kSingleClip, GRect{0, 0, 60, 60}}},
       true,
       {Rect(0, 20, 20, 40, kCopy, kBlue), Rect(0, 0, 40, 20, kCopy, kBlue), Rect(20, 20, 60, 60, kCopy, kRed),
        kPageEndSeen}},
      // A rectangle wholly outside its clip paints nothing: held at its size it would cut a hole
      // into the rectangle under it.
      {"a rectangle outside its clip is passed on as it came",
       {held, {20, 20, 80, 80, kCopy, kRed, Variant::kSingleClip, GRect{200, 200, 300, 300}}},
       false,
       {Rect(0, 0, 40, 40, kCopy, kBlue), Rect(20, 20, 80, 80, kCopy, kRed)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartedChain chain;
    for (const Spec& r : c.rectangles) chain.Send(MakeRectangle(r));
    if (c.pageEnd) chain.Send(new GPageEnd);
    EXPECT_EQ(Seen(chain), c.expected);
    // Every case ends with nothing held.
    EXPECT_EQ(static_cast<GReducingFilter*>(chain.filter)->GetPendingCount(), 0);
  }
}

TEST(ReducingFilter, FlushedRectanglesGetBundlesOfTheirOwn) {
  StartedChain chain;
  chain.Send(MakeRectangle({0, 0, 100, 100, kCopy, kBlue}));
  // The clip is given with its corners swapped, 150,150 to 40,40. In order it spans 40 to 150 both
  // ways and contains the whole rectangle, so it cuts nothing here.
  chain.Send(MakeRectangle({50, 50, 150, 150, kCopy, kRed, Variant::kSingleClip, GRect{150, 150, 40, 40}}));
  chain.Send(new GPageEnd);
  // Two remains of the blue rectangle, the red one and the page end.
  ASSERT_EQ(chain.recorder->received.size(), 4u);
  std::vector<const GGraphicBundle*> bundles;
  for (int i = 0; i < 3; ++i) {
    const GGraphicBundle* bundle =
        DynCast<GGraphicBundle>(static_cast<GCommand*>(chain.recorder->received[i].Get())->GetAttributesPointer());
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(IsA<GNoPen>(bundle->GetPen()));
    // The two blue pieces come from one rectangle, yet each needs a brush and a raster operation
    // object of its own. The pointers are compared, because equal contents would hide sharing.
    for (const GGraphicBundle* seen : bundles) {
      EXPECT_NE(seen->GetBrush(), bundle->GetBrush());
      EXPECT_NE(seen->GetRasterOperation(), bundle->GetRasterOperation());
    }
    bundles.push_back(bundle);
  }
  // Without a clip of its own a rectangle is clipped to the page; a single-rectangle clip comes
  // back with its edges in order.
  EXPECT_TRUE(IsA<GClipToPage>(bundles[0]->GetClip()));
  const GClipToSingleRectangle* clip = DynCast<GClipToSingleRectangle>(bundles[2]->GetClip());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetRectangle().left, 40);
  EXPECT_EQ(clip->GetRectangle().bottom, 150);
}

TEST(ReducingFilter, ARectangleAtTheLimitFlushesAndFollowsWithItsOwnBundle) {
  StartedChain chain;
  for (int i = 0; i < kReducingFilterLimit; ++i) {
    // Forty to a row at a pitch of 20, each 10 wide and high: the gaps keep them from overlapping,
    // so every one is held whole and the held count equals the number sent.
    const int16_t x = int16_t(i % 40 * 20), y = int16_t(i / 40 * 20);
    chain.Send(MakeRectangle({x, y, int16_t(x + 10), int16_t(y + 10), kCopy, kBlue}));
  }
  // Filling the list up to the limit sends nothing yet; it is the next rectangle that flushes it.
  EXPECT_TRUE(chain.recorder->received.empty());
  // This one lies on the first held square. If it were merged, that square would be cut in two and
  // the total would exceed the limit plus one, so the count below also shows that the flush comes
  // before any cutting.
  GRectangleGraphic* last = MakeRectangle({0, 0, 5, 5, kCopy, kRed});
  MPersistentObject* lastBundle = last->GetAttributesPointer();
  chain.Send(last);
  ASSERT_EQ(chain.recorder->received.size(), size_t(kReducingFilterLimit) + 1);
  // Held rectangles leave in the order they came: for i = 999 the column is 39 and the row 24,
  // giving x = 780 and y = 480.
  EXPECT_EQ(Describe(chain.recorder->received[999].Get()), Rect(780, 480, 790, 490, kCopy, kBlue));
  // The very object sent must arrive, with the bundle it had before; a rectangle that is merged
  // and flushed later gets a new bundle instead.
  EXPECT_EQ(chain.recorder->received.back().Get(), last);
  EXPECT_EQ(last->GetAttributesPointer(), lastBundle);
  EXPECT_TRUE(IsA<GNoPen>(DynCast<GGraphicBundle>(lastBundle)->GetPen()));
}

TEST(ReducingFilter, DocumentStartAndAbortDropWhatIsHeld) {
  StartedChain chain;
  chain.Send(MakeRectangle({0, 0, 100, 100, kCopy, kBlue}));
  // A page end here would have flushed the rectangle, so seeing the abort alone shows that it was
  // dropped and not painted.
  chain.Send(new GJobAbort);
  EXPECT_EQ(Seen(chain), std::vector<std::string>{"class " + std::to_string(GJobAbortId)});
  chain.recorder->received.clear();
  chain.Send(MakeRectangle({0, 0, 100, 100, kCopy, kBlue}));
  chain.Send(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
  // The page end would bring out anything the second document start had left behind from the
  // document before.
  chain.Send(new GPageEnd);
  EXPECT_EQ(Seen(chain), (std::vector<std::string>{"class " + std::to_string(GDocumentStartId), kPageEndSeen}));
}

TEST(ReducingFilter, PersistsItsVersionAndHoldsNothingAfterACopy) {
  GReducingFilter filter;
  // The filter stores four bytes beyond its GPeripheral base.
  EXPECT_EQ(filter.binaryStoreSize(), GReducingFilter().GPeripheral::binaryStoreSize() + 4);
  StartedChain chain;
  chain.Send(MakeRectangle({0, 0, 100, 100, kCopy, kBlue}));
  // Copied while one rectangle is held: the copy starts empty and the source keeps its own, so the
  // rectangle cannot be painted by both.
  GReducingFilter copy(*static_cast<GReducingFilter*>(chain.filter));
  EXPECT_EQ(copy.GetPendingCount(), 0);
  EXPECT_EQ(static_cast<GReducingFilter*>(chain.filter)->GetPendingCount(), 1);
}

// Random pages of opaque rectangles in a 200 x 200 area: the flushed rectangles never overlap,
// cover exactly the cells the page's rectangles cover, and give each cell the colour of the last
// rectangle drawn over it.  Edges on even units keep every overlap two units wide or more, so
// that the one-unit slack never leaves a pair uncut.
TEST(ReducingFilter, RandomOpaqueRectanglesGiveTheSamePageWithoutOverlaps) {
  constexpr int kSize = 200;
  for (const bool evenEdges : {true, false}) {
    // Fixed seeds make every run draw the same pages, so a failing trial number can be repeated.
    std::mt19937 random(evenEdges ? 1234 : 99);
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE(std::to_string(trial) + (evenEdges ? " even" : " any"));
      // 0xFFFFFFFF marks a cell nothing has painted. The colours run from 1 to 60, so none can be
      // taken for it.
      std::vector<uint32_t> expected(kSize * kSize, 0xFFFFFFFF);
      StartedChain chain;
      const int count = 1 + int(random() % 60);
      for (int i = 0; i < count; ++i) {
        // Even edges run from 0 to 198 in steps of two, the others from 0 to 199.
        auto coordinate = [&] { return int16_t(evenEdges ? (random() % (kSize / 2)) * 2 : random() % kSize); };
        int16_t l = coordinate(), r = coordinate(), t = coordinate(), b = coordinate();
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        // An empty rectangle is neither drawn in the model nor sent, so the two stay in step.
        if (l == r || t == b) continue;
        // A colour for each rectangle lets a cell tell which of them ended on top.
        const uint32_t color = uint32_t(i + 1);
        // The model is a plain painter: later rectangles overwrite earlier ones, with the right
        // and bottom edges left out. The flushed rectangles below are painted by the same edge
        // rule, which the cell by cell comparison depends on.
        for (int y = t; y < b; ++y) {
          for (int x = l; x < r; ++x) expected[y * kSize + x] = color;
        }
        chain.Send(MakeRectangle({l, t, r, b, kCopy, color}));
      }
      chain.Send(new GPageEnd);
      std::vector<uint32_t> painted(kSize * kSize, 0xFFFFFFFF);
      std::vector<int> times(kSize * kSize, 0);
      std::vector<GRect> flushed;
      for (const GCountedHandle& command : chain.recorder->received) {
        GRectangleGraphic* rectangle = DynCast<GRectangleGraphic>(command.Get());
        if (!rectangle) continue;
        const GRect box = rectangle->GetBounds();
        // Every new box is checked against all before it, so each pair is tested once. The
        // filter's own overlap rule is used, which lets two boxes share a single unit.
        for (const GRect& other : flushed) {
          ASSERT_FALSE(ReducingBoxesOverlap({box.left, box.top, box.right, box.bottom},
                                            {other.left, other.top, other.right, other.bottom}));
        }
        flushed.push_back(box);
        const uint32_t color = ColorOf(*DynCast<GGraphicBundle>(rectangle->GetAttributesPointer()));
        for (int y = box.top; y < box.bottom; ++y) {
          for (int x = box.left; x < box.right; ++x) {
            painted[y * kSize + x] = color;
            ++times[y * kSize + x];
          }
        }
      }
      for (int cell = 0; cell < kSize * kSize; ++cell) {
        ASSERT_EQ(painted[cell] != 0xFFFFFFFF, expected[cell] != 0xFFFFFFFF) << "cell " << cell;
        // With arbitrary edges two rectangles may share one unit and stay uncut, so a cell can be
        // painted more than once. Those pages are held to the same covered area only, not to
        // single painting or to the colour.
        if (!evenEdges) continue;
        ASSERT_EQ(times[cell] > 1, false) << "cell " << cell;
        ASSERT_EQ(painted[cell], expected[cell]) << "cell " << cell;
      }
    }
  }
}

}  // namespace
