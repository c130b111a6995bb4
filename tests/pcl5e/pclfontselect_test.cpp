// Soft-font selection by ID and the text path: each sent only when it changes within a page,
// a deleted font's ID selected again, and both set back at every page start.
#include "tests/pcl5e/gl2rig.h"

#include <gtest/gtest.h>

namespace {

class PclFontSelect : public GL2Fixture {
 protected:
  void NextPage() {
    EXPECT_FALSE(IsA<GErrorCommand>(Send(new GPageEnd(new GState(kPageStateKey), 0)).Get()));
    GState* page = new GState(kPageStateKey);
    page->AddChild(MakeLetter());
    EXPECT_FALSE(IsA<GErrorCommand>(Send(new GPageStart(page, 0)).Get()));
    Bytes();
  }
};

TEST_F(PclFontSelect, SelectionByIdOnlyWhenItChanges) {
  Start();
  generator_->SelectFontById(5);
  EXPECT_EQ(Bytes(), "\x1b(5X");
  generator_->SelectFontById(5);
  EXPECT_EQ(Bytes(), "");
  generator_->SelectFontById(12);
  EXPECT_EQ(Bytes(), "\x1b(12X");
  // Deleting any font leaves the printer's primary font unknown.
  generator_->DeleteFontById(7);
  EXPECT_EQ(Bytes(), "\x1b*c7d2F");
  generator_->SelectFontById(12);
  EXPECT_EQ(Bytes(), "\x1b(12X");
  NextPage();
  generator_->SelectFontById(12);
  EXPECT_EQ(Bytes(), "\x1b(12X");
}

TEST_F(PclFontSelect, TextPathOnlyWhenItChanges) {
  Start();
  generator_->SetTextPath(0);
  EXPECT_EQ(Bytes(), "");
  generator_->SetTextPath(-1);
  EXPECT_EQ(Bytes(), "\x1b&c-1T");
  generator_->SetTextPath(-1);
  EXPECT_EQ(Bytes(), "");
  generator_->SetTextPath(0);
  EXPECT_EQ(Bytes(), "\x1b&c0T");
  generator_->SetTextPath(-1);
  Bytes();
  // A page starts horizontal.
  NextPage();
  generator_->SetTextPath(0);
  EXPECT_EQ(Bytes(), "");
  generator_->SetTextPath(-1);
  EXPECT_EQ(Bytes(), "\x1b&c-1T");
}

// Deleting leaves GL/2 first: the command is PCL.
TEST_F(PclFontSelect, DeleteLeavesGL2) {
  Start();
  generator_->EnterGL2(0);
  Bytes();
  generator_->DeleteFontById(3);
  EXPECT_EQ(Bytes(), "\x1b%0A\x1b*c3d2F");
}

}  // namespace
