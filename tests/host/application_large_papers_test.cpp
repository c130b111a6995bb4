// A3 and Tabloid named by an application in the public fields of its DEVMODE, as it takes them
// from DC_PAPERS, print the job the sheet's or trvsettings' choice of the paper prints: the
// document laid out on the large paper and printed on the printer's own paper, scaled to fit,
// never as a custom size the printer cannot feed.
#include "engine/devices/devmode_format.h"
#include "tests/host/chosen_job.h"
#include "tests/support/pclxl_decoder.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace devmode;

const std::string kBlankPage = "start-doc name=Large\nstart-page\nsend-page\nend-doc\n";

// A DEVMODE as an application makes one: the public part only, naming the paper by number and,
// when `form` is given, by form name, the form name standing for the paper when `formSource`,
// and the resolution when `resolution` is given.
std::string ApplicationDevMode(int16_t paper, const char16_t* form, bool formSource, int16_t resolution = 0) {
  std::vector<uint8_t> b(kPublicSize, 0);
  const char16_t device[] = u"Corvane 9100";
  for (size_t i = 0; device[i]; ++i) PutLittle16(b.data(), 2 * i, device[i]);
  PutLittle16(b.data(), kSpecVersion, 0x401);
  PutLittle16(b.data(), kSize, kPublicSize);
  uint32_t fields = kPaperSizeBit;
  PutLittle16(b.data(), kPaperSize, uint16_t(paper));
  if (form) {
    for (size_t i = 0; form[i]; ++i) PutLittle16(b.data(), kFormName + 2 * i, form[i]);
    fields |= kFormNameBit;
  }
  if (formSource) {
    PutLittle16(b.data(), kDefaultSource, uint16_t(kFormSource));
    fields |= kDefaultSourceBit;
  }
  if (resolution) {
    PutLittle16(b.data(), kPrintQuality, uint16_t(resolution));
    PutLittle16(b.data(), kYResolution, uint16_t(resolution));
    fields |= kPrintQualityBit | kYResolutionBit;
  }
  PutLittle32(b.data(), kFields, fields);
  return std::string(b.begin(), b.end());
}

class ApplicationLargePapersTest : public ChosenJobTest {
 protected:
  std::string Put(const std::string& bytes) {
    const std::string path = dir_.File("application.dm");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(ApplicationLargePapersTest, APaperSizeFromTheListPrintsAsTheSheetsChoiceOfIt) {
  const struct {
    const char* what;
    int16_t paper;
    const char16_t* form;
    bool formSource;
    const char* choice;  // the same paper chosen with trvsettings
    const char* page;    // the page the application lays out
    const char* sheet;   // the PCL 5e page size of the paper printed on
  } cases[] = {
      {"A3, form name cleared", 8, nullptr, false, "paper=A3", "(11.69 x 16.54 inches, portrait)", "\x1b&l26A"},
      {"A3, form name left as Letter", 8, u"Letter", false, "paper=A3", "(11.69 x 16.54 inches, portrait)",
       "\x1b&l26A"},
      {"A3, form name A3", 8, u"A3", false, "paper=A3", "(11.69 x 16.54 inches, portrait)", "\x1b&l26A"},
      {"A3 by form name, the form source", 1, u"A3", true, "paper=A3", "(11.69 x 16.54 inches, portrait)", "\x1b&l26A"},
      {"Tabloid, form name cleared", 3, nullptr, false, "paper=11x17", "(11.00 x 17.00 inches, portrait)", "\x1b&l2A"},
      {"Tabloid, form name left as Letter", 3, u"Letter", false, "paper=11x17", "(11.00 x 17.00 inches, portrait)",
       "\x1b&l2A"},
      {"Tabloid, form name Tabloid", 3, u"Tabloid", false, "paper=11x17", "(11.00 x 17.00 inches, portrait)",
       "\x1b&l2A"},
      {"Tabloid by form name, the form source", 1, u"Tabloid", true, "paper=11x17", "(11.00 x 17.00 inches, portrait)",
       "\x1b&l2A"},
  };
  hostOptions_ = " --verbose";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun printed = Print(Put(ApplicationDevMode(c.paper, c.form, c.formSource)), kBlankPage);
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_NE(printed.stdoutText.find(c.page), std::string::npos) << printed.stdoutText;
    EXPECT_NE(printed.output.find(c.sheet), std::string::npos) << "not printed on the printer's own paper";
    EXPECT_EQ(printed.output.find("PAPER=CUSTOM"), std::string::npos);
    EXPECT_EQ(printed.output.find("\x1b&l101A"), std::string::npos) << "printed as a custom size";
    // The form source on a printer that assigns no form to a tray is held by the print query:
    // the job says so, and prints from the tray the printer picks by paper type, as the chosen
    // paper's job does.
    if (c.formSource) {
      EXPECT_NE(printed.stderrText.find("warning 641 (devmode): the DEVMODE's paper source 15"), std::string::npos)
          << printed.stderrText;
    } else {
      EXPECT_EQ(printed.stderrText.find("warning"), std::string::npos) << printed.stderrText;
    }

    ProgramRun chosen = Print(ChosenDevMode({c.choice}), kBlankPage);
    ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
    EXPECT_EQ(printed.stdoutText, chosen.stdoutText);
    EXPECT_TRUE(printed.output == chosen.output) << "another job than the chosen paper's";
  }
}

// A paper the printer feeds stays what it is: no "Print Document On" for Letter or A4 named the
// same ways.
TEST_F(ApplicationLargePapersTest, APaperThePrinterTakesIsPrintedOnItself) {
  const struct {
    int16_t paper;
    const char16_t* form;
    const char* page;
    const char* sheet;
  } cases[] = {
      {1, nullptr, "(8.50 x 11.00 inches, portrait)", "\x1b&l2A"},
      {9, u"Letter", "(8.27 x 11.69 inches, portrait)", "\x1b&l26A"},
  };
  hostOptions_ = " --verbose";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper);
    ProgramRun printed = Print(Put(ApplicationDevMode(c.paper, c.form, false)), kBlankPage);
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_NE(printed.stdoutText.find(c.page), std::string::npos) << printed.stdoutText;
    EXPECT_NE(printed.output.find(c.sheet), std::string::npos);
  }
}

// The same papers from the list at each resolution, in each language: the page is the large
// paper and the sheet the printer's own, declared as the paper it is (never a custom size), with
// no warning.
TEST_F(ApplicationLargePapersTest, APaperSizeFromTheListIsThePageAtEveryResolutionInEveryLanguage) {
  const struct {
    const char* data;
    const char* what;
  } languages[] = {
      {TRV_DRIVER_DATA_FILE, "PCL 5e"},
      {TRV_DRIVER_DATA_FILE_PCLXL, "PCL XL"},
      {TRV_DRIVER_DATA_FILE_PS, "PostScript"},
  };
  const struct {
    int16_t paper;
    const char* page;
    const char* pjl;         // the PJL paper of the sheet
    const char* pcl;         // the PCL 5e page size
    const char* pclxl;       // the PCL XL MediaSize
    const char* postscript;  // the PostScript page size in points
  } papers[] = {
      {8, "(11.69 x 16.54 inches, portrait)", "PAPER=A4", "\x1b&l26A", "A4", "/PageSize [595 842]"},
      {3, "(11.00 x 17.00 inches, portrait)", "PAPER=LETTER", "\x1b&l2A", "LETTER", "/PageSize [612 792]"},
  };
  hostOptions_ = " --verbose";
  for (const auto& language : languages) {
    for (const auto& paper : papers) {
      for (const int16_t resolution : {300, 600, 1200}) {
        SCOPED_TRACE(std::string(language.what) + ", paper " + std::to_string(paper.paper) + " at " +
                     std::to_string(resolution) + " dpi");
        ProgramRun printed =
            Print(Put(ApplicationDevMode(paper.paper, nullptr, false, resolution)), kBlankPage, language.data);
        ASSERT_EQ(printed.status, 0) << printed.stderrText;
        const std::string dpi = std::to_string(resolution);
        EXPECT_NE(printed.stdoutText.find(" at " + dpi + " x " + dpi + " dpi"), std::string::npos)
            << printed.stdoutText;
        EXPECT_NE(printed.stdoutText.find(paper.page), std::string::npos) << printed.stdoutText;
        EXPECT_EQ(printed.stderrText.find("warning"), std::string::npos) << printed.stderrText;
        EXPECT_NE(printed.output.find(std::string("@PJL SET ") + paper.pjl + "\r\n"), std::string::npos);
        EXPECT_EQ(printed.output.find("PAPER=CUSTOM"), std::string::npos);
        if (std::string(language.what) == "PCL 5e") {
          EXPECT_NE(printed.output.find(paper.pcl), std::string::npos);
          EXPECT_EQ(printed.output.find("\x1b&l101A"), std::string::npos) << "printed as a custom size";
        } else if (std::string(language.what) == "PCL XL") {
          const pclxl_test::Decoded decoded = pclxl_test::Decode(printed.output);
          ASSERT_TRUE(decoded.ok()) << decoded.error;
          int pages = 0;
          for (const pclxl_test::Record& record : decoded.records) {
            if (record.kind != pclxl_test::Record::kOperator || record.tag != 0x43) continue;  // BeginPage
            ++pages;
            std::string name;
            if (const pclxl_test::Attribute* size = record.Find(37)) {  // MediaSize
              for (double value : size->values) name += static_cast<char>(value);
            }
            EXPECT_EQ(name, paper.pclxl);
            EXPECT_EQ(record.Find(47), nullptr) << "printed as a custom size";  // CustomMediaSize
          }
          EXPECT_EQ(pages, 1);
        } else {
          EXPECT_NE(printed.output.find(paper.postscript), std::string::npos);
        }
      }
    }
  }
}

}  // namespace
