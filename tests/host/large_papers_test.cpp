// Papers larger than the printer takes (A3, 11x17, Tabloid): the document is laid out on the
// paper the user chose at every resolution and in every language, and printed on the paper the
// printer takes, scaled to fit, or centred at its size without "Scale to Fit", with no warning
// about a missing paper.  A paper the printer takes prints on itself.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pcl_commands.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/pclxl_render.h"

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kBlankPage = "start-doc name=Large\nstart-page\nsend-page\nend-doc\n";

class LargePapersTest : public ChosenJobTest {};

struct Language {
  const char* data;
  const char* what;
};

const Language kLanguages[] = {
    {TRV_DRIVER_DATA_FILE, "PCL 5e"},
    {TRV_DRIVER_DATA_FILE_PCLXL, "PCL XL"},
    {TRV_DRIVER_DATA_FILE_PS, "PostScript"},
};

// The paper a PCL XL job's pages name (BeginPage's MediaSize), one name a page.
std::vector<std::string> PclXlSheets(const std::string& job) {
  std::vector<std::string> names;
  const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  EXPECT_TRUE(decoded.ok()) << decoded.error;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator || record.tag != 0x43) continue;
    std::string name;
    if (const pclxl_test::Attribute* size = record.Find(37)) {
      for (double value : size->values) name += static_cast<char>(value);
    }
    names.push_back(name);
  }
  return names;
}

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

// The sheet each paper prints on, in every language and at every resolution, with and without
// "Scale to Fit": A3 on A4, 11x17 by its system name Tabloid on Letter, and Letter, which the
// printer takes, on itself.  The page the application lays out is the paper chosen throughout.
TEST_F(LargePapersTest, EachPaperPrintsOnTheSheetThePrinterTakesWithOrWithoutScaleToFit) {
  const struct {
    std::vector<std::string> choices;
    const char* page;
    const char* pjl;         // the PJL paper of the sheet
    const char* pcl;         // the PCL 5e page size
    const char* pclxl;       // the PCL XL MediaSize
    const char* postscript;  // the PostScript page size in points
  } papers[] = {
      {{"paper=A3", "fit-scale=off"},
       "(11.69 x 16.54 inches, portrait)",
       "PAPER=A4",
       "\x1b&l26A",
       "A4",
       "/PageSize [595 842]"},
      {{"paper=Tabloid"},
       "(11.00 x 17.00 inches, portrait)",
       "PAPER=LETTER",
       "\x1b&l2A",
       "LETTER",
       "/PageSize [612 792]"},
      {{"paper=Tabloid", "fit-scale=off"},
       "(11.00 x 17.00 inches, portrait)",
       "PAPER=LETTER",
       "\x1b&l2A",
       "LETTER",
       "/PageSize [612 792]"},
      {{"paper=Letter"},
       "(8.50 x 11.00 inches, portrait)",
       "PAPER=LETTER",
       "\x1b&l2A",
       "LETTER",
       "/PageSize [612 792]"},
  };
  hostOptions_ = " --verbose";
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.what);
    settingsData_ = language.data;
    for (const auto& paper : papers) {
      for (const char* resolution : {"300", "600", "1200"}) {
        std::vector<std::string> choices = paper.choices;
        choices.push_back(std::string("resolution=") + resolution);
        SCOPED_TRACE(choices[0] + (choices.size() > 2 ? " " + choices[1] : "") + " at " + resolution + " dpi");
        ProgramRun printed = Print(ChosenDevMode(choices), kBlankPage, language.data);
        ASSERT_EQ(printed.status, 0) << printed.stderrText;
        EXPECT_NE(printed.stdoutText.find(std::string(" at ") + resolution + " x " + resolution + " dpi"),
                  std::string::npos)
            << printed.stdoutText;
        EXPECT_NE(printed.stdoutText.find(paper.page), std::string::npos) << printed.stdoutText;
        EXPECT_EQ(printed.stderrText.find("warning"), std::string::npos) << printed.stderrText;
        EXPECT_EQ(printed.stderrText.find("No error string table"), std::string::npos) << printed.stderrText;
        EXPECT_NE(printed.output.find(std::string("@PJL SET ") + paper.pjl + "\r\n"), std::string::npos);
        if (std::string(language.what) == "PCL 5e") {
          EXPECT_NE(printed.output.find(paper.pcl), std::string::npos);
        } else if (std::string(language.what) == "PCL XL") {
          EXPECT_EQ(PclXlSheets(printed.output), std::vector<std::string>{paper.pclxl});
        } else {
          EXPECT_NE(printed.output.find(paper.postscript), std::string::npos);
        }
      }
    }
  }
}

// A3 on A4 at 300 dpi as each language's reader prints it: the A3 page has a square at its
// printable area's top left and two bars across its printable area through its middle.  Scaled
// to fit, the whole page lies on the sheet's printable area (2380 x 3408 dots from (50, 50)): the
// square at the top left, the bars from edge to edge of it.  Centred at its own size, the
// middle of the page is the middle of the sheet: the bars reach the printable area's four edges
// and stop there, and the square lies off the sheet.  The same page sent as raster (render mode 3).
TEST_F(LargePapersTest, AnA3PageLiesOnTheA4SheetWholeWhenScaledAndCentredAndCutWhenNot) {
  // Script coordinates from the A3 printable area's top left: 3408 x 4861 dots at 300 dpi.
  const std::string page =
      "start-doc name=Large\nstart-page\n"
      "path points=\"0,0 300,0 300,300 0,300\" close fill=0\n"
      "path points=\"0,2380 3407,2380 3407,2480 0,2480\" close fill=0\n"
      "path points=\"1654,0 1754,0 1754,4860 1654,4860\" close fill=0\n"
      "send-page\nend-doc\n";
  struct Probe {
    int x, y;
    bool ink;
  };
  // Scaled by 2380 / 3408 from (50, 63): the bars' middles at x 1240 and y 1760.
  const std::vector<Probe> scaled = {{150, 165, true},    {60, 1760, true},   {2420, 1760, true}, {25, 1760, false},
                                     {2455, 1760, false}, {1240, 75, true},   {1240, 3445, true}, {1240, 30, false},
                                     {1240, 3485, false}, {1000, 1000, false}};
  // At its size from (-464, -676): the bars' middles at x 1240 and y 1754.
  const std::vector<Probe> centred = {{150, 165, false},   {60, 1754, true},   {2420, 1754, true}, {25, 1754, false},
                                      {2455, 1754, false}, {1240, 60, true},   {1240, 3448, true}, {1240, 25, false},
                                      {1240, 3485, false}, {1000, 1000, false}};
  for (const Language& language : kLanguages) {
    settingsData_ = language.data;
    for (const bool fit : {true, false}) {
      for (const char* mode : {"1", "3"}) {
        SCOPED_TRACE(std::string(language.what) + (fit ? ", scaled to fit" : ", centred") + ", render mode " + mode);
        ProgramRun printed = Print(ChosenDevMode({"paper=A3", "resolution=300", fit ? "fit-scale=on" : "fit-scale=off",
                                                  std::string("render-mode=") + mode}),
                                   page, language.data);
        ASSERT_EQ(printed.status, 0) << printed.stderrText;
        std::function<bool(int, int)> inked;
        std::vector<rasterpages::Page> pcl;
        pclxl_render::Result pclxl;
        ghostscript::Result postscript;
        if (std::string(language.what) == "PCL 5e") {
          std::string error;
          rasterpages::Geometry a4{2480, 3508, 0, 0};
          a4.vectors = true;
          a4.resolution = 300;
          ASSERT_TRUE(rasterpages::ReadPages(pclcommands::PclOf(printed.output), a4, &pcl, &error)) << error;
          ASSERT_EQ(pcl.size(), 1u);
          inked = [&](int x, int y) { return pcl[0].Ink(x, y); };
        } else if (std::string(language.what) == "PCL XL") {
          pclxl = pclxl_render::Render(printed.output);
          ASSERT_TRUE(pclxl.ok()) << pclxl.error;
          ASSERT_EQ(pclxl.pages.size(), 1u);
          ASSERT_EQ(pclxl.pages[0].paperWidth, 2480);
          inked = [&](int x, int y) { return pclxl.pages[0].Grey(x, y) < 128; };
        } else {
          ghostscript::Options options;
          options.resolution = 300;
          postscript = ghostscript::Run(printed.output, options);
          ASSERT_TRUE(postscript.Ok()) << postscript.output;
          ASSERT_EQ(postscript.pages.size(), 1u);
          ASSERT_NEAR(postscript.pages[0].width, 2480, 1);  // 595 points
          inked = [&](int x, int y) { return postscript.pages[0].IsBlack(x, y); };
        }
        for (const Probe& probe : fit ? scaled : centred) {
          EXPECT_EQ(inked(probe.x, probe.y), probe.ink) << "at " << probe.x << ", " << probe.y;
        }
      }
    }
  }
}

}  // namespace
