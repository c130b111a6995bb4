// The box a string inks on the device: its background box widened by the images GDI draws of its
// glyphs, and nothing for a glyph GDI draws no image of.
#include "winnt/text_ink_box.h"
#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/support/hostile_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FontDeleter {
  void operator()(FONTOBJ* pfo) const { EngHostDeleteFont(pfo); }
};
struct StringDeleter {
  void operator()(STROBJ* p) const { EngHostDeleteString(p); }
};

// The hostile font's "A" is boxes the whole coordinate range apart: at 150 pixels an em of 256
// units its image would be some 37,500 pixels square, which GDI does not draw.  Its metrics' box
// must not stand for ink: every string of it would reach over the whole page.  "H" is a box of
// 100 to 500 units across and 0 to 700 up, drawn as it is.
TEST(TextInkBox, AGlyphGdiDrawsNoImageOfInksNothing) {
  const std::string bytes = hostile_font::Make(256);
  const std::vector<BYTE> file(bytes.begin(), bytes.end());
  std::unique_ptr<FONTOBJ, FontDeleter> font(
      EngHostCreateFontFromMemory(file.data(), static_cast<ULONG>(file.size()), 150, 0));
  ASSERT_NE(font, nullptr);
  const POINTL origin = {1000, 2000};
  std::unique_ptr<STROBJ, StringDeleter> hostile(EngHostCreateString(font.get(), u"HAH", 3, origin, TRUE));
  ASSERT_NE(hostile, nullptr);
  const RECTL withA = StringInkBox(hostile.get(), font.get(), nullptr);
  // The H's images (100 to 500 units of an 800-unit advance, 700 up of an ascent of 800) lie
  // within the string's background box, so the box is that one: the A adds nothing.
  const RECTL background = hostile->rclBkGround;
  EXPECT_EQ(withA.left, background.left);
  EXPECT_EQ(withA.top, background.top);
  EXPECT_EQ(withA.right, background.right);
  EXPECT_EQ(withA.bottom, background.bottom);
  EXPECT_LT(withA.right - withA.left, 1300) << "the A's metrics reached " << withA.left << " to " << withA.right;
  // A glyph drawn past the background box widens it by its image: DejaVu Sans's "j" hangs left
  // of its origin (its left side bearing is below zero).
  std::unique_ptr<FONTOBJ, FontDeleter> sans(
      EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 2048, 0));
  ASSERT_NE(sans, nullptr);
  std::unique_ptr<STROBJ, StringDeleter> hanging(EngHostCreateString(sans.get(), u"j", 1, origin, TRUE));
  ASSERT_NE(hanging, nullptr);
  const RECTL hangingBox = StringInkBox(hanging.get(), sans.get(), nullptr);
  EXPECT_LT(hangingBox.left, hanging->rclBkGround.left);
  EXPECT_GT(hangingBox.bottom, origin.y);
  // The bars given beside the string widen its box.
  const RECTL bars[] = {{origin.x - 50, origin.y + 10, origin.x + 10, origin.y + 20}, {0, 0, 0, 0}};
  const RECTL withBars = StringInkBox(hostile.get(), font.get(), bars);
  EXPECT_EQ(withBars.left, origin.x - 50);
  EXPECT_EQ(withBars.right, withA.right);
}

}  // namespace
