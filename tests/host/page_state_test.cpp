// What a page may take from the page before it.  A printer keeps most of its state through a
// page eject (PCL 5e keeps GL/2's line type, fill type, transparency and window, the logical
// operation, the text path and the selected font past a form feed), PCL XL starts every page
// from its default graphics state, and PostScript puts each page between save and restore.
// Each row ends a page in a state other than the default - a dashed pen wide or cosmetic, a
// wide pen, a hatch, a grey, the winding rule, a raster operation, a transparent background,
// a clip, text of another font, colour or box, a picture - and the page after it draws plain
// solid lines, fills and text.  That page, drawn by the tests' PCL 5e and PCL XL readers (which
// keep what the printer keeps from page to page) and by Ghostscript, must be the page that the
// plain page prints as a job of its own.  The rows are the pages of one job in each language,
// so that it prints in one run: a state that leaks shows on its own row first and, when the
// generator loses track of it, on the rows after it as well.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/colour_pictures.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The plain page, in pixels at 300 dpi from the printable area's top left: a cosmetic and a
// wide line, a stroked rectangle, a black box, a star filled by the alternate rule (its middle
// stays white), a box filled and edged, and a line of text.
const char kPlainPage[] =
    "path points=\"50,50 650,50\" pen=0 width=1\n"
    "path points=\"50,100 650,100\" pen=0 width=6\n"
    "path points=\"50,150 650,150 650,350 50,350\" close pen=0 width=3\n"
    "path points=\"50,400 250,400 250,500 50,500\" close fill=0\n"
    "path points=\"400,370 447,515 323,425 477,425 353,515\" close fill=0\n"
    "path points=\"550,400 650,400 650,500 550,500\" close fill=0 pen=0 width=2\n"
    "text \"Plain text\" x=50 y=600 size=50\n";

// The last drawings of the page before it: each leaves the printer, or the generator, in a
// state other than the page's default.
struct State {
  const char* name;
  const char* drawing;
};
const State kStates[] = {
    {"dashed wide pen", "path points=\"50,700 650,700\" pen=0 width=20 style=\"100,50\"\n"},
    {"dashed cosmetic pen", "path points=\"50,700 650,700\" pen=0 style=\"100,50\"\n"},
    {"wide pen", "path points=\"50,700 650,700\" pen=0 width=40\n"},
    {"hatched brush", "path points=\"50,650 650,650 650,750 50,750\" close fill=0 hatch=4\n"},
    {"hatch on a transparent background",
     "path points=\"50,650 650,650 650,750 50,750\" close fill=0 hatch=2 mix=0x0B0D\n"},
    {"grey brush", "path points=\"50,650 650,650 650,750 50,750\" close fill=0x808080\n"},
    {"winding rule", "path points=\"400,620 447,765 323,675 477,675 353,765\" close fill=0 winding\n"},
    {"XOR",
     "path points=\"50,650 650,650 650,750 50,750\" close fill=0\n"
     "path points=\"100,600 300,600 300,800 100,800\" close fill=0xFFFFFF mix=0x0707\n"},
    {"AND", "path points=\"50,650 650,650 650,750 50,750\" close fill=0x808080 mix=0x0909\n"},
    {"one clip rectangle",
     "path points=\"50,650 650,650 650,750 50,750\" close fill=0x404040 "
     "clip=\"100,660,300,740\"\n"},
    {"two clip rectangles",
     "path points=\"50,650 650,650 650,750 50,750\" close fill=0x404040 "
     "clip=\"100,660,300,700 300,700,500,740\"\n"},
    {"white text on dark",
     "path points=\"50,650 650,650 650,750 50,750\" close fill=0x202020\n"
     "text \"White text\" x=60 y=720 size=50 color=0xFFFFFF\n"},
    {"glyph images in a serif face",
     "text \"Serif text\" x=50 y=720 size=60 font=\"/usr/share/fonts/truetype/freefont/FreeSerif.ttf\"\n"},
    {"resident Courier",
     "text \"Courier text\" x=50 y=720 size=50 font=\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"\n"},
    {"coloured text on an opaque box", "text \"Boxed text\" x=50 y=720 size=50 color=0x0000FF opaque=0xC0C0C0\n"},
    {"bold text", "text \"Bold text\" x=50 y=720 size=50 font=\"DejaVu Sans:bold\"\n"},
    {"picture", "bitmap file=\"photo.png\" x=50 y=650 w=300 h=150\n"},
};

// The plain page's whole area, with room to spare, at 300 dpi from the paper's corner.
constexpr int kWindow = 800;

class PageStateTest : public ChosenJobTest {
 protected:
  void SetUp() override { ASSERT_TRUE(colour_pictures::WritePictures(dir_.Path())); }

  // Every state's page, each followed by the plain page; or the plain page alone.
  static std::string Script(bool withStates) {
    std::string script = "start-doc name=Pages\n";
    if (!withStates) return script + "start-page\n" + kPlainPage + "send-page\nend-doc\n";
    for (const State& state : kStates) {
      script += "start-page\n";
      script += "path points=\"50,50 650,50\" pen=0 width=1\n";
      script += "text \"First page\" x=50 y=600 size=50\n";
      script += state.drawing;
      script += std::string("send-page\nstart-page\n") + kPlainPage + "send-page\n";
    }
    return script + "end-doc\n";
  }

  std::string Job(const char* data, bool withStates, int resolution = 300, int mode = 1) {
    settingsData_ = data;
    const std::string devmode =
        ChosenDevMode({"resolution=" + std::to_string(resolution), "render-mode=" + std::to_string(mode)});
    std::string script = Script(withStates);
    if (resolution != 300) {
      // The same drawings at another resolution: each coordinate and size scaled.
      std::string scaled;
      size_t at = 0;
      while (at < script.size()) {
        const char c = script[at];
        const bool number =
            c >= '0' && c <= '9' && at > 0 &&
            (script[at - 1] == '"' || script[at - 1] == ',' || script[at - 1] == ' ' || script[at - 1] == '=');
        const bool colour = script.compare(at, 2, "0x") == 0;
        if (colour) {
          while (at < script.size() && script[at] != ' ' && script[at] != '\n') scaled += script[at++];
          continue;
        }
        if (!number) {
          scaled += script[at++];
          continue;
        }
        size_t end = at;
        while (end < script.size() && script[end] >= '0' && script[end] <= '9') ++end;
        // Pen widths and dashes stay in pixels: only places and sizes follow the resolution.
        const size_t key = script.rfind(' ', at);
        const std::string name = script.substr(key + 1, at - key - 1);
        const long value = std::strtol(script.substr(at, end - at).c_str(), nullptr, 10);
        const bool kept = name.rfind("width=", 0) == 0 || name.rfind("style=", 0) == 0 ||
                          name.rfind("hatch=", 0) == 0 || name.rfind("mix=", 0) == 0;
        scaled += std::to_string(kept ? value : value * resolution / 300);
        at = end;
      }
      script = scaled;
    }
    ProgramRun run = Print(devmode, script, data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
};

// At 300 and 600 dpi drawn as vectors, and at 300 dpi with the graphics sent as raster.
TEST_F(PageStateTest, PclFivePageAfterAnyStatePrintsAsTheSamePageAlone) {
  struct Setting {
    int resolution;
    int mode;
  };
  for (const Setting& setting : {Setting{300, 1}, Setting{600, 1}, Setting{300, 2}}) {
    SCOPED_TRACE(std::to_string(setting.resolution) + " dpi, render mode " + std::to_string(setting.mode));
    const int size = kWindow * setting.resolution / 300;
    rasterpages::Geometry geometry = {size, size, 0, 0};
    geometry.vectors = true;
    geometry.resolution = setting.resolution;
    std::vector<rasterpages::Page> alone, pages;
    std::string error;
    ASSERT_TRUE(rasterpages::ReadPages(Job(TRV_DRIVER_DATA_FILE, false, setting.resolution, setting.mode), geometry,
                                       &alone, &error))
        << error;
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_GT(alone[0].TotalInk(), 0);
    ASSERT_TRUE(rasterpages::ReadPages(Job(TRV_DRIVER_DATA_FILE, true, setting.resolution, setting.mode), geometry,
                                       &pages, &error))
        << error;
    ASSERT_EQ(pages.size(), 2 * std::size(kStates));
    for (size_t i = 0; i < std::size(kStates); ++i) {
      SCOPED_TRACE(kStates[i].name);
      const rasterpages::Page& page = pages[2 * i + 1];
      EXPECT_TRUE(page.SameInk(alone[0])) << "ink " << page.TotalInk() << " against " << alone[0].TotalInk();
    }
  }
}

TEST_F(PageStateTest, PclXlPageAfterAnyStatePrintsAsTheSamePageAlone) {
  for (const char* data : {TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PCLXL_COLOUR}) {
    SCOPED_TRACE(data);
    pclxl_render::Window window;
    window.right = kWindow;
    window.bottom = kWindow;
    const pclxl_render::Result alone = pclxl_render::Render(Job(data, false), window);
    ASSERT_TRUE(alone.ok()) << alone.error;
    ASSERT_EQ(alone.pages.size(), 1u);
    const pclxl_render::Result result = pclxl_render::Render(Job(data, true), window);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.pages.size(), 2 * std::size(kStates));
    for (size_t i = 0; i < std::size(kStates); ++i) {
      SCOPED_TRACE(kStates[i].name);
      const pclxl_render::Page& page = result.pages[2 * i + 1];
      ASSERT_EQ(page.width, alone.pages[0].width);
      ASSERT_EQ(page.height, alone.pages[0].height);
      long differing = 0;
      for (size_t at = 0; at < page.rgb.size(); ++at) differing += page.rgb[at] != alone.pages[0].rgb[at] ? 1 : 0;
      EXPECT_EQ(differing, 0);
    }
  }
}

TEST_F(PageStateTest, PostScriptPageAfterAnyStatePrintsAsTheSamePageAlone) {
  for (const char* data : {TRV_DRIVER_DATA_FILE_PS, TRV_DRIVER_DATA_FILE_PS_COLOUR}) {
    SCOPED_TRACE(data);
    ghostscript::Options options;
    options.resolution = 100;
    const ghostscript::Result alone = ghostscript::Run(Job(data, false), options);
    ASSERT_TRUE(alone.Ok()) << alone.output;
    ASSERT_EQ(alone.pages.size(), 1u);
    const ghostscript::Result result = ghostscript::Run(Job(data, true), options);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 2 * std::size(kStates));
    for (size_t i = 0; i < std::size(kStates); ++i) {
      SCOPED_TRACE(kStates[i].name);
      const ghostscript::Page& page = result.pages[2 * i + 1];
      ASSERT_EQ(page.width, alone.pages[0].width);
      ASSERT_EQ(page.height, alone.pages[0].height);
      long differing = 0;
      for (size_t at = 0; at < page.rgb.size(); ++at) differing += page.rgb[at] != alone.pages[0].rgb[at] ? 1 : 0;
      EXPECT_EQ(differing, 0);
    }
  }
}

}  // namespace
