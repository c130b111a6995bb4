// A text's underline is a filled bar and nothing more, whatever pen the figure before it drew
// with: once it was outlined with the last figure's pen, so that after a 60-pixel round pen an
// underline printed as a black slab over its words (and in a light grey text's colour, as a
// black one).  Each model prints the page in render modes 1 and 2, read back by its interpreter
// (the tests' PCL 5e and PCL XL readers, Ghostscript), and the ink around the words is measured.
//
// 300 dpi Letter; the printable area's corner lies at paper (50, 50).
#include "tests/host/chosen_job.h"
#include "tests/host/crossing_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Model {
  const char* name;
  const char* data;
  crossing::Language language;
};

const Model kModels[] = {
    {"PCL 5e", TRV_DRIVER_DATA_FILE, crossing::Language::kPcl5e},
    {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, crossing::Language::kPclXl},
    {"PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, crossing::Language::kPclXl},
    {"PostScript", TRV_DRIVER_DATA_FILE_PS, crossing::Language::kPostScript},
    {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR, crossing::Language::kPostScript},
};

// Words without descenders, underlined, each after a figure stroked with a wide round pen
// far to their left: black words, and light grey ones whose bar is as light.
constexpr int kBaselines[] = {400, 800};
constexpr int kLeft = 1200;
std::string Page() {
  return "start-doc name=Bars\nstart-page\n"
         "path points=\"400,100 200,500 100,300\" close fill=0 pen=0 width=60\n"
         "text \"Hello there\" x=1200 y=400 size=40 font=\"Liberation Serif\" underline\n"
         "path points=\"400,500 200,900 100,700\" close fill=0 pen=0 width=60\n"
         "text \"Hello there\" x=1200 y=800 size=40 font=\"DejaVu Sans\" underline color=0xC0C0C0\n"
         "send-page\nend-doc\n";
}

// A box of the script on a 150-dpi sheet.
crossing::Region OnSheet(int left, int top, int right, int bottom) {
  return {(left + 50) / 2, (top + 50) / 2, (right + 50) / 2, (bottom + 50) / 2};
}

class TextBarsTest : public ChosenJobTest {};

TEST_F(TextBarsTest, AnUnderlineIsNotOutlinedWithTheLastFiguresPen) {
  for (const Model& model : kModels) {
    for (const int mode : {1, 2}) {
      SCOPED_TRACE(std::string(model.name) + ", render mode " + std::to_string(mode));
      settingsData_ = model.data;
      const ProgramRun run =
          Print(ChosenDevMode({"resolution=300", "render-mode=" + std::to_string(mode)}), Page(), model.data);
      ASSERT_EQ(run.status, 0) << run.stderrText;
      std::string error;
      const std::vector<crossing::Sheet> sheets = crossing::Read(model.language, run.output, 300, 3300, &error);
      ASSERT_TRUE(error.empty()) << error;
      ASSERT_EQ(sheets.size(), 1u);
      const crossing::Sheet& sheet = sheets[0];
      for (const int y : kBaselines) {
        SCOPED_TRACE("baseline " + std::to_string(y));
        // The words and their bar are there...
        EXPECT_GT(crossing::Count(sheet, OnSheet(kLeft, y - 40, kLeft + 200, y + 10),
                                  [&sheet](size_t i) { return sheet.grey[i] < 240; }),
                  40);
        // ...and nothing left of them, nor below the bar, where an outline of the bar with a
        // 60-pixel pen reaches.
        EXPECT_EQ(crossing::Count(sheet, OnSheet(kLeft - 30, y - 30, kLeft - 4, y + 30),
                                  [&sheet](size_t i) { return sheet.grey[i] < 240; }),
                  0);
        EXPECT_EQ(crossing::Count(sheet, OnSheet(kLeft, y + 12, kLeft + 150, y + 40),
                                  [&sheet](size_t i) { return sheet.grey[i] < 240; }),
                  0);
      }
      // The grey words' bar is as light as the words: no pixel of their line is near black.
      EXPECT_EQ(crossing::Count(sheet, OnSheet(kLeft, 800 - 40, kLeft + 200, 800 + 12),
                                [&sheet](size_t i) { return sheet.grey[i] < 96; }),
                0);
    }
  }
}

}  // namespace
