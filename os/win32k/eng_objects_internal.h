// What the engine keeps behind the public drawing objects.  Each object the engine hands out is
// one of these, registered while it lives, so that a pointer a driver passes back is checked
// before its hidden part is read; a driver's own copy of a public record has no hidden part.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "os/win32k/eng_font_objects.h"

namespace engobj {

// Addresses of the live objects of one kind, in parts by address, each with its own lock on a
// cache line of its own: a driver hands its objects back on every call (a string and its font
// for each glyph run), and jobs printing on threads at once, each with objects of its own,
// then seldom meet on the same lock.
class LiveSet {
 public:
  void Add(const void* p) {
    Part& part = PartOf(p);
    std::lock_guard<std::mutex> hold(part.lock);
    part.live.insert(p);
  }
  void Remove(const void* p) {
    Part& part = PartOf(p);
    std::lock_guard<std::mutex> hold(part.lock);
    part.live.erase(p);
  }
  bool Has(const void* p) {
    if (p == nullptr) return false;
    Part& part = PartOf(p);
    std::lock_guard<std::mutex> hold(part.lock);
    return part.live.count(p) != 0;
  }

 private:
  static constexpr int kPartBits = 6;
  struct alignas(64) Part {
    std::mutex lock;
    std::unordered_set<const void*> live;
  };
  Part& PartOf(const void* p) {
    const uint64_t hash = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 4) * 0x9E3779B97F4A7C15ull;
    return parts_[hash >> (64 - kPartBits)];
  }
  Part parts_[1 << kPartBits];
};

// ---------------------------------------------------------------------------------------------
// Paths

struct PathRecord {
  FLONG flags;  // PD_BEGINSUBPATH, PD_BEZIERS, PD_CLOSEFIGURE as built; PD_ENDSUBPATH is derived
  uint32_t first;
  uint32_t count;
};

// A polyline in 28.4 with the figure's closing flag, the form every consumer of curves uses.
struct Polyline {
  std::vector<POINTFIX> points;
  bool closed = false;
};

struct ClipLineState;

struct PathObject : PATHOBJ {
  std::vector<POINTFIX> points;
  std::vector<PathRecord> records;
  bool figureOpen = false;
  bool kindPending = false;  // the open figure holds only its start point so far
  size_t figureStart = 0;    // index of the open figure's first record
  POINTFIX current{0, 0};
  size_t enumNext = 0;
  std::unique_ptr<ClipLineState> clipLines;
  PathObject();
  ~PathObject();
};

PathObject* AsPath(PATHOBJ* ppo);
// The path's figures with curves flattened to lines.
std::vector<Polyline> FlattenPath(PathObject& path);
void AppendRectangle(PathObject& path, const RECTL& rcl);

// ---------------------------------------------------------------------------------------------
// Clip regions

struct ClipObject : CLIPOBJ {
  std::vector<RECTL> region;  // the complex region's rectangles, top to bottom
  std::vector<RECTL> enumRects;
  size_t enumNext = 0;
};

ClipObject* AsClip(CLIPOBJ* pco);
// The rectangles a clip object stands for, cut to its bounds, top to bottom.  A trivial or
// missing clip gives the whole of within; every answer is cut to within.
std::vector<RECTL> ClipRectangles(CLIPOBJ* pco, const RECTL& within);

// ---------------------------------------------------------------------------------------------
// Brushes and translations

enum class BrushKind { Solid, Hatch, Pattern };

struct BrushObject : BRUSHOBJ {
  BrushKind kind = BrushKind::Solid;
  ULONG hatch = 0;
  ULONG fore = 0;
  ULONG back = 0;
  SURFOBJ* pattern = nullptr;
  HSURF ownPattern = nullptr;      // the pattern's bitmap when the brush made it (halftones)
  XLATEOBJ* xlate = nullptr;       // the caller's, for pattern brushes
  XLATEOBJ* hatchXlate = nullptr;  // our own two-colour table, for hatch brushes
  SURFOBJ* target = nullptr;
  PVOID pending = nullptr;  // allocated during a realisation, adopted when it succeeds
  bool realising = false;
};

BrushObject* AsBrush(BRUSHOBJ* pbo);
// The 8 x 8 one-bit image of a hatch style, one byte a row, most significant bit leftmost.
const BYTE* HatchRows(ULONG iHatch);

struct XlateObject : XLATEOBJ {
  std::vector<ULONG> table;
};

XlateObject* AsXlate(XLATEOBJ* pxlo);

}  // namespace engobj
