// Cosmetic styled lines cut into GDI's dashes.
#include "winnt/cosmetic_dashes.h"

#include "winnt/gdi_path.h"

#include <algorithm>
#include <cmath>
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

// The path's figures, curves flattened as GDI flattens them for a cosmetic pen.
void ReadFigures(PATHOBJ* path, std::vector<Figure>* figures) {
  PATHOBJ_vEnumStart(path);
  PATHDATA record{};
  bool startNext = true;
  for (BOOL more = TRUE; more;) {
    more = PATHOBJ_bEnum(path, &record);
    if (record.count == 0 || !record.pptfx) continue;
    if ((record.flags & PD_BEGINSUBPATH) || startNext || figures->empty()) figures->emplace_back();
    Figure& figure = figures->back();
    if (record.flags & PD_BEZIERS) {
      // A record that begins its figure starts with the curve's first point; later records go
      // on from the figure's last point.
      ULONG k = 0;
      if (record.flags & PD_BEGINSUBPATH) figure.points.push_back(record.pptfx[k++]);
      for (; k + 3 <= record.count; k += 3) {
        const POINTFIX start = figure.points.empty() ? record.pptfx[k] : figure.points.back();
        FlattenBezier(start, record.pptfx[k], record.pptfx[k + 1], record.pptfx[k + 2], &figure.points);
      }
    } else {
      figure.points.insert(figure.points.end(), record.pptfx, record.pptfx + record.count);
    }
    if (record.flags & PD_CLOSEFIGURE) figure.closed = true;
    startNext = (record.flags & PD_ENDSUBPATH) != 0;
  }
}

// The part of the line from a to b (28.4) that lies within the window, as parameters of the
// line (0 at a, 1 at b); false when none does.
bool WithinWindow(POINTFIX a, POINTFIX b, const RECTL& window, double* t0, double* t1) {
  *t0 = 0;
  *t1 = 1;
  const double from[2] = {double(a.x), double(a.y)};
  const double delta[2] = {double(b.x) - a.x, double(b.y) - a.y};
  const double low[2] = {double(window.left) * kPixel, double(window.top) * kPixel};
  const double high[2] = {double(window.right) * kPixel, double(window.bottom) * kPixel};
  for (int axis = 0; axis < 2; ++axis) {
    if (delta[axis] == 0) {
      if (from[axis] < low[axis] || from[axis] > high[axis]) return false;
      continue;
    }
    double enter = (low[axis] - from[axis]) / delta[axis];
    double leave = (high[axis] - from[axis]) / delta[axis];
    if (enter > leave) std::swap(enter, leave);
    *t0 = std::max(*t0, enter);
    *t1 = std::min(*t1, leave);
  }
  return *t0 <= *t1;
}

// Walks the style along the figures' lines pixel run by pixel run, as GDI steps a cosmetic
// line: pixel i of a line from a to b lies at a + (b - a) * i / major (major the longer of the
// line's two extents, in pixels), there are ceil(major) of them, and each advances the style
// by the steps of the line's major axis.
class DashWalk {
 public:
  // Dashes are laid only where they may be seen, within the window (pixels); the style steps on
  // through the rest as it would along every pixel.
  DashWalk(const Style& style, const CosmeticStyleSteps& steps, int64_t position, const RECTL& window)
      : style_(style), den_(steps.den), stepX_(steps.x), stepY_(steps.y), position_(position), window_(window) {
    Seek();
  }

  void Line(POINTFIX a, POINTFIX b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t major = std::max(std::llabs(dx), std::llabs(dy));
    if (major == 0) return;
    const int64_t count = (major + kPixel - 1) / kPixel;
    const int64_t advance = std::llabs(dx) >= std::llabs(dy) ? stepX_ : stepY_;
    // A far line's points need more than 64 bits on the way.
    auto pointAt = [&](int64_t pixel) {
      const __int128 along = std::min(pixel * kPixel, major);
      return POINTFIX{FIX(a.x + static_cast<int64_t>(dx * along / major)),
                      FIX(a.y + static_cast<int64_t>(dy * along / major))};
    };
    // The pixels that may lie within the window, a pixel more on either side.
    double t0 = 0, t1 = 0;
    int64_t first = count, end = count;
    if (WithinWindow(a, b, window_, &t0, &t1)) {
      first = std::clamp<int64_t>(int64_t(std::floor(t0 * double(major) / kPixel)) - 1, 0, count);
      end = std::clamp<int64_t>(int64_t(std::ceil(t1 * double(major) / kPixel)) + 2, first, count);
    }
    if (first > 0) Skip(first, advance);
    for (int64_t i = first; i < end;) {
      const int64_t run = std::min(end - i, (entryEnd_ - position_ + advance - 1) / advance);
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
    if (end < count) Skip(count - end, advance);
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

  // Pixels outside the window: the style steps over them, and a dash there is not seen.
  void Skip(int64_t pixels, int64_t advance) {
    Finish();
    position_ = (position_ + pixels % (style_.period * den_) * advance) % (style_.period * den_);
    Seek();
  }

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
  RECTL window_;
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

bool CosmeticRunDashes(const LINEATTRS& line, const CosmeticStyleSteps& steps, LONG state, bool alongX, LONG first,
                       LONG last, const std::function<void(LONG, LONG)>& dash) {
  if (!IsCosmeticStyled(&line) || steps.den <= 0 || steps.x <= 0 || steps.y <= 0) return false;
  const Style style = StyleOf(line);
  if (style.period <= 0) return false;
  const int64_t den = steps.den;
  const int64_t period = style.period * den;
  const int64_t advance = alongX ? steps.x : steps.y;
  // GDI's style state: whole style units in the high word, steps into the unit in the low; a
  // pattern past 65,535 units carries its higher units in the low word as multiples of den.
  const ULONG packed = ULONG(state);
  const int64_t units = int64_t(packed >> 16) + 65536 * (int64_t(packed & 0xFFFF) / den);
  int64_t position =
      (units % style.period * den + int64_t(packed & 0xFFFF) % den + std::max<int64_t>(first, 0) % period * advance) %
      period;
  size_t entry = 0;
  int64_t entryEnd = style.lengths[0] * den;
  while (position >= entryEnd) entryEnd += style.lengths[++entry] * den;
  for (int64_t i = first; i <= last;) {
    // The pixels that start inside this entry.
    const int64_t run = std::min<int64_t>(int64_t(last) - i + 1, (entryEnd - position + advance - 1) / advance);
    if (run > 0 && ((entry % 2) == 0) != style.startGap) dash(LONG(i), LONG(i + run - 1));
    i += run;
    position += run * advance;
    if (position >= period) {
      position %= period;
      entry = 0;
      entryEnd = style.lengths[0] * den;
    }
    while (position >= entryEnd) entryEnd += style.lengths[++entry] * den;
  }
  return true;
}

PATHOBJ* CosmeticDashPath(PATHOBJ* path, LINEATTRS* line, const CosmeticStyleSteps& steps, bool* failed) {
  return CosmeticDashPath(
      path, line, steps,
      RECTL{LONG(INT32_MIN / kPixel), LONG(INT32_MIN / kPixel), LONG(INT32_MAX / kPixel), LONG(INT32_MAX / kPixel)},
      failed);
}

PATHOBJ* CosmeticDashPath(PATHOBJ* path, LINEATTRS* line, const CosmeticStyleSteps& steps, const RECTL& window,
                          bool* failed) {
  *failed = false;
  if (!path || !IsCosmeticStyled(line) || steps.den <= 0 || steps.x <= 0 || steps.y <= 0) return nullptr;
  try {
    const Style style = StyleOf(*line);
    if (style.period <= 0) return nullptr;
    std::vector<Figure> figures;
    ReadFigures(path, &figures);
    // GDI's style state: whole style units in the high word, steps into the unit in the low.
    const ULONG state = ULONG(line->elStyleState.l);
    const int64_t start = int64_t(state >> 16) % style.period * steps.den + int64_t(state & 0xFFFF) % steps.den;
    DashWalk walk(style, steps, start, window);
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
