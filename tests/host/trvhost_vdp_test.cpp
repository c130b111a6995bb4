// trvhost with the PostScript variant of the model and the variable-data form escapes: a form
// begun, drawn and ended on page 1 is stored on the printer's disk and placed on pages 2 and 3,
// where Ghostscript inks it, while page 1 stays blank; once deleted the form is not placed again.
// Ghostscript has no %disk0% device: the job's "%disk0%" becomes "%ram%", which -dSAFER allows.
#include "tests/host/form_escape.h"
#include "tests/support/ghostscript.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Played {
  bool ok = false;
  std::string job;
  std::string said;  // what trvhost wrote on standard output and error
};

Played Play(const TempDir& dir, const std::string& script) {
  const std::string scriptPath = dir.File("job.trv");
  std::ofstream(scriptPath, std::ios::binary) << script;
  const std::string out = dir.File("job.prn");
  std::remove(out.c_str());
  const std::string command = std::string("'") + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY + "' --data '" +
                              TRV_DRIVER_DATA_FILE_PS + "' --clock 1767323045000 '" + scriptPath + "' '" + out +
                              "' >'" + dir.File("said") + "' 2>&1";
  const int raw = std::system(command.c_str());
  Played played;
  played.ok = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
  played.job = FileBytes(out);
  played.said = FileBytes(dir.File("said"));
  return played;
}

const std::vector<float> kIdentity = {1, 0, 0, 1, 0, 0};

// A black square of device pixels 300..1500 x 1200..2000 (points 48..192 x 156..252 at 72 dpi,
// 12 points in from the paper's corner) drawn inside the form on page 1; pages 2 and 3 place it.
std::string FormJob(const std::string& afterDelete = "") {
  return "start-doc name=Forms\nstart-page\n" + FormEscape(22609, "Logo", kIdentity) +
         "path points=\"300,1200 1500,1200 1500,2000 300,2000\" close fill=0\n" +
         FormEscape(22610, "Logo", kIdentity, 76) + "send-page\nstart-page\n" + FormEscape(22611, "Logo", kIdentity) +
         "send-page\nstart-page\n" + FormEscape(22611, "Logo", kIdentity) + FormEscape(22613, "Logo", kIdentity) +
         afterDelete + "send-page\nend-doc\n";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(TrvHostForms, AFormDrawnOnPageOneIsPlacedOnPagesTwoAndThree) {
  TempDir dir("trvhostvdp");
  const Played played = Play(dir, FormJob());
  ASSERT_TRUE(played.ok) << played.said;
  const std::string& job = played.job;
  EXPECT_NE(job.find("            /STORE % <pathname> store -\n"), std::string::npos);
  EXPECT_NE(job.find("(%disk0%QX_VDP1.0/Logo.ps) STORE\n\n  /showpage {} def\n"), std::string::npos);
  EXPECT_EQ(Count(job, "%%VDP_ENDFORM"), 2u) << "the mark STORE looks for, and the end";
  EXPECT_EQ(Count(job, "\n%%VDP_ENDFORM\n"), 1u);
  EXPECT_EQ(Count(job, "/Logo nfexec\n"), 2u);
  EXPECT_NE(job.find("(%disk0%QX_VDP1.0/Logo.ps) deletefile\n"), std::string::npos);
  // The end answers the record with the stored name and 0x600.
  EXPECT_NE(played.said.find("escape 22610 answered 1 (the form is stored; the output record names it), output 4c 00 "
                             "00 00 4c 6f 67 6f 00"),
            std::string::npos)
      << played.said;

  std::string rewritten = job;
  for (size_t at = rewritten.find("%disk0%"); at != std::string::npos; at = rewritten.find("%disk0%", at))
    rewritten.replace(at, 7, "%ram%");
  ghostscript::Result result = ghostscript::Run(rewritten);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 3u) << result.output;
  auto inked = [](const ghostscript::Page& page, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += page.Gray(x, y) < 128;
    return count;
  };
  auto anywhere = [&](const ghostscript::Page& page) { return inked(page, 0, 0, page.width, page.height); };
  EXPECT_EQ(anywhere(result.pages[0]), 0) << "the form's drawing went into its file";
  for (size_t page : {1u, 2u}) {
    SCOPED_TRACE(page);
    const int all = anywhere(result.pages[page]);
    EXPECT_GT(all, 100 * 80) << "the form's square";
    // Where the square was drawn: the form places it with the identity matrix.
    EXPECT_GT(inked(result.pages[page], 52, 160, 188, 248), 120 * 80);
    EXPECT_EQ(inked(result.pages[page], 0, 0, 44, 792), 0);
    EXPECT_EQ(inked(result.pages[page], 196, 0, 612, 792), 0);
  }
}

TEST(TrvHostForms, ADeletedFormIsNotPlaced) {
  TempDir dir("trvhostvdpdelete");
  const Played played = Play(dir, FormJob(FormEscape(22611, "Logo", kIdentity)));
  // The driver refuses the escape with an error; the job goes on without the form, as an
  // application that gets 0 goes on.
  EXPECT_TRUE(played.ok) << played.said;
  EXPECT_NE(played.said.find("escape 22611 answered 0 (the form was not placed)"), std::string::npos) << played.said;
  EXPECT_NE(played.said.find("escape 22611 was refused with Win32 error"), std::string::npos) << played.said;
  EXPECT_NE(played.said.find("; the job goes on"), std::string::npos) << played.said;
}

// EPS data (escape 33 on, 4113 off) go out in PostScript's default space, points from the
// paper's lower-left corner, while raw data without it land in driver space at the printable
// area's corner; data without a final line end keep the drawing after them intact.
TEST(TrvHostForms, EpsDataWithoutALineEndPrintInDefaultSpace) {
  TempDir dir("trvhosteps");
  const std::string bar = "escape code=4115 data=\"\\x13\\x000 0 300 40 rectfill\"\n";
  const std::string square = "path points=\"300,1200 1500,1200 1500,2000 300,2000\" close fill=0\n";
  struct Case {
    const char* name;
    std::string script;
    int left, top, right, bottom;  // the bar, points from the top-left at 72 dpi
  };
  const Case cases[] = {
      {"EPS",
       "start-doc name=E\nstart-page\nescape code=33 data=\"\\x01\\0\\0\\0\"\n" + bar + "escape code=4113\n" + square +
           "send-page\nend-doc\n",
       0, 752, 300, 792},
      {"raw", "start-doc name=E\nstart-page\n" + bar + square + "send-page\nend-doc\n", 12, 12, 48, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played played = Play(dir, c.script);
    ASSERT_TRUE(played.ok) << played.said;
    ghostscript::Result result = ghostscript::Run(played.job);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    const ghostscript::Page& page = result.pages[0];
    // Inside the bar, and just outside it.
    EXPECT_TRUE(page.IsBlack(c.left + 2, c.top + 2));
    EXPECT_TRUE(page.IsBlack(c.right - 3, c.bottom - 2));
    EXPECT_TRUE(page.IsWhite(c.right + 3, c.top + 2));
    // The square drawn after the data, in driver space (points 48..192 x 156..252).
    EXPECT_TRUE(page.IsBlack(100, 200));
    EXPECT_TRUE(page.IsWhite(100, 260));
  }
}

}  // namespace
