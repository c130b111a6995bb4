// module file: TRVPAGE.DLL
// A UI module of its own for the sheets trvuihost opens: one page on either sheet, made from
// the Basics template of the resource module TRVRES.DLL.  When the page is applied with its
// "Rotated" box checked it writes two printer-data values as a UI module's page would: the text
// "applied" under "TestPageNote", and 600 bytes (byte i is i % 251) kept in chunks of 248
// bytes under "TestPageBlob" (the count, then "TestPageBlob:0" to ":2").  It uses only the
// user-mode layer, which the host program provides.
#include "os/win32/modules.h"
#include "os/win32/user.h"
#include "os/win32/winspool.h"
#include "ui/core/ui_module_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr UINT kPageTemplate = 1000;
constexpr INT kRotated = 1033;
constexpr uint32_t kBlobBytes = 600;
constexpr uint32_t kChunkBytes = 248;

HMODULE resources = nullptr;
const char16_t kTitle[] = u"Test Page";

void WriteValues(const GUIData* data) {
  HANDLE printer = nullptr;
  if (!data->printerName || !OpenPrinterW(data->printerName, &printer, nullptr)) return;
  static const char16_t kNote[] = u"applied";
  SetPrinterDataW(printer, u"TestPageNote", REG_SZ, reinterpret_cast<const BYTE*>(kNote), sizeof kNote);
  std::vector<BYTE> blob(kBlobBytes);
  for (uint32_t i = 0; i < kBlobBytes; ++i) blob[i] = BYTE(i % 251);
  const DWORD count = (kBlobBytes + kChunkBytes - 1) / kChunkBytes;
  SetPrinterDataW(printer, u"TestPageBlob", REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  for (DWORD i = 0; i < count; ++i) {
    const std::u16string name = u"TestPageBlob:" + std::u16string(1, char16_t(u'0' + i));
    const uint32_t size = i + 1 < count ? kChunkBytes : kBlobBytes - i * kChunkBytes;
    SetPrinterDataW(printer, name.c_str(), REG_BINARY, blob.data() + i * kChunkBytes, size);
  }
  ClosePrinter(printer);
}

INT_PTR PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongW(window, DWL_USER, lParam);
  auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongW(window, DWL_USER));
  auto* record = page ? reinterpret_cast<GUIPageRecord*>(page->lParam) : nullptr;
  GUIData* data = record ? record->data : nullptr;
  if (!data) return FALSE;
  if (data->dialogHook) data->dialogHook(window, message, wParam, lParam, data);
  const auto* notice = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
  if (notice && notice->code == PSN_APPLY && IsDlgButtonChecked(window, kRotated) == BST_CHECKED) {
    WriteValues(data);
  }
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

extern "C" uint32_t UI_INTERFACEVERSION() { return kUIInterfaceVersion; }

extern "C" int16_t UI_INITIALIZE(GUIData* data, uint32_t argument) {
  if (!data) return 0;
  if (!data->pages) return 1;
  const uint16_t first = UIFirstPageIndex(argument);
  if (first >= data->pageCount) return 0;
  if (!resources) resources = LoadLibraryW(u"TRVRES.DLL");
  if (!resources) return 0;
  PROPSHEETPAGEW& entry = data->pages[first];
  entry.hInstance = resources;
  entry.pszTemplate = MAKEINTRESOURCEW(kPageTemplate);
  entry.pfnDlgProc = PageProc;
  entry.dwFlags |= PSP_USETITLE;
  entry.pszTitle = kTitle;
  return 1;
}

extern "C" uint16_t UI_DESTROY(GUIData*) {
  if (resources) FreeLibrary(resources);
  resources = nullptr;
  return 0;
}

extern "C" uint16_t UI_CONFIGTOSETTINGS(GUIData*) { return 0; }

extern "C" uint16_t UI_SETTINGSTOCONFIG(GUIData*) { return 0; }
