// A path's lines cut by a clip region, as runs of pixels counted along each line.  Pixel i of
// a line from A to B is the point A + (B - A) x 16i / m (m the larger of |dx| and |dy| in 28.4,
// integer division), taken to the pixel that contains it; a line covers (m + 15) / 16 pixels,
// its end point excluded, so that joined lines do not paint their common pixel twice.  The
// style state handed with each line is where a cosmetic line's style stands at its first pixel:
// the style runs on along the whole path, over what the clip hides too, as the stroke does.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "os/win32k/eng_dash.h"
#include "os/win32k/eng_objects_internal.h"
#include "os/win32k/eng_surface.h"

namespace engobj {

struct Segment {
  POINTFIX a;
  POINTFIX b;
};

struct ClipLineState {
  std::vector<Segment> segments;
  std::vector<RECTL> region;
  size_t nextSegment = 0;
  std::vector<RUN> runs;  // of the segment being handed out
  size_t nextRun = 0;
  Segment current{};
  // The cosmetic style the lines run through (empty when solid), its position in steps where
  // the next segment starts, and the state handed with the segment being handed out.
  engrast::LineStyle style;
  engrast::StyleSteps steps;
  int64_t position = 0;
  LONG currentState = 0;
};

PathObject::PathObject() = default;
PathObject::~PathObject() = default;

namespace {

// The pixel coordinate along one axis of pixel i: floor((a + d x 16i / m) / 16).
struct AxisWalk {
  int64_t a;
  int64_t d;
  int64_t m;
  int64_t At(int64_t i) const {
    int64_t fix = a + static_cast<int64_t>(static_cast<__int128>(d) * 16 * i / m);
    return fix >= 0 ? fix / 16 : -((-fix + 15) / 16);
  }
};

// First i in [0, n] at which the monotone walk reaches v (moving up) or falls to v (moving
// down); n when it never does.
int64_t FirstReaching(const AxisWalk& walk, int64_t n, int64_t v, bool up) {
  int64_t lo = 0, hi = n;
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    int64_t p = walk.At(mid);
    bool reached = up ? p >= v : p <= v;
    if (reached) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// The pixels i in [0, n) whose coordinate lies in [low, high): one interval, the walk being
// monotone.
void AxisRange(const AxisWalk& walk, int64_t n, int64_t low, int64_t high, int64_t& from, int64_t& to) {
  if (walk.d >= 0) {
    from = FirstReaching(walk, n, low, true);
    to = FirstReaching(walk, n, high, true);
  } else {
    from = FirstReaching(walk, n, high - 1, false);
    to = FirstReaching(walk, n, low - 1, false);
  }
}

void RunsOfSegment(const Segment& s, const std::vector<RECTL>& region, std::vector<RUN>& runs) {
  runs.clear();
  int64_t dx = static_cast<int64_t>(s.b.x) - s.a.x;
  int64_t dy = static_cast<int64_t>(s.b.y) - s.a.y;
  int64_t m = std::max(std::llabs(dx), std::llabs(dy));
  // A line of no length has no direction and no pixels; it must not reach the division.
  if (m == 0) return;
  int64_t n = (m + 15) / 16;
  AxisWalk wx{s.a.x, dx, m};
  AxisWalk wy{s.a.y, dy, m};
  std::vector<RUN> pieces;
  for (const RECTL& r : region) {
    int64_t x0, x1, y0, y1;
    AxisRange(wx, n, r.left, r.right, x0, x1);
    AxisRange(wy, n, r.top, r.bottom, y0, y1);
    int64_t from = std::max(x0, y0), to = std::min(x1, y1);
    if (from < to) pieces.push_back({static_cast<LONG>(from), static_cast<LONG>(to - 1)});
  }
  std::sort(pieces.begin(), pieces.end(), [](const RUN& p, const RUN& q) { return p.iStart < q.iStart; });
  for (const RUN& piece : pieces) {
    if (!runs.empty() && piece.iStart <= runs.back().iStop + 1) {
      runs.back().iStop = std::max(runs.back().iStop, piece.iStop);
    } else {
      runs.push_back(piece);
    }
  }
}

// The style state at the segment's first pixel; the position moves on over all its pixels.
LONG StyleAtSegment(ClipLineState& state, const Segment& s) {
  if (state.style.Solid()) return 0;
  const LONG at = engrast::StyleStateOf(state.position, state.steps);
  const int64_t dx = std::llabs(static_cast<int64_t>(s.b.x) - s.a.x);
  const int64_t dy = std::llabs(static_cast<int64_t>(s.b.y) - s.a.y);
  const int64_t pixels = (std::max(dx, dy) + 15) / 16;
  const int64_t period = static_cast<int64_t>(state.style.period) * state.steps.den;
  const int64_t advance = dx >= dy ? state.steps.x : state.steps.y;
  state.position = (state.position + pixels % period * advance) % period;
  return at;
}

// Moves to the next segment that has runs; false at the end of the path.
bool LoadNextSegment(ClipLineState& state) {
  while (state.nextSegment < state.segments.size()) {
    state.current = state.segments[state.nextSegment++];
    state.currentState = StyleAtSegment(state, state.current);
    RunsOfSegment(state.current, state.region, state.runs);
    state.nextRun = 0;
    if (!state.runs.empty()) return true;
  }
  state.runs.clear();
  state.nextRun = 0;
  return false;
}

}  // namespace

}  // namespace engobj

void PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla) {
  engobj::PathObject* path = engobj::AsPath(ppo);
  if (path == nullptr) return;
  path->clipLines.reset();
  auto state = std::unique_ptr<engobj::ClipLineState>(new (std::nothrow) engobj::ClipLineState());
  if (!state) return;
  try {
    RECTL within = {-0x8000000, -0x8000000, 0x7FFFFFF, 0x7FFFFFF};
    if (pso != nullptr && pso->sizlBitmap.cx > 0 && pso->sizlBitmap.cy > 0) {
      within = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    }
    state->region = engobj::ClipRectangles(pco, within);
    // Only a cosmetic line has a style that counts pixels.
    if (pla != nullptr && (pla->fl & LA_GEOMETRIC) == 0) {
      state->style = engrast::LineStyle::Of(pla);
      if (pso == nullptr || !EngHostDeviceStyleSteps(pso->hdev, &state->steps.x, &state->steps.y, &state->steps.den)) {
        state->steps = engrast::StyleSteps{};
      }
      if (!state->style.Solid())
        state->position = engrast::StylePositionOf(pla->elStyleState.l, state->style, state->steps);
    }
    for (const engobj::Polyline& figure : engobj::FlattenPath(*path)) {
      const std::vector<POINTFIX>& p = figure.points;
      for (size_t i = 1; i < p.size(); ++i) state->segments.push_back({p[i - 1], p[i]});
      if (figure.closed && p.size() > 1) state->segments.push_back({p.back(), p.front()});
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  engobj::LoadNextSegment(*state);
  path->clipLines = std::move(state);
}

BOOL PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl) {
  if (pcl == nullptr || cb < offsetof(CLIPLINE, arun)) return FALSE;
  pcl->c = 0;
  pcl->lStyleState = 0;
  engobj::PathObject* path = engobj::AsPath(ppo);
  if (path == nullptr || !path->clipLines) return FALSE;
  engobj::ClipLineState& state = *path->clipLines;
  pcl->ptfxA = state.current.a;
  pcl->ptfxB = state.current.b;
  pcl->lStyleState = state.currentState;
  size_t room = (cb - offsetof(CLIPLINE, arun)) / sizeof(RUN);
  if (room == 0) return FALSE;
  size_t n = std::min(room, state.runs.size() - state.nextRun);
  std::copy_n(state.runs.begin() + state.nextRun, n, pcl->arun);
  pcl->c = static_cast<ULONG>(n);
  state.nextRun += n;
  if (state.nextRun < state.runs.size()) return TRUE;
  return engobj::LoadNextSegment(state) ? TRUE : FALSE;
}
