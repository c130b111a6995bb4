// The engine's rasteriser on band-sized bitmaps: a solid fill of a 2336-row band of an A4 page
// at 600 dpi in 1 and 8 bpp, a 50 % grey halftone fill of the 1 bpp band, a 24 bpp image copied
// into a 1 bpp band (colour reduction on every pixel), the same image shrunk by half with
// HALFTONE into the 1 bpp band, a run-length image copied into an 8 bpp band, a grid of dashed
// lines (cosmetic styled and geometric) across the 1 bpp band, and a line of text drawn glyph by
// glyph.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_surface.h"

namespace {

struct Bitmap {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  Bitmap(LONG cx, LONG cy, ULONG format, ULONG bpp) {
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
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.bits.size()));
  EngHostDeleteBrush(brush);
}
BENCHMARK_CAPTURE(SolidFill, one_bit, BMF_1BPP, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolidFill, eight_bit, BMF_8BPP, 8)->Unit(benchmark::kMillisecond);

void HalftoneFill(benchmark::State& state) {
  Bitmap band(kWidth, kBand, BMF_1BPP, 1);
  BRUSHOBJ* brush = EngHostCreateHalftoneBrush(0x808080, &band.so);
  RECTL all = {0, 0, kWidth, kBand};
  POINTL origin = {0, 0};
  for (auto _ : state) {
    EngBitBlt(&band.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush, &origin, 0xF0F0);
    benchmark::DoNotOptimize(band.bits.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.bits.size()));
  EngHostDeleteBrush(brush);
}
BENCHMARK(HalftoneFill)->Unit(benchmark::kMillisecond);

void ImageToOneBit(benchmark::State& state) {
  Bitmap image(2000, 1000, BMF_24BPP, 24);
  for (size_t i = 0; i < image.bits.size(); ++i) image.bits[i] = static_cast<BYTE>(i * 7);
  Bitmap band(kWidth, kBand, BMF_1BPP, 1);
  RECTL target = {100, 100, 2100, 1100};
  POINTL from = {0, 0};
  for (auto _ : state) {
    EngCopyBits(&band.so, &image.so, nullptr, nullptr, &target, &from);
    benchmark::DoNotOptimize(band.bits.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2000 * 1000);
}
BENCHMARK(ImageToOneBit)->Unit(benchmark::kMillisecond);

void HalftoneImageToOneBit(benchmark::State& state) {
  Bitmap image(2000, 1000, BMF_24BPP, 24);
  for (size_t i = 0; i < image.bits.size(); ++i) image.bits[i] = static_cast<BYTE>(i * 7);
  Bitmap band(kWidth, kBand, BMF_1BPP, 1);
  RECTL target = {100, 100, 1100, 600};
  RECTL source = {0, 0, 2000, 1000};
  POINTL origin = {0, 0};
  for (auto _ : state) {
    EngStretchBlt(&band.so, &image.so, nullptr, nullptr, nullptr, nullptr, &origin, &target, &source, nullptr,
                  HALFTONE);
    benchmark::DoNotOptimize(band.bits.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2000 * 1000);
}
BENCHMARK(HalftoneImageToOneBit)->Unit(benchmark::kMillisecond);

// A 2000 x 1000 RLE8 image of runs of 7 pixels with a literal run of 5 on every line.
void RunLengthCopy(benchmark::State& state) {
  std::vector<BYTE> data;
  for (LONG y = 0; y < 1000; ++y) {
    for (LONG x = 0; x < 1995; x += 7) {
      data.push_back(static_cast<BYTE>(1995 - x < 7 ? 1995 - x : 7));
      data.push_back(static_cast<BYTE>(x + y));
    }
    const BYTE literal[] = {0x00, 0x05, 1, 2, 3, 4, 5, 0x00, 0x00, 0x00};
    data.insert(data.end(), literal, literal + sizeof literal);
  }
  data.push_back(0x00);
  data.push_back(0x01);
  HBITMAP handle = EngHostCreateRunLengthBitmap(SIZEL{2000, 1000}, BMF_8RLE, data.data(), ULONG(data.size()));
  SURFOBJ* image = handle ? EngLockSurface(handle) : nullptr;
  if (image == nullptr) {
    state.SkipWithError("no run-length surface");
    return;
  }
  Bitmap band(kWidth, kBand, BMF_8BPP, 8);
  RECTL target = {100, 100, 2100, 1100};
  POINTL from = {0, 0};
  for (auto _ : state) {
    EngCopyBits(&band.so, image, nullptr, nullptr, &target, &from);
    benchmark::DoNotOptimize(band.bits.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2000 * 1000);
  EngUnlockSurface(image);
  EngDeleteSurface(handle);
}
BENCHMARK(RunLengthCopy)->Unit(benchmark::kMillisecond);

// Fifty lines across the band and fifty down it, dashed 6 on 4 off.
void DashedLines(benchmark::State& state, bool geometric) {
  Bitmap band(kWidth, kBand, BMF_1BPP, 1);
  BRUSHOBJ* brush = EngHostCreateSolidBrush(0);
  PATHOBJ* path = EngCreatePath();
  for (LONG i = 0; i < 50; ++i) {
    LONG y = 8 + i * (kBand / 50), x = 8 + i * (kWidth / 50);
    POINTFIX across = {(kWidth - 8) * 16, y * 16}, down = {x * 16, (kBand - 8) * 16};
    if (!PATHOBJ_bMoveTo(path, {8 * 16, y * 16}) || !PATHOBJ_bPolyLineTo(path, &across, 1) ||
        !PATHOBJ_bMoveTo(path, {x * 16, 8 * 16}) || !PATHOBJ_bPolyLineTo(path, &down, 1)) {
      state.SkipWithError("the path cannot be built");
      break;
    }
  }
  FLOAT_LONG style[2];
  LINEATTRS la{};
  la.cstyle = 2;
  la.pstyle = style;
  if (geometric) {
    style[0].e = 6.0f;
    style[1].e = 4.0f;
    la.fl = LA_GEOMETRIC | LA_STYLED;
    la.elWidth.e = 3.0f;
    la.iEndCap = ENDCAP_BUTT;
    la.iJoin = JOIN_MITER;
  } else {
    style[0].l = 6;
    style[1].l = 4;
    la.fl = LA_STYLED;
    la.elWidth.l = 1;
  }
  for (auto _ : state) {
    la.elStyleState.l = 0;
    benchmark::DoNotOptimize(EngStrokePath(&band.so, path, nullptr, nullptr, brush, nullptr, &la, 0x0D0D));
    benchmark::DoNotOptimize(band.bits.data());
  }
  EngDeletePath(path);
  EngHostDeleteBrush(brush);
}
BENCHMARK_CAPTURE(DashedLines, cosmetic, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashedLines, geometric, true)->Unit(benchmark::kMillisecond);

void TextLine(benchmark::State& state) {
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 50, 0);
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
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  EngHostDeleteBrush(black);
  EngHostDeleteString(str);
  EngHostDeleteFont(font);
}
BENCHMARK(TextLine)->Unit(benchmark::kMicrosecond);

// A band of a text page at 600 dpi in 8 bpp, as a banded text job draws it: the band erased
// white, then sixteen lines of 78 characters at 10 points (83 pixels), 140 rows apart, one
// string a line.  The band is far larger than the caches, as in a job.
void TextBandEightBit(benchmark::State& state) {
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 83, 0);
  if (font == nullptr) {
    state.SkipWithError("DejaVu Sans is missing");
    return;
  }
  const std::u16string text =
      u"Quarterly figures report shows the text in two fonts while every line of prose runs on.";
  const ULONG length = 78;
  std::vector<STROBJ*> lines;
  for (LONG line = 0; line < 16; ++line) {
    lines.push_back(EngHostCreateString(font, text.data(), length, {300, 100 + line * 140}, TRUE));
  }
  Bitmap band(kWidth, kBand, BMF_8BPP, 8);
  BRUSHOBJ* black = EngHostCreateSolidBrush(0);
  for (auto _ : state) {
    std::fill(band.bits.begin(), band.bits.end(), BYTE{0xFF});
    for (STROBJ* str : lines) {
      EngTextOut(&band.so, str, font, nullptr, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D);
    }
    benchmark::DoNotOptimize(band.bits.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size() * length));
  EngHostDeleteBrush(black);
  for (STROBJ* str : lines) EngHostDeleteString(str);
  EngHostDeleteFont(font);
}
BENCHMARK(TextBandEightBit)->Unit(benchmark::kMillisecond);

}  // namespace
