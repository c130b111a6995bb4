// One page in every render mode on the PCL XL models, rendered by the test renderer and held
// against the same model's vector page: text in two faces and the resident Courier, white and
// yellow text on dark fills, colour text, a photograph, grey and colour fills, a hatch, a clip,
// lines 1 to 20 pixels wide and an XOR rectangle.  "Send Graphics as Raster" (2) and "Send Page
// as Raster" (3) must keep every mark in its place and of its grey or colour, the text over the
// fills drawn as raster legible, and the XOR rectangle inverting; mode 0 is the vector job
// itself.
//
// The page is written for 600 dpi and scaled to the job's resolution, line widths apart, which
// are pixels of the job.  Drawing coordinates start at the printable area, 1/6 inch in from the
// paper's top left.  The renderer holds one window of the page at a time, a group of marks, so
// that a 1200-dpi page stays small.
#include "tests/host/chosen_job.h"
#include "tests/support/colour_pictures.h"
#include "tests/support/pclxl_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;  // 600-dpi drawing coordinates
};

// Scales a 600-dpi drawing coordinate to the job's resolution.
int Scaled(int v, int resolution) { return v * resolution / 600; }

std::string Points(std::initializer_list<std::array<int, 2>> points, int resolution) {
  std::string text;
  for (const auto& p : points) {
    if (!text.empty()) text += " ";
    text += std::to_string(Scaled(p[0], resolution)) + "," + std::to_string(Scaled(p[1], resolution));
  }
  return text;
}

std::string Rectangle(const Box& b, int resolution) {
  return Points({{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}}, resolution);
}

std::string Text(const std::string& text, int x, int y, int resolution, const std::string& more = "") {
  return "text \"" + text + "\" x=" + std::to_string(Scaled(x, resolution)) +
         " y=" + std::to_string(Scaled(y, resolution)) + " size=" + std::to_string(Scaled(100, resolution)) + more +
         "\n";
}

const int kPhotoX = 4100, kPhotoY = 1250;
const int kLineY[] = {3100, 3200, 3300, 3400};
const int kLineWidths[] = {1, 5, 10, 20};

std::string Page(const std::string& photo, int r) {
  std::string script = "start-doc name=Modes\nstart-page\n";
  script += Text("Black text in DejaVu Sans", 300, 300, r);
  script += Text("Resident Courier text", 300, 500, r, " font=\"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"");
  script += "path points=\"" + Rectangle({300, 700, 2300, 1100}, r) + "\" close fill=0x202020\n";
  script += Text("White on dark", 400, 950, r, " color=0xFFFFFF");
  script += "path points=\"" + Rectangle({2600, 700, 4400, 1100}, r) + "\" close fill=0x000080\n";
  script += Text("Yellow on blue", 2700, 950, r, " color=0xFFFF00");
  script += "path points=\"" + Rectangle({300, 1300, 1500, 1700}, r) + "\" close fill=0x808080\n";
  script += "path points=\"" + Rectangle({1700, 1300, 2900, 1700}, r) + "\" close fill=0xC00000\n";
  script += Text("Colour text", 3200, 1650, r, " color=0x0000FF");
  script += "bitmap file=\"" + photo + "\" x=" + std::to_string(Scaled(kPhotoX, r)) +
            " y=" + std::to_string(Scaled(kPhotoY, r)) + "\n";
  script += "path points=\"" + Rectangle({2600, 1950, 3600, 2350}, r) + "\" close fill=0 hatch=4\n";
  script += "path points=\"" + Rectangle({300, 2500, 2100, 2900}, r) + "\" close fill=0xC0C0C0 clip=\"" +
            Points({{300, 2500}, {1200, 2900}}, r) + "\"\n";
  for (size_t i = 0; i < std::size(kLineY); ++i) {
    script += "path points=\"" + Points({{300, kLineY[i]}, {4500, kLineY[i]}}, r) +
              "\" pen=0 width=" + std::to_string(kLineWidths[i]) + "\n";
  }
  script += "path points=\"" + Rectangle({300, 3600, 2300, 4200}, r) + "\" close fill=0\n";
  script += "path points=\"" + Rectangle({1300, 3500, 3300, 4300}, r) + "\" close fill=0xFFFFFF mix=0x0707\n";
  script += Text("Last text", 300, 4800, r, " color=0xFF0000");
  return script + "send-page\nend-doc\n";
}

// Fills measured by their mean colour, away from the text on them.
struct Fill {
  const char* name;
  Box box;
};
const Fill kFills[] = {
    {"dark box", {1500, 720, 2280, 1080}},          {"blue box", {3700, 720, 4380, 1080}},
    {"grey box", {320, 1320, 1480, 1680}},          {"red box", {1720, 1320, 2880, 1680}},
    {"beside the hatch", {3620, 1950, 3700, 2350}}, {"clip shown", {320, 2520, 1180, 2880}},
    {"clip hidden", {1220, 2520, 2080, 2880}},      {"black box", {320, 3620, 1280, 4180}},
};
const Box kHatch = {2620, 1970, 3580, 2330};
const Box kXorOverBlack = {1320, 3620, 2280, 4180};
const Box kXorOverPaper = {2320, 3520, 3280, 4280};

// A line of text: its box and a point of what lies around it.
struct Line {
  const char* name;
  Box box;
  int aroundX, aroundY;
};
const Line kLines[] = {
    {"black text", {300, 200, 1700, 330}, 250, 250},       {"resident Courier", {300, 400, 1700, 530}, 250, 450},
    {"white on dark", {400, 860, 1300, 980}, 350, 750},    {"yellow on blue", {2700, 860, 3600, 980}, 2650, 750},
    {"colour text", {3200, 1560, 4000, 1680}, 3150, 1600}, {"last text", {300, 4710, 1000, 4830}, 250, 4750},
};

// The groups of marks the page is rendered in, by their drawing rows and columns: the whole
// drawing at once, or four windows of it at 1200 dpi.
struct Group {
  int top, bottom, left, right;
};
const std::vector<Group> kWhole = {{150, 4900, 200, 4700}};
const std::vector<Group> kGroups = {
    {150, 1200, 200, 4700}, {1200, 2420, 200, 4700}, {2420, 3490, 200, 2500}, {3490, 4900, 200, 3400}};

bool InGroup(const Box& b, const Group& group) { return b.top >= group.top && b.bottom <= group.bottom; }

class PageProbe {
 public:
  PageProbe(const pclxl_render::Page& page, int resolution) : page_(page), resolution_(resolution) {}

  // A drawing coordinate on the paper.
  int Device(int v) const { return Scaled(v + 100, resolution_); }

  std::array<double, 3> MeanColour(const Box& b) const {
    std::array<double, 3> sum = {0, 0, 0};
    long count = 0;
    for (int y = Device(b.top); y < Device(b.bottom); ++y) {
      for (int x = Device(b.left); x < Device(b.right); ++x) {
        const std::array<int, 3> p = page_.At(x, y);
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++count;
      }
    }
    for (double& s : sum) s = count ? s / double(count) : -1;
    return sum;
  }
  double MeanGrey(const Box& b) const {
    const std::array<double, 3> c = MeanColour(b);
    return (c[0] + c[1] + c[2]) / 3;
  }

  // The line's own pixels: those of its box that differ plainly from what lies around.
  std::vector<std::array<int, 2>> GlyphPixels(const Line& line) const {
    const std::array<int, 3> around = page_.At(Device(line.aroundX), Device(line.aroundY));
    std::vector<std::array<int, 2>> pixels;
    for (int y = Device(line.box.top); y < Device(line.box.bottom); ++y) {
      for (int x = Device(line.box.left); x < Device(line.box.right); ++x) {
        const std::array<int, 3> p = page_.At(x, y);
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(p[c] - around[c]));
        if (difference > 96) pixels.push_back({x, y});
      }
    }
    return pixels;
  }
  std::array<double, 3> MeanOver(const std::vector<std::array<int, 2>>& pixels) const {
    std::array<double, 3> sum = {0, 0, 0};
    for (const auto& p : pixels) {
      const std::array<int, 3> c = page_.At(p[0], p[1]);
      for (int i = 0; i < 3; ++i) sum[i] += c[i];
    }
    for (double& s : sum) s = pixels.empty() ? -1 : s / double(pixels.size());
    return sum;
  }

  // The dark rows of a line, down a column halfway along it.
  int LineRows(int lineY) const {
    const int x = Device(2400);
    int rows = 0;
    for (int y = Device(lineY - 40); y < Device(lineY + 40); ++y) rows += page_.Grey(x, y) < 128 ? 1 : 0;
    return rows;
  }

  // A hatch: dark lines and paper between them, each a fair share of the box.
  bool Hatched(const Box& b) const {
    long dark = 0, light = 0, count = 0;
    for (int y = Device(b.top); y < Device(b.bottom); ++y) {
      for (int x = Device(b.left); x < Device(b.right); ++x) {
        const int grey = page_.Grey(x, y);
        dark += grey < 64 ? 1 : 0;
        light += grey > 191 ? 1 : 0;
        ++count;
      }
    }
    return dark > count / 10 && light > count / 10;
  }

  // The photograph keeps its pixels whatever the resolution: 200 x 150 from its corner.
  std::array<double, 3> PhotoColour() const {
    std::array<double, 3> sum = {0, 0, 0};
    long count = 0;
    const int left = Scaled(kPhotoX, resolution_) + Scaled(100, resolution_);
    const int top = Scaled(kPhotoY, resolution_) + Scaled(100, resolution_);
    for (int y = top + 10; y < top + 140; ++y) {
      for (int x = left + 10; x < left + 190; ++x) {
        const std::array<int, 3> p = page_.At(x, y);
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++count;
      }
    }
    for (double& s : sum) s /= double(count);
    return sum;
  }

 private:
  const pclxl_render::Page& page_;
  int resolution_;
};

void ExpectColourNear(const std::array<double, 3>& got, const std::array<double, 3>& want, double tolerance,
                      const std::string& what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c;
}

struct Model {
  const char* name;
  const char* data;
};
const Model kModels[] = {{"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL}, {"PCL XL colour", TRV_DRIVER_DATA_FILE_PCLXL_COLOUR}};

class RenderModesPclXlTest : public ChosenJobTest {
 protected:
  void SetUp() override { ASSERT_TRUE(colour_pictures::WritePictures(dir_.Path())); }

  std::string Job(const Model& model, int resolution, int mode) {
    settingsData_ = model.data;
    const std::string devmode =
        ChosenDevMode({"render-mode=" + std::to_string(mode), "resolution=" + std::to_string(resolution)});
    ProgramRun run = Print(devmode, Page(dir_.File("photo.png"), resolution), model.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }

  pclxl_render::Page Rendered(const std::string& job, int resolution, const Group& group) {
    pclxl_render::Window window;
    window.left = Scaled(group.left + 100, resolution);
    window.right = Scaled(group.right + 100, resolution);
    window.top = Scaled(group.top + 100, resolution);
    window.bottom = Scaled(group.bottom + 100, resolution);
    pclxl_render::Result result = pclxl_render::Render(job, window);
    EXPECT_TRUE(result.ok()) << result.error;
    if (result.pages.size() != 1) {
      ADD_FAILURE() << "pages: " << result.pages.size();
      return {};
    }
    EXPECT_EQ(result.pages[0].resolution, resolution);
    return std::move(result.pages[0]);
  }

  void ExpectModesMatchTheVectorPage(int resolution) {
    for (const Model& model : kModels) {
      SCOPED_TRACE(model.name);
      const std::string vectorJob = Job(model, resolution, 1);
      EXPECT_EQ(Job(model, resolution, 0), vectorJob);
      const std::string rasterJobs[] = {Job(model, resolution, 2), Job(model, resolution, 3)};
      for (const auto& group : resolution > 600 ? kGroups : kWhole) {
        const pclxl_render::Page vector = Rendered(vectorJob, resolution, group);
        ASSERT_GT(vector.width, 0);
        const PageProbe v(vector, resolution);
        // The vector page itself: the geometry of the checks holds.
        std::vector<std::vector<std::array<int, 2>>> glyphs;
        for (const Line& line : kLines) {
          glyphs.push_back(InGroup(line.box, group) ? v.GlyphPixels(line) : std::vector<std::array<int, 2>>());
          if (InGroup(line.box, group)) {
            EXPECT_GT(glyphs.back().size(), size_t(Scaled(Scaled(1200, resolution), resolution))) << line.name;
          }
        }
        for (size_t i = 0; InGroup({0, kLineY[0], 0, kLineY[3]}, group) && i < std::size(kLineY); ++i) {
          const int rows = v.LineRows(kLineY[i]);
          EXPECT_GE(rows, kLineWidths[i]) << "vector line " << kLineWidths[i];
          EXPECT_LE(rows, kLineWidths[i] + 1) << "vector line " << kLineWidths[i];
        }
        if (InGroup(kHatch, group)) {
          EXPECT_TRUE(v.Hatched(kHatch));
        }
        if (InGroup(kXorOverBlack, group)) {
          EXPECT_GT(v.MeanGrey(kXorOverBlack), 250);
          EXPECT_LT(v.MeanGrey(kXorOverPaper), 5);
        }
        for (int mode : {2, 3}) {
          SCOPED_TRACE("render mode " + std::to_string(mode) + ", drawing rows " + std::to_string(group.top) + "-" +
                       std::to_string(group.bottom));
          const pclxl_render::Page page = Rendered(rasterJobs[mode - 2], resolution, group);
          ASSERT_EQ(page.width, vector.width);
          ASSERT_EQ(page.height, vector.height);
          const PageProbe p(page, resolution);
          for (const Fill& fill : kFills) {
            if (InGroup(fill.box, group))
              ExpectColourNear(p.MeanColour(fill.box), v.MeanColour(fill.box), 24, fill.name);
          }
          // The hatch is there, neither solid nor blank.  (Its cell and line width are the
          // brush's own business, not the render mode's.)
          if (InGroup(kHatch, group)) {
            EXPECT_TRUE(p.Hatched(kHatch));
          }
          if (InGroup({0, kPhotoY, 0, kPhotoY + 100}, group)) {
            ExpectColourNear(p.PhotoColour(), v.PhotoColour(), 24, "photograph");
          }
          // Every line of text in its place and of its colour, over the fills as on paper.
          for (size_t i = 0; i < std::size(kLines); ++i) {
            if (InGroup(kLines[i].box, group))
              ExpectColourNear(p.MeanOver(glyphs[i]), v.MeanOver(glyphs[i]), 48, kLines[i].name);
          }
          // Each line as thick as on the vector page.
          for (size_t i = 0; InGroup({0, kLineY[0], 0, kLineY[3]}, group) && i < std::size(kLineY); ++i) {
            EXPECT_NEAR(p.LineRows(kLineY[i]), v.LineRows(kLineY[i]), 1) << "line " << kLineWidths[i];
          }
          // The XOR rectangle inverts what lies beneath it.
          if (InGroup(kXorOverBlack, group)) {
            EXPECT_GT(p.MeanGrey(kXorOverBlack), 230);
            EXPECT_LT(p.MeanGrey(kXorOverPaper), 25);
          }
        }
      }
    }
  }
};

TEST_F(RenderModesPclXlTest, ModesMatchTheVectorPageAt300Dpi) { ExpectModesMatchTheVectorPage(300); }

TEST_F(RenderModesPclXlTest, ModesMatchTheVectorPageAt600Dpi) { ExpectModesMatchTheVectorPage(600); }

TEST_F(RenderModesPclXlTest, ModesMatchTheVectorPageAt1200Dpi) { ExpectModesMatchTheVectorPage(1200); }

}  // namespace

// The renderer itself, on a stream written by hand at 100 dpi: a black rectangle, a white
// XOR rectangle across its edge, a run-length and a delta-row image, and a bitmap character.
namespace {

struct Stream {
  std::string bytes = ") HP-PCL XL;2;1\n";
  Stream& Byte(int v) {
    bytes += char(v & 0xFF);
    return *this;
  }
  Stream& Word(int v) { return Byte(v).Byte(v >> 8); }
  Stream& U8(int v, int id) { return Byte(0xC0).Byte(v).Byte(0xF8).Byte(id); }
  Stream& U16(int v, int id) { return Byte(0xC1).Word(v).Byte(0xF8).Byte(id); }
  Stream& Xy(int x, int y, int id) { return Byte(0xD1).Word(x).Word(y).Byte(0xF8).Byte(id); }
  Stream& Box(int l, int t, int r, int b, int id) {
    return Byte(0xE1).Word(l).Word(t).Word(r).Word(b).Byte(0xF8).Byte(id);
  }
  Stream& Array(const std::vector<int>& values, int id) {
    Byte(0xC8).Byte(0xC1).Word(int(values.size()));
    for (int v : values) Byte(v);
    return Byte(0xF8).Byte(id);
  }
  Stream& Data(const std::vector<int>& values) {
    Byte(0xFA).Word(int(values.size())).Word(0);
    for (int v : values) Byte(v);
    return *this;
  }
  Stream& Op(int tag) { return Byte(tag); }
};

TEST(PclXlRenderTest, DrawsAHandWrittenPage) {
  Stream s;
  s.Xy(100, 100, 0x89).U8(0, 0x86).U8(0, 0x8F).Op(0x41);  // BeginSession, 100 dpi
  s.U8(0, 0x28).U8(0, 0x25).Op(0x43);                     // BeginPage, Letter portrait
  s.U8(1, 0x03).Op(0x6A).U8(0, 0x09).Op(0x63).U8(0, 0x05).Op(0x79).U8(0xF0, 0x2C).Op(0x7B);  // no pen
  s.Op(0x85).Box(10, 10, 60, 40, 0x42).Op(0xA1).Op(0x86);                                    // black rectangle
  s.U8(255, 0x09).Op(0x63).U8(0x5A, 0x2C).Op(0x7B);                                          // white, pattern XOR
  s.Box(40, 20, 80, 30, 0x42).Op(0xA0);                                                      // Rectangle
  s.U8(0xCC, 0x2C).Op(0x7B).U8(0, 0x2D).Op(0x7C);                                            // source copy, opaque
  // Run-length image, 4 x 2 grey pixels drawn 8 x 4.
  s.Xy(100, 100, 0x4C).Op(0x6B);
  s.U8(0, 0x64).U8(2, 0x62).U16(4, 0x6C).U16(2, 0x6B).Xy(8, 4, 0x67).Op(0xB0);
  s.U16(0, 0x6D).U16(2, 0x63).U8(1, 0x65).Op(0xB1).Data({0x03, 0, 64, 128, 192, 0xFD, 200}).Op(0xB2);
  // Delta-row image, 4 x 2 at its size: the second row changes the first's last byte.
  s.Xy(200, 100, 0x4C).Op(0x6B);
  s.U8(0, 0x64).U8(2, 0x62).U16(4, 0x6C).U16(2, 0x6B).Xy(4, 2, 0x67).Op(0xB0);
  s.U16(0, 0x6D).U16(2, 0x63).U8(3, 0x65).Op(0xB1).Data({3, 0, 0x21, 50, 60, 2, 0, 0x03, 90}).Op(0xB2);
  // A bitmap font of one character: an 8 x 4 frame whose top lies 4 rows above the baseline.
  const std::vector<int> name = {'B', '1'};
  s.Array(name, 0xA8).U8(0, 0xA9).Op(0x4F);
  s.U16(14, 0xA7).Op(0x50).Data({0, 0, 0, 14, 0xFE, 0, 0, 1, 0xFF, 0xFF, 0, 0, 0, 0}).Op(0x51);
  s.Array(name, 0xA8).Op(0x52);
  s.U16(65, 0xA2).U16(14, 0xA3).Op(0x53).Data({0, 0, 0, 0, 0, 4, 0, 8, 0, 4, 0xFF, 0x81, 0x81, 0xFF}).Op(0x54);
  s.Array(name, 0xA8).U16(4, 0xA6).U16(14, 0xAA).Op(0x6F);
  s.U8(0, 0x09).Op(0x63).U8(0xF0, 0x2C).Op(0x7B).Xy(300, 200, 0x4C).Op(0x6B).Array({65}, 0xAB).Op(0xA8);
  s.U16(1, 0x31).Op(0x44).Op(0x42);

  const pclxl_render::Result result = pclxl_render::Render(s.bytes);
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.pages.size(), 1u);
  const pclxl_render::Page& page = result.pages[0];
  EXPECT_EQ(page.width, 850);
  EXPECT_EQ(page.height, 1100);
  const struct {
    int x, y, grey;
  } probes[] = {
      {10, 10, 0},     {59, 39, 0},    {60, 35, 255},   {9, 25, 255},                      // the rectangle's edges
      {45, 25, 255},   {70, 25, 0},    {45, 35, 0},                                        // XOR: inverted, only inside
      {100, 100, 0},   {103, 101, 64}, {105, 100, 128}, {107, 101, 192}, {101, 103, 200},  // doubled pixels
      {108, 100, 255}, {200, 100, 0},  {201, 100, 50},  {202, 100, 60},  {203, 100, 0},
      {203, 101, 90},  {201, 101, 50}, {300, 196, 0},   {307, 196, 0},   {303, 197, 255},
      {307, 198, 0},   {303, 199, 0},  {303, 200, 255},
  };
  for (const auto& probe : probes) {
    EXPECT_EQ(page.Grey(probe.x, probe.y), probe.grey) << probe.x << "," << probe.y;
  }
}

}  // namespace
