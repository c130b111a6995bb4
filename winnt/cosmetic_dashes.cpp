// Cosmetic styled lines cut into GDI's dashes.
#include "winnt/cosmetic_dashes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// A style entry longer than this is cut, as the printers' dash lengths are.
constexpr int64_t kLongestEntry = 32767;
// 28.4 fixed point: one pixel.
constexpr int64_t kPixel = 16;

struct Style {
  std::vector<int64_t> lengths;  // style units, an even count: on, off, on, ...
  int64_t period = 0;
  bool startGap = false;
};

Style StyleOf(const LINEATTRS& line) {
  Style style;
  for (ULONG i = 0; i < line.cstyle; ++i)
    style.lengths.push_back(std::clamp<int64_t>(line.pstyle[i].l, 0, kLongestEntry));
  // An odd array runs twice, so that on and off take turns through the whole pattern.
  if (style.lengths.size() % 2 != 0) {
    const std::vector<int64_t> once = style.lengths;
    style.lengths.insert(style.lengths.end(), once.begin(), once.end());
  }
  for (int64_t v : style.lengths) style.period += v;
  style.startGap = (line.fl & LA_STARTGAP) != 0;
  return style;
}

struct Figure {
  std::vector<POINTFIX> points;
  bool closed = false;
};

// The path's figures, or false when it holds curves (flattening is GDI's; the caller keeps the
// pen's own dashes for those).
bool ReadFigures(PATHOBJ* path, std::vector<Figure>* figures) {
  PATHOBJ_vEnumStart(path);
  PATHDATA record{};
  bool startNext = true;
  for (BOOL more = TRUE; more;) {
    more = PATHOBJ_bEnum(path, &record);
    if (record.count == 0 || !record.pptfx) continue;
    if (record.flags & PD_BEZIERS) return false;
    if ((record.flags & PD_BEGINSUBPATH) || startNext || figures->empty()) figures->emplace_back();
    Figure& figure = figures->back();
    figure.points.insert(figure.points.end(), record.pptfx, record.pptfx + record.count);
    if (record.flags & PD_CLOSEFIGURE) figure.closed = true;
    startNext = (record.flags & PD_ENDSUBPATH) != 0;
  }
  return true;
}

// Walks the style along the figures' lines pixel run by pixel run, as GDI steps a cosmetic
// line: pixel i of a line from a to b lies at a + (b - a) * i / major (major the longer of the
// line's two extents, in pixels), there are ceil(major) of them, and each advances the style
// by the steps of the line's major axis.
class DashWalk {
 public:
  DashWalk(const Style& style, const CosmeticStyleSteps& steps, int64_t position)
      : style_(style), den_(steps.den), stepX_(steps.x), stepY_(steps.y), position_(position) {
    Seek();
  }

  void Line(POINTFIX a, POINTFIX b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t major = std::max(std::llabs(dx), std::llabs(dy));
    if (major == 0) return;
    const int64_t count = (major + kPixel - 1) / kPixel;
    const int64_t advance = std::llabs(dx) >= std::llabs(dy) ? stepX_ : stepY_;
    auto pointAt = [&](int64_t pixel) {
      const int64_t along = std::min(pixel * kPixel, major);
      return POINTFIX{FIX(a.x + dx * along / major), FIX(a.y + dy * along / major)};
    };
    for (int64_t i = 0; i < count;) {
      const int64_t run = std::min(count - i, (entryEnd_ - position_ + advance - 1) / advance);
      if (run > 0) {
        if (On()) {
          if (dash_.empty()) dash_.push_back(pointAt(i));
          dash_.push_back(pointAt(i + run));
        } else {
          Finish();
        }
      }
      i += run;
      position_ += run * advance;
      Next();
    }
  }

  // A figure's end ends its dash; the style runs on into the next figure.
  void Finish() {
    if (dash_.size() > 1) dashes_.push_back(std::move(dash_));
    dash_.clear();
  }

  const std::vector<std::vector<POINTFIX>>& Dashes() const { return dashes_; }
  int64_t Position() const { return position_; }

 private:
  bool On() const { return ((entry_ % 2) == 0) != style_.startGap; }

  void Seek() {
    position_ %= style_.period * den_;
    entry_ = 0;
    entryEnd_ = style_.lengths[0] * den_;
    Next();
  }

  void Next() {
    if (position_ >= style_.period * den_) {
      Seek();
      return;
    }
    while (position_ >= entryEnd_) {
      entry_ = (entry_ + 1) % style_.lengths.size();
      entryEnd_ += style_.lengths[entry_] * den_;
    }
  }

  const Style& style_;
  int64_t den_;
  int64_t stepX_;
  int64_t stepY_;
  int64_t position_;
  size_t entry_ = 0;
  int64_t entryEnd_ = 0;
  std::vector<POINTFIX> dash_;
  std::vector<std::vector<POINTFIX>> dashes_;
};

}  // namespace

bool IsCosmeticStyled(const LINEATTRS* line) {
  return line && (line->fl & LA_GEOMETRIC) == 0 && (line->fl & LA_ALTERNATE) == 0 && (line->fl & LA_STYLED) != 0 &&
         line->cstyle > 0 && line->pstyle;
}

PATHOBJ* CosmeticDashPath(PATHOBJ* path, LINEATTRS* line, const CosmeticStyleSteps& steps, bool* failed) {
  *failed = false;
  if (!path || !IsCosmeticStyled(line) || steps.den <= 0 || steps.x <= 0 || steps.y <= 0) return nullptr;
  try {
    const Style style = StyleOf(*line);
    if (style.period <= 0) return nullptr;
    std::vector<Figure> figures;
    if (!ReadFigures(path, &figures)) return nullptr;
    // GDI's style state: whole style units in the high word, steps into the unit in the low.
    const ULONG state = ULONG(line->elStyleState.l);
    const int64_t start = int64_t(state >> 16) % style.period * steps.den + int64_t(state & 0xFFFF) % steps.den;
    DashWalk walk(style, steps, start);
    for (const Figure& figure : figures) {
      const std::vector<POINTFIX>& p = figure.points;
      for (size_t i = 1; i < p.size(); ++i) walk.Line(p[i - 1], p[i]);
      if (figure.closed && p.size() > 1) walk.Line(p.back(), p.front());
      walk.Finish();
    }
    const int64_t position = walk.Position();
    const int64_t units = position / steps.den;
    line->elStyleState.l = LONG((ULONG(units & 0xFFFF) << 16) | ULONG(position % steps.den));
    PATHOBJ* out = EngCreatePath();
    if (!out) {
      *failed = true;
      return nullptr;
    }
    for (const std::vector<POINTFIX>& dash : walk.Dashes()) {
      std::vector<POINTFIX> rest(dash.begin() + 1, dash.end());
      if (!PATHOBJ_bMoveTo(out, dash.front()) || !PATHOBJ_bPolyLineTo(out, rest.data(), ULONG(rest.size()))) {
        EngDeletePath(out);
        *failed = true;
        return nullptr;
      }
    }
    return out;
  } catch (const std::bad_alloc&) {
    *failed = true;
    return nullptr;
  }
}
