// The watermark a user chooses on the Effects tab, printed with the UI library's document
// events on the three models in the three render modes (direct, graphics as raster, page as
// raster).  The page holds a black box, a line and text; the watermark crosses them.  The
// PostScript page is rendered with Ghostscript and compared pixel for pixel with the page
// printed without the watermark; on the PCL pages the watermark's text is found and the modes
// it is drawn with are read: see-through, so that it darkens and never whitens.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kDrawnPage[] =
    "start-doc name=Drawn\n"
    "start-page\n"
    "path points=\"300,300 4600,300 4600,3000 300,3000\" close fill=0\n"
    "path points=\"300,3500 4600,6000\" pen=0 width=40\n"
    "text x=400 y=4000 size=200 text=\"Beneath the mark\"\n"
    "send-page\n"
    "end-doc\n";

// "ui: escape 809416941 answered" counted: the watermark's escape, on and off around its text.
int WatermarkEscapes(const std::string& stdoutText) {
  int count = 0;
  for (size_t at = 0; (at = stdoutText.find("ui: escape 809416941 answered", at)) != std::string::npos; ++at) ++count;
  return count;
}

// PostScript: the watermark darkens white paper and leaves every black dot black.
void ExpectSeeThroughPostScript(const std::string& plain, const std::string& marked) {
  ghostscript::Options options;
  options.resolution = 100;
  const ghostscript::Result without = ghostscript::Run(plain, options);
  const ghostscript::Result with = ghostscript::Run(marked, options);
  ASSERT_TRUE(without.Ok()) << without.output;
  ASSERT_TRUE(with.Ok()) << with.output;
  ASSERT_EQ(without.pages.size(), 1u);
  ASSERT_EQ(with.pages.size(), 1u);
  const ghostscript::Page& a = without.pages[0];
  const ghostscript::Page& b = with.pages[0];
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  long blacks = 0, whitened = 0, marks = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.IsBlack(x, y)) {
        ++blacks;
        if (!b.IsBlack(x, y)) ++whitened;
      } else if (a.Gray(x, y) == 255 && b.Gray(x, y) < 255) {
        ++marks;
      }
    }
  }
  EXPECT_GT(blacks, 100000);
  EXPECT_EQ(whitened, 0);
  EXPECT_GT(marks, 2000) << "the watermark's dots";
}

// PCL XL: the watermark's Text operator, and the transfer modes in force there: transparent
// (1) for both, so that white in its pattern leaves what lies beneath.
void ExpectSeeThroughPclXl(const std::string& marked) {
  const pclxl_test::Decoded decoded = pclxl_test::Decode(marked);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  const std::vector<double> word = {'C', 'o', 'n', 'f', 'i', 'd', 'e', 'n', 't', 'i', 'a', 'l'};
  int patternMode = 0, sourceMode = 0, found = 0;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    const pclxl_test::Attribute* mode = record.Find(45);
    if (record.tag == 0x78 && mode) patternMode = int(mode->values.at(0));
    if (record.tag == 0x7C && mode) sourceMode = int(mode->values.at(0));
    const pclxl_test::Attribute* text = record.tag == 0xA8 ? record.Find(171) : nullptr;
    if (!text || text->values != word) continue;
    ++found;
    EXPECT_EQ(patternMode, 1) << "the pattern's white must be transparent";
    EXPECT_EQ(sourceMode, 1);
  }
  EXPECT_EQ(found, 1) << "the watermark's text";
}

// The characters of a page's GL/2 labels, in order: turned text goes out a character a label,
// the pen moved between them.
std::string Labels(const std::string& plain) {
  std::string labels;
  for (size_t at = plain.find("LB"); at != std::string::npos; at = plain.find("LB", at + 2)) {
    const size_t end = plain.find('\x03', at + 2);
    if (end == std::string::npos) break;
    labels += plain.substr(at + 2, end - at - 2);
  }
  return labels;
}

// PCL 5e: the watermark's text is on the page, in its grey pattern (the page draws in black
// only, so the first pattern downloaded is the watermark's), and neither the pattern nor the
// source is made opaque before it is drawn.
void ExpectSeeThroughPcl5e(const std::string& marked) {
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(marked, rasterpages::Geometry{5100, 6600, 100, 100}, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  const std::string labels = Labels(pages[0].plain);
  EXPECT_NE(labels.find("Confidential"), std::string::npos) << "the watermark's text: " << labels;
  const std::string& bytes = pages[0].bytes;
  // The first user pattern downloaded (ESC*c#W).
  size_t pattern = std::string::npos;
  for (size_t at = bytes.find("\x1b*c"); at != std::string::npos && pattern == std::string::npos;
       at = bytes.find("\x1b*c", at + 1)) {
    size_t end = at + 3;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (end > at + 3 && end < bytes.size() && bytes[end] == 'W') pattern = at;
  }
  ASSERT_NE(pattern, std::string::npos) << "the watermark's pattern";
  const std::string before = bytes.substr(0, pattern);
  EXPECT_EQ(before.find("\x1b*v1O"), std::string::npos) << "an opaque pattern";
  EXPECT_EQ(before.find("\x1b*v1N"), std::string::npos) << "an opaque source";
}

struct Model {
  const char* name;
  const char* data;
  void (*check)(const std::string& plain, const std::string& marked);
};

class WatermarkJobTest : public ChosenJobTest {
 protected:
  // The DEVMODE the document sheet leaves when "Confidential" is chosen on the Effects tab,
  // with no store: a watermark the sheet offers by default.
  std::string ChosenOnTheSheet(const std::string& data, const std::string& name) {
    const std::string script = dir_.File("effects.ui");
    std::ofstream(script) << "tab \"Effects\"\nselect 6011 \"Confidential\"\nok\n";
    const std::string devmode = dir_.File(name);
    ProgramRun sheet = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                                   Quoted(data) + " " + Quoted(script) + " " + Quoted(devmode),
                               devmode);
    EXPECT_EQ(sheet.status, 0) << sheet.stderrText;
    return devmode;
  }
  // The DEVMODE the document sheet leaves when the user makes the watermark "Sample Copy" on the
  // Effects tab, which the sheet keeps in the printer's list in `store`.
  std::string MadeOnTheSheet(const std::string& store) {
    const std::string script = dir_.File("new.ui");
    std::ofstream(script) << "tab \"Effects\"\nclick 6013\nclick 5003\ntype 5006 \"Sample Copy\"\nok\nok\n";
    const std::string devmode = dir_.File("own.dm");
    ProgramRun sheet = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                                   Quoted(TRV_DRIVER_DATA_FILE) + " --store " + Quoted(store) + " " + Quoted(script) +
                                   " " + Quoted(devmode),
                               devmode);
    EXPECT_EQ(sheet.status, 0) << sheet.stderrText;
    return devmode;
  }
};

TEST_F(WatermarkJobTest, PrintsSeeThroughOnEveryModelInEveryRenderMode) {
  const Model models[] = {
      {"PCL 5e", TRV_DRIVER_DATA_FILE,
       [](const std::string&, const std::string& marked) { ExpectSeeThroughPcl5e(marked); }},
      {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL,
       [](const std::string&, const std::string& marked) { ExpectSeeThroughPclXl(marked); }},
      {"PostScript", TRV_DRIVER_DATA_FILE_PS, &ExpectSeeThroughPostScript},
  };
  for (const Model& model : models) {
    settingsData_ = model.data;
    const std::string chosen = ChosenOnTheSheet(model.data, "chosen.dm");
    for (int mode = 1; mode <= 3; ++mode) {
      SCOPED_TRACE(std::string(model.name) + ", render mode " + std::to_string(mode));
      const std::string devmode = dir_.File("mode.dm");
      ProgramRun moded = Choose({"render-mode=" + std::to_string(mode)}, devmode, chosen);
      ASSERT_EQ(moded.status, 0) << moded.stderrText;
      hostOptions_.clear();
      ProgramRun plain = Print(devmode, kDrawnPage, model.data);
      ASSERT_EQ(plain.status, 0) << plain.stderrText;
      EXPECT_EQ(WatermarkEscapes(plain.stdoutText), 0);
      hostOptions_ = " --verbose --ui " + Quoted(TRV_UIE_LIBRARY);
      ProgramRun marked = Print(devmode, kDrawnPage, model.data);
      ASSERT_EQ(marked.status, 0) << marked.stderrText;
      EXPECT_EQ(marked.stderrText, "");
      EXPECT_EQ(WatermarkEscapes(marked.stdoutText), 2) << marked.stdoutText;
      model.check(plain.output, marked.output);
    }
  }
}

// The turned watermark's characters on every page of a PCL 5e job, one GL/2 label each: its
// first character's origin may lie beyond the (logical) page while its glyph reaches in, and a
// kept page's glyph images come back from the glyph cache, which knows their offsets but not
// their widths.
TEST_F(WatermarkJobTest, EveryCharacterOfTheTurnedLabelReachesEachPcl5ePage) {
  store_ = dir_.File("store");
  const std::string chosen = MadeOnTheSheet(store_);
  if (HasFailure()) return;
  hostOptions_ = " --ui " + Quoted(TRV_UIE_LIBRARY);
  // Landscape turns the label so that its first origin lies below the page; the page played
  // from its file and the logical page of two a sheet draw from the glyph cache.
  const std::vector<std::vector<std::string>> settings = {
      {"orientation=landscape"},
      {"orientation=landscape", "reverse-order=1"},
      {"orientation=landscape", "paper=A4", "pages-per-sheet=2"},
  };
  for (const std::vector<std::string>& choices : settings) {
    std::string named;
    for (const std::string& choice : choices) named += choice + " ";
    SCOPED_TRACE(named);
    const std::string devmode = dir_.File("turned.dm");
    ProgramRun moded = Choose(choices, devmode, chosen);
    ASSERT_EQ(moded.status, 0) << moded.stderrText;
    ProgramRun marked = Print(devmode, kDrawnPage);
    ASSERT_EQ(marked.status, 0) << marked.stderrText;
    std::vector<rasterpages::Page> pages;
    std::string error;
    ASSERT_TRUE(rasterpages::ReadPages(marked.output, rasterpages::Geometry{5100, 6600, 100, 100}, &pages, &error))
        << error;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Labels(pages[0].plain), "Sample Copy");
  }
}

// A watermark the user made lives in the printer's list, in its store: a DEVMODE that names it
// prints it with that store, and without it prints the page plain and says why.
TEST_F(WatermarkJobTest, AWatermarkTheStoreMustNameIsToldWhenMissing) {
  const std::string store = dir_.File("store");
  const std::string devmode = MadeOnTheSheet(store);
  if (HasFailure()) return;
  hostOptions_ = " --verbose --ui " + Quoted(TRV_UIE_LIBRARY);

  ProgramRun without = Print(devmode, kDrawnPage);
  ASSERT_EQ(without.status, 0) << without.stderrText;
  EXPECT_EQ(WatermarkEscapes(without.stdoutText), 0);
  EXPECT_NE(without.stderrText.find("the watermark \"Sample Copy\" that the document chooses is not in the printer's "
                                    "watermark list; its pages print without it\n"),
            std::string::npos)
      << without.stderrText;

  store_ = store;
  ProgramRun with = Print(devmode, kDrawnPage);
  ASSERT_EQ(with.status, 0) << with.stderrText;
  EXPECT_EQ(WatermarkEscapes(with.stdoutText), 2) << with.stdoutText;
  EXPECT_EQ(with.stderrText, "");
}

}  // namespace
