// The raster row compressors on a 600-dpi Letter page of 1-bit rows (5100 x 6600 pixels,
// 638 bytes a row): a text-like page and a photo-like (dithered) page, through the encoder
// stages as a generator pulls them.  Throughput is input bytes per second.
#include "engine/graphics/row_encoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPageWidth = 5100;
constexpr int kPageHeight = 6600;
constexpr size_t kRowLength = (kPageWidth + 7) / 8;

typedef std::vector<uint8_t> Page;  // kPageHeight rows of kRowLength bytes

void SetPixel(Page& page, int x, int y) {
  page[static_cast<size_t>(y) * kRowLength + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Half-inch margins, lines of 12-point text (100 rows a line, glyphs 70 rows high), glyphs
// of vertical and horizontal strokes taken from a set of 80 shapes, as a page of text gives.
Page TextPage() {
  Page page(kRowLength * kPageHeight, 0);
  std::mt19937 random(1);
  struct Stroke {
    int x, y, width, height;
  };
  std::vector<std::vector<Stroke>> glyphs(80);
  for (auto& glyph : glyphs) {
    const int strokes = std::uniform_int_distribution<int>(2, 4)(random);
    for (int s = 0; s < strokes; ++s) {
      if (random() % 2) {
        glyph.push_back({static_cast<int>(random() % 36), 0, 7, 70});
      } else {
        glyph.push_back({0, static_cast<int>(random() % 64), 42, 6});
      }
    }
  }
  for (int line = 300; line + 100 <= kPageHeight - 300; line += 100) {
    int x = 300;
    while (x + 50 <= kPageWidth - 300) {
      if (random() % 6 == 0) {  // a space
        x += 30;
        continue;
      }
      for (const Stroke& s : glyphs[random() % glyphs.size()]) {
        for (int y = s.y; y < s.y + s.height; ++y) {
          for (int dx = s.x; dx < s.x + s.width; ++dx) SetPixel(page, x + dx, line + 15 + y);
        }
      }
      x += 50;
    }
  }
  return page;
}

// A grey picture (a smooth gradient with noise) dithered with an 8 x 8 ordered matrix.
Page PhotoPage() {
  static const int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                   {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                   {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                   {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  Page page(kRowLength * kPageHeight, 0);
  std::mt19937 random(2);
  std::uniform_int_distribution<int> noise(-24, 24);
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const int grey = (x * 255 / kPageWidth + y * 255 / kPageHeight) / 2 + noise(random);
      if (grey < kBayer[y % 8][x % 8] * 4 + 2) SetPixel(page, x, y);
    }
  }
  return page;
}

const Page& Text() {
  static const Page page = TextPage();
  return page;
}

const Page& Photo() {
  static const Page page = PhotoPage();
  return page;
}

// The rows of a page in memory, handed out as a bitmap source would: lent in place to a stage
// that reads them as they are, copied otherwise.
class PageSource : public GRasterStage {
 public:
  explicit PageSource(const Page& page) : page_(page) {}
  GRowLending GetLending() override { return kRowsLentAsIs; }
  uint16_t LendRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                   uint8_t& rowStep) override {
    rowIndex = static_cast<uint16_t>(next_);
    repeatCount = 1;
    rowStep = 1;
    if (next_ >= kPageHeight) {
      row = nullptr;
      length = 0;
      return 0;
    }
    row = page_.data() + static_cast<size_t>(next_) * kRowLength;
    length = kRowLength;
    ++next_;
    return 0;
  }
  uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                   uint8_t& rowStep) override {
    rowIndex = static_cast<uint16_t>(next_);
    repeatCount = 1;
    rowStep = 1;
    if (next_ >= kPageHeight) {
      length = 0;
      return 0;
    }
    std::memcpy(buffer, page_.data() + static_cast<size_t>(next_) * kRowLength, kRowLength);
    length = kRowLength;
    ++next_;
    return 0;
  }
  uint32_t GetRowBytes() override { return kRowLength; }
  void GetRectangle(GRect& out) override {
    out = GRect();
    out.right = kPageWidth;
    out.bottom = kPageHeight;
  }
  uint8_t GetBitsPerPixel() override { return 1; }

 private:
  const Page& page_;
  int next_ = 0;
};

std::unique_ptr<GRasterStage> MakePackBits() { return std::make_unique<GPackBitsRowEncoder>(1, 0); }
std::unique_ptr<GRasterStage> MakeDeltaRow() { return std::make_unique<GDeltaRowEncoder>(1, 0, 0); }
std::unique_ptr<GRasterStage> MakeAdaptive() { return std::make_unique<GAdaptiveRowEncoder>(1, 0); }

void CompressPage(benchmark::State& state, std::unique_ptr<GRasterStage> (*makeEncoder)(), const Page& (*page)()) {
  const Page& rows = page();
  size_t compressed = 0;
  for (auto _ : state) {
    PageSource source(rows);
    std::unique_ptr<GRasterStage> encoder = makeEncoder();
    encoder->SetUpstream(&source);
    if (encoder->Init() == 0) {
      state.SkipWithError("encoder refused the page");
      return;
    }
    std::vector<uint8_t> buffer(encoder->GetRowBytes());
    compressed = 0;
    for (int y = 0; y < kPageHeight; ++y) {
      uint16_t rowIndex = 0;
      uint32_t length = 0;
      uint8_t repeatCount = 0;
      uint8_t rowStep = 0;
      if (encoder->ReadRow(buffer.data(), rowIndex, length, repeatCount, rowStep) != 0) {
        state.SkipWithError("row failed");
        return;
      }
      compressed += length;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowLength * kPageHeight);
  state.counters["ratio"] = static_cast<double>(kRowLength) * kPageHeight / std::max<size_t>(compressed, 1);
}

void BM_PackBits(benchmark::State& state, const Page& (*page)()) { CompressPage(state, MakePackBits, page); }
void BM_DeltaRow(benchmark::State& state, const Page& (*page)()) { CompressPage(state, MakeDeltaRow, page); }
void BM_Adaptive(benchmark::State& state, const Page& (*page)()) { CompressPage(state, MakeAdaptive, page); }

BENCHMARK_CAPTURE(BM_PackBits, text, Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PackBits, photo, Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeltaRow, text, Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeltaRow, photo, Photo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Adaptive, text, Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Adaptive, photo, Photo)->Unit(benchmark::kMillisecond);

}  // namespace
