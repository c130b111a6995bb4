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
// glyph once, so asking costs no more than the glyphs the composite names.
#pragma once

#include <cstdint>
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

// Walks the composite graph below one glyph.  `ComponentsOf` is called once for each distinct
// glyph met, as `void(uint32_t glyph, std::vector<uint32_t>* components)`, and fills the glyphs
// the glyph names in order (none for a simple glyph or one that cannot be read).
template <typename ComponentsOf>
class Walk {
 public:
  explicit Walk(const ComponentsOf& componentsOf) : componentsOf_(componentsOf) {}

  // True when the glyph nests within kMaxDepth, leads back to no glyph above it and expands to
  // no more than kMostInstances instances.
  bool Within(uint32_t glyph) {
    const Found found = Visit(glyph, 0);
    return found.levels <= kMaxDepth && found.instances <= kMostInstances;
  }

 private:
  struct Found {
    int levels = 0;
    uint32_t instances = 1;
  };
  // Answered for a glyph past any limit, and held for one still being walked, so that a
  // component leading back to it ends the walk.
  static constexpr Found kBeyond{kMaxDepth + 1, kMostInstances + 1};

  static bool Beyond(const Found& found) { return found.levels > kMaxDepth || found.instances > kMostInstances; }

  // The depth bounds the recursion whatever the font says.
  Found Visit(uint32_t glyph, int depth) {
    if (depth > kMaxDepth) return kBeyond;
    const auto known = known_.find(glyph);
    if (known != known_.end()) return known->second;
    known_[glyph] = kBeyond;
    std::vector<uint32_t> components;
    componentsOf_(glyph, &components);
    Found found;
    for (uint32_t component : components) {
      const Found below = Visit(component, depth + 1);
      if (Beyond(below)) return kBeyond;
      found.levels = below.levels + 1 > found.levels ? below.levels + 1 : found.levels;
      // Both terms are within the cap, so the sum cannot wrap.
      found.instances += below.instances;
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
