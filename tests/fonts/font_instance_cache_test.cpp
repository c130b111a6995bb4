// The font-instance cache: buckets, copies of cached fonts, empty entries left by look-ups,
// font numbers, removal and the move to a new device's cache.
#include "engine/fonts/font_instance_cache.h"

#include "engine/graphics/brush.h"
#include "engine/graphics/pen.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using fonttest::MetricsFactory;
using fonttest::SmallInfo;
using fonttest::TestFont;
using fonttest::TestFontImp;

// Exercises a cache that maps 32-bit keys to font handles and, in further maps, to brushes and
// pens. NewFont makes a handle and lets the test keep a plain pointer to the implementation behind
// it. The handle goes into the cache, which then owns it, and comes back as a new handle on the
// same implementation. Handle counts and destruction counters show who still holds what after
// finding, removing, taking, replacing and moving.
class FontInstanceCache : public testing::Test {
 protected:
  // A handle on a new implementation; the implementation is returned too.
  TestFont* NewFont(TestFontImp** implementation = nullptr) {
    // The source is a made-up value; it only has to differ from null so that a test can see it
    // cleared.
    TestFontImp* made = new TestFontImp(reinterpret_cast<GFontSource>(0x10), SmallInfo(), GFontInstanceSpec());
    if (implementation) *implementation = made;
    return new TestFont(made, nullptr);
  }

  // Declared before the cache, so it is destroyed after the cache and the fonts still in it.
  MetricsFactory factory_;
  GFontInstanceCache cache_{nullptr};
};

TEST_F(FontInstanceCache, KeysSharingABucketAreBothFound) {
  TestFontImp* first = nullptr;
  TestFontImp* second = nullptr;
  uint32_t eight = 8;
  uint32_t fiveTwenty = 520;  // hash 65, bucket 1 like 8
  cache_.AddFont(eight, NewFont(&first));
  cache_.AddFont(fiveTwenty, NewFont(&second));
  std::unique_ptr<GFont> a(cache_.FindFont(eight));
  std::unique_ptr<GFont> b(cache_.FindFont(fiveTwenty));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Comparing implementations shows that each key led to its own font and not just to the first
  // one in the bucket.
  EXPECT_EQ(a->GetImplementation(), first);
  EXPECT_EQ(b->GetImplementation(), second);
}

TEST_F(FontInstanceCache, FindingGivesNewHandlesOnTheImplementation) {
  TestFontImp* implementation = nullptr;
  uint32_t key = 40;
  cache_.AddFont(key, NewFont(&implementation));
  EXPECT_EQ(implementation->GetHandleCount(), 1);
  std::unique_ptr<GFont> a(cache_.FindFont(key));
  std::unique_ptr<GFont> b(cache_.FindFont(key));
  EXPECT_NE(a.get(), b.get());
  // One handle belongs to the cache and one each to a and b.
  EXPECT_EQ(implementation->GetHandleCount(), 3);
}

// ContainsFont only looks, while FindFont creates an entry without a font when the key is absent.
// From then on ContainsFont answers 1, although there is still nothing to find.
TEST_F(FontInstanceCache, LookingUpAnAbsentKeyLeavesAnEmptyEntry) {
  uint32_t key = 77;
  EXPECT_EQ(cache_.ContainsFont(key), 0);
  EXPECT_EQ(cache_.FindFont(key), nullptr);
  EXPECT_EQ(cache_.ContainsFont(key), 1);
  EXPECT_EQ(cache_.FindFont(key), nullptr);
  // Removal answers 0 for an entry without a font just as for a key never seen, and it does not
  // create an entry.
  EXPECT_EQ(cache_.RemoveFont(key), 0);
  uint32_t other = 78;
  EXPECT_EQ(cache_.RemoveFont(other), 0);
  EXPECT_EQ(cache_.ContainsFont(other), 0);
}

TEST_F(FontInstanceCache, AddingANumberedFontNumbersItAnew) {
  TestFont* font = NewFont();
  font->SetFontNumber(7);
  uint32_t key = 3;
  cache_.AddFont(key, font);
  // Adding clears the old number 7 but does not use up a number: the next one is still 1 until
  // AdvanceFontNumber is called.
  EXPECT_EQ(font->GetFontNumber(), 0);
  EXPECT_EQ(cache_.GetNextFontNumber(), 1);
  cache_.AdvanceFontNumber();
  cache_.AdvanceFontNumber();
  EXPECT_EQ(cache_.GetNextFontNumber(), 3);
  cache_.ResetFontNumber();
  EXPECT_EQ(cache_.GetNextFontNumber(), 1);
}

TEST_F(FontInstanceCache, RemovingClearsTheSourceAndReleases) {
  TestFontImp* implementation = nullptr;
  int destroyed = 0;
  uint32_t key = 5;
  cache_.AddFont(key, NewFont(&implementation));
  implementation->destroyed = &destroyed;
  std::unique_ptr<GFont> kept(cache_.FindFont(key));
  EXPECT_EQ(cache_.RemoveFont(key), 1);
  // The source is held by the shared implementation, so removing the font clears it for handles
  // given out earlier too. The implementation itself lives on until the last of them goes.
  EXPECT_EQ(kept->GetFontSource(), nullptr);
  EXPECT_EQ(implementation->GetHandleCount(), 1);
  EXPECT_EQ(cache_.ContainsFont(key), 0);
  kept.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(FontInstanceCache, TakingHandsTheReferenceOver) {
  TestFontImp* implementation = nullptr;
  uint32_t key = 9;
  cache_.AddFont(key, NewFont(&implementation));
  // Unlike FindFont, this makes no new handle: the cache's own one passes to the caller and the
  // entry disappears.
  GCountedHandle taken = cache_.TakeFont(key);
  ASSERT_FALSE(taken.IsNull());
  EXPECT_EQ(static_cast<GFont*>(taken.Get())->GetImplementation(), implementation);
  EXPECT_EQ(cache_.ContainsFont(key), 0);
  EXPECT_TRUE(cache_.TakeFont(key).IsNull());
}

TEST_F(FontInstanceCache, StoringAgainReplacesAndStoringNullEmpties) {
  int destroyed = 0;
  TestFontImp* first = nullptr;
  uint32_t key = 12;
  TestFont* font = NewFont(&first);
  first->destroyed = &destroyed;
  cache_.AddFont(key, font);
  // Storing the font that is already there must not free it first, or the entry would be left
  // pointing to a deleted handle.
  cache_.AddFont(key, font);
  EXPECT_EQ(destroyed, 0);
  // Here the old handle is the only one, so replacing it deletes the first implementation too.
  cache_.AddFont(key, NewFont());
  EXPECT_EQ(destroyed, 1);
  cache_.AddFont(key, nullptr);
  EXPECT_EQ(cache_.ContainsFont(key), 1);
  EXPECT_EQ(cache_.FindFont(key), nullptr);
}

TEST_F(FontInstanceCache, OtherMapsAndEmptyAttributes) {
  uint32_t key = 1;
  GNoBrush* brush = new GNoBrush;
  cache_.AddObjectA(key, brush);
  cache_.AddObjectC(key, new GNoPen);
  // Peeking gives the stored object, which the cache still owns; finding gives a copy that the
  // caller must delete.
  EXPECT_EQ(cache_.PeekObjectA(key), brush);
  std::unique_ptr<MPersistentObject> copy(cache_.FindObjectA(key));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), brush);
  EXPECT_TRUE(IsA<GNoPen>(cache_.PeekObjectC(key)));
  EXPECT_EQ(cache_.RemoveObjectC(key), 1);
  EXPECT_EQ(cache_.ContainsObjectC(key), 0);
  // The maps are separate: removing key 1 from one leaves the same key in the other.
  EXPECT_EQ(cache_.ContainsObjectA(key), 1);
  std::unique_ptr<MPersistentObject> emptyBrush(cache_.CreateEmptyBrush());
  std::unique_ptr<MPersistentObject> emptyPen(cache_.CreateEmptyPen());
  EXPECT_TRUE(IsA<GNoBrush>(emptyBrush.get()));
  EXPECT_TRUE(IsA<GNoPen>(emptyPen.get()));
}

TEST_F(FontInstanceCache, MovingEverythingToANewCache) {
  GFontInstanceCache target(nullptr);
  TestFontImp* moved = nullptr;
  TestFontImp* kept = nullptr;
  uint32_t onlyOld = 16;
  uint32_t both = 32;
  cache_.AddFont(onlyOld, NewFont(&moved));
  cache_.AddFont(both, NewFont());
  target.AddFont(both, NewFont(&kept));
  uint32_t objectKey = 4;
  cache_.AddObjectA(objectKey, new GNoBrush);
  // Fonts and the other objects move alike, and the old cache has nothing left to find under these
  // keys.
  cache_.MoveAllTo(&target);
  EXPECT_EQ(cache_.FindFont(onlyOld), nullptr);
  EXPECT_EQ(cache_.FindFont(both), nullptr);
  EXPECT_EQ(cache_.PeekObjectA(objectKey), nullptr);
  std::unique_ptr<GFont> found(target.FindFont(onlyOld));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetImplementation(), moved);
  EXPECT_NE(target.PeekObjectA(objectKey), nullptr);
}

}  // namespace
