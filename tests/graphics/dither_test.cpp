// Dither matrices: thresholds inside and outside, the row reader, lookup by resolution and
// selection fields, and the stored forms of all three versions.
#include "engine/graphics/dither.h"

#include "engine/core/composite.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using roundtrip::Bytes;

// A 4 x 3 matrix whose threshold at (row, column) is 10 * row + column + 1.
const uint8_t kThresholds[12] = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};

// Tests a dither matrix from construction to its stored form, mostly on one 4 x 3 matrix whose
// threshold values reveal their own row and column. Reading is checked by single element, by flat
// copy, by rotated row and through a cursor that steps along a row. DitherFind then searches a
// fixed list in which keys identify the entries. The stream tests build the expected bytes by hand
// with storedMatrix, compare them with what is saved, and feed older and damaged versions to the
// reader.
GDitherMatrix fourByThree() { return GDitherMatrix(4, 3, kThresholds, 600); }

TEST(DitherMatrix, ConstructionCopiesThresholdsAndSetsBothResolutions) {
  // This constructor takes a single resolution for both axes, followed by the key; type, plane, id
  // and flags stay 0.
  GDitherMatrix matrix(4, 3, kThresholds, 300, 7);
  EXPECT_EQ(matrix.GetWidth(), 4);
  EXPECT_EQ(matrix.GetHeight(), 3);
  EXPECT_EQ(matrix.GetXResolution(), 300);
  EXPECT_EQ(matrix.GetYResolution(), 300);
  EXPECT_EQ(matrix.GetType(), 0);
  EXPECT_EQ(matrix.GetPlane(), 0);
  EXPECT_EQ(matrix.GetId(), 0);
  EXPECT_EQ(matrix.GetFlags(), 0u);
  EXPECT_EQ(matrix.GetKey(), 7);
  EXPECT_FALSE(matrix.IsEmpty());
  EXPECT_TRUE(GDitherMatrix().IsEmpty());
}

TEST(DitherMatrix, ElementsInsideAndOutside) {
  GDitherMatrix matrix = fourByThree();
  // Inside, (1, 2) gives 10 * 1 + 2 + 1 = 13. Row and column are bounded separately: (0, 4) must
  // give 0, although the flat index 4 still lies within the twelve thresholds and holds 11.
  struct Case {
    int32_t row, column;
    uint8_t expected;
  } cases[] = {{0, 0, 1}, {0, 3, 4}, {2, 0, 21}, {2, 3, 24}, {1, 2, 13},
               {3, 0, 0}, {0, 4, 0}, {-1, 0, 0}, {0, -1, 0}, {300, 300, 0}};
  for (const Case& c : cases) EXPECT_EQ(matrix.GetElement(c.row, c.column), c.expected) << c.row << "," << c.column;
}

TEST(DitherMatrix, CopyThresholdsCopiesFromTheStartAndNoMoreThanHeld) {
  GDitherMatrix matrix = fourByThree();
  // 0xEE is not among the thresholds, so a byte that still holds it was not written.
  std::vector<uint8_t> buffer(20, 0xEE);
  // The two numbers only set a count, 2 * 3 = 6. The bytes are the first six of the flat array,
  // not a 2 by 3 corner, which would begin 1, 2, 11.
  EXPECT_EQ(matrix.CopyThresholds(buffer.data(), 2, 3), 6u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 7), (std::vector<uint8_t>{1, 2, 3, 4, 11, 12, 0xEE}));
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  // Asks for 5 * 4 = 20 bytes, but the matrix holds 12, so the copy ends there and the rest of the
  // buffer keeps its filler.
  EXPECT_EQ(matrix.CopyThresholds(buffer.data(), 5, 4), 12u);
  EXPECT_EQ(buffer[11], 24);
  EXPECT_EQ(buffer[12], 0xEE);
}

TEST(DitherMatrix, CopyRowRotatesToTheColumn) {
  GDitherMatrix matrix = fourByThree();
  struct Case {
    // Column comes before row here, the reverse of GetElement. For column 5 and row 4, 5 mod 4 = 1
    // and 4 mod 3 = 1, so the copy starts at 12 in row 1 and wraps round to 11.
    int32_t column, row;
    std::vector<uint8_t> expected;
  } cases[] = {{0, 0, {1, 2, 3, 4}},
               {3, 0, {4, 1, 2, 3}},
               {1, 1, {12, 13, 14, 11}},
               {2, 2, {23, 24, 21, 22}},
               {5, 4, {12, 13, 14, 11}}};  // past the end wraps
  for (const Case& c : cases) {
    std::vector<uint8_t> row(4, 0);
    matrix.CopyRow(row.data(), 0, c.column, c.row);
    EXPECT_EQ(row, c.expected) << c.column << "," << c.row;
  }
}

TEST(DitherMatrix, NextElementWrapsWithinTheRow) {
  GDitherMatrix matrix = fourByThree();
  // Column 2 of row 1, so the first read is 13. After 14 the cursor returns to 11 in the same row
  // instead of moving on to 21.
  matrix.SetRowCursor(2, 1);
  std::vector<uint8_t> read;
  for (int i = 0; i < 6; ++i) read.push_back(matrix.NextElement());
  EXPECT_EQ(read, (std::vector<uint8_t>{13, 14, 11, 12, 13, 14}));
}

TEST(DitherMatrix, EmptyMatrixReadsNothing) {
  GDitherMatrix empty;
  // With width and height 0 there is nothing to wrap a position into, so an empty matrix has to be
  // handled before any wrapping.
  empty.SetRowCursor(1, 1);
  EXPECT_EQ(empty.NextElement(), 0);
  // The nines show that CopyRow leaves the caller's buffer alone when there is no row to copy.
  uint8_t row[4] = {9, 9, 9, 9};
  empty.CopyRow(row, 0, 1, 1);
  EXPECT_EQ(row[0], 9);
  EXPECT_EQ(empty.CopyThresholds(row, 2, 2), 0u);
}

// A list as the configuration carries it: 300 dpi, then 600 dpi of types 0, 2 and 3, plane 1
// on the last, then a 600 x 300 matrix.
class DitherFind : public ::testing::Test {
 protected:
  // Keys run from 1 to 5 in list order, so a key is the index plus one. The arguments after the
  // thresholds are x, y, type, plane, id and key; the three 600 dpi entries have types 2, 0 and 3
  // in that order.
  void SetUp() override {
    list_.AddChild(new GDitherMatrix(4, 3, kThresholds, 300, 300, 0, 0, 0, 1));
    list_.AddChild(new GDitherMatrix(4, 3, kThresholds, 600, 600, 2, 0, 0, 2));
    list_.AddChild(new GDitherMatrix(4, 3, kThresholds, 600, 600, 0, 0, 5, 3));
    list_.AddChild(new GDitherMatrix(4, 3, kThresholds, 600, 600, 3, 1, 0, 4));
    list_.AddChild(new GDitherMatrix(4, 3, kThresholds, 600, 300, 0, 0, 0, 5));
  }
  // Returns 0 for no match, which is why no matrix in the list has key 0. The search starts at the
  // index behind `after`, so -1 covers the whole list and 1 starts with key 3.
  int32_t keyFound(uint16_t x, uint16_t y, uint16_t type, uint16_t plane, uint16_t id, int32_t after = -1) {
    GDitherMatrix* found = GDitherMatrix::Find(x, y, type, plane, id, &list_, after);
    return found ? found->GetKey() : 0;
  }
  MPersistentComposite list_;
};

TEST_F(DitherFind, MatchesResolutionsExactlyAndZeroesAsAny) {
  // For id 6 with `after` 1, key 3 is passed over because its id 5 differs, and key 4 is taken
  // because its id is 0. For type 3, key 3 wins over key 4: its type 0 serves any request and it
  // comes first.
  struct Case {
    const char* name;
    uint16_t x, y, type, plane, id;
    int32_t after, key;
  } cases[] = {
      {"first of the resolution", 300, 300, 0, 0, 0, -1, 1},
      {"request type 0 takes any type", 600, 600, 0, 0, 0, -1, 2},
      {"matrix type 0 serves any type", 600, 600, 7, 0, 0, -1, 3},
      {"type must match when both are set", 600, 600, 3, 0, 0, -1, 3},
      {"plane and type", 600, 600, 3, 1, 9, -1, 4},
      {"id set on both must agree", 600, 600, 2, 0, 6, -1, 2},
      {"id set on both and differing", 600, 600, 0, 0, 6, 1, 4},
      {"x and y differ", 600, 300, 0, 0, 0, -1, 5},
      {"y must match too", 300, 600, 0, 0, 0, -1, 0},
      {"no such resolution", 1200, 1200, 0, 0, 0, -1, 0},
      {"after skips the earlier", 600, 600, 0, 0, 0, 1, 3},
      {"after the last", 600, 600, 0, 0, 0, 4, 0},
      {"after far past the end", 600, 600, 0, 0, 0, 1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(keyFound(c.x, c.y, c.type, c.plane, c.id, c.after), c.key) << c.name;
}

TEST_F(DitherFind, NoCollectionAndOtherObjectsFindNothing) {
  EXPECT_EQ(GDitherMatrix::Find(300, 300, 0, 0, 0, nullptr), nullptr);
  MPersistentComposite mixed;
  // An object of another class in front of the matrix must be stepped over, not end the search.
  mixed.AddChild(new MPersistentComposite(9));
  mixed.AddChild(new GDitherMatrix(2, 2, kThresholds, 300, 11));
  GDitherMatrix* found = GDitherMatrix::Find(300, 300, 0, 0, 0, &mixed);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetKey(), 11);
}

TEST(DitherMatrix, EqualityLooksAtEveryFieldAndThreshold) {
  GDitherMatrix base(4, 3, kThresholds, 600, 600, 1, 2, 3, 9);
  EXPECT_TRUE(base.IsEqualTo(&base));
  GDitherMatrix same(base);
  EXPECT_TRUE(base.IsEqualTo(&same));
  uint8_t changed[12];
  std::copy(kThresholds, kThresholds + 12, changed);
  // Changes only the last threshold, so the comparison has to run through all twelve.
  changed[11] = 99;
  // Each entry departs from the base in one respect. The 3 x 4 matrix has the same twelve bytes,
  // so only its shape tells it apart.
  GDitherMatrix others[] = {
      GDitherMatrix(4, 3, changed, 600, 600, 1, 2, 3, 9),     GDitherMatrix(3, 4, kThresholds, 600, 600, 1, 2, 3, 9),
      GDitherMatrix(4, 3, kThresholds, 300, 600, 1, 2, 3, 9), GDitherMatrix(4, 3, kThresholds, 600, 300, 1, 2, 3, 9),
      GDitherMatrix(4, 3, kThresholds, 600, 600, 0, 2, 3, 9), GDitherMatrix(4, 3, kThresholds, 600, 600, 1, 0, 3, 9),
      GDitherMatrix(4, 3, kThresholds, 600, 600, 1, 2, 0, 9), GDitherMatrix(4, 3, kThresholds, 600, 600, 1, 2, 3, 8)};
  for (const GDitherMatrix& other : others) EXPECT_FALSE(base.IsEqualTo(&other));
  // Flags are not a constructor argument, so they are changed on a copy that was equal until now.
  same.SetFlags(1);
  EXPECT_FALSE(base.IsEqualTo(&same));
  // Shares key 9 with the base, so the class has to make the difference.
  MPersistentComposite notAMatrix(9);
  EXPECT_FALSE(base.IsEqualTo(&notAMatrix));
}

// The stored form of a matrix, written from the layout: the root part, the version, then the
// fields each version adds.
Bytes storedMatrix(int32_t version, int16_t width, int16_t height, const Bytes& thresholds, uint16_t x,
                   uint32_t flags = 0, uint16_t y = 0, uint16_t type = 0, uint16_t plane = 0, uint16_t id = 0) {
  // The 4 and 1 match the key and serial that SavesVersionThreeLayout gives its matrix; both sides
  // must change together.
  Bytes b = roundtrip::ObjectStart(GDitherMatrixId, 4, 1);
  roundtrip::Put32(b, uint32_t(version));
  roundtrip::Put16(b, uint16_t(width));
  roundtrip::Put16(b, uint16_t(height));
  // The number of thresholds is not checked against width and height, which lets the damaged cases
  // pass sizes that do not fit.
  b.insert(b.end(), thresholds.begin(), thresholds.end());
  roundtrip::Put16(b, x);
  // Version 1 ends after x, version 2 adds the flags, and version 3 adds y, type, plane and id
  // behind them. Arguments for fields that a version lacks are ignored.
  if (version >= 2) roundtrip::Put32(b, flags);
  if (version >= 3) {
    roundtrip::Put16(b, y);
    roundtrip::Put16(b, type);
    roundtrip::Put16(b, plane);
    roundtrip::Put16(b, id);
  }
  b.push_back('}');
  return b;
}

TEST(DitherMatrix, SavesVersionThreeLayout) {
  const uint8_t two[4] = {10, 20, 30, 40};
  GDitherMatrix matrix(2, 2, two, 600, 300, 1, 2, 3, 4);
  // Four different bytes, so a wrong byte order in the flags would show.
  matrix.SetFlags(0x11223344);
  matrix.SetSerial(1);
  EXPECT_EQ(roundtrip::SaveBinary(&matrix), storedMatrix(3, 2, 2, {10, 20, 30, 40}, 600, 0x11223344, 300, 1, 2, 3));
  for (const auto& back : roundtrip::ThroughEveryForm(matrix)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&matrix));
  }
}

TEST(DitherMatrix, RestoresOlderVersions) {
  // Version 1 stores neither y nor flags: y takes the value of x, 300, and the flags become 0.
  auto v1 = roundtrip::RestoreBinary<GDitherMatrix>(storedMatrix(1, 2, 1, {5, 6}, 300));
  ASSERT_TRUE(v1);
  EXPECT_EQ(v1->GetXResolution(), 300);
  EXPECT_EQ(v1->GetYResolution(), 300);
  EXPECT_EQ(v1->GetFlags(), 0u);
  EXPECT_EQ(v1->GetElement(0, 1), 6);

  // Version 2 has flags but still no y, which again follows x. The matrix is one column wide, so
  // the second threshold is at row 1.
  auto v2 = roundtrip::RestoreBinary<GDitherMatrix>(storedMatrix(2, 1, 2, {5, 6}, 1200, 1));
  ASSERT_TRUE(v2);
  EXPECT_EQ(v2->GetYResolution(), 1200);
  EXPECT_EQ(v2->GetFlags(), 1u);
  EXPECT_EQ(v2->GetElement(1, 0), 6);
}

TEST(DitherMatrix, DamagedStreamsFailWithoutReadingPastTheEnd) {
  Bytes cut = storedMatrix(3, 4, 4, Bytes(16, 1), 600);
  // Behind the thresholds come 14 bytes of fields and the closing brace. Dropping 22 bytes removes
  // those 15 and 7 thresholds, leaving 9 of 16.
  cut.resize(cut.size() - 22);  // into the thresholds
  struct Case {
    const char* name;
    // The wide case brings all 256 thresholds, so the width alone is the reason to refuse it.
    Bytes bytes;
  } cases[] = {{"width above 255", storedMatrix(3, 256, 1, Bytes(256, 1), 600)},
               {"negative height", storedMatrix(3, 1, -1, {}, 600)},
               {"cut thresholds", cut}};
  for (const Case& c : cases) {
    bool failed = false;
    auto matrix = roundtrip::RestoreBinary<GDitherMatrix>(c.bytes, &failed);
    EXPECT_TRUE(failed) << c.name;
  }
}

}  // namespace
