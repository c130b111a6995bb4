// The engine's rasteriser on band-sized bitmaps: a solid fill of a 2336-row band of an A4 page
// at 600 dpi in 1 and 8 bpp, a 24 bpp image copied into a 1 bpp band (colour reduction on every
// pixel), and a line of text drawn glyph by glyph.
#include <benchmark/benchmark.h>

#include <vector>

#include "os/win32k/engdraw.h"
#include "os/win32k/engobjhost.h"

namespace {

// Times three drawing calls, each on a bitmap held in ordinary memory. A SURFOBJ is filled in by
// hand to point into the vector beside it, so a copied Bitmap would still address the original's
// pixels. Each benchmark creates its objects before the timed loop and frees them after it, so
// only drawing is measured; the band is never reset between passes.
struct Bitmap {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  Bitmap(LONG cx, LONG cy, ULONG format, ULONG bpp) {
    // Rows are padded to whole 32-bit words: 4960 pixels at 1 bpp give 155 words, or 620 bytes.
    LONG delta = ((cx * static_cast<LONG>(bpp) + 31) / 32) * 4;
    bits.assign(static_cast<size_t>(delta) * cy, 0xFF);
    so.sizlBitmap = {cx, cy};
    so.pvBits = so.pvScan0 = bits.data();
    so.cjBits = static_cast<ULONG>(bits.size());
    so.lDelta = delta;
    so.iBitmapFormat = format;
  }
};

constexpr LONG kWidth = 4960;
constexpr LONG kBand = 2336;

void SolidFill(benchmark::State& state, ULONG format, ULONG bpp) {
  Bitmap band(kWidth, kBand, format, bpp);
  BRUSHOBJ* brush = EngHostCreateSolidBrush(0);
  RECTL all = {0, 0, kWidth, kBand};
  for (auto _ : state) {
    EngBitBlt(&band.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush, nullptr, 0x5A5A);
    benchmark::DoNotOptimize(band.bits.data());
  }
  // Counts the whole buffer per pass, 1,448,320 bytes at 1 bpp and 11,586,560 at 8 bpp, so compare
  // the two rates with that in mind.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.bits.size()));
  EngHostDeleteBrush(brush);
}
BENCHMARK_CAPTURE(SolidFill, one_bit, BMF_1BPP, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolidFill, eight_bit, BMF_8BPP, 8)->Unit(benchmark::kMillisecond);

void ImageToOneBit(benchmark::State& state) {
  Bitmap image(2000, 1000, BMF_24BPP, 24);
  // The cast wraps modulo 256 (i = 37 gives 3), so neighbouring pixels differ.
  for (size_t i = 0; i < image.bits.size(); ++i) image.bits[i] = static_cast<BYTE>(i * 7);
  Bitmap band(kWidth, kBand, BMF_1BPP, 1);
  // Right and bottom are exclusive: 2000 x 1000, the image's own size, so nothing is scaled.
  RECTL target = {100, 100, 2100, 1100};
  POINTL from = {0, 0};
  for (auto _ : state) {
    EngCopyBits(&band.so, &image.so, nullptr, nullptr, &target, &from);
    benchmark::DoNotOptimize(band.bits.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2000 * 1000);
}
BENCHMARK(ImageToOneBit)->Unit(benchmark::kMillisecond);

void TextLine(benchmark::State& state) {
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 50, 0);
  // Checked before anything else is created, so returning here leaks nothing.
  if (font == nullptr) {
    state.SkipWithError("DejaVu Sans is missing");
    return;
  }
  const std::u16string text = u"The quick brown fox jumps over the lazy dog 0123456789";
  STROBJ* str = EngHostCreateString(font, text.data(), static_cast<ULONG>(text.size()), {100, 200}, TRUE);
  Bitmap band(kWidth, kBand, BMF_1BPP, 1);
  BRUSHOBJ* black = EngHostCreateSolidBrush(0);
  for (auto _ : state) {
    EngTextOut(&band.so, str, font, nullptr, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D);
    benchmark::DoNotOptimize(band.bits.data());
  }
  // Items are characters, spaces included: 54 a pass.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  EngHostDeleteBrush(black);
  // The string was built from the font, so it goes first.
  EngHostDeleteString(str);
  EngHostDeleteFont(font);
}
BENCHMARK(TextLine)->Unit(benchmark::kMicrosecond);

}  // namespace
