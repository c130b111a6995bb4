// Fixed-point trigonometry of the GL/2 shapes.  All divisions truncate toward zero, as the
// printer-side coordinates of the curves depend on it.
#include "engine/pcl5e/gl2_trigonometry.h"

#include "engine/pcl5e/pcl5e.h"

#include <algorithm>
#include <cstdlib>

namespace {

// sin(k degrees) x 65536 for k = 0 to 89, truncated (a few entries rounded); entry 90 holds 0
// and counts as 65536 where it is used.
constexpr int32_t kSine[91] = {
    0,     1143,  2287,  3429,  4571,  5711,  6850,  7986,  9120,  10252, 11380, 12504, 13625, 14742, 15854, 16961,
    18064, 19160, 20251, 21336, 22414, 23486, 24550, 25606, 26655, 27696, 28729, 29752, 30767, 31772, 32768, 33753,
    34728, 35693, 36647, 37589, 38521, 39440, 40348, 41243, 42125, 42995, 43852, 44695, 45525, 46341, 47142, 47930,
    48702, 49460, 50203, 50931, 51643, 52339, 53019, 53684, 54331, 54963, 55577, 56175, 56755, 57319, 57864, 58393,
    58903, 59395, 59870, 60326, 60764, 61183, 61583, 61965, 62328, 62672, 62997, 63303, 63589, 63856, 64103, 64332,
    64540, 64729, 64898, 65047, 65177, 65286, 65376, 65446, 65496, 65526, 0,
};

// atan(k / 100) in hundredths of a degree, truncated, for k = 0 to 100.
constexpr int32_t kArcTangent[101] = {
    0,    57,   114,  171,  229,  286,  343,  400,  457,  514,  571,  627,  684,  740,  796,  853,  909,
    964,  1020, 1075, 1130, 1185, 1240, 1295, 1349, 1403, 1457, 1510, 1564, 1617, 1669, 1722, 1774, 1826,
    1877, 1929, 1979, 2030, 2080, 2130, 2180, 2229, 2278, 2326, 2374, 2422, 2470, 2517, 2564, 2610, 2656,
    2702, 2747, 2792, 2836, 2881, 2924, 2968, 3011, 3054, 3096, 3138, 3179, 3221, 3261, 3302, 3342, 3382,
    3421, 3460, 3499, 3537, 3575, 3612, 3650, 3686, 3723, 3759, 3795, 3830, 3865, 3900, 3935, 3969, 4003,
    4036, 4069, 4102, 4134, 4166, 4198, 4230, 4261, 4292, 4322, 4353, 4383, 4412, 4442, 4471, 4500,
};

constexpr int32_t kFullCircle = 3600;
// The scale of the sine table. PclSine halves its result, so callers see 1.0 as 32768.
constexpr int32_t kOne = 65536;

// C++ remainders keep the sign of the dividend, so a negative angle needs a turn added: -10 gives
// 3590.
int32_t wrapAngle(int32_t angle) {
  int32_t wrapped = angle % kFullCircle;
  return wrapped < 0 ? wrapped + kFullCircle : wrapped;
}

// Points hold 16-bit coordinates; a far-off value sticks at the limit instead of wrapping round to
// the other side.
int16_t clamp16(int64_t value) { return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

}  // namespace

// Folds the angle into the first quarter turn, interpolates between two whole-degree entries and
// puts the sign back. For 305 the entries are 32768 and 33753; five tenths of the difference add
// 492, and half of 33260 is 16630.
int32_t PclSine(int32_t angle) {
  int32_t b = wrapAngle(angle);
  const int32_t quadrant = b / 900;
  if (quadrant == 1) b = 1800 - b;
  if (quadrant == 2) b = b - 1800;
  if (quadrant == 3) b = kFullCircle - b;
  const int32_t i = b / 10;
  int32_t t0 = kSine[i];
  int32_t t1 = 0;
  // From 89 degrees up the next entry would be the 0 stored for 90 or lie past the table, so 65536
  // stands in. At exactly 900 t0 is that 0 and is replaced too, giving 32768.
  if (b >= 890) {
    t1 = kOne;
    if (t0 == 0) t0 = kOne;
  } else {
    t1 = kSine[i + 1];
  }
  const int32_t value = (t0 + (b % 10) * (t1 - t0) / 10) / 2;
  return quadrant >= 2 ? -value : value;
}

int32_t PclCosine(int32_t angle) { return PclSine(angle + 900); }

// Divides the shorter side by the longer, so the table need only reach 45 degrees, then places the
// angle by the signs. For (300, -400) the ratio is 750, entry 75 gives 368, and as y is the longer
// side the result is 900 - 368 = 532. A null vector gives 0.
int32_t PclArcTangent(int32_t x, int32_t y) {
  const int64_t c = -int64_t(y);
  if (x == 0) return c < 0 ? 2700 : c > 0 ? 900 : 0;
  if (c == 0) return x > 0 ? 0 : 1800;
  const int64_t u = std::llabs(int64_t(x));
  const int64_t v = std::llabs(c);
  const int32_t e = int32_t(std::min(u, v) * 1000 / std::max(u, v));
  // Splits the ratio in thousandths into the nearest table entry and a rest of -5 to 4: 333
  // becomes entry 33 and rest 3. At ratio 1000 the rest is 0 and below 5 it is not negative, so
  // neither neighbour read below leaves the table.
  const int32_t f = (e + 5) / 10;
  const int32_t g = (e + 5) % 10 - 5;
  int32_t d = 0;
  if (g > 0) d = (kArcTangent[f + 1] - kArcTangent[f]) * g / 10;
  if (g < 0) d = (kArcTangent[f] - kArcTangent[f - 1]) * g / 10;
  int32_t h = (kArcTangent[f] + d) / 10;
  if (u < v) h = 900 - h;
  if (x > 0 && c > 0) return h % kFullCircle;
  if (x < 0 && c > 0) return (1800 - h) % kFullCircle;
  if (x < 0) return (1800 + h) % kFullCircle;
  // Without the remainder, an h of 0 would give 3600, outside the promised range.
  return (kFullCircle - h) % kFullCircle;
}

GPclArcSegments PclArcSegments(int32_t start, int32_t end) {
  // A negative sweep runs through angle 0 and gets a turn added. Equal angles give no segments; a
  // whole turn must come as end = start + 3600.
  int32_t sweep = int16_t(end - start);
  if (sweep < 0) sweep = int16_t(sweep + kFullCircle);
  GPclArcSegments segments;
  // Rounds up, so that no piece exceeds 900: a sweep of 1000 becomes two pieces of 500.
  segments.count = (sweep + 899) / 900;
  segments.piece = segments.count > 0 ? sweep / segments.count : 1;
  const int32_t quarter = segments.piece / 4;
  const int32_t cosine = PclCosine(quarter);
  // The cosine of at most a quarter of a quarter turn is never 0.
  segments.handle = cosine ? PclSine(quarter) * 20000 / cosine / 3 : 0;
  return segments;
}

int32_t PclArcBezierPoints(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t end, GPoint16* points,
                           int32_t capacity) {
  const GPclArcSegments segments = PclArcSegments(start, end);
  const int32_t count = 3 * segments.count + 1;
  // Tested before the first write, so a caller that gets 0 finds its array untouched.
  if (segments.count < 0 || count > capacity) return 0;
  const int64_t k = segments.handle;
  const int64_t handleX = int64_t(rx) * k / 5000;
  const int64_t handleY = int64_t(ry) * k / 5000;
  // The negative divisor turns the upward y of the angles into the downward y of the device.
  auto onArc = [&](int32_t angle) {
    return GPoint16{clamp16(cx + int64_t(rx) * PclCosine(angle) / 32767),
                    clamp16(cy + int64_t(ry) * PclSine(angle) / -32767)};
  };
  int32_t angle = end;
  GPoint16 point = onArc(angle);
  int32_t written = 0;
  points[written++] = point;
  for (int32_t i = 0; i < segments.count; ++i) {
    int32_t next = angle - segments.piece;
    if (next < 0) next += kFullCircle;
    // The control points lie on the tangents at both ends, in the direction of falling angle. With
    // centre (0, 0), radii 100 and angles 0 to 900, the handle is 2761 and its length 55: the
    // points are (0, -100), (55, -100), (100, -55) and (100, 0).
    const GPoint16 first{clamp16(point.x + PclSine(angle) * handleX / 32767),
                         clamp16(point.y + PclCosine(angle) * handleY / 32767)};
    const GPoint16 after = onArc(next);
    const GPoint16 second{clamp16(after.x + -handleX * PclSine(next) / 32767),
                          clamp16(after.y + -handleY * PclCosine(next) / 32767)};
    points[written++] = first;
    points[written++] = second;
    points[written++] = after;
    point = after;
    angle = next;
  }
  return written;
}

// The arc runs counter-clockwise from p to q, or from q to p when direction is not 0.
// PclArcBezierPoints writes it from its end backwards; only direction 1 turns the list round.
int32_t GPcl5e::ArcToBezier(const GRect& rectangle, GPoint16 p, GPoint16 q, int32_t direction, GPoint16* points,
                            int32_t capacity) {
  const int32_t cx = (rectangle.left + rectangle.right) / 2;
  const int32_t cy = (rectangle.top + rectangle.bottom) / 2;
  const int32_t rx = (rectangle.right - rectangle.left) / 2;
  const int32_t ry = (rectangle.bottom - rectangle.top) / 2;
  const GPoint16 s = direction != 0 ? q : p;
  const GPoint16 e = direction != 0 ? p : q;
  // Angles are taken on the circle the ellipse is a stretched copy of.
  auto circular = [&](GPoint16 point, int64_t* x, int64_t* y) {
    *x = point.x - cx;
    *y = point.y - cy;
    // Stretches the shorter axis to the longer one. With radii 200 and 100, the offset (120, -80)
    // becomes (120, -160), whose angle is 532.
    if (ry < rx && ry != 0)
      *y = rx * *y / ry;
    else if (rx != 0)
      *x = ry * *x / rx;
  };
  int64_t x = 0;
  int64_t y = 0;
  circular(s, &x, &y);
  const int32_t start = PclArcTangent(int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                                      int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
  // Identical points mean the whole ellipse: four segments, thus 13 points.
  int32_t end = start + kFullCircle;
  if (p.x != q.x || p.y != q.y) {
    circular(e, &x, &y);
    end = PclArcTangent(int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                        int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
  }
  const int32_t count = PclArcBezierPoints(cx, cy, rx, ry, start, end, points, capacity);
  // A Bezier curve read backwards is the same curve, so reversing the whole list keeps the control
  // points in their right places.
  if (direction == 1) std::reverse(points, points + count);
  return count;
}
