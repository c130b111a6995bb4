// The Eng spooler services over the spooler store: buffer sizing, printer data, forms,
// printer information, job output and the driver data file.
#include "os/win32k/eng_print.h"

#include "os/spooler/spool_forms.h"
#include "os/spooler/spooler.h"
#include "os/win32k/eng_debug.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

class EngPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  std::vector<uint8_t> mode(1172, 0x11);
  ASSERT_EQ(Spooler::SetDefaultDevMode(printer_, mode), ERROR_SUCCESS);
  DWORD needed = 0;
  EngSetLastError(0);
  EXPECT_FALSE(EngGetPrinter(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(EngGetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2) + 1172);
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
  EXPECT_EQ(info->pDevMode, nullptr);
}

TEST_F(EngPrintTest, FormsBySizeQueryThenRead) {
  FormRecord card{FORM_USER, u"Card", {100000, 150000}, {0, 0, 100000, 150000}};
  ASSERT_EQ(Spooler::AddForm(printer_, card), ERROR_SUCCESS);

  DWORD needed = 0, count = 7;
  EngSetLastError(0);
  EXPECT_FALSE(EngEnumForms(printer_, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(EngGetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 0u);
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(EngEnumForms(printer_, 1, buffer.data(), needed, &needed, &count));
  ASSERT_EQ(count, BuiltInForms().size() + 1);
  auto* forms = reinterpret_cast<FORM_INFO_1*>(buffer.data());
  EXPECT_EQ(std::u16string(forms[0].pName), u"Letter");
  EXPECT_EQ(forms[0].Flags, FORM_BUILTIN);
  EXPECT_EQ(forms[0].Size.cy, 279400);
  EXPECT_EQ(std::u16string(forms[count - 1].pName), u"Card");
  EXPECT_EQ(forms[count - 1].ImageableArea.bottom, 150000);

  EXPECT_FALSE(EngGetForm(printer_, const_cast<LPWSTR>(u"A4"), 1, nullptr, 0, &needed));
  EXPECT_EQ(EngGetLastError(), ERROR_INSUFFICIENT_BUFFER);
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
  DWORD written = 5;
  EngSetLastError(0);
  EXPECT_FALSE(EngWritePrinter(printer_, const_cast<char*>("x"), 1, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(EngGetLastError(), ERROR_INVALID_PRINTER_STATE);
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(printer_, u"Doc", dir_.File("out.prn"), &job), ERROR_SUCCESS);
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

HDEV boundDevice = nullptr;
HDEV ResolveToBound(SURFOBJ*) { return boundDevice; }

TEST_F(EngPrintTest, DeviceNamesDataFileAndAbortReachesTheSurface) {
  HDEV hdev = EngHostCreateDevice(printer_);
  ASSERT_NE(hdev, nullptr);
  EXPECT_EQ(std::u16string(EngGetPrinterDataFileName(hdev)), u"/drv/trv9100.ddf");
  EXPECT_EQ(EngHostDevicePrinter(hdev), printer_);
  EXPECT_EQ(EngGetPrinterDataFileName(reinterpret_cast<HDEV>(0x10)), nullptr);

  auto* surface = reinterpret_cast<SURFOBJ*>(&hdev);  // any non-null surface will do here
  EXPECT_FALSE(EngCheckAbort(surface));               // no resolver yet
  boundDevice = hdev;
  EngSetSurfaceDeviceResolver(&ResolveToBound);
  DWORD job = 0;
  ASSERT_EQ(Spooler::StartDoc(printer_, u"Doc", dir_.File("a.prn"), &job), ERROR_SUCCESS);
  EXPECT_FALSE(EngCheckAbort(surface));
  ASSERT_EQ(Spooler::AbortDoc(printer_), ERROR_SUCCESS);
  EXPECT_TRUE(EngCheckAbort(surface));
  EXPECT_FALSE(EngCheckAbort(nullptr));
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  EngSetSurfaceDeviceResolver(nullptr);
  EngHostDeleteDevice(hdev);
  EXPECT_EQ(EngGetPrinterDataFileName(hdev), nullptr);
}

}  // namespace
