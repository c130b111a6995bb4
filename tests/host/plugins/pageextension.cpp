// module file: QXPAGE.DLL
// A driver extension as a vendor ships one, installed through the UI library's export:
// "Tallow Stamp" (identifier TLSTAMP) names this library for its document-sheet page (991)
// and QXRENDER.DLL (renderextension.cpp) as the module the rendering library loads (992, flag
// 8), and gives "stamp=on" as its default settings string.  Its page, "Tallow Stamp", comes
// from its own resources (QXPAGE.DLL.trvres, pageextension.rc): it shows the settings string
// the driver hands it, its "Stamp every page" box is checked while that reads "stamp=on" and
// sets "stamp=on" or "stamp=off" when clicked, and it paints its swatch pure green.  It uses
// only the user-mode layer, which the program that loads it provides.
#include "os/win32/gdi.h"
#include "os/win32/user.h"
#include "ui/core/extension_interface.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr UINT kPageTemplate = 100;
constexpr INT kSettingsText = 102;
constexpr INT kStampBox = 103;
constexpr INT kSwatch = 104;
constexpr char kIdentifier[] = "TLSTAMP";
constexpr char kStampOn[] = "stamp=on";
constexpr char kStampOff[] = "stamp=off";

// The driver's settings calls and the manager they take, from the page procedure's call until
// the release.
void* manager = nullptr;
GExtensionUIGetSettings getSettings = nullptr;
GExtensionUISetSettings setSettings = nullptr;

uint16_t Describe(GExtensionRecord* record, uint16_t) {
  std::strcpy(record->name, "Tallow Stamp");
  std::strcpy(record->identifier, kIdentifier);
  std::strcpy(record->version, "1.0");
  std::strcpy(record->uiModuleName, "QXPAGE.DLL");
  std::strcpy(record->moduleName, "QXRENDER.DLL");
  std::strcpy(record->support, "Tallowmere support");
  std::strcpy(record->note, "Stamps each page");
  record->flags = kExtensionFlagPages | kExtensionFlagRenderModule;
  return 0;
}

uint16_t GetDefaults(const char** data, const void**, uint16_t* length) {
  *data = kStampOn;
  *length = sizeof kStampOn - 1;
  return 0;
}

// The settings string as the driver holds it; empty when it holds none.
std::string ReadSettings() {
  char buffer[51] = {};
  if (!getSettings) return std::string();
  const uint16_t status = getSettings(buffer, 50, kIdentifier, manager);
  return status == 0 || status == 11 ? std::string(buffer) : std::string();
}

void ShowSettings(HWND page) {
  const std::string text = ReadSettings();
  const std::u16string wide(text.begin(), text.end());
  SetDlgItemTextW(page, kSettingsText, wide.c_str());
  CheckDlgButton(page, kStampBox, text == kStampOn ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ShowSettings(page);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kStampBox && HIWORD(wParam) == BN_CLICKED) {
    const bool on = IsDlgButtonChecked(page, kStampBox) == BST_CHECKED;
    const char* text = on ? kStampOn : kStampOff;
    if (setSettings) static_cast<void>(setSettings(text, uint16_t(std::strlen(text)), kIdentifier, manager));
    ShowSettings(page);
    return TRUE;
  }
  if (message == WM_DRAWITEM && wParam == WPARAM(kSwatch)) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(item->hDC, &item->rcItem, green);
    DeleteObject(green);
    return TRUE;
  }
  return FALSE;
}

uint16_t Pages(uint16_t* count, GExtensionPageDescriptor* descriptors, GExtensionUIQuery query, void* owner) {
  if (!count) return 1;
  if (descriptors) {
    if (*count < 1) return 1;
    descriptors[0] = GExtensionPageDescriptor{0, 0, MAKEINTRESOURCEW(kPageTemplate), &PageProc};
    void* functions[3] = {};
    if (!query || query(kExtensionUIInterfaceId, functions) != 0) return 1;
    manager = owner;
    getSettings = reinterpret_cast<GExtensionUIGetSettings>(functions[1]);
    setSettings = reinterpret_cast<GExtensionUISetSettings>(functions[2]);
  }
  *count = 1;
  return 0;
}

uint16_t Release(void*) {
  manager = nullptr;
  getSettings = nullptr;
  setSettings = nullptr;
  return 0;
}

}  // namespace

extern "C" uint16_t QXExt_QueryInterface(uint16_t interfaceId, void* block) {
  if (!block) return 1;
  if (interfaceId == kExtensionInstallInterfaceId) {
    GExtensionInstallInterface calls{};
    calls.describe = &Describe;
    calls.getDefaults = &GetDefaults;
    std::memcpy(block, &calls, sizeof calls);
    return 0;
  }
  if (interfaceId == kExtensionPageInterfaceId) {
    GExtensionPageInterface pages{&Pages, &Release};
    std::memcpy(block, &pages, sizeof pages);
    return 0;
  }
  return 1;
}
