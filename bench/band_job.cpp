// One mixed Letter page at 600 dpi always banded (render mode 3), driven through the DDI entry
// points in this process as GDI drives them: a black rectangle across the first band boundary,
// a grey ellipse, a line of DejaVu Sans and an 8-bit bitmap, played once for every band, each
// band sent to the PCL 5e generator as raster graphics.  A document of one page per iteration.
#include "os/spooler/spooler.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_print.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/eng_time.h"
#include "os/win32k/gdi_info.h"
#include "os/win32k/utf.h"
#include "tools/lib/host_printer.h"
#include "tools/lib/scratch_dir.h"
#include "winnt/ddi_entry.h"
#include "winnt/device_nt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times the printing of one page, band by band, through the driver's DDI calls. BandJob sets up
// the spooler, driver, PDEV, surface and drawing objects once; PrintPage then plays a document,
// redrawing the whole page with DrawBand for each band until DrvNextBand reports the end. Page
// coordinates are shifted by the band's origin before drawing. One BandJob serves all iterations,
// so its setup stays outside the timed loop.
constexpr LONG kPageWidth = 5100;
constexpr LONG kPageHeight = 6600;
constexpr ULONG kBlack = 0;  // indices of the 8-bit band's grey ramp
constexpr ULONG kGrey = 128;

// Needs at least one point, as fixed[0] starts the figure. POINTFIX has four fraction bits, hence
// the 16: x 600 in a band at x 0 becomes 9600. The caller frees the path with EngDeletePath.
PATHOBJ* Polygon(const std::vector<POINTL>& points, POINTL band) {
  PATHOBJ* path = EngCreatePath();
  std::vector<POINTFIX> fixed;
  for (const POINTL& p : points) fixed.push_back({(p.x - band.x) * 16, (p.y - band.y) * 16});
  PATHOBJ_bMoveTo(path, fixed[0]);
  PATHOBJ_bPolyLineTo(path, fixed.data() + 1, ULONG(fixed.size() - 1));
  PATHOBJ_bCloseFigure(path);
  return path;
}

// Sixty-four points without a repeat of the first, since Polygon closes the figure. For DrawBand's
// ellipse, i = 16 is a quarter turn and gives (3500, 4000).
std::vector<POINTL> Ellipse(LONG cx, LONG cy, LONG rx, LONG ry) {
  std::vector<POINTL> points;
  for (int i = 0; i < 64; ++i) {
    const double angle = 2 * M_PI * i / 64;
    points.push_back({cx + LONG(std::lround(rx * std::cos(angle))), cy + LONG(std::lround(ry * std::sin(angle)))});
  }
  return points;
}

// The PDEV of one configured printer whose surface always bands, and the page's objects.
class BandJob {
 public:
  // An early return leaves pso_ null, so Ready() is false, and the destructor undoes only the
  // steps that were reached.
  explicit BandJob(const std::string& folder) {
    SpoolPrinterConfig config{name_, kHostDriverName, port_, u"", Utf8ToUtf16(TRV_DRIVER_DATA_FILE), folder};
    if (Spooler::AddPrinter(config) != ERROR_SUCCESS || Spooler::OpenPrinter(name_, &printer_) != ERROR_SUCCESS) {
      return;
    }
    EngHostSetClock(1767323045000);
    DRVENABLEDATA data = {};
    if (!DrvEnableDriver(0x20000, sizeof data, &data)) return;
    enabled_ = true;
    hdev_ = EngHostCreateDevice(printer_);
    GDIINFO gdiInfo = {};
    DEVINFO devInfo = {};
    pdev_ = DrvEnablePDEV(nullptr, &port_[0], 0, nullptr, sizeof gdiInfo, reinterpret_cast<ULONG*>(&gdiInfo),
                          sizeof devInfo, &devInfo, hdev_, &name_[0], printer_);
    if (!pdev_) return;
    EngHostSetDevicePdev(hdev_, pdev_);
    DrvCompletePDEV(pdev_, hdev_);
    // Set before DrvEnableSurface, so that the surface is made for this mode.
    DeviceOfPdev(pdev_)->SetRenderMode(3);
    surface_ = DrvEnableSurface(pdev_);
    pso_ = surface_ ? EngLockSurface(surface_) : nullptr;
    black_ = EngHostCreateSolidBrush(kBlack);
    grey_ = EngHostCreateSolidBrush(kGrey);
    font_ = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 100, 1);
    SIZEL size = {512, 256};
    bitmap_ = EngCreateBitmap(size, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
    bitmapSurface_ = bitmap_ ? EngLockSurface(bitmap_) : nullptr;
    if (bitmapSurface_) {
      auto* rows = static_cast<BYTE*>(bitmapSurface_->pvScan0);
      for (LONG y = 0; y < size.cy; ++y) {
        // Rows are lDelta bytes apart, which need not equal the width. The grey repeats every 256
        // pixels: x 200, y 100 gives 300 & 0xFF = 44.
        for (LONG x = 0; x < size.cx; ++x) rows[y * bitmapSurface_->lDelta + x] = BYTE((x + y) & 0xFF);
      }
    }
  }
  // Undoes the setup from the inside out: surfaces are unlocked before they are deleted or
  // disabled, and the surface goes before its PDEV, the PDEV before the driver.
  ~BandJob() {
    if (bitmapSurface_) EngUnlockSurface(bitmapSurface_);
    if (bitmap_) EngDeleteSurface(bitmap_);
    if (font_) EngHostDeleteFont(font_);
    EngHostDeleteBrush(black_);
    EngHostDeleteBrush(grey_);
    if (pso_) EngUnlockSurface(pso_);
    if (surface_) DrvDisableSurface(pdev_);
    if (pdev_) DrvDisablePDEV(pdev_);
    if (hdev_) EngHostDeleteDevice(hdev_);
    if (enabled_) DrvDisableDriver();
    if (printer_) (void)Spooler::ClosePrinter(printer_);
    Spooler::Reset();
    EngHostUseSystemClock();
  }
  bool Ready() const { return pso_ && bitmapSurface_ && font_ && black_ && grey_; }

  // One document of one banded page; the number of bands, 0 when a call failed.
  int PrintPage() {
    std::u16string document = u"Bands";
    DWORD job = 0;
    if (Spooler::StartDoc(printer_, document, std::string(), &job) != ERROR_SUCCESS) return 0;
    int bands = 0;
    POINTL origin = {0, 0};
    if (DrvStartDoc(pso_, &document[0], job) && DrvStartPage(pso_) && DrvStartBanding(pso_, &origin)) {
      // DrvNextBand finishes the band just drawn and moves origin to the next, or to (-1, -1)
      // after the last. Counting before that test includes the last band; the limit of 100 bounds
      // the loop.
      while (bands < 100 && DrawBand(origin) && DrvNextBand(pso_, &origin)) {
        ++bands;
        if (origin.x == -1 && origin.y == -1) break;
      }
    }
    if (!DrvEndDoc(pso_, 0)) bands = 0;
    (void)Spooler::EndDoc(printer_);
    std::string spooled;
    if (Spooler::GetSpoolFile(printer_, spooled) == ERROR_SUCCESS) {
      bytes_ += std::filesystem::file_size(spooled);
      // Removed once measured, so that spool files do not pile up over the iterations.
      std::remove(spooled.c_str());
    }
    return bands;
  }
  uintmax_t Bytes() const { return bytes_; }

 private:
  bool DrawBand(POINTL band) {
    CLIPOBJ* clip = EngCreateClip();
    // The page rectangle in band coordinates: for a band starting at y 2000 it runs from -2000 to
    // 4600.
    clip->rclBounds = {-band.x, -band.y, kPageWidth - band.x, kPageHeight - band.y};
    POINTL brushOrigin = {0, 0};
    PATHOBJ* rectangle = Polygon({{600, 1900}, {2400, 1900}, {2400, 2600}, {600, 2600}}, band);
    bool ok = DrvFillPath(pso_, rectangle, clip, black_, &brushOrigin, 0x0D0D, FP_ALTERNATEMODE);
    EngDeletePath(rectangle);
    PATHOBJ* ellipse = Polygon(Ellipse(3500, 3400, 900, 600), band);
    // The call stands before "&& ok" so that it still runs after an earlier failure; ok only
    // collects the results.
    ok = DrvFillPath(pso_, ellipse, clip, grey_, &brushOrigin, 0x0D0D, FP_ALTERNATEMODE) && ok;
    EngDeletePath(ellipse);
    const std::u16string text = u"Banded text in DejaVu Sans, drawn into every band";
    STROBJ* string = EngHostCreateString(font_, text.data(), ULONG(text.size()), {600 - band.x, 4600 - band.y}, TRUE);
    ok = string && DrvTextOut(pso_, string, font_, clip, nullptr, nullptr, black_, nullptr, &brushOrigin, 0x0D0D) && ok;
    if (string) EngHostDeleteString(string);
    // The target is 512 x 256, the bitmap's own size, so nothing is scaled.
    RECTL target = {600 - band.x, 5200 - band.y, 1112 - band.x, 5456 - band.y};
    POINTL from = {0, 0};
    ok = DrvBitBlt(pso_, bitmapSurface_, nullptr, clip, nullptr, &target, &from, nullptr, nullptr, nullptr, 0xCCCC) &&
         ok;
    EngDeleteClip(clip);
    return ok;
  }

  std::u16string name_ = u"Corvane 9100";
  std::u16string port_ = kHostPortName;
  HANDLE printer_ = nullptr;
  bool enabled_ = false;
  HDEV hdev_ = nullptr;
  // The driver's own handle for the device; hdev_ is the engine's handle for the same one.
  DHPDEV pdev_ = nullptr;
  HSURF surface_ = nullptr;
  SURFOBJ* pso_ = nullptr;
  BRUSHOBJ* black_ = nullptr;
  BRUSHOBJ* grey_ = nullptr;
  FONTOBJ* font_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  SURFOBJ* bitmapSurface_ = nullptr;
  // A running total over every PrintPage call, not the size of one page.
  uintmax_t bytes_ = 0;
};

void BM_BandedMixedPage(benchmark::State& state) {
  // Declared before job so that it is destroyed after it: the printer is closed while its folder
  // still exists.
  ScratchFolder folder{"bandjob"};
  BandJob job(folder.Path());
  if (!job.Ready()) {
    state.SkipWithError("the PDEV could not be enabled");
    return;
  }
  int bands = 0;
  for (auto _ : state) {
    bands = job.PrintPage();
    if (bands == 0) {
      state.SkipWithError("a DDI call failed");
      return;
    }
  }
  state.counters["bands"] = bands;
  // kAvgIterations divides the total by the iterations, giving the spooled bytes of one document.
  state.counters["bytes"] = benchmark::Counter(double(job.Bytes()), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_BandedMixedPage)->Unit(benchmark::kMillisecond);

}  // namespace
