// Text escapements: advances along an angle, the lists' setters, equality and stored forms.
#include "engine/fonts/text_escapements.h"
#include "tests/support/object_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace objectbytes;

// The codes are copied into a new buffer, so a temporary list such as Values({4, 5, 6}) may go
// away at once. The tests hand the buffer to a GTextEscapements and never free it themselves.
GValueBuffer* Values(const std::vector<int16_t>& values) {
  return GValueBuffer::CreateCopy(values.data(), static_cast<uint32_t>(values.size()), 2);
}

// The list, or "none" as an empty optional-like marker: null lists give no values at all.
std::vector<int16_t> ListOf(const int16_t* values, uint16_t count) {
  // The null test comes first because an empty result stands for both a null list and one of no
  // values. Tests that care about the difference check the pointer as well.
  return values ? std::vector<int16_t>(values, values + count) : std::vector<int16_t>{};
}

TEST(TextEscapements, AdvancesAlongTheAngle) {
  struct Case {
    float degrees;
    std::vector<int16_t> widths;
    bool hasX, hasY;
    std::vector<int16_t> x, y;
  } cases[] = {
      {0, {10, 20, 30}, true, false, {10, 20, 30}, {}},
      {90, {10, 20, 30}, false, true, {}, {-10, -20, -30}},
      {180, {10, 20, 30}, true, false, {-10, -20, -30}, {}},
      {270, {10, 20, 30}, false, true, {}, {10, 20, 30}},
      {-90, {5}, false, true, {}, {5}},  // normalised to 270
      // Positions 7.571 and 14.642 in x, the same negated in y.
      {45, {10, 10}, true, true, {7, 7}, {-7, -7}},
      // The single-precision cosine of 60 degrees is 0.49999997, so the x positions are
      // 1.9999999 and 3.4999998 (1 and 3); y from -(0.866 x s + 0.5): -3.098 and -5.696.
      {60, {3, 3}, true, true, {1, 2}, {-3, -2}},
      {135, {10, 10}, true, true, {-6, -7}, {-7, -7}},
  };
  for (const Case& c : cases) {
    GValueBuffer* widths = Values(c.widths);
    GTextEscapements escapements(GAngle(GReal(c.degrees)), widths);
    EXPECT_EQ(escapements.GetCharacterCount(), c.widths.size()) << c.degrees;
    EXPECT_EQ(escapements.GetXAdvances() != nullptr, c.hasX) << c.degrees;
    EXPECT_EQ(escapements.GetYAdvances() != nullptr, c.hasY) << c.degrees;
    EXPECT_EQ(ListOf(escapements.GetXAdvances(), escapements.GetCharacterCount()), c.x) << c.degrees;
    EXPECT_EQ(ListOf(escapements.GetYAdvances(), escapements.GetCharacterCount()), c.y) << c.degrees;
    // Only the 0 and 180 degree rows get here, and they have three widths. Index 1 is thus within
    // the count, and the 0 comes from the missing list.
    if (!c.hasY) {
      EXPECT_EQ(escapements.GetYAdvance(1), 0) << c.degrees;
    }
  }
}

// The buffer wraps the caller's array instead of copying it. At 90 degrees the widths turn
// negative, so negating them in place would leave -10 in the array.
TEST(TextEscapements, SharedWidthsAreNotChanged) {
  int16_t shared[] = {10, 20};
  GTextEscapements escapements(GAngle(GReal(90)), new GValueBuffer(shared, 2, 0));
  EXPECT_EQ(escapements.GetYAdvance(0), -10);
  EXPECT_EQ(shared[0], 10);
}

TEST(TextEscapements, EmptyAndSetters) {
  GTextEscapements none(GAngle(GReal(30)), Values({}));
  EXPECT_EQ(none.GetCharacterCount(), 0);
  EXPECT_EQ(none.GetXAdvances(), nullptr);
  EXPECT_EQ(none.GetYAdvances(), nullptr);

  GTextEscapements escapements(Values({4, 5, 6}), nullptr, 3);
  // Storing 0 where there is no list creates none, since a missing list already reads as 0. The
  // return value is the index passed in.
  EXPECT_EQ(escapements.SetYAdvance(2, 0), 2u);
  EXPECT_EQ(escapements.GetYAdvances(), nullptr);
  // The first nonzero value creates the list, as long as the count and filled with zeros
  // elsewhere.
  EXPECT_EQ(escapements.SetYAdvance(2, 5), 2u);
  EXPECT_EQ(ListOf(escapements.GetYAdvances(), 3), (std::vector<int16_t>{0, 0, 5}));
  EXPECT_EQ(escapements.SetYAdvance(7, 9), 7u);  // past the count: nothing stored
  EXPECT_EQ(escapements.GetYAdvance(7), 0);
  escapements.SetXAdvance(0, -1);
  EXPECT_EQ(ListOf(escapements.GetXAdvances(), 3), (std::vector<int16_t>{-1, 5, 6}));
}

TEST(TextEscapements, Equality) {
  GTextEscapements a(Values({1, 2}), nullptr, 2);
  GTextEscapements copy(a);
  EXPECT_TRUE(a.IsEqualTo(&copy));
  EXPECT_TRUE(a.IsEqualTo(&a));
  GTextEscapements otherValues(Values({1, 3}), nullptr, 2);
  // The same values on the other axis are a different text direction.
  GTextEscapements otherAxis(nullptr, Values({1, 2}), 2);
  // A y list of zeros gives the same advances as no list, yet the two are unequal: whether a list
  // is present counts too.
  GTextEscapements extraY(Values({1, 2}), Values({0, 0}), 2);
  GTextEscapements otherCount(Values({1, 2}), nullptr, 3);
  for (const GTextEscapements* other : {&otherValues, &otherAxis, &extraY, &otherCount}) {
    EXPECT_FALSE(a.IsEqualTo(other));
  }
}

// Each axis is a 32-bit presence flag followed, if set, by its 16-bit values. The count is written
// as given and not taken from the lists, which lets a test promise more values than it stores.
Bytes EscapementFields(uint16_t count, const std::vector<int16_t>* x, const std::vector<int16_t>* y) {
  Bytes b = Root(0, 3);
  Put32(b, 1);
  Put16(b, count);
  for (const std::vector<int16_t>* list : {x, y}) {
    Put32(b, list ? 1 : 0);
    if (list) {
      for (int16_t v : *list) Put16(b, static_cast<uint16_t>(v));
    }
  }
  return b;
}

TEST(TextEscapements, StoredForms) {
  const std::vector<int16_t> x = {7, -1};
  const std::vector<int16_t> y = {-7, 300};
  struct Case {
    const std::vector<int16_t>* x;
    const std::vector<int16_t>* y;
  } cases[] = {{nullptr, &y}, {&x, nullptr}, {&x, &y}, {nullptr, nullptr}};
  for (const Case& c : cases) {
    GTextEscapements escapements(c.x ? Values(*c.x) : nullptr, c.y ? Values(*c.y) : nullptr, 2);
    // The serial has to match the 3 that EscapementFields puts in the root part, or the saved
    // bytes differ.
    escapements.SetSerial(3);
    const Bytes fields = EscapementFields(2, c.x, c.y);
    EXPECT_EQ(SaveStream(&escapements), StreamObject(803, fields));
    EXPECT_EQ(SaveKitFile(&escapements), KitObject(803, fields));
    EXPECT_EQ(escapements.binaryStoreSize(), fields.size());
    // Restoring starts from the hand-built bytes, not from the saved ones, so an error made alike
    // in saving and restoring still shows.
    std::unique_ptr<GTextEscapements> backs[] = {RestoreStream<GTextEscapements>(StreamObject(803, fields)),
                                                 RestoreKitFile<GTextEscapements>(KitObject(803, fields))};
    for (const auto& back : backs) {
      ASSERT_NE(back, nullptr);
      EXPECT_TRUE(back->IsEqualTo(&escapements));
      EXPECT_EQ(back->GetXAdvances() != nullptr, c.x != nullptr);
      EXPECT_EQ(back->GetYAdvances() != nullptr, c.y != nullptr);
    }
  }
}

TEST(TextEscapements, MalformedStoredEscapements) {
  const std::vector<int16_t> two = {1, 2};
  Bytes truncated = EscapementFields(2, &two, &two);
  // One byte less splits the last y value, after the whole x list has been read. The x list must
  // be gone afterwards too.
  truncated.resize(truncated.size() - 1);
  Bytes longCount = EscapementFields(65535, &two, nullptr);
  struct Case {
    const char* what;
    Bytes fields;
    bool fails;
  } cases[] = {
      {"truncated in the y list", truncated, true},
      {"count 65535 with two values behind it", longCount, true},
      {"truncated before the count",
       [] {
         Bytes b = Root(0, 3);
         Put32(b, 1);
         return b;
       }(),
       true},
  };
  for (const Case& c : cases) {
    GTextEscapements escapements;
    // The 99 is a marker that RestoreFields must overwrite; a leftover 99 fails the check below.
    size_t left = 99;
    // RestoreFields returns true for failure.
    EXPECT_EQ(RestoreFields(escapements, c.fields, &left), c.fails) << c.what;
    EXPECT_EQ(left, 0u) << c.what;
    EXPECT_EQ(escapements.GetCharacterCount(), 0) << c.what;
    EXPECT_EQ(escapements.GetXAdvances(), nullptr) << c.what;
    EXPECT_EQ(RestoreStream<GTextEscapements>(StreamObject(803, c.fields)), nullptr) << c.what;
    // A kit file reads the advances as one run: one cut short fails as the stream does.
    EXPECT_EQ(RestoreKitFile<GTextEscapements>(KitObject(803, c.fields)), nullptr) << c.what;
  }
}

}  // namespace
