// For authors of UI modules: the blocks the property-sheet host hands a module and the five
// functions a module library exports by name (UI_INTERFACEVERSION, UI_INITIALIZE, UI_DESTROY,
// UI_CONFIGTOSETTINGS, UI_SETTINGSTOCONFIG, each extern "C").
//
// The blocks keep their fields in this order at this build's natural widths; a module reads
// them by name through this header, never by byte offsets.  Each block's size field holds the
// block's own sizeof, and the host refuses a block whose size field says otherwise.
#pragma once

#include "os/win32/compstui.h"

#include <cstdint>

class GAttributeComposite;
class GUIDevice;
class MPersistentObject;
struct GOSVersionInfo;
struct GUIData;

// Every page's dialog procedure passes each of its messages here first.  The hook answers
// FALSE, so the page's own procedure handles the message too.
typedef INT_PTR (*GUIDialogHook)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, GUIData* data);

// The only interface version the host binds.
constexpr uint32_t kUIInterfaceVersion = 2;
// Sheet kinds (bit masks).
constexpr uint32_t kUISheetDocument = 3;
constexpr uint32_t kUISheetDevice = 4;
// Access bits: the user may not change the settings (every control read-only); printer-wide
// settings are not saved from this sheet.
constexpr uint32_t kUIAccessReadOnly = 1;
constexpr uint32_t kUIAccessNoPrinterWide = 2;
// The low half of UI_INITIALIZE's argument that asks for the manual-duplex instructions page.
constexpr uint16_t kUIDuplexInstructions = 30874;

// UI_INITIALIZE's argument: the index of the module's first page entry and the entry count.
constexpr uint32_t UIPageArgument(uint16_t firstIndex, uint16_t total) { return firstIndex | uint32_t(total) << 16; }
constexpr uint16_t UIFirstPageIndex(uint32_t argument) { return uint16_t(argument & 0xFFFF); }
constexpr uint16_t UIPageTotal(uint32_t argument) { return uint16_t(argument >> 16); }

// The request block of one property-sheet request, made by the UI driver instance.
struct GUIHostData {
  uint32_t size;                     // sizeof(GUIHostData)
  GUIDevice* driverObject;           // the UI driver instance, as the driver server hands it out
  GOSVersionInfo* platformVersion;   // owned by the block
  GAttributeComposite* settings;     // the job settings; owned by the block
  MPersistentObject* configuration;  // the device's configuration; not owned
  HINSTANCE moduleHandle;            // the UI library's
  uint32_t sheetKind;
  uint32_t access;
  HANDLE propertySheet;          // hComPropSheet, handed back to addPage
  PFNCOMPROPSHEET addPage;       // null: the host opens a property sheet of its own
  HWND ownerWindow;              // for that sheet
  PFNPROPSHEETUI sheetCallback;  // for that sheet
  LPARAM sheetParameter;         // for that sheet
  int16_t result;                // 2 when made; 1 once a page was applied
  GUIData* moduleBlock;          // the GUIData of the current run, or null
};

// The block every UI module call gets.
struct GUIData {
  uint32_t size;  // sizeof(GUIData)
  GUIDevice* driverObject;
  GAttributeComposite* settings;  // modules read and write the settings here
  MPersistentObject* configuration;
  HINSTANCE moduleHandle;  // the UI library's
  uint32_t sheetKind;
  uint32_t access;
  GUIDialogHook dialogHook;  // every page's dialog procedure calls it
  uint16_t pageCount;        // entries in `pages`
  uint16_t reserved;
  PROPSHEETPAGEW* pages;  // null while the host only counts pages
  GUIHostData* hostBlock;
  void* moduleContext;   // the module's own
  char16_t* driverName;  // owned by the block, NUL-terminated
  char16_t* printerName;
  char16_t* portName;
};

// What each page entry's lParam points to.
struct GUIPageRecord {
  uint32_t size;        // sizeof(GUIPageRecord)
  HWND pageWindow;      // set when the page's dialog initialises
  LONG_PTR pageHandle;  // what the add-page function answered
  GUIData* data;
  uint32_t created;   // PSPCB_CREATE seen
  uint32_t released;  // PSPCB_RELEASE seen
  void* pageObject;   // the filling module's; it deletes the object in UI_DESTROY
};

// The module interface.  UI_INITIALIZE with null pages only counts the module's pages;
// otherwise it fills entries from the argument's first index on and answers how many.
typedef uint32_t (*UIInterfaceVersionProc)();
typedef int16_t (*UIInitializeProc)(GUIData* data, uint32_t argument);
typedef uint16_t (*UIDestroyProc)(GUIData* data);
// Non-zero when the settings changed.
typedef uint16_t (*UIConfigToSettingsProc)(GUIData* data);
typedef uint16_t (*UISettingsToConfigProc)(GUIData* data);
