// Strokes through clips, printed and held against GDI's own drawing of them: the engine's stroke
// of the same path under the same clip, drawn here into a bitmap of the printable area.
//
// Dashed lines, cosmetic and geometric, level, slanted and curved, each across a clip of one to
// five rectangles, print their dashes where GDI lays them on the three languages in the three
// render modes: the style runs on along the whole line behind the clip, and starts again in no
// rectangle.  Lines from the four ends of the coordinate range, cosmetic and wide, under a clip
// and every mix, print in their place.
#include "tests/host/chosen_job.h"
#include "tests/host/crossing_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_surface.h"

namespace {

constexpr int kResolution = 300;
// The device's style steps at 300 dpi: a cosmetic style unit is 1/25 inch.
constexpr LONG kStyleDen = kResolution / 25;

struct Model {
  const char* name;
  const char* data;
  crossing::Language language;
};
const Model kModels[] = {
    {"PCL 5e", TRV_DRIVER_DATA_FILE, crossing::Language::kPcl5e},
    {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, crossing::Language::kPclXl},
    {"PostScript", TRV_DRIVER_DATA_FILE_PS, crossing::Language::kPostScript},
};

// A stroke as the script draws it and the engine draws it for reference.
struct Stroke {
  std::string name;
  std::vector<POINTL> points;
  bool curve = false;
  int width = 1;  // 1: a cosmetic pen
  std::vector<LONG> style;
  std::vector<RECTL> clip;
  MIX mix = 0x0D0D;
  RECTL cell{};  // where the stroke may mark, judged on its own
};

std::string ScriptLine(const Stroke& s) {
  std::string line = "path points=\"";
  for (size_t i = 0; i < s.points.size(); ++i)
    line += (i ? " " : "") + std::to_string(s.points[i].x) + "," + std::to_string(s.points[i].y);
  line += "\"";
  if (s.curve) line += " curve";
  line += " pen=0";
  if (s.width > 1) line += " width=" + std::to_string(s.width);
  if (!s.style.empty()) {
    line += " style=\"";
    for (size_t i = 0; i < s.style.size(); ++i) line += (i ? "," : "") + std::to_string(s.style[i]);
    line += "\"";
  }
  if (s.mix != 0x0D0D) {
    char mix[16];
    std::snprintf(mix, sizeof mix, " mix=0x%04X", unsigned(s.mix));
    line += mix;
  }
  if (!s.clip.empty()) {
    line += " clip=\"";
    for (size_t i = 0; i < s.clip.size(); ++i) {
      const RECTL& r = s.clip[i];
      line += (i ? " " : "") + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
              "," + std::to_string(r.bottom);
    }
    line += "\"";
  }
  return line + "\n";
}

// The printable area as trvhost --verbose tells it, in pixels of the sheet.
struct Printable {
  int width = 0, height = 0, left = 0, top = 0;
};

// A grey bitmap of the printable area, white, that the engine draws into as the device does:
// brush colour 0 is black, the mixes work on the grey levels.
struct Canvas {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  Canvas(LONG cx, LONG cy) {
    const LONG delta = (cx + 3) / 4 * 4;
    bits.assign(size_t(delta) * size_t(cy), 255);
    so.sizlBitmap = {cx, cy};
    so.cjBits = ULONG(bits.size());
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = delta;
    so.iBitmapFormat = BMF_8BPP;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
    // The device's style steps, as its GDIINFO reports them.
    so.hdev = reinterpret_cast<HDEV>(this);
    EngHostSetDeviceStyleSteps(so.hdev, 1, 1, kStyleDen);
  }
  ~Canvas() { EngHostSetDeviceStyleSteps(so.hdev, 0, 0, 0); }
  crossing::Sheet Sheet() const {
    crossing::Sheet sheet{so.sizlBitmap.cx, so.sizlBitmap.cy, {}};
    for (LONG y = 0; y < so.sizlBitmap.cy; ++y)
      sheet.grey.insert(sheet.grey.end(), bits.begin() + y * so.lDelta,
                        bits.begin() + y * so.lDelta + so.sizlBitmap.cx);
    return sheet;
  }
};

struct PathDeleter {
  void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
struct ClipDeleter {
  void operator()(CLIPOBJ* p) const { EngDeleteClip(p); }
};
struct BrushDeleter {
  void operator()(BRUSHOBJ* p) const { EngHostDeleteBrush(p); }
};

FIX Fix(LONG v) { return FIX(std::clamp<int64_t>(int64_t(v) * 16, INT32_MIN, INT32_MAX)); }

// GDI's drawing of the stroke: the engine's, with the line attributes trvhost hands the driver.
void DrawReference(Canvas& canvas, const Stroke& s) {
  std::unique_ptr<PATHOBJ, PathDeleter> path(EngCreatePath());
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < s.points.size(); ++i) rest.push_back({Fix(s.points[i].x), Fix(s.points[i].y)});
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), POINTFIX{Fix(s.points[0].x), Fix(s.points[0].y)}));
  ASSERT_TRUE(s.curve ? PATHOBJ_bPolyBezierTo(path.get(), rest.data(), ULONG(rest.size()))
                      : PATHOBJ_bPolyLineTo(path.get(), rest.data(), ULONG(rest.size())));
  std::unique_ptr<CLIPOBJ, ClipDeleter> clip(EngCreateClip());
  ASSERT_TRUE(EngHostSetClipRegion(clip.get(), s.clip.data(), ULONG(s.clip.size())));
  std::vector<FLOAT_LONG> style(s.style.size());
  LINEATTRS line{};
  for (size_t i = 0; i < s.style.size(); ++i) {
    if (s.width > 1) {
      style[i].e = FLOATL(s.style[i]);
    } else {
      style[i].l = s.style[i];
    }
  }
  if (s.width > 1) {
    line.fl = LA_GEOMETRIC;
    line.elWidth.e = FLOATL(s.width);
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
  } else {
    line.elWidth.l = 1;
  }
  if (!style.empty()) {
    line.fl |= LA_STYLED;
    line.cstyle = ULONG(style.size());
    line.pstyle = style.data();
  }
  std::unique_ptr<BRUSHOBJ, BrushDeleter> pen(EngHostCreateSolidBrush(0));
  POINTL origin{0, 0};
  ASSERT_TRUE(EngStrokePath(&canvas.so, path.get(), s.clip.empty() ? nullptr : clip.get(), nullptr, pen.get(), &origin,
                            &line, s.mix));
}

class StrokesThroughClipsTest : public ChosenJobTest {
 protected:
  // The job's sheets at full resolution, each cut to the printable area.
  std::vector<crossing::Sheet> Printed(const Model& model, int mode, const std::string& script, Printable* printable) {
    settingsData_ = model.data;
    hostOptions_ = " --verbose";
    const std::string devmode =
        ChosenDevMode({"paper=custom", "width=1016", "length=1270", "resolution=" + std::to_string(kResolution),
                       "render-mode=" + std::to_string(mode)});
    const ProgramRun run = Print(devmode, script, model.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    const size_t at = run.stdoutText.find("printable area ");
    EXPECT_NE(at, std::string::npos) << run.stdoutText;
    if (at == std::string::npos) return {};
    std::sscanf(run.stdoutText.c_str() + at, "printable area %d x %d pixels from (%d, %d)", &printable->width,
                &printable->height, &printable->left, &printable->top);
    std::string error;
    const int side = std::max(printable->width + 2 * printable->left, printable->height + 2 * printable->top);
    std::vector<crossing::Sheet> sheets =
        crossing::Read(model.language, run.output, kResolution, side, &error, kResolution);
    EXPECT_TRUE(error.empty()) << error;
    for (crossing::Sheet& sheet : sheets) {
      crossing::Sheet cut{printable->width, printable->height, {}};
      cut.grey.assign(size_t(cut.width) * size_t(cut.height), 255);
      const int columns = std::max(0, std::min(cut.width, sheet.width - printable->left));
      for (int y = 0; y < cut.height && y + printable->top < sheet.height; ++y) {
        const auto from = sheet.grey.begin() + ptrdiff_t(y + printable->top) * sheet.width + printable->left;
        std::copy(from, from + columns, cut.grey.begin() + ptrdiff_t(y) * cut.width);
      }

      sheet = std::move(cut);
    }
    return sheets;
  }

  // Every stroke's cell of the printed page against GDI's drawing: a pixel of the print unlike
  // GDI's within a pixel either way counts; a dash or a gap out of place is tens of them.
  void ExpectAsGdiDraws(const crossing::Sheet& got, const crossing::Sheet& want, const std::vector<Stroke>& strokes,
                        const std::string& where) {
    ASSERT_EQ(got.width, want.width) << where;
    ASSERT_EQ(got.height, want.height) << where;
    // The cell of each alone: the sheets are large and the strokes few.
    auto cut = [](const crossing::Sheet& sheet, const RECTL& cell) {
      const int left = std::max<int>(cell.left, 0), top = std::max<int>(cell.top, 0);
      const int right = std::min<int>(cell.right, sheet.width), bottom = std::min<int>(cell.bottom, sheet.height);
      crossing::Sheet part{std::max(right - left, 0), std::max(bottom - top, 0), {}};
      for (int y = top; y < bottom; ++y) {
        const auto row = sheet.grey.begin() + ptrdiff_t(y) * sheet.width;
        part.grey.insert(part.grey.end(), row + left, row + right);
      }
      return part;
    };
    for (const Stroke& s : strokes) {
      const crossing::Sheet gotCell = cut(got, s.cell), wantCell = cut(want, s.cell);
      const crossing::Region r{0, 0, wantCell.width, wantCell.height};
      const std::vector<uint8_t> unlike = crossing::Unlike(wantCell, gotCell);
      const long count = crossing::CountUnlike(wantCell, unlike, r), ink = crossing::Ink(wantCell, r);
      EXPECT_LE(count, std::max(kAllowedUnlike, ink / 20))
          << where << ": " << s.name << ": " << count << " pixels unlike GDI's (ink " << ink << ")";
    }
  }

  // A curve flattened by the printer strays a pixel further here and there.
  static constexpr long kAllowedUnlike = 10;
};

// The dashed strokes: three shapes in columns, two pens in five clips each in rows.  Each clip's
// rectangles are upright strips over the whole page, so that a banded page meets them in every
// band, each strip a little apart from the next.
std::vector<Stroke> DashedStrokes() {
  struct Pen {
    const char* name;
    int width;
    std::vector<LONG> style;
  };
  const Pen pens[] = {{"cosmetic", 1, {5, 3}}, {"geometric", 6, {40, 25, 10, 25}}};
  const char* shapes[] = {"level", "slanted", "curved"};
  std::vector<Stroke> strokes;
  int row = 0;
  for (const Pen& pen : pens) {
    for (int n = 1; n <= 5; ++n, ++row) {
      for (int column = 0; column < 3; ++column) {
        const LONG x0 = 10 + column * 260, y0 = 20 + row * 105;
        Stroke s;
        s.name = std::string(pen.name) + " " + shapes[column] + " line through " + std::to_string(n) + " rectangle" +
                 (n > 1 ? "s" : "");
        s.width = pen.width;
        s.style = pen.style;
        s.cell = {x0, y0 - 5, x0 + 260, y0 + 110};
        if (column == 0) {
          s.points = {{x0 + 10, y0 + 52}, {x0 + 250, y0 + 52}};
        } else if (column == 1) {
          s.points = {{x0 + 10, y0 + 10}, {x0 + 250, y0 + 95}};
        } else {
          s.points = {{x0 + 10, y0 + 52}, {x0 + 90, y0}, {x0 + 170, y0 + 105}, {x0 + 250, y0 + 52}};
          s.curve = true;
        }
        for (int k = 0; k < n; ++k) {
          const LONG left = n == 1 ? x0 + 30 : x0 + 5 + k * 260 / n + (k * 11) % 17;
          const LONG right = n == 1 ? x0 + 210 : x0 + (k + 1) * 260 / n - 9 - (k * 7) % 13;
          s.clip.push_back({left, 3 * k, right, 1100});
        }
        strokes.push_back(s);
      }
    }
  }
  return strokes;
}

TEST_F(StrokesThroughClipsTest, DashesAcrossClipsOfSeveralRectanglesFallWhereGdiLaysThem) {
  const std::vector<Stroke> strokes = DashedStrokes();
  std::string script = "start-doc name=Dashes\nstart-page\n";
  for (const Stroke& s : strokes) script += ScriptLine(s);
  script += "send-page\nend-doc\n";
  crossing::Sheet gdi;
  for (const Model& model : kModels) {
    for (const int mode : {1, 2, 3}) {
      const std::string where = std::string(model.name) + " mode " + std::to_string(mode);
      Printable printable;
      const std::vector<crossing::Sheet> sheets = Printed(model, mode, script, &printable);
      ASSERT_EQ(sheets.size(), 1u) << where;
      if (gdi.width != printable.width || gdi.height != printable.height) {
        Canvas canvas(printable.width, printable.height);
        for (const Stroke& s : strokes) DrawReference(canvas, s);
        gdi = canvas.Sheet();
      }
      ExpectAsGdiDraws(sheets[0], gdi, strokes, where);
    }
  }
}

// Lines from the four ends of the coordinate range, a cosmetic and a wide pen under each of the
// sixteen mixes, each under a clip and half over a black box, so that every mix shows: each
// prints where GDI draws it.  PostScript paints copies only (the driver says so): there the
// copy alone is held.
TEST_F(StrokesThroughClipsTest, LinesFromTheEndsOfTheRangeUnderAClipLieInPlaceUnderEveryMix) {
  constexpr LONG kFar = 134217727;
  std::vector<Stroke> level, upright;
  for (int mix = 1; mix <= 16; ++mix) {
    for (const int width : {1, 6}) {
      for (const bool fromLow : {true, false}) {
        const int k = ((mix - 1) * 2 + (width > 1)) * 2 + !fromLow;  // 0 to 63
        Stroke s;
        s.mix = MIX((mix << 8) | mix);
        s.width = width;
        s.name = std::string("mix ") + std::to_string(mix) + (width > 1 ? " wide" : " cosmetic") + " line from " +
                 (fromLow ? "the low end" : "the high end");
        // Across: rows 16 pixels apart, clipped to 150-700, ending inside the clip.
        const LONG y = 40 + 16 * k;
        s.points = {{fromLow ? -kFar : kFar, y}, {fromLow ? 550 : 300, y}};
        s.clip = {{150, y - 7, 700, y + 7}};
        s.cell = {100, y - 8, 750, y + 8};
        level.push_back(s);
        // Down: columns 12 pixels apart, clipped to 150-1000.
        const LONG x = 30 + 12 * k;
        s.points = {{x, fromLow ? -kFar : kFar}, {x, fromLow ? 800 : 350}};
        s.clip = {{x - 5, 150, x + 5, 1000}};
        s.cell = {x - 6, 100, x + 6, 1050};
        upright.push_back(s);
      }
    }
  }
  const std::string kBoxes[2] = {"path points=\"150,20 420,20 420,1080 150,1080\" close fill=0\n",
                                 "path points=\"20,150 790,150 790,560 20,560\" close fill=0\n"};
  std::string script = "start-doc name=Far\n";
  for (int page = 0; page < 2; ++page) {
    script += "start-page\n" + kBoxes[page];
    for (const Stroke& s : page == 0 ? level : upright) script += ScriptLine(s);
    script += "send-page\n";
  }
  script += "end-doc\n";
  for (const Model& model : kModels) {
    const bool copiesOnly = model.language == crossing::Language::kPostScript;
    Printable printable;
    const std::vector<crossing::Sheet> sheets = Printed(model, 1, script, &printable);
    ASSERT_EQ(sheets.size(), 2u) << model.name;
    for (int page = 0; page < 2; ++page) {
      const std::vector<Stroke>& strokes = page == 0 ? level : upright;
      Canvas gdi(printable.width, printable.height);
      // The box, as a fill of the printable area's pixels under it.
      const RECTL box = page == 0 ? RECTL{150, 20, 420, 1080} : RECTL{20, 150, 790, 560};
      for (LONG y = box.top; y < box.bottom; ++y)
        std::fill(gdi.bits.begin() + y * gdi.so.lDelta + box.left, gdi.bits.begin() + y * gdi.so.lDelta + box.right,
                  BYTE(0));
      std::vector<Stroke> judged;
      for (const Stroke& s : strokes) {
        DrawReference(gdi, s);
        if (!copiesOnly || s.mix == 0x0D0D) judged.push_back(s);
      }
      ExpectAsGdiDraws(sheets[size_t(page)], gdi.Sheet(), judged,
                       std::string(model.name) + (page == 0 ? " across" : " down"));
    }
  }
}

}  // namespace
