// The one rule a TrueType composite glyph meets before anything follows its components: the
// engine's glyph preparation, merge and downloads, and the host's rasteriser all ask it, so a
// glyph one of them refuses is refused by all and the page shows the same wherever it is drawn.
// It stands here, below both the engine and the host layer, because both include this folder.
//
// A composite names other glyphs, which may be composites again.  Followed naively, a chain of
// thousands of composites exhausts a stack, a composite naming itself never ends, and a few
// composites that each name the same part many times expand to millions of component instances
// from a font of a few kilobytes (ten names over three levels is a thousand instances, forty
// over eight six trillion).  The rule bounds all three, and its own walk reads each distinct
// glyph once, so asking costs no more than the glyphs the composite names.  A walk told the
// points of each simple glyph bounds the points of the whole expanded outline too: a composite
// of a thousand instances of a 200-point part is 200,000 points, more than a printer's
// interpreter builds.
#pragma once

#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace composite_rule {

// Composites nest this many levels at most: the levels of components below a glyph, 0 for a
// simple glyph and for a composite that names no component.
constexpr int kMaxDepth = 8;
// A glyph expands to this many glyph instances at most, itself and every component instance
// counted as often as it is named.  Real fonts stay far below (an accented letter is three, a
// CJK ideograph built of radicals a few dozen); every consumer's cost follows this count.
constexpr uint32_t kMostInstances = 1024;
// A glyph's expanded outline holds this many points at most, every instance's points counted.
// Real glyphs stay far below (a CJK ideograph of radicals has a few thousand); a PostScript
// interpreter takes a glyph of 32,000 points and fails on one of 65,000.  (A PCL XL character
// holds at most 64 KB: a merged glyph longer than that is refused with its font named.)
constexpr uint32_t kMostPoints = 32000;

// Walks the composite graph below one glyph.  `ComponentsOf` is called once for each distinct
// glyph met, as `void(uint32_t glyph, std::vector<uint32_t>* components)`, and fills the glyphs
// the glyph names in order (none for a simple glyph or one that cannot be read); called as
// `void(uint32_t glyph, std::vector<uint32_t>* components, uint32_t* points)` where it takes
// three arguments, it also tells a simple glyph's points, which the rule then bounds.
template <typename ComponentsOf>
class Walk {
 public:
  explicit Walk(const ComponentsOf& componentsOf) : componentsOf_(componentsOf) {}

  // True when the glyph nests within kMaxDepth, leads back to no glyph above it, expands to no
  // more than kMostInstances instances and, where points are told, to no more than kMostPoints.
  bool Within(uint32_t glyph) { return !Beyond(Visit(glyph, 0)); }

 private:
  struct Found {
    int levels = 0;
    uint32_t instances = 1;
    uint32_t points = 0;
  };
  // Answered for a glyph past any limit, and held for one still being walked, so that a
  // component leading back to it ends the walk.
  static constexpr Found kBeyond{kMaxDepth + 1, kMostInstances + 1, kMostPoints + 1};

  static bool Beyond(const Found& found) {
    return found.levels > kMaxDepth || found.instances > kMostInstances || found.points > kMostPoints;
  }

  // The depth bounds the recursion whatever the font says.
  Found Visit(uint32_t glyph, int depth) {
    if (depth > kMaxDepth) return kBeyond;
    const auto known = known_.find(glyph);
    if (known != known_.end()) return known->second;
    known_[glyph] = kBeyond;
    std::vector<uint32_t> components;
    Found found;
    if constexpr (std::is_invocable_v<const ComponentsOf&, uint32_t, std::vector<uint32_t>*, uint32_t*>) {
      componentsOf_(glyph, &components, &found.points);
      if (Beyond(found)) return kBeyond;
    } else {
      componentsOf_(glyph, &components);
    }
    for (uint32_t component : components) {
      const Found below = Visit(component, depth + 1);
      if (Beyond(below)) return kBeyond;
      found.levels = below.levels + 1 > found.levels ? below.levels + 1 : found.levels;
      // Both terms are within their caps, so the sums cannot wrap.
      found.instances += below.instances;
      found.points += below.points;
      if (Beyond(found)) return kBeyond;
    }
    return known_[glyph] = found;
  }

  const ComponentsOf& componentsOf_;
  std::unordered_map<uint32_t, Found> known_;
};

template <typename ComponentsOf>
bool Within(uint32_t glyph, const ComponentsOf& componentsOf) {
  return Walk<ComponentsOf>(componentsOf).Within(glyph);
}

}  // namespace composite_rule
