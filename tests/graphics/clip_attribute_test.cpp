// Clip attributes: construction defaults, bounds (also after a restore), rectangle lists,
// equality, copies, the handler each reaches, their place in a state and their stored forms.
#include "engine/core/attribute_composite.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/graphics/geometry_checks.h"
#include "tests/graphics/handler_recorder.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using roundtrip::Bytes;
using roundtrip::Put16;
using roundtrip::Put32;

// Builds a new path whose only child is that rectangle, so the path's bounds are the rectangle's
// own. Callers hand the raw pointer on to a clip and do not delete it themselves.
GPathGraphic* PathAround(const GRect& rectangle) {
  GPathGraphic* path = new GPathGraphic;
  path->AddChild(new GRectangleGraphic(rectangle));
  return path;
}

// A page clip starts out with key 177, region 0 and rule 1, while the path and both rectangle
// kinds start with key 0, region 2 and rule 2. Giving a page clip a key changes the key alone:
// GClipToPage(5) still has region 0 and rule 1.
TEST(Clips, ConstructionDefaults) {
  struct Case {
    const char* name;
    std::unique_ptr<GClip> clip;
    RWClassID id;
    int32_t key, region, rule;
  };
  Case cases[] = {
      {"page, default", std::make_unique<GClipToPage>(), 503, 177, 0, 1},
      {"page, keyed", std::make_unique<GClipToPage>(5), 503, 5, 0, 1},
      {"path, default", std::make_unique<GClipToPath>(), 502, 0, 2, 2},
      {"rectangles, default", std::make_unique<GClipToRectangle>(), 501, 0, 2, 2},
      {"single rectangle, default", std::make_unique<GClipToSingleRectangle>(), 504, 0, 2, 2},
      {"single rectangle, given", std::make_unique<GClipToSingleRectangle>(GRect{1, 2, 3, 4}, 0, 0, 177), 504, 177, 0,
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.clip->isA(), c.id) << c.name;
    EXPECT_EQ(c.clip->GetKey(), c.key) << c.name;
    EXPECT_EQ(c.clip->GetClipRegion(), c.region) << c.name;
    EXPECT_EQ(c.clip->GetFillRule(), c.rule) << c.name;
    // The class ids differ from 501 to 504, yet each kind has to report the one attribute type
    // 756.
    EXPECT_EQ(c.clip->GetAttributeType(), 756u) << c.name;
    for (RWClassID kind : {c.id, RWClassID(756), RWClassID(754), RWClassID(753), RWClassID(751)}) {
      EXPECT_TRUE(c.clip->IsKindOf(kind)) << c.name << " kind of " << kind;
    }
  }
  // The factory gets a class id and no arguments, so the object must come out with the default key
  // 177. The cast below relies on the id having given a GClipToPage.
  std::unique_ptr<RWCollectable> made(RWFactory::create(GClipToPageId));
  ASSERT_TRUE(made);
  EXPECT_EQ(static_cast<GClipToPage*>(made.get())->GetKey(), 177);
}

// GetBounds answers whether the bounds are known and fills its argument only then. A page clip, a
// path clip without a path and an empty rectangle list have none.
TEST(Clips, Bounds) {
  struct Case {
    const char* name;
    std::function<GClip*()> make;
    bool known;
    GRect expected;
  };
  // The table holds functions rather than clips, so each clip is made inside the loop and owned
  // there by a unique_ptr.
  const Case cases[] = {
      {"page", [] { return new GClipToPage; }, false, {}},
      {"path-less path clip", [] { return new GClipToPath; }, false, {}},
      {"path",
       [] {
         return new GClipToPath(PathAround(GRect{-4, 5, 6, 7}), 0, 0);
       },
       true,
       {-4, 5, 6, 7}},
      {"single rectangle",
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 0);
       },
       true,
       {1, 2, 3, 4}},
      {"one rectangle",
       [] {
         return new GClipToRectangle(GRect{10, 20, 30, 40}, 0, 0);
       },
       true,
       {10, 20, 30, 40}},
      {"rectangle union",
       [] {
         // The bounds are the smallest rectangle around the whole list: left min(0, -3) = -3, top
         // min(0, 2) = 0, right max(5, 4) = 5, bottom max(5, 9) = 9. No single member has these
         // bounds, so returning just one of them would fail.
         return new GClipToRectangle(std::vector<GRect>{{0, 0, 5, 5}, {-3, 2, 4, 9}}, 0, 0);
       },
       true,
       {-3, 0, 5, 9}},
      {"no rectangles", [] { return new GClipToRectangle(std::vector<GRect>{}, 0, 0); }, false, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GClip> clip(c.make());
    // A value found in no expected result, so that a call which answers false but still writes to
    // the argument is noticed.
    const GRect untouched{11, 11, 11, 11};
    GRect bounds = untouched;
    EXPECT_EQ(clip->GetBounds(bounds), c.known) << c.name;
    EXPECT_EQ(bounds, c.known ? c.expected : untouched) << c.name;
  }
}

// An index past the end gives an empty rectangle and is not an error. With two entries, 2 is the
// first index past the end, and 0xFFFFFFFF catches a check that adds to the index and wraps.
TEST(Clips, RectangleListIndexing) {
  GClipToRectangle clip(std::vector<GRect>{{1, 2, 3, 4}, {5, 6, 7, 8}}, 0, 0);
  EXPECT_EQ(clip.Count(), 2u);
  GRect r;
  clip.GetRectangle(r, 1);
  EXPECT_EQ(r, (GRect{5, 6, 7, 8}));
  for (uint32_t past : {2u, 0xFFFFFFFFu}) {
    // Refilled on each turn, because otherwise the empty rectangle left by the turn before would
    // hide a call that writes nothing.
    r = GRect{9, 9, 9, 9};
    clip.GetRectangle(r, past);
    EXPECT_EQ(r, GRect());
  }
}

// Most pairs differ in one respect only, so that each part of the comparison is needed for some
// row to pass. The key counts too: clips alike but for keys 1 and 2 are unequal, unlike colours,
// whose equality ignores the key.
TEST(Clips, Equality) {
  struct Case {
    const char* name;
    std::function<GClip*()> first, second;
    bool equal;
  };
  const Case cases[] = {
      {"single, same",
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 1, 177);
       },
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 1, 177);
       },
       true},
      {"single, other right",
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 1);
       },
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 9, 4}, 0, 1);
       },
       false},
      {"single, other bottom",
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 1);
       },
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 3, 5}, 0, 1);
       },
       false},
      {"single, other key",
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 1, 1);
       },
       [] {
         return new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 1, 2);
       },
       false},
      {"single, other rule", [] { return new GClipToSingleRectangle(GRect{}, 0, 1); },
       [] { return new GClipToSingleRectangle(GRect{}, 0, 0); }, false},
      {"single, other region", [] { return new GClipToSingleRectangle(GRect{}, 1, 0); },
       [] { return new GClipToSingleRectangle(GRect{}, 0, 0); }, false},
      {"page and single", [] { return new GClipToPage(0); }, [] { return new GClipToSingleRectangle(GRect{}, 0, 1); },
       false},
      {"pages", [] { return new GClipToPage; }, [] { return new GClipToPage; }, true},
      {"empty lists", [] { return new GClipToRectangle; }, [] { return new GClipToRectangle; }, true},
      {"lists of other lengths",
       [] {
         return new GClipToRectangle(GRect{1, 1, 2, 2}, 0, 0);
       },
       [] {
         // The shorter list matches the start of the longer one, so comparing only the common
         // entries would wrongly answer equal. The lengths must be compared as well.
         return new GClipToRectangle(std::vector<GRect>{{1, 1, 2, 2}, {1, 1, 2, 2}}, 0, 0);
       },
       false},
      {"lists differing in one rectangle",
       [] {
         return new GClipToRectangle(std::vector<GRect>{{1, 1, 2, 2}, {3, 3, 4, 4}}, 0, 0);
       },
       [] {
         return new GClipToRectangle(std::vector<GRect>{{1, 1, 2, 2}, {3, 3, 4, 5}}, 0, 0);
       },
       false},
      {"equal paths",
       [] {
         // Each call builds its own path object, so these are equal only if the paths are compared
         // by content and not by pointer.
         return new GClipToPath(PathAround(GRect{1, 2, 3, 4}), 0, 0);
       },
       [] {
         return new GClipToPath(PathAround(GRect{1, 2, 3, 4}), 0, 0);
       },
       true},
      {"other paths",
       [] {
         return new GClipToPath(PathAround(GRect{1, 2, 3, 4}), 0, 0);
       },
       [] {
         return new GClipToPath(PathAround(GRect{1, 2, 3, 5}), 0, 0);
       },
       false},
      {"path and none",
       [] {
         // With the check running in both directions, the missing path is once on the side that is
         // asked and once on the side that is passed in. Neither may be dereferenced unchecked.
         return new GClipToPath(PathAround(GRect{1, 2, 3, 4}), 0, 0);
       },
       [] { return new GClipToPath(nullptr, 0, 0); }, false},
      {"no paths", [] { return new GClipToPath(nullptr, 0, 0); }, [] { return new GClipToPath(nullptr, 0, 0); }, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GClip> first(c.first()), second(c.second());
    EXPECT_EQ(first->IsEqualTo(second.get()), c.equal) << c.name;
    // Asked the other way round as well, since each class has its own comparison and the answer
    // must not depend on which clip is asked.
    EXPECT_EQ(second->IsEqualTo(first.get()), c.equal) << c.name;
    EXPECT_TRUE(first->IsEqualTo(first.get())) << c.name;
  }
}

TEST(Clips, CopiesEqualTheirSourceAndOwnTheirPath) {
  std::vector<std::unique_ptr<GClip>> clips;
  clips.emplace_back(new GClipToPage);
  clips.emplace_back(new GClipToPath(PathAround(GRect{1, 2, 3, 4}), 0, 0, 177));
  clips.emplace_back(new GClipToRectangle(std::vector<GRect>{{1, 1, 2, 2}, {0, 5, 6, 7}}, 0, 0, 177));
  clips.emplace_back(new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 1, 0, 177));
  for (const auto& clip : clips) {
    // A new clip counts as changed, so the flag is cleared first. A copy that set up its flag
    // afresh instead of taking it from the source would then show up below.
    clip->SetChanged(0);
    std::unique_ptr<GClip> copy(static_cast<GClip*>(clip->copy()));
    EXPECT_TRUE(copy->IsEqualTo(clip.get())) << clip->isA();
    EXPECT_EQ(copy->GetKey(), 177) << clip->isA();
    EXPECT_EQ(copy->GetSerial(), clip->GetSerial()) << clip->isA();
    EXPECT_EQ(copy->IsChanged(), 0) << clip->isA();
  }
  // Index 1 is the path clip, so the cast depends on the order in which the clips were added
  // above.
  GClipToPath& source = static_cast<GClipToPath&>(*clips[1]);
  GClipToPath copy(source);
  EXPECT_NE(copy.GetPath(), source.GetPath());
  // Destroys the source together with its path, and the reference to it dangles from here on. The
  // copy can still give its bounds only because it holds a path of its own.
  clips.clear();
  GRect bounds;
  ASSERT_TRUE(copy.GetBounds(bounds));
  EXPECT_EQ(bounds, (GRect{1, 2, 3, 4}));
}

// SendToHandler picks the stage's handler by the clip's class, passes the clip itself and not a
// copy, and returns the handler's answer. Without a stage it does nothing and returns 0.
TEST(Clips, EachReachesItsOwnHandler) {
  struct Case {
    std::unique_ptr<GClip> clip;
    const char* handler;
  };
  Case cases[] = {{std::make_unique<GClipToPage>(), "SetClipToPage"},
                  {std::make_unique<GClipToPath>(), "SetClipToPath"},
                  {std::make_unique<GClipToRectangle>(), "SetClipToRectangle"},
                  {std::make_unique<GClipToSingleRectangle>(), "SetClipToSingleRectangle"}};
  for (Case& c : cases) {
    HandlerRecorder stage;
    // Any value but 0 would do here: 0 is what a missing stage gives, so 6 shows that the answer
    // came from the handler.
    stage.answer = 6;
    EXPECT_EQ(c.clip->SendToHandler(&stage), 6);
    EXPECT_EQ(stage.handlers, std::vector<std::string>{c.handler});
    EXPECT_EQ(stage.attributes, std::vector<const void*>{c.clip.get()});
    EXPECT_EQ(c.clip->SendToHandler(nullptr), 0);
  }
}

// A state keeps one child per key, whatever kind of clip it is. The single rectangle with key 177
// pushes out the page clip, which has 177 by default, and the list with key 5 then gets a place
// beside it.
TEST(Clips, AnyClipReplacesAnyOtherOfTheSameKeyInAState) {
  GState state(244);
  state.AddChild(new GClipToPage);
  state.AddChild(new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 0, 177));
  ASSERT_EQ(state.Children().Count(), 1u);
  EXPECT_EQ(state.Children().ObjectAt(0)->isA(), 504u);
  state.AddChild(new GClipToRectangle(GRect{1, 2, 3, 4}, 0, 0, 5));
  EXPECT_EQ(state.Children().Count(), 2u);
}

// The record of a rectangle-list clip: GGraphicAttribute part, clip part, own part.
Bytes RectangleClipRecord(int32_t count, const std::vector<GRect>& rectangles) {
  // The count is written as given and not taken from the list, so that a record can announce more
  // rectangles than it holds. Each rectangle takes four 16-bit values, 8 bytes in all.
  Bytes b = roundtrip::ObjectStart(GClipToRectangleId, 177, 4);
  for (uint32_t v : {1u, 1u, 1u}) Put32(b, v);  // attribute version, changed, graphic attribute version
  for (uint32_t v : {1u, 0u, 0u}) Put32(b, v);  // clip version, fill rule, region
  Put32(b, 1);
  Put32(b, uint32_t(count));
  for (const GRect& r : rectangles) {
    for (int16_t v : {r.left, r.top, r.right, r.bottom}) Put16(b, uint16_t(v));
  }
  b.push_back('}');
  return b;
}

TEST(ClipStream, SingleRectangleBytes) {
  GClipToSingleRectangle clip(GRect{-1, 2, 300, 4}, 1, 0, 177);
  clip.SetSerial(3);
  Bytes expected = roundtrip::ObjectStart(GClipToSingleRectangleId, 177, 3);
  // In order: attribute version, changed, graphic attribute version, clip version, fill rule 0,
  // region 1, own version. The constructor takes the region before the rule, while the record
  // holds the rule before the region, so swapping the two would go wrong here.
  for (uint32_t v : {1u, 1u, 1u, 1u, 0u, 1u, 1u}) Put32(expected, v);
  // Coordinates are stored as 16-bit two's complement, so a left of -1 becomes 0xFFFF.
  for (uint16_t v : {0xFFFF, 2, 300, 4}) Put16(expected, v);
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&clip), expected);
}

TEST(ClipStream, BoundsOfRestoredRectangleLists) {
  // Starts as the opposite of the expected outcome, so that the test passes only if the restore
  // really writes the flag. The tests that expect a failure start it at false for the same reason.
  bool failed = true;
  auto back =
      roundtrip::RestoreBinary<GClipToRectangle>(RectangleClipRecord(2, {{0, 0, 5, 5}, {-3, 2, 4, 9}}), &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Count(), 2u);
  GRect bounds;
  // The record holds a count and the rectangles but no bounds, so a restored list has to work them
  // out from what it read.
  ASSERT_TRUE(back->GetBounds(bounds));
  EXPECT_EQ(bounds, (GRect{-3, 0, 5, 9}));
  EXPECT_EQ(back->GetKey(), 177);
}

// Clips without bounds are in the list too, since a restore must not invent any: the page clip,
// the path clip without a path and the empty list have to answer false again afterwards.
TEST(ClipStream, BoundsAfterARestoreInEveryForm) {
  std::vector<std::unique_ptr<GClip>> clips;
  clips.emplace_back(new GClipToPath(PathAround(GRect{-4, 5, 6, 7}), 0, 0, 177));
  clips.emplace_back(new GClipToRectangle(std::vector<GRect>{{0, 0, 5, 5}, {-3, 2, 4, 9}}, 1, 0, 177));
  clips.emplace_back(new GClipToSingleRectangle(GRect{1, 2, 3, 4}, 0, 1, 177));
  clips.emplace_back(new GClipToPage(177));
  clips.emplace_back(new GClipToPath(nullptr, 0, 0, 177));
  clips.emplace_back(new GClipToRectangle(std::vector<GRect>{}, 0, 0));
  for (const auto& clip : clips) {
    GRect expected;
    const bool known = clip->GetBounds(expected);
    for (const auto& back : roundtrip::ThroughEveryForm<GClip>(*clip)) {
      ASSERT_TRUE(back) << clip->isA();
      EXPECT_TRUE(back->IsEqualTo(clip.get())) << clip->isA();
      GRect bounds;
      EXPECT_EQ(back->GetBounds(bounds), known) << clip->isA();
      if (known) {
        EXPECT_EQ(bounds, expected) << clip->isA();
      }
    }
  }
}

TEST(ClipStream, StoredSizes) {
  // 36 bytes come before each kind's own part: 12 for the clip's version, rule and region, 8 for
  // the attribute version and changed flag, 4 for the graphic attribute version and 12 for the
  // root part.
  const RWspace clipPart = 12 + 8 + 4 + 12;
  GPathGraphic* path = PathAround(GRect{1, 2, 3, 4});
  // Measured before the path goes into the temporary clip at the end of the test. The path must
  // not be used after that.
  const RWspace pathSize = 2 + path->binaryStoreSize();
  EXPECT_EQ(GClipToPage().binaryStoreSize(), clipPart + 4);
  EXPECT_EQ(GClipToSingleRectangle().binaryStoreSize(), clipPart + 12);
  // Own version and count take 8 bytes, and three rectangles of 8 bytes take 24, which makes 68
  // with the common part.
  EXPECT_EQ(GClipToRectangle(std::vector<GRect>(3), 0, 0).binaryStoreSize(), clipPart + 8 + 24);
  EXPECT_EQ(GClipToPath().binaryStoreSize(), clipPart + 10);
  EXPECT_EQ(GClipToPath(path, 0, 0).binaryStoreSize(), clipPart + 4 + pathSize);
}

TEST(ClipStream, AnotherVersionLeavesTheRectangles) {
  Bytes bytes = roundtrip::ObjectStart(GClipToRectangleId, 0, 1);
  // The last number is the list's own version, 2 instead of 1. The restore then reads no count and
  // no rectangles, yet it succeeds and leaves an empty list.
  for (uint32_t v : {1u, 1u, 1u, 1u, 0u, 0u, 2u}) Put32(bytes, v);
  bytes.push_back('}');
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GClipToRectangle>(bytes, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Count(), 0u);
}

// A restore has to check the count against the data that is left before relying on it. At 8 bytes
// a rectangle, 0x7FFFFFFF entries would need almost 16 GiB, and their size no longer fits in 32
// bits.
TEST(ClipStream, DamagedRectangleListsFail) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The cut below takes off the closing brace and three bytes of data, so the second rectangle
  // keeps only 5 of its 8 bytes.
  Bytes whole = RectangleClipRecord(2, {{0, 0, 5, 5}, {-3, 2, 4, 9}});
  const Case cases[] = {
      {"negative count", RectangleClipRecord(-1, {})},
      {"count past the data", RectangleClipRecord(3, {{0, 0, 5, 5}, {-3, 2, 4, 9}})},
      {"huge count", RectangleClipRecord(0x7FFFFFFF, {{0, 0, 5, 5}})},
      {"cut inside a rectangle", Bytes(whole.begin(), whole.end() - 4)},
  };
  for (const Case& c : cases) {
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GClipToRectangle>(c.bytes, &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_FALSE(back) << c.name;
  }
}

TEST(ClipStream, APathClipRefusesAnythingButAPath) {
  Bytes bytes = roundtrip::ObjectStart(GClipToPathId, 0, 1);
  for (uint32_t v : {1u, 1u, 1u, 1u, 0u, 0u, 1u}) Put32(bytes, v);
  GRectangleGraphic shape(GRect{1, 2, 3, 4});
  Bytes rectangle = roundtrip::SaveBinary(&shape);
  // What stands in the path's place is a complete and readable object, only of another class. The
  // restore therefore has to check the class of what it read before keeping it as a path.
  bytes.insert(bytes.end(), rectangle.begin(), rectangle.end());
  bytes.push_back('}');
  bool failed = false;
  auto back = roundtrip::RestoreBinary<GClipToPath>(bytes, &failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(back);
}

// A clip within others: a list of GDI's rectangles, an outer path and its own exclusive path.
GClipWithin* NestedClip() {
  std::vector<GCountedHandle> outer;
  // The order matters to the tests: index 0 is the rectangle list and index 1 the path clip.
  outer.emplace_back(new GClipToRectangle(std::vector<GRect>{{0, 0, 50, 20}, {0, 30, 40, 60}}, 0, 0, 177));
  outer.emplace_back(new GClipToPath(PathAround(GRect{5, 5, 45, 55}), 0, 1, 177));
  return new GClipWithin(PathAround(GRect{10, 10, 20, 40}), kClipOutside, kClipFillEvenOdd, std::move(outer), 177);
}

TEST(Clips, ANestedClipHoldsItsOuterClipsAndKeepsWithinTheirBounds) {
  std::unique_ptr<GClipWithin> clip(NestedClip());
  EXPECT_EQ(clip->isA(), GClipWithinId);
  EXPECT_TRUE(clip->IsKindOf(GClipToPathId));
  ASSERT_EQ(clip->GetOuterCount(), 2u);
  EXPECT_TRUE(IsA<GClipToRectangle>(clip->GetOuter(0)));
  // An index past the last outer clip gives null.
  EXPECT_EQ(clip->GetOuter(2), nullptr);
  // Its own path is exclusive: the bounds are those of the inside clips around it, intersected.
  GRect bounds;
  ASSERT_TRUE(clip->GetBounds(bounds));
  // The list's two rectangles span {0, 0, 50, 60} and the outer path {5, 5, 45, 55} lies within
  // that, so the path's bounds remain. The excluded {10, 10, 20, 40} does not narrow them.
  EXPECT_EQ(bounds, (GRect{5, 5, 45, 55}));
  // A copy owns copies of every clip and equals its source; another outer clip makes another clip.
  std::unique_ptr<GClipWithin> copy(static_cast<GClipWithin*>(clip->copy()));
  EXPECT_TRUE(copy->IsEqualTo(clip.get()));
  EXPECT_NE(copy->GetOuter(1), clip->GetOuter(1));
  EXPECT_NE(copy->GetPath(), clip->GetPath());
  // WithFirstOuter makes a new clip and leaves this one as it was. With true the given clip takes
  // the place of the first outer clip and the count stays 2; with false it goes in front of the
  // others and the count becomes 3.
  std::unique_ptr<GClipWithin> other(clip->WithFirstOuter(new GClipToRectangle(GRect{0, 0, 50, 19}, 0, 0, 177), true));
  EXPECT_FALSE(other->IsEqualTo(clip.get()));
  EXPECT_EQ(other->GetOuterCount(), 2u);
  std::unique_ptr<GClipWithin> longer(clip->WithFirstOuter(new GClipToSingleRectangle(GRect{0, 0, 9, 9}, 0, 0), false));
  ASSERT_EQ(longer->GetOuterCount(), 3u);
  EXPECT_TRUE(IsA<GClipToSingleRectangle>(longer->GetOuter(0)));
  ASSERT_TRUE(longer->GetBounds(bounds));
  // The added {0, 0, 9, 9} cuts {5, 5, 45, 55} down to {5, 5, 9, 9}.
  EXPECT_EQ(bounds, (GRect{5, 5, 9, 9}));
  // A plain path clip with the same path is another clip.
  GClipToPath plain(PathAround(GRect{10, 10, 20, 40}), kClipOutside, kClipFillEvenOdd, 177);
  // The plain clip is the one asked here. A nested clip is also a kind of GClipToPath, so
  // comparing only the path, region, rule and key would call the two equal.
  EXPECT_FALSE(plain.IsEqualTo(clip.get()));
}

TEST(ClipStream, ANestedClipComesBackWithEveryOuterClip) {
  std::unique_ptr<GClipWithin> clip(NestedClip());
  for (const auto& back : roundtrip::ThroughEveryForm<GClip>(*clip)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(clip.get()));
    const auto* within = DynCast<GClipWithin>(back.get());
    ASSERT_TRUE(within);
    EXPECT_EQ(within->GetOuterCount(), 2u);
  }
  // A damaged count of outer clips fails the restore rather than reading past the data.
  Bytes bytes = roundtrip::SaveBinary(clip.get());
  // Each cut takes off the closing brace and some data before it, and the brace is then put back.
  // With a cut of 2 just one byte of data is lost.
  for (size_t cut : {size_t(2), size_t(6), size_t(30)}) {
    Bytes shorter(bytes.begin(), bytes.end() - std::ptrdiff_t(cut));
    shorter.push_back('}');
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GClipWithin>(shorter, &failed);
    EXPECT_TRUE(failed || !back) << cut;
  }
}

// A page file's keeper of shared links, standing in for the store: it gives one number to the
// list it keeps and finds that list again only by that number and its length.
class OneListKeeper : public GClipLinkKeeper {
 public:
  // Copying the chain is enough to keep it: the tests check with IsSameAs that it is still the
  // same list and not just an equal one.
  bool Keep(const GClipChain& chain, uint32_t& number) override {
    kept = chain;
    number = 7;
    return true;
  }
  bool Find(uint32_t number, uint32_t length, GClipChain& chain) override {
    // Counted before the check, so that refused requests count as well. This is how a test can
    // tell a restore that asked in vain from one that never asked.
    ++finds;
    if (number != 7 || length != kept.GetLength()) return false;
    chain = kept;
    return true;
  }
  GClipChain kept;
  int finds = 0;
};

GClipChain ListOf(int length) {
  GClipChain chain;
  for (int i = 0; i < length; ++i) {
    // With returns a longer chain, so the result has to be assigned back. Each link has another
    // left edge, 0, 1 and 2 for a length of 3, which keeps the links distinguishable.
    chain = chain.With(GCountedHandle(new GClipToPath(PathAround(GRect{int16_t(i), 0, 90, 90}), 0, 0)));
  }
  return chain;
}

// A nested clip without a path of its own, saved in the linked form: no own outer clips, a
// shared list `length` long whose newest link is `number`.
Bytes LinkedClipRecord(int32_t count, int32_t length, int32_t number) {
  // Key 177 and serial 4 have to match the clip that the saving test builds, because the records
  // are compared byte by byte.
  Bytes b = roundtrip::ObjectStart(GClipWithinId, 177, 4);
  for (uint32_t v : {1u, 1u, 1u}) Put32(b, v);  // attribute version, changed, graphic attribute version
  for (uint32_t v : {1u, 1u, 0u}) Put32(b, v);  // clip version, fill rule (winding), region (inside)
  Put32(b, 1);                                  // path clip version
  b.push_back('@');                             // no path
  Put32(b, 0);
  Put32(b, 2);  // the linked form
  Put32(b, uint32_t(count));
  Put32(b, uint32_t(length));
  Put32(b, uint32_t(number));
  b.push_back('}');
  return b;
}

TEST(ClipStream, APageFileKeepsASharedListByItsNewestLink) {
  OneListKeeper keeper;
  GClipWithin clip(nullptr, kClipInside, kClipFillWinding, {}, ListOf(3), 177);
  clip.SetSerial(4);
  Bytes bytes;
  {
    // The keeper is in force only while the scope lives, so the save has to happen inside this
    // block, and the restore below needs a scope of its own.
    GClipLinkKeeper::Scope scope(&keeper);
    bytes = roundtrip::SaveBinary(&clip);
  }
  EXPECT_EQ(bytes, LinkedClipRecord(0, 3, 7));
  EXPECT_TRUE(keeper.kept.IsSameAs(clip.GetSharedOuter()));
  {
    GClipLinkKeeper::Scope scope(&keeper);
    bool failed = true;
    auto back = roundtrip::RestoreBinary<GClipWithin>(bytes, &failed);
    EXPECT_FALSE(failed);
    ASSERT_TRUE(back);
    // The same list has to come back, not a copy of it, so that clips which shared a list before
    // saving still share it afterwards.
    EXPECT_TRUE(back->GetSharedOuter().IsSameAs(clip.GetSharedOuter()));
    EXPECT_TRUE(back->IsEqualTo(&clip));
  }
  // Anywhere but in a page file the list is saved whole, as before.
  bool failed = true;
  auto whole = roundtrip::RestoreBinary<GClipWithin>(roundtrip::SaveBinary(&clip), &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(whole);
  // With no scope alive, the three shared clips are written out and come back as the clip's own.
  // Equality still holds, so it looks at the outer clips and not at how they are held.
  EXPECT_EQ(whole->GetOwnOuterCount(), 3u);
  EXPECT_TRUE(whole->IsEqualTo(&clip));
}

TEST(ClipStream, ALinkedListThatCannotBeFoundFailsTheRestore) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool inPageFile;
    bool asksTheFile;
  };
  // A length of zero, below zero or above kMaxOuterClips is refused before the file is asked, and
  // so is a record announcing two own clips with none following. Only a plausible record gets as
  // far as the keeper, which then refuses number 8 or length 2, as it holds three links under
  // number 7. The first record is correct in itself and fails only because no keeper is in force.
  const Case cases[] = {
      {"outside a page file", LinkedClipRecord(0, 3, 7), false, false},
      {"a number the file has not", LinkedClipRecord(0, 3, 8), true, true},
      {"another length", LinkedClipRecord(0, 2, 7), true, true},
      {"no length", LinkedClipRecord(0, 0, 7), true, false},
      {"a negative length", LinkedClipRecord(0, -3, 7), true, false},
      {"a huge length", LinkedClipRecord(0, int32_t(GClipWithin::kMaxOuterClips) + 1, 7), true, false},
      {"a count past the data", LinkedClipRecord(2, 3, 7), true, false},
  };
  for (const Case& c : cases) {
    OneListKeeper keeper;
    keeper.kept = ListOf(3);
    // The keeper is declared before the scope and so outlives it. A null keeper stands for work
    // outside a page file.
    GClipLinkKeeper::Scope scope(c.inPageFile ? &keeper : nullptr);
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GClipWithin>(c.bytes, &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_FALSE(back) << c.name;
    EXPECT_EQ(keeper.finds, c.asksTheFile ? 1 : 0) << c.name;
  }
}

}  // namespace
