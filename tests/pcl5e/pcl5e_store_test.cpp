// The PCL 5e generator's stored form and copies, its cursor cache, and the abort of a job.
#include "engine/core/document_command.h"
#include "engine/core/pjl.h"
#include "engine/services/memory_channel.h"
#include "tests/pcl5e/pcl5e_rig.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

namespace {

// A generator whose job started at 600 dpi on a borrowed channel.
class Pcl5eStarted : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk);
    generator_ = new GPcl5e(RWCString("PCL"), nullptr, MakePcl5eConfiguration(), keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
    start_ = GCountedHandle(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
    static_cast<GDocumentStart*>(start_.Get())->SetChannel(&channel_);
    ASSERT_EQ(generator_->StartDocument(static_cast<GDocumentStart*>(start_.Get())), kStatusOk);
    generator_->Flush();
    channel_.ClearBytes();
  }

  GMemoryChannel channel_;
  GPcl5e* generator_ = nullptr;
  GCountedHandle holder_;
  GCountedHandle start_;
};

TEST_F(Pcl5eStarted, StoredFormKeepsTheResolution) {
  for (const auto& back : roundtrip::ThroughEveryForm(*generator_)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetResolutionX(), 600);
    EXPECT_EQ(back->GetResolutionY(), 600);
    // The restored generator has a stream of its own.
    back->Writer().Template("#1BE");
    EXPECT_EQ(back->TakeWriteError(), kStatusOk);
  }
}

TEST_F(Pcl5eStarted, CopiesWriteThroughTheirOwnStream) {
  GPcl5e copy(*generator_);
  EXPECT_EQ(copy.GetResolutionX(), 600);
  copy.Writer().Template("#1BE");
  EXPECT_EQ(copy.TakeWriteError(), kStatusOk);
  copy.Flush();  // the copy has no channel: nothing reaches the original's
  generator_->Flush();
  EXPECT_EQ(channel_.Bytes(), "");
}

TEST_F(Pcl5eStarted, CursorSendsOnlyWhatChanged) {
  generator_->SetCursor(10, 20, 0, 0);  // unknown: both go out
  generator_->SetCursor(10, 30, 0, 0);
  generator_->SetCursor(40, 30, 0, 0);
  generator_->SetCursor(40, 30, 0, 0);  // nothing
  generator_->SetCursor(40, 30, 1, 0);  // forced x
  generator_->Flush();
  EXPECT_EQ(channel_.Bytes(),
            "\x1b*p10x20Y"
            "\x1b*p30Y"
            "\x1b*p40X"
            "\x1b*p40X");
}

TEST_F(Pcl5eStarted, CursorTakesTheWholeSixteenBitRange) {
  generator_->SetCursor(-32768, -32768, 1, 1);
  generator_->SetCursor(-32768, 5, 0, 0);
  generator_->SetCursor(32767, 5, 0, 0);
  generator_->Flush();
  EXPECT_EQ(channel_.Bytes(),
            "\x1b*p-32768x-32768Y"
            "\x1b*p5Y"
            "\x1b*p32767X");
}

TEST_F(Pcl5eStarted, AbortFlushesAndLeavesTheDocument) {
  generator_->Writer().Template("#1B&l0E");
  EXPECT_EQ(generator_->TakeWriteError(), kStatusOk);
  GJobAbort abort;
  EXPECT_EQ(generator_->AbortJob(&abort), kStatusOk);
  EXPECT_EQ(channel_.Bytes(), "\x1b&l0E");
  EXPECT_EQ(generator_->IsInDocument(), 0);
  EXPECT_EQ(generator_->GetPhase(), kPhaseIdle);
}

TEST(Pcl5eCopy, EqualityFollowsTheCursorCache) {
  GPcl5e generator(RWCString("PCL"), nullptr, MakePcl5eConfiguration(), keys::peripherals::kGenerator);
  GPcl5e copy(generator);
  EXPECT_TRUE(copy.IsEqualTo(&generator));
  copy.SetCursor(1, 2, 0, 0);
  EXPECT_FALSE(copy.IsEqualTo(&generator));
}

TEST(Pcl5eControlChar, OnlyEscapeCounts) {
  GPcl5e generator;
  EXPECT_EQ(generator.ContainsControlChar(RWCString("plain\r\n")), 0);
  EXPECT_EQ(generator.ContainsControlChar(RWCString("a\x1b"
                                                    "E")),
            1);
}

}  // namespace

namespace {

// A change of the generator's configuration merges its own states with its children's and
// shares the merged ones: generator and child read and change one current and one default
// state, and a value the child held reaches the generator's.
TEST(Pcl5eConfiguration, AChangeSharesTheMergedStatesWithTheChildren) {
  GCountedHandle holder(new GPcl5e(RWCString("PCL"), nullptr, MakePcl5eConfiguration(), keys::peripherals::kGenerator));
  GPcl5e* generator = static_cast<GPcl5e*>(holder.Get());
  GPJL* child = new GPJL(RWCString("Child"));
  constexpr int32_t kChildValue = 4242;
  child->GetCurrentState()->AddChild(new GValueAttribute(7, kChildValue));
  generator->AddChild(child);
  EXPECT_EQ(generator->GetCurrentState(), child->GetCurrentState());
  EXPECT_EQ(generator->GetDefaultState(), child->GetDefaultState());
  const auto* merged = DynCast<GValueAttribute>(generator->GetCurrentState()->FindByKey(kChildValue));
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetValue(), 7);
  EXPECT_EQ(generator->GetCurrentState()->GetKey(), keys::peripheral::kDefaultState);
}

}  // namespace
