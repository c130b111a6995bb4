// UI modules under test: copies of the test modules (tests/ui/plugins) under the names a test
// lists in the settings, in a folder that stands for the UI library's own (a copy named
// HOST.DLL is the library whose handle the factory holds), beside a resource module
// TRVRES.DLL (the shipped model's attribute 401) with string 13620 and a page template.  A
// second folder, also one the loader searches, holds STRAY.DLL, a module outside the UI
// library's folder.  Each module copy answers as the test scripts it and logs its calls.
#pragma once

#include "engine/core/attribute_composite.h"
#include "os/win32/compstui.h"
#include "os/win32/modules.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/instance_fixture.h"
#include "ui/core/ui_driver_instance.h"
#include "ui/core/ui_module_interface.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace uitest {

constexpr UINT kTestPageTemplate = 500;

// How one module copy answers.
struct ModuleScript {
  uint32_t version = 2;
  int16_t count = 0;    // the counting call's answer
  int16_t fill = -1;    // the filling call's answer; -1: the count
  uint16_t config = 0;  // UI_CONFIGTOSETTINGS
};

struct ModuleWorld {
  std::map<std::string, ModuleScript> scripts;  // by file name
  std::vector<std::string> calls;               // "FIRST.DLL initialize 0x50000", ...
  std::vector<GUIData*> blocks;                 // the block of each initialise call
  std::vector<GUIData> configBlocks;            // a copy of the block of each conversion call
  HMODULE pageResources = nullptr;              // the pages' templates
  std::deque<std::u16string> titles;            // the tab titles handed out
  std::vector<UINT> hookedMessages;             // what the pages passed to the hook
  std::vector<uint32_t> accesses;               // the access word of each counting call
  std::vector<uint32_t> sheetKinds;             // the sheet kind of each counting call
  LRESULT applyResult = 0;                      // what a page reports after the hook's apply
};

ModuleWorld& Modules();

// A page's dialog procedure as a module writes one: keeps its entry in DWL_USER at
// WM_INITDIALOG and passes every message to the block's dialog hook.
INT_PTR TestPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Replaces the children of the composite's module list (attribute 63) by these names.
void SetModuleNames(MPersistentObject* settings, const std::vector<const char*>& names);

class ModuleHostTest : public InstanceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A further copy of the whole test module in the UI library's folder.
  void CopyModuleForTest(const std::string& name);
  // Writes TRVRES.DLL with string 13620 (none when empty).
  void WriteResources(const std::u16string& suffix);
  // The instance that the driver server binds for the shipped printer, its modules named.
  GUIDriverInstance* BindWithModules(HANDLE printer, const std::vector<const char*>& names, uint32_t* id);

  TempDir libraryFolder_{"trvuimods"};
  TempDir strayFolder_{"trvuistray"};
  HMODULE library_ = nullptr;
};

}  // namespace uitest
