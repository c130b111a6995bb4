// Printable-area media from paper sizes, margins, resolutions and orientations.
#include "engine/graphics/print_area.h"

#include "engine/core/value_attribute.h"
#include "engine/graphics/margin_pool.h"

#include <algorithm>
#include <new>

namespace {

// Works out a printer medium in dots from a paper size, margins and a resolution. Settings are
// narrowed step by step: one entry point reads the resolution, the next the orientation, and both
// end in MakePrintableMedia. There the margins are looked up in their own unit, scaled to dots by
// the same route as the paper, and taken off it. Arithmetic is done in wider integers and clamped,
// because the medium holds 16-bit sizes.
constexpr uint32_t kLargestDots = 32767;

// Margins as a width-height pair in one unit; negative margins from the data file are taken
// as none rather than as huge unsigned distances.
struct MarginPair {
  uint32_t x = 0;
  uint32_t y = 0;
};

// The clamp to 0 comes before the cast, which would otherwise turn -1 into 4294967295.
MarginPair pairOf(int32_t x, int32_t y) {
  return MarginPair{static_cast<uint32_t>(std::max(x, 0)), static_cast<uint32_t>(std::max(y, 0))};
}

// The unit travels with the distances because the two margin sources use different ones. The
// default is the unit of the pool's values.
struct Margins {
  int32_t unit = kMediaUnitMicrometre;
  MarginPair topLeft;
  MarginPair bottomRight;
};

// Gives the index of an orientation's group of four values within a margin set, or -1 when there
// is no such group.
int orientationSlot(int32_t orientation) {
  switch (orientation) {
    case 0:
      return 0;
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return -1;
  }
}

// A null container gives null, so callers can chain lookups and test just the values at the end.
const GValueAttribute* findValue(const MPersistentObject* within, int32_t key) {
  if (!within) return nullptr;
  return DynCast<GValueAttribute>(within->FindByKey(key));
}

Margins marginsFrom(const MPersistentObject* source, int32_t orientation) {
  Margins margins;
  if (!source) return margins;
  // The pool takes precedence: once one is found, the single margins are not consulted, even if
  // the pool has no set or the orientation no slot. The margins are then zero.
  if (const GMarginPool* pool = DynCast<GMarginPool>(source->FindByKey(keys::printer::kMarginPool))) {
    const int32_t* set = pool->GetMarginSet(0);
    int slot = orientationSlot(orientation);
    if (!set || slot < 0) return margins;
    // Four values per orientation, in the order left, top, right, bottom. For 180 the slot is 2,
    // so the values at 8 to 11 of the set are used.
    const int32_t* values = set + 4 * slot;
    margins.topLeft = pairOf(values[0], values[1]);
    margins.bottomRight = pairOf(values[2], values[3]);
    return margins;
  }
  const MPersistentObject* single = source->FindByKey(keys::printer::kSingleMargins);
  const GValueAttribute* left = findValue(single, keys::printer::kLeftMargin);
  const GValueAttribute* top = findValue(single, keys::printer::kTopMargin);
  const GValueAttribute* right = findValue(single, keys::printer::kRightMargin);
  const GValueAttribute* bottom = findValue(single, keys::printer::kBottomMargin);
  // The single margins count only as a complete group; with one of them absent the result is zero
  // margins, not a mixture. The orientation plays no part in this branch.
  if (!left || !top || !right || !bottom) return margins;
  margins.unit = kMediaUnitTenThousandthInch;
  margins.topLeft = pairOf(left->GetValue(), top->GetValue());
  margins.bottomRight = pairOf(right->GetValue(), bottom->GetValue());
  return margins;
}

// Scaled to dots exactly as paper sizes are.
GUnitSize dotsOf(int32_t unit, MarginPair pair, uint16_t resolutionX, uint16_t resolutionY) {
  // The margin pair is dressed up as a paper size just to use its scaling, so margins and paper
  // are converted and rounded alike.
  GCustomMediaSize margin(0, RWCString(), unit, pair.x, pair.y);
  return margin.GetScaledSize(resolutionX, resolutionY);
}

int16_t clampDots(uint32_t dots) { return static_cast<int16_t>(std::min(dots, kLargestDots)); }

// Two margins may together exceed the paper, so the difference is taken in 32 bits and held at 0:
// 100 - 80 - 50 gives 0, not -30.
int16_t remainder(int16_t whole, int16_t first, int16_t second) {
  int32_t left = int32_t(whole) - first - second;
  return static_cast<int16_t>(std::max(left, 0));
}

}  // namespace

GMedia* MakePrintableMedia(const GCustomMediaSize& size, const MPersistentObject* margins, uint16_t resolutionX,
                           uint16_t resolutionY, int32_t orientation) {
  Margins found = marginsFrom(margins, orientation);
  GUnitSize paper = size.GetScaledSize(resolutionX, resolutionY);
  // Only the paper is turned. A paper of 5100 by 6600 dots becomes 6600 by 5100 at 90, and the
  // margins are then applied as they were found.
  if (orientation == 90 || orientation == 270) std::swap(paper.width, paper.height);
  GUnitSize origin = dotsOf(found.unit, found.topLeft, resolutionX, resolutionY);
  GUnitSize far = dotsOf(found.unit, found.bottomRight, resolutionX, resolutionY);
  // The paper is clamped before the margins come off, so the printable size agrees with the stored
  // paper size: 40000 dots are held at 32767, and margins of 100 on both sides leave 32567.
  GPoint16 paperSize{clampDots(paper.width), clampDots(paper.height)};
  GPoint16 originDots{clampDots(origin.width), clampDots(origin.height)};
  GPoint16 printable{remainder(paperSize.x, originDots.x, clampDots(far.width)),
                     remainder(paperSize.y, originDots.y, clampDots(far.height))};
  return new (std::nothrow) GMedia(size.GetName(), paperSize, printable, originDots, orientation, size.GetId(),
                                   resolutionX, resolutionY, keys::printer::kMedia, 0, nullptr, nullptr);
}

GMedia* MakePrintableMediaForResolution(const GCustomMediaSize& size, const MPersistentObject* settings,
                                        const MPersistentObject* margins, uint16_t resolutionX, uint16_t resolutionY) {
  const GValueAttribute* orientation = findValue(settings, keys::document::kOrientation);
  return MakePrintableMedia(size, margins, resolutionX, resolutionY, orientation ? orientation->GetValue() : 0);
}

GMedia* MakePrintableMediaFromSettings(const GCustomMediaSize& size, const MPersistentObject* settings,
                                       const MPersistentObject* margins) {
  const MPersistentObject* resolution = settings ? settings->FindByKey(keys::document::kResolution) : nullptr;
  const GValueAttribute* x = findValue(resolution, keys::resolution::kX);
  const GValueAttribute* y = findValue(resolution, keys::resolution::kY);
  // The sign is tested before the casts to uint16_t, in which -1 would become 65535 dots.
  if (!x || !y || x->GetValue() <= 0 || y->GetValue() <= 0) return nullptr;
  return MakePrintableMediaForResolution(size, settings, margins, static_cast<uint16_t>(x->GetValue()),
                                         static_cast<uint16_t>(y->GetValue()));
}
