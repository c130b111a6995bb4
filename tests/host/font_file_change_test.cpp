// A font file that changes while a job prints with it: a font realised before the change prints
// as it was realised, and one realised after it reads the file as it now is.  The job never dies
// of a signal (a font file mapped into memory faults every read past its new end once it is
// truncated).
#include "os/win32k/eng_host_objects.h"
#include "tests/host/ddi_pdev.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontFileChangeTest : public DdiPdevTest {
 protected:
  bool Text(FONTOBJ* font, const std::u16string& text, LONG y) {
    STROBJ* string = EngHostCreateString(font, text.data(), static_cast<ULONG>(text.size()), {300, y}, TRUE);
    BRUSHOBJ* brush = EngHostCreateSolidBrush(0);
    POINTL origin = {0, 0};
    const BOOL ok = DrvTextOut(pso_, string, font, nullptr, nullptr, nullptr, brush, nullptr, &origin, 0x0D0D);
    EngHostDeleteBrush(brush);
    EngHostDeleteString(string);
    return ok != FALSE;
  }
  // The character codes of a PCL job's soft-font characters ("ESC *c#E").
  static std::set<long> CharacterCodes(const std::string& job) {
    std::set<long> codes;
    for (size_t at = job.find("\x1b*c"); at != std::string::npos; at = job.find("\x1b*c", at + 1)) {
      size_t end = at + 3;
      while (end < job.size() && job[end] >= '0' && job[end] <= '9') ++end;
      if (end > at + 3 && end < job.size() && job[end] == 'E')
        codes.insert(std::stol(job.substr(at + 3, end - at - 3)));
    }
    return codes;
  }
};

TEST_F(FontFileChangeTest, AFontTruncatedBetweenTwoTextCallsPrintsAsItWasRealised) {
  const std::string copy = dir_.File("Shrinking.ttf");
  std::filesystem::copy_file(kDejaVuSans, copy);
  FONTOBJ* font = EngHostCreateFont(copy.c_str(), 100, 0x30001);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(StartDocument(u"Shrinking"));
  ASSERT_TRUE(DrvStartPage(pso_));
  EXPECT_TRUE(Text(font, u"Bee", 400));

  // The file is cut short between the two lines, as an update of the font rewrites it.
  std::filesystem::resize_file(copy, 4096);
  // Glyphs the first line did not use, and so never read from the file before.
  EXPECT_TRUE(Text(font, u"Quiz jumps", 800));
  // A realisation made now reads the file as it stands: too short to be a font.
  EXPECT_EQ(EngHostCreateFont(copy.c_str(), 100, 0x30002), nullptr);

  EXPECT_TRUE(DrvSendPage(pso_));
  EXPECT_TRUE(DrvEndDoc(pso_, 0));
  EXPECT_EQ(Spooler::EndDoc(printer_), static_cast<DWORD>(ERROR_SUCCESS));
  DrvDestroyFont(font);
  EngHostDeleteFont(font);
  // Each character of both lines went to the printer: B, e and the eight of "Quizjmps".
  EXPECT_GE(CharacterCodes(Spooled()).size(), 10u);
}

}  // namespace
