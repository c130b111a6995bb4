// A font model for tests: metrics that know a table of widths and fail every other code, an
// implementation that records what it is asked to prepare, a handle over it, and a factory
// that hands the test metrics to every implementation made while it lives.
#pragma once

#include "engine/fonts/font.h"
#include "engine/fonts/font_download_record.h"
#include "engine/fonts/font_metrics.h"
#include "engine/fonts/text_string.h"
#include "tests/fonts/font_factory.h"

#include <map>
#include <utility>
#include <vector>

namespace fonttest {

class TableMetrics : public GFontMetrics {
 public:
  int GetCharWidthRange(GFontSource, uint16_t first, uint16_t last, int16_t* widths) override {
    // Noted before rangeWorks is looked at, so a refused range still shows in the calls.
    rangeCalls.emplace_back(first, last);
    if (!rangeWorks) return 0;
    // The counter is wider than the codes: with last at 65535 a 16-bit one would wrap to 0 and the
    // loop would not end.
    for (uint32_t code = first; code <= last; ++code) {
      auto found = widths_.find(static_cast<uint16_t>(code));
      // An unknown code gets width 0 and the range still succeeds, whereas GetCharWidth fails for
      // it. The index counts from first: with first 65, code 67 fills widths[2].
      widths[code - first] = found == widths_.end() ? 0 : found->second;
    }
    return 1;
  }
  int GetCharWidth(GFontSource, uint16_t code, int16_t* width) override {
    widthCalls.push_back(code);
    auto found = widths_.find(code);
    if (found == widths_.end()) return 0;
    *width = found->second;
    return 1;
  }
  // Echoes the cell height as the position, so a test can see which height was passed in.
  int GetUnderlineMetrics(GFontSource, int16_t cellHeight, int16_t* position, int16_t* thickness) override {
    *position = cellHeight;
    *thickness = 2;
    return 1;
  }
  int GetStrikeoutMetrics(GFontSource, int16_t, int16_t*, int16_t*) override { return 0; }

  void Know(uint16_t code, int16_t width) { widths_[code] = width; }

  bool rangeWorks = true;
  std::vector<std::pair<uint16_t, uint16_t>> rangeCalls;
  std::vector<uint16_t> widthCalls;

 private:
  std::map<uint16_t, int16_t> widths_;
};

// Every implementation made while it lives gets a TableMetrics (or none).
class MetricsFactory : public FontFactory {
 public:
  GFontMetrics* CreateFontMetrics() override {
    // Without metrics, last keeps pointing to what was made before; otherwise it names just the
    // newest.
    if (!giveMetrics) return nullptr;
    last = new TableMetrics;
    return last;
  }
  bool giveMetrics = true;
  TableMetrics* last = nullptr;
};

class TestFontImp : public GFontImp {
 public:
  TestFontImp() = default;
  TestFontImp(GFontSource source, const GFontInfo& info, const GFontInstanceSpec& spec, int16_t kind = 3)
      : GFontImp(source, info, spec), kind_(kind) {}
  ~TestFontImp() override {
    // The counter belongs to the test and must outlive this object; null, the default, means that
    // nobody counts.
    if (destroyed) ++*destroyed;
  }

  int16_t GetFontKind() const override { return kind_; }
  int32_t IsValid() const override { return 1; }
  int32_t IsReady() const override { return ready; }
  int32_t PrepareGlyph(uint16_t code, int32_t encoding) override {
    preparedGlyphs.emplace_back(code, encoding);
    // Set glyphResult to 0 to play a failed preparation; the request is recorded either way.
    return glyphResult;
  }
  int32_t PrepareCodes(int32_t mode, int32_t encoding) override {
    preparedCodes.emplace_back(mode, encoding);
    return 1;
  }
  int32_t PrepareText(const GTextString& text, int32_t mode) override {
    // Keeps the text's length, not its codes, so the text may be gone when the test looks.
    preparedTexts.emplace_back(text.GetLength(), mode);
    return 1;
  }
  using GFontImp::SetRevision;

  int32_t ready = 1;
  int32_t glyphResult = 1;
  int* destroyed = nullptr;
  std::vector<std::pair<uint16_t, int32_t>> preparedGlyphs;
  std::vector<std::pair<int32_t, int32_t>> preparedCodes;
  std::vector<std::pair<uint16_t, int32_t>> preparedTexts;

 private:
  int16_t kind_ = 3;
};

class TestFont : public GFont {
 public:
  TestFont() = default;
  TestFont(GFontImp* implementation, GPdlDevice* device) : GFont(implementation, device) {}
  TestFont(const TestFont& other) = default;
  RWCollectable* copy() const override { return new TestFont(*this); }
  // A handle without an implementation answers kind 0 and, below, not valid.
  int16_t GetFontKind() const override { return GetImplementation() ? GetImplementation()->GetFontKind() : 0; }
  int32_t IsValid() const override { return GetImplementation() ? GetImplementation()->IsValid() : 0; }
};

// Counts its destructions.
class CountedRecord : public GFontDownloadRecord {
 public:
  explicit CountedRecord(int* destroyed) : destroyed_(destroyed) {}
  // Unlike TestFontImp there is no check for null, so the constructor needs a real counter that
  // outlives the record.
  ~CountedRecord() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// A font description with first character 65, last 70, default 63 and break 32.
inline GFontInfo SmallInfo() {
  GFontInfo info;
  info.firstChar = 65;
  info.lastChar = 70;
  // The default character 63 and the break character 32 both lie outside the range 65 to 70, so
  // tests can tell a substitute from a character of the font.
  info.defaultChar = 63;
  info.breakChar = 32;
  info.height = 40;
  info.internalLeading = 4;
  info.encoding = GEncoding::kWindowsLatin1;
  info.faceName = "Arial";
  return info;
}

// A text of 8-bit codes that owns a copy of them.
inline GTextString* ByteText(const std::vector<uint8_t>& codes, int32_t encoding = GEncoding::kWindowsLatin1) {
  // The buffer takes a copy, so the vector may be a temporary. The length is narrowed to 16 bits
  // below, which limits a text to 65535 codes.
  GValueBuffer* buffer = GValueBuffer::CreateCopy(codes.data(), static_cast<uint32_t>(codes.size()), 1);
  return new GTextString(buffer, static_cast<uint16_t>(codes.size()), GTextString::kByteCodes, encoding);
}

}  // namespace fonttest
