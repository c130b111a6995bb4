// The NT font registry: who holds which slot of which font object, the drops it asks of the
// owners when a font object is forgotten, the slots one device holds and another lacks, and the
// reports of a failing lock.
#include "tests/winnt/nt_font_fixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using Held = GFontRegistryNT::HeldSlot;

using FontRegistry = NtFontTest;

const uint32_t kFontX = FontObjectKey(0x10001);
const uint32_t kFontY = FontObjectKey(0x10002);
const uint32_t kFontZ = FontObjectKey(0x10003);

TEST_F(FontRegistry, ForgettingAFontNobodyUsedCallsNobody) {
  EXPECT_EQ(Registry().ForgetFont(kFontX), 0);
  // Known but held by nobody: forgotten, and still nobody is called.
  Registry().RegisterFont(kFontY);
  Registry().RegisterFont(kFontY);
  EXPECT_EQ(Registry().GetFontCount(), 1u);
  EXPECT_EQ(Registry().ForgetFont(kFontY), 1);
  EXPECT_EQ(Registry().GetFontCount(), 0u);
  EXPECT_THAT(a_.drops, IsEmpty());
  EXPECT_THAT(b_.drops, IsEmpty());
}

TEST_F(FontRegistry, ForgettingAFontDropsEverySlotOfEveryOwner) {
  Registry().Hold(kFontX, 0, &a_);
  Registry().Hold(kFontX, 3, &a_);
  Registry().Hold(kFontX, 0, &b_);
  Registry().Hold(kFontY, 7, &a_);
  EXPECT_EQ(Registry().ForgetFont(kFontX), 1);
  EXPECT_THAT(a_.drops, ElementsAre(Held{kFontX, 0}, Held{kFontX, 3}));
  EXPECT_THAT(b_.drops, ElementsAre(Held{kFontX, 0}));
  EXPECT_EQ(Registry().IsHeld(kFontX, 0, &a_), 0);
  EXPECT_EQ(Registry().IsHeld(kFontX, 0, &b_), 0);
  EXPECT_EQ(Registry().IsHeld(kFontY, 7, &a_), 1);
  EXPECT_EQ(Registry().ForgetFont(kFontX), 0);
  EXPECT_EQ(a_.drops.size(), 2u);
}

TEST_F(FontRegistry, HoldingReleasingAndForgettingAnOwner) {
  // 0x10001 and 0x10041 fall into one bucket; each keeps its own owners.
  const uint32_t sameBucket = FontObjectKey(0x10041);
  Registry().Hold(kFontX, 19, &a_);
  Registry().Hold(sameBucket, 2, &a_);
  Registry().Hold(kFontX, 20, &a_);  // no such slot
  EXPECT_EQ(Registry().IsHeld(kFontX, 19, &a_), 1);
  EXPECT_EQ(Registry().IsHeld(kFontX, 2, &a_), 0);
  EXPECT_EQ(Registry().IsHeld(sameBucket, 2, &a_), 1);
  EXPECT_EQ(Registry().IsHeld(kFontX, 20, &a_), 0);
  EXPECT_EQ(Registry().IsHeld(kFontX, 19, &b_), 0);

  EXPECT_EQ(Registry().Release(kFontX, 19, &a_), 1);
  EXPECT_EQ(Registry().IsHeld(kFontX, 19, &a_), 0);
  // The record stays after its last slot is released; another owner has none.
  EXPECT_EQ(Registry().Release(kFontX, 19, &a_), 1);
  EXPECT_EQ(Registry().Release(kFontX, 19, &b_), 0);
  EXPECT_EQ(Registry().Release(kFontZ, 0, &a_), 0);

  std::vector<uint32_t> fonts;
  Registry().CollectFonts(&a_, fonts);
  EXPECT_THAT(fonts, UnorderedElementsAre(kFontX, sameBucket));
  Registry().ForgetOwner(&a_);
  fonts.clear();
  Registry().CollectFonts(&a_, fonts);
  EXPECT_THAT(fonts, IsEmpty());
  EXPECT_EQ(Registry().IsHeld(sameBucket, 2, &a_), 0);
  // The fonts themselves stay known until GDI destroys them.
  EXPECT_EQ(Registry().GetFontCount(), 2u);
  Registry().Clear();
  EXPECT_EQ(Registry().GetFontCount(), 0u);
  EXPECT_EQ(Registry().ForgetFont(kFontX), 0);
}

TEST_F(FontRegistry, CollectingTheSlotsAnotherOwnerLacks) {
  Registry().Hold(kFontX, 0, &a_);
  Registry().Hold(kFontX, 3, &a_);  // B has no record for X: both slots are missing
  Registry().Hold(kFontY, 1, &a_);
  Registry().Hold(kFontY, 2, &a_);
  Registry().Hold(kFontY, 2, &b_);  // B lacks only slot 1 of Y
  Registry().Hold(kFontZ, 4, &b_);  // only B holds Z
  std::vector<Held> missing;
  Registry().CollectMissing(&a_, &b_, missing);
  EXPECT_THAT(missing, UnorderedElementsAre(Held{kFontX, 0}, Held{kFontX, 3}, Held{kFontY, 1}));
  missing.clear();
  Registry().CollectMissing(&b_, &a_, missing);
  EXPECT_THAT(missing, ElementsAre(Held{kFontZ, 4}));
}

TEST_F(FontRegistry, LockFailuresAreReportedAndTheWorkGoesOn) {
  GFontRegistryNT::DestroyInstance();
  factory_.acquireResult = 1;
  factory_.releaseResult = kLockReleaseFailed;
  ASSERT_NE(GFontRegistryNT::CreateInstance(), nullptr);
  factory_.acquireResult = 0;
  factory_.releaseResult = 0;

  std::vector<Held> missing;
  std::vector<uint32_t> fonts;
  struct Case {
    std::string name;
    std::function<void()> run;
    int acquireLine;
    int releaseLine;
  } cases[] = {
      {"RegisterFont", [&] { Registry().RegisterFont(kFontZ); }, 592, 601},
      {"Hold", [&] { Registry().Hold(kFontX, 3, &a_); }, 841, 870},
      {"IsHeld", [&] { EXPECT_EQ(Registry().IsHeld(kFontX, 3, &a_), 1); }, 722, 733},
      {"CollectFonts", [&] { Registry().CollectFonts(&a_, fonts); }, 761, 770},
      {"CollectMissing", [&] { Registry().CollectMissing(&a_, &b_, missing); }, 806, 810},
      {"Release", [&] { EXPECT_EQ(Registry().Release(kFontX, 3, &a_), 1); }, 901, 916},
      {"ForgetOwner", [&] { Registry().ForgetOwner(&b_); }, 687, 691},
      {"ForgetFont", [&] { EXPECT_EQ(Registry().ForgetFont(kFontX), 1); }, 632, 656},
      {"Clear", [&] { Registry().Clear(); }, 1068, 1079},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fonttest::ReportCollector collector;
    c.run();
    fonttest::ExpectLockReports(fonttest::ReportCollector::Reports(), kFontRegistrySource,
                                {{kErrorLockAcquire, c.acquireLine}, {kErrorLockRelease, c.releaseLine}});
  }
  EXPECT_THAT(fonts, ElementsAre(kFontX));
  EXPECT_THAT(missing, ElementsAre(Held{kFontX, 3}));
  EXPECT_EQ(Registry().GetFontCount(), 0u);
}

}  // namespace
