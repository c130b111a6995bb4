// The Eng spooler services over the spooler store: buffer sizing, printer data, forms,
// printer information, job output and the driver data file.
#include "os/win32k/eng_print.h"

#include "os/spooler/spool_forms.h"
#include "os/spooler/spooler.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_surface.h"
#include "tests/support/eng_objects.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Gives each test a spooler holding one local printer, opened as printer_, with a temporary
// directory for its files. TearDown resets the spooler while dir_ still exists, because members
// are destroyed only after TearDown has run.
class EngPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fields go by position: printer name, driver, port, server, driver data file, directory.
    // The empty server string is what makes pServerName null in the level two test.
    SpoolPrinterConfig config{u"Corvane 9100", u"Corvane 9100 PCL", u"LPT1:", u"", u"/drv/trv9100.ddf", dir_.Path()};
    ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    ASSERT_EQ(Spooler::OpenPrinter(u"Corvane 9100", &printer_), ERROR_SUCCESS);
  }
  void TearDown() override { Spooler::Reset(); }

  TempDir dir_;
  HANDLE printer_ = nullptr;
};

TEST_F(EngPrintTest, PrinterDataSetAndGet) {
  DWORD value = 0x20000;
  ASSERT_EQ(
      EngSetPrinterData(printer_, const_cast<LPWSTR>(u"EMFEnable"), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
      ERROR_SUCCESS);
  DWORD type = 0, needed = 0, read = 0;
  // A query without a buffer reports ERROR_MORE_DATA as the return value, not through the last
  // error, and still fills in the size: 4 bytes for a REG_DWORD.
  EXPECT_EQ(EngGetPrinterData(printer_, const_cast<LPWSTR>(u"EMFEnable"), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 4u);
  ASSERT_EQ(
      EngGetPrinterData(printer_, const_cast<LPWSTR>(u"EMFEnable"), &type, reinterpret_cast<LPBYTE>(&read), 4, &needed),
      ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, 0x20000u);
  EXPECT_EQ(EngGetPrinterData(printer_, nullptr, &type, nullptr, 0, &needed), ERROR_INVALID_PARAMETER);
}

TEST_F(EngPrintTest, GetPrinterLevelTwoAfterASizeQuery) {
  // Each byte is 0x11, so reading the last one, at offset 1171, shows that the mode reached the
  // buffer to its end.
  std::vector<uint8_t> mode(1172, 0x11);
  ASSERT_EQ(Spooler::SetDefaultDevMode(printer_, mode), ERROR_SUCCESS);
  DWORD needed = 0;
  EngSetLastError(0);
  EXPECT_FALSE(EngGetPrinter(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(EngGetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The strings share the buffer with the structure and the device mode, so the size must exceed
  // the sum of those two.
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2) + 1172);
  // One byte too few must fail and leave the full size in needed, since the resize below takes its
  // length from it.
  std::vector<uint8_t> buffer(needed - 1);
  EXPECT_FALSE(EngGetPrinter(printer_, 2, buffer.data(), needed - 1, &needed));
  buffer.resize(needed);
  ASSERT_TRUE(EngGetPrinter(printer_, 2, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2*>(buffer.data());
  EXPECT_EQ(info->pServerName, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Corvane 9100");
  EXPECT_EQ(std::u16string(info->pDriverName), u"Corvane 9100 PCL");
  EXPECT_EQ(std::u16string(info->pPortName), u"LPT1:");
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(info->pDevMode)[1171], 0x11);
  // Every pointer stays inside the caller's buffer.
  auto inside = [&](const void* p) { return p >= buffer.data() && p < buffer.data() + buffer.size(); };
  EXPECT_TRUE(inside(info->pPrinterName));
  EXPECT_TRUE(inside(reinterpret_cast<uint8_t*>(info->pDevMode) + 1171));

  // The buffer is large enough here, so the errors can come only from the level and then from the
  // handle.
  EngSetLastError(0);
  EXPECT_FALSE(EngGetPrinter(printer_, 1, buffer.data(), needed, &needed));
  EXPECT_EQ(EngGetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(EngGetPrinter(reinterpret_cast<HANDLE>(0x7), 2, buffer.data(), needed, &needed));
  EXPECT_EQ(EngGetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(EngPrintTest, RemotePrinterNamesItsServer) {
  SpoolPrinterConfig config{u"Remote", u"D", u"\\\\srv\\q", u"\\\\srv", u"", dir_.Path()};
  ASSERT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
  HANDLE remote = nullptr;
  ASSERT_EQ(Spooler::OpenPrinter(u"Remote", &remote), ERROR_SUCCESS);
  DWORD needed = 0;
  EXPECT_FALSE(EngGetPrinter(remote, 2, nullptr, 0, &needed));
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(EngGetPrinter(remote, 2, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2*>(buffer.data());
  ASSERT_NE(info->pServerName, nullptr);
  EXPECT_EQ(std::u16string(info->pServerName), u"\\\\srv");
  // No default device mode was set for this second printer, so the pointer is null and does not
  // point at an empty block.
  EXPECT_EQ(info->pDevMode, nullptr);
}

TEST_F(EngPrintTest, FormsBySizeQueryThenRead) {
  // Form sizes are in thousandths of a millimetre, so this card is 100 by 150 mm, and Letter's
  // height of 279400 below is 279.4 mm.
  FormRecord card{FORM_USER, u"Card", {100000, 150000}, {0, 0, 100000, 150000}};
  ASSERT_EQ(Spooler::AddForm(printer_, card), ERROR_SUCCESS);

  // The count starts at 7 so that the zero checked below proves the failed call wrote it.
  DWORD needed = 0, count = 7;
  EngSetLastError(0);
  EXPECT_FALSE(EngEnumForms(printer_, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(EngGetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(EngEnumForms(printer_, 1, buffer.data(), needed, &needed, &count));
  // Built-in forms come first and the added one last, which is why the checks below look at index
  // 0 and count - 1.
  ASSERT_EQ(count, BuiltInForms().size() + 1);
  auto* forms = reinterpret_cast<FORM_INFO_1*>(buffer.data());
  EXPECT_EQ(std::u16string(forms[0].pName), u"Letter");
  EXPECT_EQ(forms[0].Flags, FORM_BUILTIN);
  EXPECT_EQ(forms[0].Size.cy, 279400);
  EXPECT_EQ(std::u16string(forms[count - 1].pName), u"Card");
  EXPECT_EQ(forms[count - 1].ImageableArea.bottom, 150000);

  EXPECT_FALSE(EngGetForm(printer_, const_cast<LPWSTR>(u"A4"), 1, nullptr, 0, &needed));
  EXPECT_EQ(EngGetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The name "A4" takes two characters and a terminator at two bytes each, 6 bytes after the
  // structure.
  EXPECT_EQ(needed, sizeof(FORM_INFO_1) + 3 * 2);
  std::vector<uint8_t> one(needed);
  ASSERT_TRUE(EngGetForm(printer_, const_cast<LPWSTR>(u"A4"), 1, one.data(), needed, &needed));
  auto* a4 = reinterpret_cast<FORM_INFO_1*>(one.data());
  EXPECT_EQ(a4->Size.cx, 210000);
  EXPECT_EQ(a4->Size.cy, 297000);
  EXPECT_FALSE(EngGetForm(printer_, const_cast<LPWSTR>(u"Nope"), 1, one.data(), needed, &needed));
  EXPECT_EQ(EngGetLastError(), ERROR_INVALID_FORM_NAME);
}

TEST_F(EngPrintTest, WritePrinterAppendsToTheJob) {
  // Starting at 5 shows that a write with no job open sets the count to zero as well as failing.
  DWORD written = 5;
  EngSetLastError(0);
  EXPECT_FALSE(EngWritePrinter(printer_, const_cast<char*>("x"), 1, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(EngGetLastError(), ERROR_INVALID_PRINTER_STATE);
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(printer_, u"Doc", dir_.File("out.prn"), &job), ERROR_SUCCESS);
  // The literal is split after the escape because E is a hex digit and would otherwise be read as
  // part of \x1B.
  ASSERT_TRUE(EngWritePrinter(printer_,
                              const_cast<char*>("\x1B"
                                                "E"),
                              2, &written));
  ASSERT_TRUE(EngWritePrinter(printer_, const_cast<char*>("abc"), 3, &written));
  EXPECT_EQ(written, 3u);
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  EXPECT_EQ(FileBytes(dir_.File("out.prn")),
            "\x1B"
            "Eabc");
}

// The resolver is a plain function pointer and cannot capture anything, so the device it answers
// with is kept in a global. It gives that device for whatever surface it is asked about.
HDEV boundDevice = nullptr;
HDEV ResolveToBound(SURFOBJ*) { return boundDevice; }

TEST_F(EngPrintTest, DeviceNamesDataFileAndAbortReachesTheSurface) {
  HDEV hdev = EngHostCreateDevice(printer_);
  ASSERT_NE(hdev, nullptr);
  EXPECT_EQ(std::u16string(EngGetPrinterDataFileName(hdev)), u"/drv/trv9100.ddf");
  EXPECT_EQ(EngHostDevicePrinter(hdev), printer_);
  EXPECT_EQ(EngGetPrinterDataFileName(reinterpret_cast<HDEV>(0x10)), nullptr);

  // The pointer really addresses the hdev variable, so it serves only as long as nothing reads
  // through it; ResolveToBound ignores its argument.
  auto* surface = reinterpret_cast<SURFOBJ*>(&hdev);  // any non-null surface will do here
  EXPECT_FALSE(EngCheckAbort(surface));               // no resolver yet
  boundDevice = hdev;
  EngSetSurfaceDeviceResolver(&ResolveToBound);
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(printer_, u"Doc", dir_.File("a.prn"), &job), ERROR_SUCCESS);
  EXPECT_FALSE(EngCheckAbort(surface));
  // The same call answers FALSE with the job open and TRUE after the abort. It has to be checked
  // before EndDoc, while the aborted job is still the current one.
  ASSERT_EQ(Spooler::AbortDoc(printer_), ERROR_SUCCESS);
  EXPECT_TRUE(EngCheckAbort(surface));
  EXPECT_FALSE(EngCheckAbort(nullptr));
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  // The resolver goes before the device is deleted, since boundDevice keeps the old handle value.
  EngSetSurfaceDeviceResolver(nullptr);
  EngHostDeleteDevice(hdev);
  EXPECT_EQ(EngGetPrinterDataFileName(hdev), nullptr);
}

// The host's cancel check, as trvhost's SIGTERM handler answers it: whether the user stopped the
// run, and how often the driver asked.
bool stopRun = false;
// Set back to zero before each drawing, so it counts the questions of one call only.
int stopAsks = 0;
bool StopRun() {
  ++stopAsks;
  return stopRun;
}

// A drawing of a path of many points (a fill, a thin line, a styled one, a wide one) asks
// whether the job is being stopped now and then, not at each span or segment, and once told so
// paints no more than the rows since it last asked: a SIGTERM arriving inside the drawing is
// acted on at once, not when the path's last row is painted.
TEST_F(EngPrintTest, ADrawingOfManyPointsEndsSoonOnceTheJobIsStopped) {
  HDEV hdev = EngHostCreateDevice(printer_);
  ASSERT_NE(hdev, nullptr);
  constexpr LONG kWidth = 64, kHeight = 1024;
  // At 8 bits per pixel a pixel is one byte, which lets paintedRows test the bytes of a row
  // directly.
  HBITMAP bitmap = EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_TRUE(EngAssociateSurface(reinterpret_cast<HSURF>(bitmap), hdev, 0));
  SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(surface, nullptr);
  // A zigzag of 5,000 points down the whole surface, a few edges of it across each row.
  std::vector<POINTL> zigzag;
  // Even points lie at x 0 and odd ones at 64, while y runs from 0 to 1024 at i = 4999. That is
  // about five points to a row, and the extra point afterwards takes the outline back to the left
  // edge.
  for (LONG i = 0; i < 5000; ++i) zigzag.push_back({i % 2 ? kWidth : 0, LONG(int64_t(kHeight) * i / 4999)});
  zigzag.push_back({0, kHeight});
  PathPtr path = PolygonPath(zigzag);
  BrushPtr brush(EngHostCreateSolidBrush(1));
  // Counts the rows holding at least one nonzero pixel. This works because the bitmap is cleared
  // before each drawing and the brush paints colour 1.
  auto paintedRows = [&] {
    LONG rows = 0;
    for (LONG y = 0; y < kHeight; ++y) {
      const BYTE* row = static_cast<const BYTE*>(surface->pvScan0) + surface->lDelta * y;
      bool painted = false;
      for (LONG x = 0; x < kWidth; ++x) painted = painted || row[x] != 0;
      rows += painted;
    }
    return rows;
  };
  enum Kind { kFill, kThin, kStyled, kWide };
  const struct {
    const char* name;
    Kind kind;
  } drawings[] = {{"fill", kFill}, {"thin line", kThin}, {"styled line", kStyled}, {"wide line", kWide}};
  // The surface resolves to the device (a test before may have left no resolver).
  boundDevice = hdev;
  EngSetSurfaceDeviceResolver(&ResolveToBound);
  Spooler::SetCancelCheck(&StopRun);
  for (const auto& drawing : drawings) {
    // Each kind is drawn first to its end and then with the stop already requested, so the first
    // question asked gets a yes.
    for (bool stop : {false, true}) {
      SCOPED_TRACE(std::string(drawing.name) + (stop ? " stopped" : " running"));
      std::memset(surface->pvBits, 0, surface->cjBits);
      stopRun = stop;
      stopAsks = 0;
      LINEATTRS line{};
      line.fl = drawing.kind == kStyled ? LA_ALTERNATE : 0;
      if (drawing.kind == kWide) {
        line.fl = LA_GEOMETRIC;
        line.elWidth.e = 3.0f;
        line.iJoin = JOIN_MITER;
        line.iEndCap = ENDCAP_SQUARE;
      }
      // TRUE is expected in both runs: a drawing cut short by a stop does not count as a failed
      // call.
      EXPECT_TRUE(drawing.kind == kFill
                      ? EngFillPath(surface, path.get(), nullptr, brush.get(), nullptr, 0x0D0D, FP_WINDINGMODE)
                      : EngStrokePath(surface, path.get(), nullptr, nullptr, brush.get(), nullptr, &line, 0x0D0D));
      if (stop) {
        EXPECT_EQ(stopAsks, 1) << "not asked again once told to stop";
        // 128 rows is an eighth of the surface, the most that may be painted before the first
        // question is asked.
        EXPECT_LE(paintedRows(), 128);
      } else {
        EXPECT_EQ(paintedRows(), kHeight);
        EXPECT_GE(stopAsks, 1);
        // With 5,001 points the limit is 156 questions, far fewer than the 1,024 rows, so asking
        // once per row would fail here.
        EXPECT_LE(stopAsks, int(zigzag.size() / 32)) << "asked after rows of work, not at each row, span or segment";
      }
    }
  }
  // The cancel check and resolver are global and would outlast this test, so both are cleared
  // before the surface and device they served are deleted.
  Spooler::SetCancelCheck(nullptr);
  EngSetSurfaceDeviceResolver(nullptr);
  EngUnlockSurface(surface);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  EngHostDeleteDevice(hdev);
}

}  // namespace
