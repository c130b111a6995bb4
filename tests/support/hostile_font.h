// Small TrueType fonts made in memory whose composite glyphs cost a printer driver far more than
// their bytes, within the composite rule's depth and instance count: a letter whose parts lie
// the whole coordinate range apart (its outline covers some ten thousand pixels square at a
// text size), and a letter of 1,023 instances of a 200-point leaf (204,600 points).  Each font
// maps "H" to a plain box, "A" to the far-flung composite, "B" to the many-instance one, "L" to
// the leaf alone and "M" to a copy of the missing glyph.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hostile_font {

inline void Append(std::string& b, int bytes, uint64_t v) {
  for (int i = bytes - 1; i >= 0; --i) b += char(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
}

// A simple glyph of one closed contour through the points, all on the curve.
inline std::string SimpleGlyph(const std::vector<std::pair<int16_t, int16_t>>& points) {
  int16_t xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
  for (const auto& [x, y] : points) {
    xMin = std::min(xMin, x), yMin = std::min(yMin, y), xMax = std::max(xMax, x), yMax = std::max(yMax, y);
  }
  std::string glyph;
  Append(glyph, 2, 1);  // one contour
  for (int16_t v : {xMin, yMin, xMax, yMax}) Append(glyph, 2, uint16_t(v));
  Append(glyph, 2, uint32_t(points.size() - 1));                   // its last point
  Append(glyph, 2, 0);                                             // no instructions
  for (size_t i = 0; i < points.size(); ++i) glyph += char(0x01);  // on the curve, coordinates as words
  int16_t last = 0;
  for (const auto& point : points) Append(glyph, 2, uint16_t(int16_t(point.first - last))), last = point.first;
  last = 0;
  for (const auto& point : points) Append(glyph, 2, uint16_t(int16_t(point.second - last))), last = point.second;
  return glyph;
}

// A composite naming each (glyph, dx, dy) in turn; its box is the one given.
inline std::string CompositeGlyph(const std::vector<std::array<int32_t, 3>>& parts, int16_t xMin, int16_t yMin,
                                  int16_t xMax, int16_t yMax) {
  std::string glyph;
  Append(glyph, 2, 0xFFFF);
  for (int16_t v : {xMin, yMin, xMax, yMax}) Append(glyph, 2, uint16_t(v));
  for (size_t i = 0; i < parts.size(); ++i) {
    // Arguments as words, as x and y offsets; more components follow but after the last.
    Append(glyph, 2, i + 1 < parts.size() ? 0x0023 : 0x0003);
    Append(glyph, 2, uint32_t(parts[i][0]));
    Append(glyph, 2, uint16_t(int16_t(parts[i][1])));
    Append(glyph, 2, uint16_t(int16_t(parts[i][2])));
  }
  return glyph;
}

constexpr uint16_t kDefaultUnitsPerEm = 1000;
constexpr int kLeafPoints = 200;
constexpr int kLeafInstances = 1023;

// The font's bytes.  Glyphs: 0 the missing glyph (a box), 1 "H" (a box), 2 the leaf (a polygon of
// kLeafPoints points), 3 "A" (boxes at the four far corners of the coordinate range), 4 "B"
// (kLeafInstances leaves), 5 "M" (the missing glyph's box again).
inline std::string Make(uint16_t unitsPerEm = kDefaultUnitsPerEm, const std::string& family = "Hostile") {
  std::vector<std::string> glyphs;
  glyphs.push_back(SimpleGlyph({{50, 0}, {50, 700}, {450, 700}, {450, 0}}));
  glyphs.push_back(SimpleGlyph({{100, 0}, {100, 700}, {500, 700}, {500, 0}}));
  std::vector<std::pair<int16_t, int16_t>> leaf;
  for (int i = 0; i < kLeafPoints; ++i) {
    const double angle = -2.0 * 3.14159265358979 * i / kLeafPoints;
    const double radius = i % 2 ? 300.0 : 340.0;
    leaf.emplace_back(int16_t(350 + std::lround(radius * std::cos(angle))),
                      int16_t(350 + std::lround(radius * std::sin(angle))));
  }
  glyphs.push_back(SimpleGlyph(leaf));
  glyphs.push_back(
      CompositeGlyph({{1, -32000, -32000}, {1, 32000, -32000}, {1, -32000, 32000}, {1, 32000, 32000}, {1, 0, 0}},
                     -31900, -32000, 32500, 32700));
  glyphs.push_back(CompositeGlyph(std::vector<std::array<int32_t, 3>>(kLeafInstances, {2, 0, 0}), 10, 10, 690, 690));
  glyphs.push_back(glyphs[0]);
  const uint32_t count = uint32_t(glyphs.size());

  std::map<std::string, std::string> tables;
  std::string glyf, loca;
  for (const std::string& glyph : glyphs) {
    Append(loca, 4, uint32_t(glyf.size()));
    glyf += glyph;
    if (glyf.size() % 4) glyf.append(4 - glyf.size() % 4, '\0');
  }
  Append(loca, 4, uint32_t(glyf.size()));
  tables["glyf"] = glyf;
  tables["loca"] = loca;

  std::string& head = tables["head"];
  Append(head, 4, 0x00010000);  // version
  Append(head, 4, 0x00010000);  // revision
  Append(head, 4, 0);           // checksum adjustment
  Append(head, 4, 0x5F0F3CF5);  // magic
  Append(head, 2, 0x000B);      // flags: baseline at 0, left side bearing at 0, integer scaling
  Append(head, 2, unitsPerEm);
  Append(head, 8, 0), Append(head, 8, 0);  // created, modified
  for (int16_t v : {-32000, -32000, 32500, 32700}) Append(head, 2, uint16_t(v));
  Append(head, 2, 0);  // style
  Append(head, 2, 8);  // smallest readable size
  Append(head, 2, 2);  // direction hint
  Append(head, 2, 1);  // long offsets
  Append(head, 2, 0);

  std::string& hhea = tables["hhea"];
  Append(hhea, 4, 0x00010000);
  Append(hhea, 2, 800), Append(hhea, 2, uint16_t(-200)), Append(hhea, 2, 0);
  Append(hhea, 2, 800);                                          // widest advance
  Append(hhea, 2, 0), Append(hhea, 2, 0), Append(hhea, 2, 700);  // bearings, extent
  Append(hhea, 2, 1), Append(hhea, 2, 0), Append(hhea, 2, 0);    // caret
  Append(hhea, 8, 0);                                            // reserved
  Append(hhea, 2, 0);                                            // metric data format
  Append(hhea, 2, count);

  std::string& hmtx = tables["hmtx"];
  for (uint32_t g = 0; g < count; ++g) Append(hmtx, 2, g == 3 ? 600 : 800), Append(hmtx, 2, 0);

  std::string& maxp = tables["maxp"];
  Append(maxp, 4, 0x00010000);
  Append(maxp, 2, count);
  Append(maxp, 2, kLeafPoints), Append(maxp, 2, 1);  // points and contours of a simple glyph
  Append(maxp, 2, kLeafPoints * kLeafInstances > 0xFFFF ? 0xFFFF : kLeafPoints * kLeafInstances);
  Append(maxp, 2, kLeafInstances);
  Append(maxp, 2, 2);  // zones
  for (int i = 0; i < 6; ++i) Append(maxp, 2, 0);
  Append(maxp, 2, kLeafInstances), Append(maxp, 2, 1);  // components, depth

  // Format 4: H, A, B, L, then the end segment.
  std::string& cmap = tables["cmap"];
  Append(cmap, 2, 0), Append(cmap, 2, 1);
  Append(cmap, 2, 3), Append(cmap, 2, 1), Append(cmap, 4, 12);
  // "M" draws a copy of the missing glyph, for lines to hold the hostile letters against.
  const std::vector<std::pair<uint16_t, uint16_t>> mapped = {{'A', 3}, {'B', 4}, {'H', 1},
                                                             {'L', 2}, {'M', 5}, {0xFFFF, 0}};
  const uint16_t segments = uint16_t(mapped.size());
  std::string sub;
  Append(sub, 2, 4), Append(sub, 2, 16 + 8 * segments), Append(sub, 2, 0);
  Append(sub, 2, 2 * segments);
  uint16_t power = 1, exponent = 0;
  while (power * 2 <= segments) power = uint16_t(power * 2), ++exponent;
  Append(sub, 2, 2 * power), Append(sub, 2, exponent), Append(sub, 2, 2 * segments - 2 * power);
  for (const auto& m : mapped) Append(sub, 2, m.first);  // ends
  Append(sub, 2, 0);
  for (const auto& m : mapped) Append(sub, 2, m.first);  // starts
  for (const auto& m : mapped) Append(sub, 2, m.first == 0xFFFF ? 1 : uint16_t(m.second - m.first));
  for (size_t i = 0; i < mapped.size(); ++i) Append(sub, 2, 0);
  cmap += sub;

  // Family and full name in Windows Unicode, and the subfamily.
  std::string& name = tables["name"];
  const std::vector<std::pair<uint16_t, std::string>> names = {{1, family}, {2, "Regular"}, {4, family}, {6, family}};
  Append(name, 2, 0), Append(name, 2, uint32_t(names.size())), Append(name, 2, uint32_t(6 + 12 * names.size()));
  std::string strings;
  for (const auto& [id, text] : names) {
    Append(name, 2, 3), Append(name, 2, 1), Append(name, 2, 0x409), Append(name, 2, id);
    Append(name, 2, uint32_t(2 * text.size())), Append(name, 2, uint32_t(strings.size()));
    for (char c : text) Append(strings, 2, uint8_t(c));
  }
  name += strings;

  std::string& post = tables["post"];
  Append(post, 4, 0x00030000);
  for (int i = 0; i < 7; ++i) Append(post, 4, 0);

  std::string& os2 = tables["OS/2"];
  Append(os2, 2, 1);                                                           // version
  Append(os2, 2, 600), Append(os2, 2, 400);                                    // average width, weight
  Append(os2, 2, 5), Append(os2, 2, 0);                                        // width class, embedding allowed
  for (int i = 0; i < 10; ++i) Append(os2, 2, 0);                              // sub- and superscripts, strikeout
  Append(os2, 2, 0);                                                           // family class
  Append(os2, 10, 0);                                                          // panose
  Append(os2, 4, 1), Append(os2, 4, 0), Append(os2, 4, 0), Append(os2, 4, 0);  // Basic Latin
  os2 += "NONE";
  Append(os2, 2, 0x40), Append(os2, 2, 'A'), Append(os2, 2, 'M');  // regular; first and last character
  Append(os2, 2, 800), Append(os2, 2, uint16_t(-200)), Append(os2, 2, 0);
  Append(os2, 2, 800), Append(os2, 2, 200);
  Append(os2, 4, 1), Append(os2, 4, 0);  // Latin 1

  std::string font;
  Append(font, 4, 0x00010000);
  Append(font, 2, uint32_t(tables.size()));
  uint32_t searchPower = 1, searchExponent = 0;
  while (searchPower * 2 <= tables.size()) searchPower *= 2, ++searchExponent;
  Append(font, 2, 16 * searchPower), Append(font, 2, searchExponent);
  Append(font, 2, uint32_t(16 * tables.size() - 16 * searchPower));
  uint32_t at = uint32_t(12 + 16 * tables.size());
  std::string data;
  for (const auto& [tag, bytes] : tables) {
    std::string padded = bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4) {
      sum += uint32_t(uint8_t(padded[i])) << 24 | uint32_t(uint8_t(padded[i + 1])) << 16 |
             uint32_t(uint8_t(padded[i + 2])) << 8 | uint32_t(uint8_t(padded[i + 3]));
    }
    font += tag;
    Append(font, 4, sum);
    Append(font, 4, at + uint32_t(data.size()));
    Append(font, 4, uint32_t(bytes.size()));
    data += padded;
  }
  return font + data;
}

}  // namespace hostile_font
