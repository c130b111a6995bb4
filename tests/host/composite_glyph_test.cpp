// Composite glyphs (letters a font builds from others: Cyrillic short i, accented Latin letters,
// many CJK ideographs) through the three models, printed by trvhost at 300 dpi.  Each page is
// drawn by the tests' own readers (PCL 5e and PCL XL) or by Ghostscript (PostScript) and held
// against the PCL 5e page: every mark of the line within two pixels of a mark there and the
// other way round, the pages lined up by a black square printed above the text.  The PCL XL
// reader places a character by its header's left side bearing, and a composite as the
// interpreters that ignore its bearing do, so that a composite left to the printer shows off its
// place.  Then fonts made here from DejaVu Sans whose "A" is a composite nested deeper than any
// printer follows (a chain of 20,000, one just past the limit) or naming itself through
// another: each job prints the font's missing glyph in its place, or is refused with the font
// named, never ended by a signal.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kResolution = 300;
// The square above the text, in the script's coordinates (dots of the printable area).
constexpr int kSquareLeft = 100, kSquareTop = 100, kSquareSide = 100;
// The lines of text: the first one's start, their size and spacing, and the band of the page
// each is looked for in, from its baseline.
constexpr int kTextX = 100, kTextY = 450, kTextSize = 150, kLineSpacing = 250;
constexpr int kBandLeft = 60, kBandAbove = 210, kBandRight = 1800, kBandBelow = 90;
// Marks are the same when one lies within this many pixels of the other.
constexpr int kTolerance = 2;

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A page's ink at a point of its own coordinates.
using InkAt = std::function<bool(int x, int y)>;

// A page as the comparison sees it: its ink, and where the printable area's origin lies on it
// (found from the square's top left corner).
struct Sheet {
  InkAt ink;
  int width = 0, height = 0;
  int originX = 0, originY = 0;
  bool found = false;
  bool Ink(int x, int y) const { return ink(originX + x, originY + y); }
};

// Finds the square: the first ink of the page in reading order is its top left corner.
void FindSquare(Sheet* sheet) {
  for (int y = 0; y < sheet->height && !sheet->found; ++y) {
    for (int x = 0; x < sheet->width; ++x) {
      if (!sheet->ink(x, y)) continue;
      sheet->originX = x - kSquareLeft;
      sheet->originY = y - kSquareTop;
      sheet->found = true;
      break;
    }
  }
}

struct Compared {
  long ink = 0;     // marks of the first sheet in the band
  long misses = 0;  // of them, those with no mark of the other sheet near
};

// Each mark of `a` in the band of line `line`, and whether `b` has one within the tolerance.
Compared Compare(const Sheet& a, const Sheet& b, int line) {
  Compared result;
  const int baseline = kTextY + line * kLineSpacing;
  for (int y = baseline - kBandAbove; y < baseline + kBandBelow; ++y) {
    for (int x = kBandLeft; x < kBandRight; ++x) {
      if (!a.Ink(x, y)) continue;
      ++result.ink;
      bool near = false;
      for (int dy = -kTolerance; dy <= kTolerance && !near; ++dy) {
        for (int dx = -kTolerance; dx <= kTolerance && !near; ++dx) near = b.Ink(x + dx, y + dy);
      }
      result.misses += near ? 0 : 1;
    }
  }
  return result;
}

// One line of text in a face.
struct Line {
  std::string face;
  std::string text;
};

// The square, then each line under the one before.
std::string Script(const std::vector<Line>& lines) {
  const auto at = [](int v) { return std::to_string(v); };
  const int r = kSquareLeft + kSquareSide, b = kSquareTop + kSquareSide;
  std::string script = "start-doc name=Composites\nstart-page\npath points=\"" + at(kSquareLeft) + "," +
                       at(kSquareTop) + " " + at(r) + "," + at(kSquareTop) + " " + at(r) + "," + at(b) + " " +
                       at(kSquareLeft) + "," + at(b) + "\" close fill=0\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    script += "text \"" + lines[i].text + "\" x=" + at(kTextX) + " y=" + at(kTextY + int(i) * kLineSpacing) +
              " size=" + at(kTextSize) + " font=\"" + lines[i].face + "\"\n";
  }
  return script + "send-page\nend-doc\n";
}

uint32_t Get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(b[at + i]);
  return v;
}
void Put(std::string& b, size_t at, int bytes, uint32_t v) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) b[at + i] = char(v & 0xFF);
}
void Append(std::string& b, int bytes, uint32_t v) {
  b.append(size_t(bytes), '\0');
  Put(b, b.size() - size_t(bytes), bytes, v);
}

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint16_t kGlyphOfA = 36;  // DejaVu Sans draws "A" with glyph 36

// What becomes of DejaVu Sans's "A": a composite over a chain of `links` more composites, each
// naming the next `fanOut` times, the last naming the real "A" (kept as a glyph of its own, or
// a glyph without outline for an empty leaf) or, for a loop, the "A" again; or, for the missing
// glyph, the font's missing glyph (glyph 0's outline and metrics).
enum class MadeA { kChain, kLoop, kMissingGlyph };

// DejaVu Sans with its "A" made so.  A chain nests links + 1 levels of composites over the
// outline.  The glyph tables are written anew (long offsets, the new glyphs' metrics); the
// tables that count glyphs otherwise (hdmx, LTSH) are left out.
std::string MadeFont(const std::string& original, MadeA made, uint32_t links = 0, uint32_t fanOut = 1,
                     bool emptyLeaf = false) {
  const bool loop = made == MadeA::kLoop;
  std::map<std::string, std::string> tables;
  const uint32_t count = Get(original, 4, 2);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * size_t(i);
    tables[original.substr(record, 4)] = original.substr(Get(original, record + 8, 4), Get(original, record + 12, 4));
  }
  std::string& head = tables["head"];
  std::string& maxp = tables["maxp"];
  const bool longLoca = Get(head, 50, 2) == 1;
  const uint32_t glyphs = Get(maxp, 4, 2);
  const std::string& loca = tables["loca"];
  const auto offset = [&](uint32_t g) { return longLoca ? Get(loca, 4 * g, 4) : 2 * Get(loca, 2 * g, 2); };
  std::vector<std::string> programs;
  for (uint32_t g = 0; g < glyphs; ++g) programs.push_back(tables["glyf"].substr(offset(g), offset(g + 1) - offset(g)));
  const std::string realA = programs[kGlyphOfA];
  const uint32_t kept = glyphs;  // the real "A"
  const auto composite = [&realA, fanOut](uint32_t part) {
    std::string program = "\xFF\xFF" + realA.substr(2, 8);
    for (uint32_t i = 0; i < fanOut; ++i) {
      Append(program, 2, i + 1 < fanOut ? 0x0023 : 0x0003);  // offsets as words, more to come
      Append(program, 2, part);
      Append(program, 4, 0);
    }
    return program;
  };
  programs.push_back(emptyLeaf ? std::string() : realA);
  programs[kGlyphOfA] = made == MadeA::kMissingGlyph ? programs[0] : composite(kept + 1);
  for (uint32_t i = 1; i <= links; ++i)
    programs.push_back(composite(i < links ? kept + 1 + i : loop ? kGlyphOfA : kept));
  std::string glyf, newLoca;
  for (const std::string& program : programs) {
    Append(newLoca, 4, uint32_t(glyf.size()));
    glyf += program;
    if (glyf.size() % 2) glyf += '\0';
  }
  Append(newLoca, 4, uint32_t(glyf.size()));
  tables["glyf"] = glyf;
  tables["loca"] = newLoca;
  Put(head, 50, 2, 1);
  Put(maxp, 4, 2, uint32_t(programs.size()));
  // The new glyphs' left side bearings, after the long metrics hhea counts.
  const uint32_t longMetrics = Get(tables["hhea"], 34, 2);
  const uint32_t bearing = kGlyphOfA < longMetrics ? Get(tables["hmtx"], 4 * kGlyphOfA + 2, 2) : 0;
  std::string& hmtx = tables["hmtx"];
  hmtx.resize(4 * size_t(longMetrics) + 2 * size_t(glyphs - longMetrics));
  if (made == MadeA::kMissingGlyph && kGlyphOfA < longMetrics) hmtx.replace(4 * kGlyphOfA, 4, hmtx.substr(0, 4));
  for (size_t g = glyphs; g < programs.size(); ++g) Append(hmtx, 2, bearing);
  tables.erase("hdmx");
  tables.erase("LTSH");

  std::string font = original.substr(0, 4);
  Append(font, 2, uint32_t(tables.size()));
  uint32_t power = 1, exponent = 0;
  while (power * 2 <= tables.size()) power *= 2, ++exponent;
  Append(font, 2, 16 * power);
  Append(font, 2, exponent);
  Append(font, 2, uint32_t(16 * tables.size() - 16 * power));
  uint32_t at = uint32_t(12 + 16 * tables.size());
  std::string data;
  for (const auto& [tag, bytes] : tables) {
    font += tag;
    uint32_t sum = 0;
    std::string padded = bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
    for (size_t i = 0; i < padded.size(); i += 4) sum += Get(padded, i, 4);
    Append(font, 4, sum);
    Append(font, 4, at + uint32_t(data.size()));
    Append(font, 4, uint32_t(bytes.size()));
    data += padded;
  }
  return font + data;
}

enum class Model { kPcl5e, kPclXl, kPostScript };

struct ModelData {
  Model model;
  const char* name;
  const char* data;
  const char* choice;  // a further setting, or none
};
const ModelData kModels[] = {
    {Model::kPcl5e, "PCL 5e", TRV_DRIVER_DATA_FILE, ""},
    {Model::kPclXl, "PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, ""},
    {Model::kPostScript, "PostScript", TRV_DRIVER_DATA_FILE_PS, ""},
};
// The page drawn by the host as a whole and sent as raster: the host's glyphs, not the font's.
const ModelData kPageAsRaster = {Model::kPcl5e, "PCL 5e, Send Page as Raster", TRV_DRIVER_DATA_FILE, "render-mode=3"};

class CompositeGlyphTest : public ChosenJobTest {
 protected:
  // A page printed on the model at 300 dpi and read back; the readers' pages are kept here, as
  // the sheet's ink reads them.
  struct Printed {
    ProgramRun run;
    Sheet sheet;
    std::string error;
  };
  Printed PrintOn(const ModelData& model, const std::string& script) {
    Printed printed;
    // One DEVMODE of 300 dpi for each model and setting, written the first time it prints.
    std::string& devmode = devmodes_[model.name];
    if (devmode.empty()) {
      settingsData_ = model.data;
      std::vector<std::string> choices = {"resolution=" + std::to_string(kResolution)};
      if (*model.choice) choices.push_back(model.choice);
      devmode = ChosenDevMode(choices, ("devmode" + std::to_string(devmodes_.size()) + ".dm").c_str());
    }
    printed.run = Print(devmode, script, model.data);
    if (printed.run.status != 0) return printed;
    Sheet& sheet = printed.sheet;
    if (model.model == Model::kPcl5e) {
      rasterpages::Geometry letter = {kResolution * 17 / 2, kResolution * 11, 0, 0};
      letter.vectors = true;
      letter.resolution = kResolution;
      std::vector<rasterpages::Page> pages;
      if (!rasterpages::ReadPages(printed.run.output, letter, &pages, &printed.error) || pages.size() != 1) {
        if (printed.error.empty()) printed.error = std::to_string(pages.size()) + " pages";
        return printed;
      }
      pcl5e_.push_back(std::make_unique<rasterpages::Page>(pages[0]));
      const rasterpages::Page* page = pcl5e_.back().get();
      sheet.ink = [page](int x, int y) { return page->Ink(x, y); };
      sheet.width = page->Width();
      sheet.height = page->Height();
    } else if (model.model == Model::kPclXl) {
      // The window that holds the square and a few lines wherever the printable area starts.
      const pclxl_render::Result rendered = pclxl_render::Render(printed.run.output, {0, 0, 2000, 2200});
      if (!rendered.ok() || rendered.pages.size() != 1) {
        printed.error = rendered.ok() ? std::to_string(rendered.pages.size()) + " pages" : rendered.error;
        return printed;
      }
      pclxl_.push_back(std::make_unique<pclxl_render::Page>(rendered.pages[0]));
      const pclxl_render::Page* page = pclxl_.back().get();
      sheet.ink = [page](int x, int y) { return page->Contains(x, y) && page->Grey(x, y) < 128; };
      sheet.width = page->left + page->width;
      sheet.height = page->top + page->height;
    } else {
      ghostscript::Options options;
      options.resolution = kResolution;
      ghostscript::Result rendered = ghostscript::Run(printed.run.output, options);
      if (!rendered.Ok() || rendered.pages.size() != 1) {
        printed.error = rendered.output;
        return printed;
      }
      postscript_.push_back(std::make_unique<ghostscript::Page>(std::move(rendered.pages[0])));
      const ghostscript::Page* page = postscript_.back().get();
      sheet.ink = [page](int x, int y) { return page->Contains(x, y) && page->Gray(x, y) < 128; };
      sheet.width = page->width;
      sheet.height = page->height;
    }
    FindSquare(&sheet);
    if (!sheet.found) printed.error = "no square on the page";
    return printed;
  }

  std::map<std::string, std::string> devmodes_;
  // Names of models with a further setting made in a test, which devmodes_ keys by name.
  std::deque<std::string> names_;
  std::vector<std::unique_ptr<rasterpages::Page>> pcl5e_;
  std::vector<std::unique_ptr<pclxl_render::Page>> pclxl_;
  std::vector<std::unique_ptr<ghostscript::Page>> postscript_;
};

// Every composite in its place: PCL XL and PostScript against PCL 5e, and PCL 5e against each.
TEST_F(CompositeGlyphTest, CompositeGlyphsPrintWhereThePcl5eJobPrintsThem) {
  const struct {
    const char* face;
    const char* text;
  } cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "HйЙàÜиx"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "HйЙàÜиx"},
      {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "汉字测试"},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "汉字测试"},
      {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "HàÜéñÅx"},
      {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", "HàÜéñÅx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    // scripts/setup installs every face; a machine without one has nothing of it to compare.
    if (!Exists(c.face)) {
      ADD_FAILURE() << "the face is not installed (scripts/setup installs it)";
      continue;
    }
    const std::string script = Script({{c.face, c.text}});
    const Printed reference = PrintOn(kModels[0], script);
    ASSERT_EQ(reference.run.status, 0) << reference.run.stderrText;
    ASSERT_TRUE(reference.error.empty()) << reference.error;
    for (const ModelData& model : {kModels[1], kModels[2]}) {
      SCOPED_TRACE(model.name);
      const Printed printed = PrintOn(model, script);
      ASSERT_EQ(printed.run.status, 0) << printed.run.stderrText;
      ASSERT_TRUE(printed.error.empty()) << printed.error;
      const Compared there = Compare(printed.sheet, reference.sheet, 0);
      const Compared back = Compare(reference.sheet, printed.sheet, 0);
      // The line has marks, and at most a pixel's worth of rounding differs.
      EXPECT_GT(there.ink, 2000);
      EXPECT_LE(there.misses, there.ink / 100) << there.misses << " of " << there.ink;
      EXPECT_LE(back.misses, back.ink / 100) << back.misses << " of " << back.ink;
    }
  }
}

// "A" nested past what any printer follows, or leading back to itself: printed as the font's
// missing glyph (as the same font with glyph 0's outline and metrics for its "A" prints), or
// refused with the font named; never ended by a signal, on the three models and with the page
// sent as raster (the host's glyphs).  Eight levels, the most a download follows, print the "A"
// itself.
TEST_F(CompositeGlyphTest, GlyphsNestedTooDeepOrInALoopPrintAsTheMissingGlyph) {
  const std::string original = FileBytes(kDejaVuSans);
  ASSERT_GT(original.size(), 12u);
  const struct {
    const char* what;
    MadeA made;
    uint32_t links;
    bool printsA;
  } fonts[] = {
      {"a chain of 20,000 composites", MadeA::kChain, 19999, false},
      {"nine levels of composites", MadeA::kChain, 8, false},
      {"an A that names itself through another", MadeA::kLoop, 1, false},
      {"eight levels of composites", MadeA::kChain, 7, true},
  };
  const std::string missing = dir_.File("missing.ttf");
  std::ofstream(missing, std::ios::binary) << MadeFont(original, MadeA::kMissingGlyph);
  // Each font in a job of its own: fonts of one family name share what the printer was sent.
  std::vector<std::string> faces;
  for (size_t i = 0; i < std::size(fonts); ++i) {
    faces.push_back(dir_.File("made" + std::to_string(i) + ".ttf"));
    std::ofstream(faces.back(), std::ios::binary) << MadeFont(original, fonts[i].made, fonts[i].links);
  }
  for (const ModelData& model : {kModels[0], kModels[1], kModels[2], kPageAsRaster}) {
    SCOPED_TRACE(model.name);
    // The references: the "A" itself, and the missing glyph.
    const Printed itself = PrintOn(model, Script({{kDejaVuSans, "HAH"}}));
    const Printed notdef = PrintOn(model, Script({{missing, "HAH"}}));
    for (const Printed* reference : {&itself, &notdef}) {
      ASSERT_EQ(reference->run.status, 0) << reference->run.stderrText;
      ASSERT_TRUE(reference->error.empty()) << reference->error;
    }
    for (size_t i = 0; i < faces.size(); ++i) {
      SCOPED_TRACE(fonts[i].what);
      const Printed printed = PrintOn(model, Script({{faces[i], "HAH"}}));
      // Never a signal: trvhost exits, and a refusal names the font.
      ASSERT_GE(printed.run.status, 0) << printed.run.stderrText;
      ASSERT_LT(printed.run.status, 128) << printed.run.stderrText;
      if (printed.run.status != 0) {
        EXPECT_FALSE(fonts[i].printsA);
        EXPECT_NE(printed.run.stderrText.find("cannot use the font \"" + faces[i] + "\""), std::string::npos)
            << printed.run.stderrText;
        continue;
      }
      ASSERT_TRUE(printed.error.empty()) << printed.error;
      const Printed& reference = fonts[i].printsA ? itself : notdef;
      const Compared there = Compare(printed.sheet, reference.sheet, 0);
      const Compared back = Compare(reference.sheet, printed.sheet, 0);
      EXPECT_GT(there.ink, 1000);
      EXPECT_LE(there.misses, there.ink / 100) << there.misses << " of " << there.ink;
      EXPECT_LE(back.misses, back.ink / 100) << back.misses << " of " << back.ink;
    }
  }
}

// Composites that name their child many times (a few kilobytes of font that expand to
// thousands or millions of component instances), each over a real "A" or a glyph without
// outline: every job ends within seconds with exit 0 and prints the font's missing glyph for the
// "A", the "H" on each side in place, on the three models in render modes 1 to 3.  The shapes,
// leaves, models and modes are crossed pairwise: every pair of any two of them is printed once.
TEST_F(CompositeGlyphTest, CompositesNamingTheirPartsManyTimesPrintTheMissingGlyphAtOnce) {
  const std::string original = FileBytes(kDejaVuSans);
  ASSERT_GT(original.size(), 12u);
  const struct {
    uint32_t fanOut;
    uint32_t levels;
  } shapes[] = {{10, 3}, {100, 3}, {1000, 3}, {8, 8}};
  const char* const modes[] = {"render-mode=1", "render-mode=2", "render-mode=3"};
  // Shape, model, mode and leaf (1: without outline) of each job: the shape and the model
  // crossed whole, the mode (shape + model) mod 3, the leaf chosen to meet each of the others.
  const struct {
    int shape, model, mode, emptyLeaf;
  } jobs[] = {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 2, 2, 1}, {1, 0, 1, 0}, {1, 1, 2, 0}, {1, 2, 0, 1},
              {2, 0, 2, 0}, {2, 1, 0, 0}, {2, 2, 1, 1}, {3, 0, 0, 1}, {3, 1, 1, 1}, {3, 2, 2, 0}};
  const std::string missing = dir_.File("missing.ttf");
  std::ofstream(missing, std::ios::binary) << MadeFont(original, MadeA::kMissingGlyph);
  std::map<std::string, Printed> references;
  for (const auto& job : jobs) {
    const ModelData& base = kModels[job.model];
    const std::string key = std::string(base.name) + ", " + modes[job.mode];
    SCOPED_TRACE(key + ", " + std::to_string(shapes[job.shape].fanOut) + " over " +
                 std::to_string(shapes[job.shape].levels) + (job.emptyLeaf ? ", empty leaf" : ", real leaf"));
    // The settings are written once for each model and mode, kept under that name.
    auto name = std::find(names_.begin(), names_.end(), key);
    if (name == names_.end()) name = names_.insert(names_.end(), key);
    const ModelData named = {base.model, name->c_str(), base.data, modes[job.mode]};
    auto reference = references.find(key);
    if (reference == references.end()) {
      reference = references.emplace(key, PrintOn(named, Script({{missing, "HAH"}}))).first;
      ASSERT_EQ(reference->second.run.status, 0) << reference->second.run.stderrText;
      ASSERT_TRUE(reference->second.error.empty()) << reference->second.error;
    }
    const std::string face = dir_.File("fan" + std::to_string(&job - jobs) + ".ttf");
    std::ofstream(face, std::ios::binary) << MadeFont(original, MadeA::kChain, shapes[job.shape].levels - 1,
                                                      shapes[job.shape].fanOut, job.emptyLeaf != 0);
    // The fault this guards never ended at all; a sanitizer build ends each job in seconds.
    cpuSecondsCap_ = 60;
    const Printed printed = PrintOn(named, Script({{face, "HAH"}}));
    cpuSecondsCap_ = 0;
    ASSERT_EQ(printed.run.status, 0) << "stopped after 60 s of CPU, or failed: " << printed.run.stderrText;
    ASSERT_TRUE(printed.error.empty()) << printed.error;
    const Compared there = Compare(printed.sheet, reference->second.sheet, 0);
    const Compared back = Compare(reference->second.sheet, printed.sheet, 0);
    EXPECT_GT(there.ink, 1000);
    EXPECT_LE(there.misses, there.ink / 100) << there.misses << " of " << there.ink;
    EXPECT_LE(back.misses, back.ink / 100) << back.misses << " of " << back.ink;
  }
}

}  // namespace
