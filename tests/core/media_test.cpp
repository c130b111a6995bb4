// Media and the media pool: derived geometry, equality, the handler, the filtering iterator,
// the lookup by paper code, and the stored forms.
#include "engine/core/media.h"
#include "engine/core/custom_size.h"
#include "engine/core/media_pool.h"
#include "tests/core/paper_io.h"
#include "tests/core/paper_peripheral.h"

#include <gtest/gtest.h>

namespace {

using namespace paperio;

// Letter at 600 dpi with margins of 100 dots left and right, 150 top and bottom.
GMedia letter600() {
  // The sizes fit the margins: 5100 - 2 * 100 = 4900 dots wide and 6600 - 2 * 150 = 6300 high. The
  // derived values below rest on these numbers.
  return GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600, 600,
                keys::printer::kMedia, 7, "aux", "Plain");
}

TEST(Media, DefaultsAndDerivedGeometry) {
  GMedia plain;
  EXPECT_EQ(plain.GetKey(), 190);
  EXPECT_EQ(plain.GetResolutionX(), 600);
  EXPECT_EQ(plain.GetResolutionY(), 600);
  EXPECT_EQ(plain.GetPaperId(), 0);
  EXPECT_EQ(plain.GetName(), RWCString(""));

  GMedia media = letter600();
  GRect rect = media.GetPrintableRect();
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 150);
  // The right and bottom edges are origin plus printable size: 100 + 4900 = 5000 and 150 + 6300 =
  // 6450.
  EXPECT_EQ(rect.right, 5000);
  EXPECT_EQ(rect.bottom, 6450);
  EXPECT_EQ(media.GetPrintableEnd().x, 5000);
  EXPECT_EQ(media.GetPrintableEnd().y, 6450);
  // The far margins are not stored but follow from the paper size: 5100 - 5000 = 100 and 6600 -
  // 6450 = 150.
  EXPECT_EQ(media.GetRightBottomMargins().x, 100);
  EXPECT_EQ(media.GetRightBottomMargins().y, 150);
  EXPECT_EQ(media.GetAuxId(), 7);
  EXPECT_EQ(media.GetAuxText(), RWCString("aux"));
  EXPECT_EQ(media.GetMediaType(), RWCString("Plain"));
}

TEST(Media, NullTextsAreEmpty) {
  // Both texts at the end may be null and are kept as empty strings.
  GMedia media("A4", GPoint16{4960, 7016}, GPoint16{4760, 6816}, GPoint16{100, 100}, 90, 9, 600, 600,
               keys::printer::kMedia, 0, nullptr, nullptr);
  EXPECT_EQ(media.GetAuxText().length(), 0u);
  EXPECT_EQ(media.GetMediaType().length(), 0u);
}

// Each case differs from the base in one field, and is compared in both directions, so a field
// left out of IsEqualTo fails under its own name.
TEST(Media, EqualityComparesEveryField) {
  const GMedia base = letter600();
  struct Case {
    const char* name;
    GMedia other;
  };
  // Changes a copy of the base through a setter. The other cases go through the constructor and
  // must repeat the remaining arguments exactly, or they would differ for another reason than the
  // one named.
  auto with = [&](void (*change)(GMedia&)) {
    GMedia m = base;
    change(m);
    return m;
  };
  const Case cases[] = {
      {"name", GMedia("Legal", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600, 600,
                      keys::printer::kMedia, 7, "aux", "Plain")},
      {"paper size", GMedia("Letter", GPoint16{5101, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600, 600,
                            keys::printer::kMedia, 7, "aux", "Plain")},
      {"printable size", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6301}, GPoint16{100, 150}, 0, 1, 600,
                                600, keys::printer::kMedia, 7, "aux", "Plain")},
      {"origin", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{101, 150}, 0, 1, 600, 600,
                        keys::printer::kMedia, 7, "aux", "Plain")},
      {"orientation", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 90, 1, 600, 600,
                             keys::printer::kMedia, 7, "aux", "Plain")},
      {"resolution x", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 300, 600,
                              keys::printer::kMedia, 7, "aux", "Plain")},
      {"resolution y", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600, 300,
                              keys::printer::kMedia, 7, "aux", "Plain")},
      {"key", GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6300}, GPoint16{100, 150}, 0, 1, 600, 600, 259, 7,
                     "aux", "Plain")},
      {"aux id", with([](GMedia& m) { m.SetAuxId(8); })},
      {"aux text", with([](GMedia& m) { m.SetAuxText("other"); })},
      {"media type", with([](GMedia& m) { m.SetMediaType("Bond"); })},
      {"paper code", with([](GMedia& m) { m.SetPaperId(2); })},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(base.IsEqualTo(&c.other)) << c.name;
    EXPECT_FALSE(c.other.IsEqualTo(&base)) << c.name;
  }
  GMedia same = base;
  same.SetChanged(0);  // the changed flag takes no part
  EXPECT_TRUE(base.IsEqualTo(&same));
  EXPECT_EQ(same.GetSerial(), base.GetSerial());
}

// A medium hands itself to the handler, passes the handler's answer back and stays marked as
// changed. The pool further down differs: its flag is 0 after sending.
TEST(Media, SendToHandlerCallsSetMediaAndKeepsTheFlag) {
  PaperHandlerPeripheral handler;
  handler.answer = 6;
  GMedia media = letter600();
  EXPECT_EQ(media.SendToHandler(&handler), 6);
  EXPECT_EQ(handler.lastMedia, &media);
  EXPECT_EQ(handler.operations, std::vector<std::string>{"SetMedia"});
  EXPECT_EQ(media.IsChanged(), 1);
}

// The values are chosen so that a swapped or cut field shows. Negative 16-bit numbers are stored
// in two's complement: the width -1 as 0xFFFF and the paper code -3 as 0xFFFD.
TEST(Media, StoredFields) {
  GMedia media("A", GPoint16{-1, 2}, GPoint16{3, 4}, GPoint16{5, 6}, 270, -3, 300, 0x1234, 9, 0xBEEF, "x", "yz");
  media.SetSerial(4);
  Bytes expected;
  PutAttributePart(expected, 9, 4, 1);
  // The medium's own version follows the attribute part, ahead of its fields.
  Put32(expected, 1);
  PutString(expected, "A");
  for (uint16_t v : {0xFFFF, 2, 3, 4, 5, 6}) Put16(expected, v);
  Put32(expected, 270);
  Put16(expected, 300);
  Put16(expected, 0x1234);
  Put16(expected, 0xBEEF);
  PutString(expected, "x");
  PutString(expected, "yz");
  // The paper code is written last, behind the texts, although the constructor takes it before the
  // resolutions.
  Put16(expected, 0xFFFD);
  EXPECT_EQ(GutsOf(media), expected);
}

TEST(Media, RoundTripAndOtherVersion) {
  GMedia media = letter600();
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    std::unique_ptr<GMedia> back = RoundTrip<GMedia>(media, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->IsEqualTo(&media)) << FormName(form);
  }
  // With version 2 reading succeeds, but nothing after the version is taken, so the fields keep
  // what they held. The key written here is the medium's own, which lets the comparison still
  // hold.
  GMedia kept = letter600();
  Bytes stored;
  PutAttributePart(stored, 190, 0, 1);
  Put32(stored, 2);
  EXPECT_TRUE(ReadGutsInto(kept, stored));
  EXPECT_TRUE(kept.IsEqualTo(&media));
}

// Makes a medium without margins: the printable size is the paper size and the origin is 0, 0. The
// caller gets a new object, which the tests pass on to a pool.
GMedia* medium(const char* name, int16_t width, int16_t height, int32_t orientation, int16_t paperId,
               uint16_t resolutionX, uint16_t resolutionY) {
  return new GMedia(name, GPoint16{width, height}, GPoint16{width, height}, GPoint16{0, 0}, orientation, paperId,
                    resolutionX, resolutionY);
}

// Walks on from where the iterator stands, so it gives the full set only from before the first
// medium. The last Next, which answers 0, leaves the iterator there again.
std::vector<std::string> namesVisited(GMediaFilterIterator& iterator) {
  std::vector<std::string> names;
  while (iterator.Next()) names.push_back(static_cast<GMedia*>(iterator.Current())->GetName().std());
  return names;
}

// Letter at 600 and 300 dpi, A4 at 600 dpi, Letter rotated, and a medium of negative size.
class MediaPoolTest : public ::testing::Test {
 protected:
  // The order counts: the iterator visits media as they were added, and the first one added is the
  // pool's current choice.
  void SetUp() override {
    pool.AddChild(medium("letter600", 5100, 6600, 0, 1, 600, 600));
    pool.AddChild(medium("letter300", 2550, 3300, 0, 1, 300, 300));
    pool.AddChild(medium("a4", 4960, 7016, 0, 9, 600, 600));
    pool.AddChild(medium("letter600r", 6600, 5100, 90, 1, 600, 600));
    pool.AddChild(medium("negative", -5, 100, 0, 77, 600, 600));
  }
  // The key 7 is used again in the last test, for a plain enumeration that must differ from the
  // pool in spite of an equal key.
  GMediaPool pool{7};
};

TEST_F(MediaPoolTest, KindAndType) {
  // The pool answers to each of these class numbers, but not to the class of the media it holds.
  for (RWClassID id : {1006, 764, 757, 753, 751}) EXPECT_TRUE(pool.IsKindOf(id)) << id;
  EXPECT_FALSE(pool.IsKindOf(GMediaId));
  EXPECT_EQ(pool.GetAttributeType(), 764);
  EXPECT_EQ(pool.GetChoiceClass(), 1002);
  EXPECT_EQ(GMediaPool().GetKey(), 0);
}

TEST_F(MediaPoolTest, FindByPaperIdNeedsTheExactResolutionPair) {
  // With one resolution given, it stands for both directions. 600 by 300 matches nothing, although
  // media exist at 600 and at 300.
  GMedia* at600 = pool.FindByPaperId(1, 0, 600);
  ASSERT_NE(at600, nullptr);
  EXPECT_EQ(at600->GetName(), RWCString("letter600"));
  EXPECT_EQ(at600->GetReferenceCount(), 0);  // held by the pool alone: no reference added
  GMedia* at300 = pool.FindByPaperId(1, 0, 300, 300);
  ASSERT_NE(at300, nullptr);
  EXPECT_EQ(at300->GetName(), RWCString("letter300"));
  EXPECT_EQ(pool.FindByPaperId(1, 0, 600, 300), nullptr);
  EXPECT_EQ(pool.FindByPaperId(1, 90, 600)->GetName(), RWCString("letter600r"));
  // A4 is in the pool, but only unrotated; the lookup does not fall back to another orientation.
  EXPECT_EQ(pool.FindByPaperId(9, 90, 600), nullptr);
  EXPECT_EQ(pool.FindByPaperId(2, 0, 600), nullptr);
  // A medium of negative size is never found.
  EXPECT_EQ(pool.FindByPaperId(77, 0, 600), nullptr);
}

TEST_F(MediaPoolTest, OrientationIsComparedAsGiven) {
  // 360 is not taken as 0, nor -270 or 450 as 90. A caller with such an angle has to normalize it
  // first, as the next line does: -270 becomes 90 and finds the rotated Letter.
  for (int32_t orientation : {360, -270, 450}) EXPECT_EQ(pool.FindByPaperId(1, orientation, 600), nullptr);
  EXPECT_NE(pool.FindByPaperId(1, NormalizeAngle(-270), 600), nullptr);
}

TEST_F(MediaPoolTest, FilterBoundsAreInclusive) {
  struct Case {
    GPoint16 minimum, maximum;
    std::vector<std::string> expected;
  };
  // The 300 dpi and the rotated Letter never appear, as they fail on resolution or orientation. In
  // the sixth case A4 just passes with a width of 4960, while Letter, 6600 high, misses 6601. The
  // medium with width -5 needs a minimum below zero.
  const Case cases[] = {
      {{0, 0}, {0x7FFF, 0x7FFF}, {"letter600", "a4"}},
      {{0, 0}, {5100, 7016}, {"letter600", "a4"}},  // widths and heights equal to the bounds pass
      {{0, 0}, {5099, 7016}, {"a4"}},               // a dot narrower bound drops Letter
      {{0, 0}, {5100, 7015}, {"letter600"}},
      {{4961, 0}, {0x7FFF, 0x7FFF}, {"letter600"}},
      {{4960, 6601}, {0x7FFF, 0x7FFF}, {"a4"}},
      {{-10, 0}, {0x7FFF, 0x7FFF}, {"letter600", "a4", "negative"}},
  };
  for (const Case& c : cases) {
    // The caller owns the iterator and has to delete it.
    std::unique_ptr<GMediaFilterIterator> iterator(pool.CreateFilteredIterator(0, 600, c.minimum, c.maximum));
    ASSERT_NE(iterator, nullptr);
    EXPECT_EQ(namesVisited(*iterator), c.expected)
        << c.minimum.x << "," << c.minimum.y << " .. " << c.maximum.x << "," << c.maximum.y;
  }
}

TEST_F(MediaPoolTest, IteratorPositionsAndReset) {
  std::unique_ptr<GMediaFilterIterator> iterator(
      pool.CreateFilteredIterator(0, 600, 600, GPoint16{0, 0}, GPoint16{0x7FFF, 0x7FFF}));
  // A new iterator stands before the first medium, so Next has to be called before Current gives
  // anything.
  EXPECT_EQ(iterator->Current(), nullptr);
  ASSERT_EQ(iterator->Next(), 1);
  EXPECT_EQ(static_cast<GMedia*>(iterator->Current())->GetName(), RWCString("letter600"));
  ASSERT_EQ(iterator->Next(), 1);
  // Running off the end answers 0 once and goes back to the start, so the following Next finds
  // letter600 again. A loop has to stop at the first 0 or it would go round without end.
  EXPECT_EQ(iterator->Next(), 0);
  EXPECT_EQ(iterator->Current(), nullptr);  // back before the first
  EXPECT_EQ(iterator->Next(), 1);
  EXPECT_EQ(static_cast<GMedia*>(iterator->Current())->GetName(), RWCString("letter600"));
  iterator->Reset();
  EXPECT_EQ(iterator->Current(), nullptr);
  EXPECT_EQ(namesVisited(*iterator), (std::vector<std::string>{"letter600", "a4"}));
  GMediaPool empty;
  std::unique_ptr<GMediaFilterIterator> nothing(empty.CreateFilteredIterator(0, 600, GPoint16{0, 0}, GPoint16{1, 1}));
  EXPECT_EQ(nothing->Next(), 0);
}

TEST_F(MediaPoolTest, InsertReplacesAndKeepsTheCurrentChoiceSound) {
  std::unique_ptr<GMediaFilterIterator> iterator(
      pool.CreateFilteredIterator(0, 600, GPoint16{0, 0}, GPoint16{0x7FFF, 0x7FFF}));
  ASSERT_EQ(static_cast<GMedia*>(pool.GetCurrent())->GetName(), RWCString("letter600"));
  ASSERT_EQ(iterator->Next(), 1);
  GMedia* replacement = medium("letter600b", 5100, 6600, 0, 1, 600, 600);
  // The medium under the iterator is exchanged, not added to, so the count stays 5. It was also
  // the pool's current choice, which has to move to the replacement, or GetCurrent would still
  // give the one taken out.
  iterator->Insert(replacement);
  EXPECT_EQ(iterator->Current(), replacement);
  EXPECT_EQ(pool.GetCurrent(), replacement);
  EXPECT_EQ(pool.GetCount(), 5u);
  // Another class than the pool's media is refused.
  iterator->Insert(new GCustomMediaSize);
  EXPECT_EQ(iterator->Current(), replacement);
}

TEST_F(MediaPoolTest, SendToHandlerIsTheEnumeratedHandler) {
  PaperHandlerPeripheral handler;
  handler.answer = 3;
  EXPECT_EQ(pool.SendToHandler(&handler), 3);
  EXPECT_EQ(handler.operations, std::vector<std::string>{"SetEnumAttribute"});
  // After the enumeration handler has answered, the changed flag is clear, even though the answer
  // was 3.
  EXPECT_EQ(pool.IsChanged(), 0);
}

TEST_F(MediaPoolTest, RoundTripKeepsChoicesAndCurrent) {
  // Moves the choice off the first medium. If the current choice were lost in storing, letter600
  // would come back instead of letter300.
  pool.SelectNext();
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    std::unique_ptr<GMediaPool> back = RoundTrip<GMediaPool>(pool, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->IsEqualTo(&pool)) << FormName(form);
    ASSERT_NE(back->GetCurrent(), nullptr);
    EXPECT_EQ(static_cast<GMedia*>(back->GetCurrent())->GetName(), RWCString("letter300"));
    EXPECT_EQ(back->FindByPaperId(9, 0, 600)->GetName(), RWCString("a4"));
  }
  // The pool's own part is its version alone, after the enumeration's part.
  Bytes guts = GutsOf(pool);
  ASSERT_GE(guts.size(), 4u);
  // The last four bytes are version 1 as a 32-bit number, low byte first.
  EXPECT_EQ(Bytes(guts.end() - 4, guts.end()), (Bytes{1, 0, 0, 0}));
  GEnumAttribute plain(7);
  EXPECT_FALSE(pool.IsEqualTo(&plain));
}

}  // namespace
