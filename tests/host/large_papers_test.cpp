// Papers larger than the printer takes (A3, 11x17): the document is laid out on the paper the
// user chose at every resolution and in every language, and printed on the paper the printer
// takes, scaled to fit, with no warning about a missing paper.
#include "tests/host/chosen_job.h"

#include <string>

namespace {

const std::string kBlankPage = "start-doc name=Large\nstart-page\nsend-page\nend-doc\n";

class LargePapersTest : public ChosenJobTest {};

TEST_F(LargePapersTest, ALargePaperIsThePageAtEveryResolutionAndPrintsScaledOnThePrintersOwn) {
  const struct {
    const char* data;
    const char* what;
  } models[] = {
      {TRV_DRIVER_DATA_FILE, "PCL 5e"},
      {TRV_DRIVER_DATA_FILE_PCLXL, "PCL XL"},
      {TRV_DRIVER_DATA_FILE_PS, "PostScript"},
  };
  // The page each paper is, and the paper it is printed on: the PCL 5e page-size command and the
  // PostScript page size in points (A4 595 x 842, Letter 612 x 792).
  const struct {
    const char* choice;
    const char* page;
    const char* pcl;
    const char* postscript;
  } papers[] = {
      {"paper=A3", "(11.69 x 16.54 inches, portrait)", "\x1b&l26A", "/PageSize [595 842]"},
      {"paper=11x17", "(11.00 x 17.00 inches, portrait)", "\x1b&l2A", "/PageSize [612 792]"},
  };
  hostOptions_ = " --verbose";
  for (const auto& model : models) {
    SCOPED_TRACE(model.what);
    settingsData_ = model.data;
    for (const auto& paper : papers) {
      for (const char* resolution : {"300", "600", "1200"}) {
        SCOPED_TRACE(std::string(paper.choice) + " at " + resolution + " dpi");
        const std::string devmode = ChosenDevMode({paper.choice, std::string("resolution=") + resolution});
        ProgramRun shown = Show(devmode);
        ASSERT_EQ(shown.status, 0) << shown.stderrText;
        EXPECT_NE(shown.stdoutText.find("key 270: = 1  [362/270]"), std::string::npos) << "printed on another paper";
        EXPECT_NE(shown.stdoutText.find("key 271: = 1  [fit-scale, 362/271]"), std::string::npos) << "scaled to fit";
        ProgramRun printed = Print(devmode, kBlankPage, model.data);
        ASSERT_EQ(printed.status, 0) << printed.stderrText;
        EXPECT_NE(printed.stdoutText.find(std::string(" at ") + resolution + " x " + resolution + " dpi"),
                  std::string::npos)
            << printed.stdoutText;
        EXPECT_NE(printed.stdoutText.find(paper.page), std::string::npos) << printed.stdoutText;
        EXPECT_EQ(printed.stderrText.find("warning"), std::string::npos) << printed.stderrText;
        if (std::string(model.what) == "PCL 5e") {
          EXPECT_NE(printed.output.find(paper.pcl), std::string::npos);
        } else if (std::string(model.what) == "PostScript") {
          EXPECT_NE(printed.output.find(paper.postscript), std::string::npos);
        }
      }
    }
  }
}

}  // namespace
