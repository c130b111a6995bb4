// Margin pool and printable-area media: the Corvane 9100's Letter at 600 dpi in every
// orientation, the single-margin form, missing sources, and the pool's stored form.
#include "engine/graphics/print_area.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/composite.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/margin_pool.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// 1/6 inch in 1/1000 mm, the model's margin on every side.
constexpr int32_t kSixthInchMicrometres = 4233;

// Letter, 8.5 x 11 inch, in 1/10000 inch.
GCustomMediaSize letter() {
  return GCustomMediaSize(1, RWCString("Letter"), kMediaUnitTenThousandthInch, 85000, 110000);
}

// A pool whose set 0 gives each orientation its own margins, so that the test sees which
// orientation's values were taken: 1/6 inch everywhere except one side per orientation.
// The pool is not an attribute, so a plain composite holds it.
std::unique_ptr<MPersistentComposite> poolAttributes(const int32_t (&set)[16]) {
  auto attributes = std::make_unique<MPersistentComposite>();
  auto* pool = new GMarginPool;
  // AddMarginSet returns the index of the new set, so the first set of a fresh pool must be number
  // 0. EXPECT is needed here, since ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(pool->AddMarginSet(set), 0);
  attributes->AddChild(pool);
  return attributes;
}

// Expected values in dots, already turned: at 90 and 270 the paper's width and height have changed
// places.
struct OrientationCase {
  int32_t orientation;
  GPoint16 paper;
  GPoint16 printable;
  GPoint16 origin;
};

void expectPoint(const GPoint16& actual, GPoint16 expected, const char* what) {
  EXPECT_EQ(actual.x, expected.x) << what;
  EXPECT_EQ(actual.y, expected.y) << what;
}

TEST(PrintableArea, LetterAt600InEveryOrientationFromTheModelsMargins) {
  // 4233 / 25400 x 600 is 99.99 dots, so the expected 100 needs rounding; cutting the fraction off
  // would give 99. Two such margins take 200 dots from each length: 5100 becomes 4900 and 6600
  // becomes 6400.
  const int32_t m = kSixthInchMicrometres;
  const int32_t set[16] = {m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m};
  auto attributes = poolAttributes(set);
  // The model's media pool: Letter at 600 dpi is 5100 x 6600 dots with 100 dots of margin.
  const OrientationCase cases[] = {
      {0, {5100, 6600}, {4900, 6400}, {100, 100}},
      {90, {6600, 5100}, {6400, 4900}, {100, 100}},
      {180, {5100, 6600}, {4900, 6400}, {100, 100}},
      {270, {6600, 5100}, {6400, 4900}, {100, 100}},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.orientation);
    std::unique_ptr<GMedia> media(MakePrintableMedia(letter(), attributes.get(), 600, 600, c.orientation));
    ASSERT_TRUE(media);
    expectPoint(media->GetPaperSize(), c.paper, "paper");
    expectPoint(media->GetPrintableSize(), c.printable, "printable");
    expectPoint(media->GetPrintableOrigin(), c.origin, "origin");
    EXPECT_EQ(media->GetOrientation(), c.orientation);
    EXPECT_EQ(media->GetPaperId(), 1);
    EXPECT_EQ(media->GetName(), RWCString("Letter"));
    EXPECT_EQ(media->GetResolutionX(), 600);
    EXPECT_EQ(media->GetKey(), 190);
  }
}

// Four values belong to each orientation, starting at index orientation / 90 x 4. The one non-zero
// margin has a different place in each group, so a swapped side or a wrong group changes a result.
// At 90 the top margin takes 600 dots from the turned height of 5100, leaving 4500, and moves the
// origin to (0, 600). At 180 and 270 the inch is on the right or the bottom, which shortens the
// printable size but leaves the origin at zero.
TEST(PrintableArea, EachOrientationTakesItsOwnMarginsUnswapped) {
  // left, top, right, bottom per orientation; 25400 um is one inch, 600 dots.
  const int32_t set[16] = {25400, 0, 0, 0, 0, 25400, 0, 0, 0, 0, 25400, 0, 0, 0, 0, 25400};
  auto attributes = poolAttributes(set);
  const OrientationCase cases[] = {
      {0, {5100, 6600}, {4500, 6600}, {600, 0}},
      {90, {6600, 5100}, {6600, 4500}, {0, 600}},
      {180, {5100, 6600}, {4500, 6600}, {0, 0}},
      {270, {6600, 5100}, {6600, 4500}, {0, 0}},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.orientation);
    std::unique_ptr<GMedia> media(MakePrintableMedia(letter(), attributes.get(), 600, 600, c.orientation));
    ASSERT_TRUE(media);
    expectPoint(media->GetPaperSize(), c.paper, "paper");
    expectPoint(media->GetPrintableSize(), c.printable, "printable");
    expectPoint(media->GetPrintableOrigin(), c.origin, "origin");
  }
}

// The pool has real margins in every group, so the zero margins expected here come from the
// orientation alone. An angle of 45 also leaves the paper unturned.
TEST(PrintableArea, AnOrientationOutsideTheFourGivesNoMargins) {
  const int32_t m = kSixthInchMicrometres;
  const int32_t set[16] = {m, m, m, m, m, m, m, m, m, m, m, m, m, m, m, m};
  auto attributes = poolAttributes(set);
  std::unique_ptr<GMedia> media(MakePrintableMedia(letter(), attributes.get(), 600, 600, 45));
  ASSERT_TRUE(media);
  expectPoint(media->GetPaperSize(), {5100, 6600}, "paper");
  expectPoint(media->GetPrintableSize(), {5100, 6600}, "printable");
  expectPoint(media->GetPrintableOrigin(), {0, 0}, "origin");
}

std::unique_ptr<GAttributeComposite> singleMargins(std::initializer_list<std::pair<int32_t, int16_t>> values) {
  auto attributes = std::make_unique<GAttributeComposite>(245);
  auto* group = new GAttributeComposite(keys::printer::kSingleMargins);
  // GValueAttribute takes the value first and the key second, the reverse of the pairs in the
  // list. Both are integers, so a swap could compile unnoticed.
  for (const auto& value : values) group->AddChild(new GValueAttribute(value.second, value.first));
  attributes->AddChild(group);
  return attributes;
}

TEST(PrintableArea, SingleMarginsInTenThousandthsOfAnInch) {
  // The model's edge margin, 1667 / 10000 inch, is 100 dots at 600 dpi and 50 at 300.
  auto attributes = singleMargins({{332, 1667}, {333, 1667}, {334, 3334}, {335, 1667}});
  // Unequal resolutions show that each margin is scaled by its own axis. 1667 / 10000 x 300 is
  // 50.01, so 50 dots; x 600 it is 100.02, so 100. Key 334 has the double value, 100 dots at 300
  // dpi, which comes off the width without moving the origin: it is the right margin.
  std::unique_ptr<GMedia> media(MakePrintableMedia(letter(), attributes.get(), 300, 600, 0));
  ASSERT_TRUE(media);
  expectPoint(media->GetPaperSize(), {2550, 6600}, "paper");
  expectPoint(media->GetPrintableOrigin(), {50, 100}, "origin");
  expectPoint(media->GetPrintableSize(), {2550 - 50 - 100, 6600 - 200}, "printable");
}

// Three sources without a usable set: no attributes at all, a group that lacks key 335, and a pool
// with no set in it. The group is all or nothing, since the three margins it does have are not
// applied either. Orientation 90 still turns the paper.
TEST(PrintableArea, MissingOrIncompleteMarginSourcesGiveZeroMargins) {
  auto threeOfFour = singleMargins({{332, 1667}, {333, 1667}, {334, 1667}});
  auto emptyPool = std::make_unique<MPersistentComposite>();
  emptyPool->AddChild(new GMarginPool);
  const MPersistentObject* sources[] = {nullptr, threeOfFour.get(), emptyPool.get()};
  for (const MPersistentObject* source : sources) {
    std::unique_ptr<GMedia> media(MakePrintableMedia(letter(), source, 600, 600, 90));
    ASSERT_TRUE(media);
    expectPoint(media->GetPaperSize(), {6600, 5100}, "paper");
    expectPoint(media->GetPrintableSize(), {6600, 5100}, "printable");
    expectPoint(media->GetPrintableOrigin(), {0, 0}, "origin");
  }
}

TEST(PrintableArea, HostileMarginsAndSizesStayInsideTheMedium) {
  // Negative margins count as none; margins wider than the paper leave nothing printable;
  // a paper too large for 16-bit dots is held at the largest.
  const int32_t set[16] = {-25400, -1, 300000, 300000};
  // Only the group for orientation 0 is filled; the other twelve values are zero. 300000 / 25400 x
  // 600 is about 7087 dots, more than the 5100 or 6600 available, so each printable length stops
  // at 0 instead of going negative.
  auto attributes = poolAttributes(set);
  std::unique_ptr<GMedia> media(MakePrintableMedia(letter(), attributes.get(), 600, 600, 0));
  ASSERT_TRUE(media);
  expectPoint(media->GetPrintableOrigin(), {0, 0}, "origin");
  expectPoint(media->GetPrintableSize(), {0, 0}, "printable");

  // 200 inches at 600 dpi would be 120000 dots, far over 32767. Only the width is held there; the
  // height keeps its true 6600.
  GCustomMediaSize huge(0x4000, RWCString("Banner"), kMediaUnitTenThousandthInch, 2000000, 110000);
  std::unique_ptr<GMedia> banner(MakePrintableMedia(huge, nullptr, 600, 600, 0));
  ASSERT_TRUE(banner);
  expectPoint(banner->GetPaperSize(), {32767, 6600}, "paper");
  expectPoint(banner->GetPrintableSize(), {32767, 6600}, "printable");
}

std::unique_ptr<GAttributeComposite> settings(int16_t dpiX, int16_t dpiY, int16_t orientation) {
  auto state = std::make_unique<GAttributeComposite>(246);
  auto* resolution = new GAttributeComposite(keys::document::kResolution);
  resolution->AddChild(new GValueAttribute(dpiX, keys::resolution::kX));
  resolution->AddChild(new GValueAttribute(dpiY, keys::resolution::kY));
  state->AddChild(resolution);
  state->AddChild(new GValueAttribute(orientation, keys::document::kOrientation));
  return state;
}

TEST(PrintableArea, SettingsGiveResolutionAndOrientation) {
  auto attributes = singleMargins({{332, 1667}, {333, 1667}, {334, 1667}, {335, 1667}});
  auto job = settings(1200, 600, 270);
  std::unique_ptr<GMedia> media(MakePrintableMediaFromSettings(letter(), job.get(), attributes.get()));
  ASSERT_TRUE(media);
  // Scaled per axis first, then turned: 10200 x 6600 becomes 6600 x 10200.
  expectPoint(media->GetPaperSize(), {6600, 10200}, "paper");
  // The margins follow the resolutions as given and are not exchanged with the paper: 1667 / 10000
  // inch is 200 dots at 1200 dpi for x and 100 dots at 600 dpi for y.
  expectPoint(media->GetPrintableOrigin(), {200, 100}, "origin");
  EXPECT_EQ(media->GetOrientation(), 270);
  EXPECT_EQ(media->GetResolutionX(), 1200);

  // The resolution passed in replaces the job's 1200 x 600, but the orientation still comes from
  // the job: 2550 x 3300 dots turned by 270 gives 3300 x 2550.
  std::unique_ptr<GMedia> forResolution(
      MakePrintableMediaForResolution(letter(), job.get(), attributes.get(), 300, 300));
  ASSERT_TRUE(forResolution);
  expectPoint(forResolution->GetPaperSize(), {3300, 2550}, "paper");

  // Without a resolution group, or with 0 for an axis, the size in dots cannot be worked out and
  // the result is null. The variant that is given its resolution needs only the orientation from
  // the settings, and uses 0 when there is none.
  auto noResolution = std::make_unique<GAttributeComposite>(246);
  EXPECT_EQ(MakePrintableMediaFromSettings(letter(), noResolution.get(), attributes.get()), nullptr);
  EXPECT_EQ(MakePrintableMediaFromSettings(letter(), settings(0, 600, 0).get(), attributes.get()), nullptr);
  std::unique_ptr<GMedia> portrait(
      MakePrintableMediaForResolution(letter(), noResolution.get(), attributes.get(), 600, 600));
  ASSERT_TRUE(portrait);
  EXPECT_EQ(portrait->GetOrientation(), 0);
}

TEST(MarginPool, SetsAreCopiedAndIndexed) {
  GMarginPool pool;
  EXPECT_EQ(pool.GetKey(), 959);
  // A null set is refused with -1 and takes no index: the next set added still becomes number 0.
  EXPECT_EQ(pool.AddMarginSet(nullptr), -1);
  EXPECT_EQ(pool.GetMarginSet(0), nullptr);
  int32_t set[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(pool.AddMarginSet(set), 0);
  // Changing the caller's array after the first add must not reach set 0, which keeps its 1; only
  // the set added next has 99.
  set[0] = 99;
  EXPECT_EQ(pool.AddMarginSet(set), 1);
  ASSERT_NE(pool.GetMarginSet(0), nullptr);
  EXPECT_EQ(pool.GetMarginSet(0)[0], 1);
  EXPECT_EQ(pool.GetMarginSet(1)[0], 99);
  EXPECT_EQ(pool.GetMarginSet(0)[15], 16);
  EXPECT_EQ(pool.GetMarginSet(2), nullptr);
  EXPECT_EQ(pool.GetMarginSet(-1), nullptr);
  GMarginPool copy(pool);
  EXPECT_EQ(copy.GetSetCount(), 2);
  EXPECT_EQ(copy.GetMarginSet(1)[0], 99);
}

std::vector<unsigned char> saved(const GMarginPool& pool) {
  RWGrowOutBuf out;
  RWbostream stream(&out);
  pool.saveGuts(stream);
  return out.bytes();
}

TEST(MarginPool, StoredFormAfterTheRootPart) {
  GMarginPool pool;
  int32_t set[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  pool.AddMarginSet(set);
  std::vector<unsigned char> bytes = saved(pool);
  // Size of the root part, which is written ahead of the pool's own data. The malformed cases
  // below use the same 12 as a literal, so the two must change together.
  const size_t root = 12;
  ASSERT_EQ(bytes.size(), root + 8 + 64);
  // version 1, count 1, then the sixteen values, little-endian 32-bit.
  const unsigned char head[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin() + root));
  // Fifteen values of four bytes come before the last one, hence offset 60.
  EXPECT_EQ(bytes[root + 8 + 60], 16);
  EXPECT_EQ(pool.binaryStoreSize(), GMarginPool(7).binaryStoreSize() + 64);

  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream reader(&in);
  GMarginPool restored(0);
  restored.restoreGuts(reader);
  EXPECT_FALSE(reader.fail());
  EXPECT_EQ(restored.GetKey(), 959);
  ASSERT_EQ(restored.GetSetCount(), 1);
  EXPECT_EQ(restored.GetMarginSet(0)[7], 8);
}

// Each case damages one good stream of 84 bytes. A count of 200 would need 12800 bytes where 64
// follow; 0x80 in the count's top byte makes it negative; the cut case writes back the version 1
// already there, so only the three lost bytes matter.
TEST(MarginPool, MalformedStoredFormsLeaveThePoolEmpty) {
  GMarginPool pool;
  int32_t set[16] = {};
  pool.AddMarginSet(set);
  std::vector<unsigned char> good = saved(pool);
  struct Case {
    const char* what;
    size_t offset;        // byte patched after the root part
    unsigned char value;  // its new value
    size_t keep;          // bytes kept of the stream
  };
  const Case cases[] = {
      {"other version", 0, 2, good.size()},
      {"count beyond the data", 4, 200, good.size()},
      {"negative count", 7, 0x80, good.size()},
      {"cut set", 0, 1, good.size() - 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes(good.begin(), good.begin() + c.keep);
    bytes[12 + c.offset] = c.value;
    RWMemInBuf in(bytes.data(), bytes.size());
    RWbistream reader(&in);
    GMarginPool restored;
    // A set is put in beforehand so that a count of 0 shows that the failed restore emptied the
    // pool, and not merely that it added nothing.
    restored.AddMarginSet(set);
    restored.restoreGuts(reader);
    EXPECT_EQ(restored.GetSetCount(), 0);
  }
}

}  // namespace
