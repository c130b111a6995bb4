// The test modules' side in the test program, and the folders they are copied into.
#include "tests/ui/module_fixture.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/services/identity.h"
#include "os/win32/resource_bundle.h"
#include "os/win32/user.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace uitest {

// Builds a folder of module copies for a test and plays the part of the code inside them. Each
// copy calls UiTestModuleCall, which finds the copy's script by its file name, logs the call and
// answers as scripted. When asked for pages, it fills sheet entries whose dialog procedure,
// TestPageProc, passes messages on to the hook in the data block. Everything scripted or logged
// lives in the one ModuleWorld returned here, which SetUp replaces before each test, so scripts
// must be set after SetUp.
ModuleWorld& Modules() {
  static ModuleWorld world;
  return world;
}

namespace {

// Takes what follows the last slash, so "/tmp/x/FIRST.DLL" gives "FIRST.DLL". Without a slash,
// rfind returns npos, adding 1 wraps to 0, and the whole text is kept.
std::string FileNameOf(HMODULE module) {
  char path[261] = {0};
  DWORD length = GetModuleFileNameA(module, path, 260);
  std::string text(path, length);
  return text.substr(text.rfind('/') + 1);
}

std::string Hex(uint32_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << value;
  return out.str();
}

// Fills the module's entries from the first index on, never past the page array.
void FillEntries(const std::string& name, GUIData* data, uint16_t first, int16_t count) {
  ModuleWorld& world = Modules();
  // With first 3, count 4 and a pageCount of 5, entries 3 and 4 are filled and the loop stops. A
  // negative count fills nothing.
  for (int16_t made = 0; made < count && first + made < data->pageCount; ++made) {
    PROPSHEETPAGEW& entry = data->pages[first + made];
    entry.hInstance = world.pageResources;
    entry.pszTemplate = MAKEINTRESOURCEW(kTestPageTemplate);
    entry.pfnDlgProc = TestPageProc;
    entry.dwFlags |= PSP_USETITLE;
    std::string title = name + " " + std::to_string(made + 1);
    // The entry keeps a bare pointer to the title, so the text must stay where it is. A deque does
    // not move its elements when it grows at the end. A vector would, and short strings held
    // inside the element would leave earlier pointers dangling.
    world.titles.emplace_back(title.begin(), title.end());
    entry.pszTitle = world.titles.back().c_str();
    if (auto* record = reinterpret_cast<GUIPageRecord*>(entry.lParam)) record->pageObject = &world;
  }
}

void CopyModule(const std::string& file, const std::string& folder, const std::string& name) {
  std::filesystem::copy_file(std::string(TRV_PLUGIN_DIR) + "/" + file, folder + "/" + name,
                             std::filesystem::copy_options::overwrite_existing);
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement and can
// be loaded straight after.
void WriteBundle(const ResourceBundle& bundle, const std::string& path) {
  std::vector<uint8_t> bytes = EncodeBundle(bundle);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

// At WM_INITDIALOG lParam is the page's entry, which is stored in the window for later messages.
// Messages that arrive earlier find no entry there, skip the hook and answer FALSE.
INT_PTR TestPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongW(window, DWL_USER, lParam);
  auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongW(window, DWL_USER));
  auto* record = page ? reinterpret_cast<GUIPageRecord*>(page->lParam) : nullptr;
  if (record && record->data && record->data->dialogHook) {
    Modules().hookedMessages.push_back(message);
    record->data->dialogHook(window, message, wParam, lParam, record->data);
    GUIHostData* host = record->data->hostBlock;
    // lParam points to a notification header only with WM_NOTIFY, so the code is not looked at for
    // other messages.
    const auto* notice = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
    if (notice && notice->code == PSN_APPLY && Modules().applyResult && host && host->addPage) {
      // This comes after the hook on purpose: the page's own result replaces whatever the hook has
      // set for the apply. An applyResult of 0 leaves the hook's result alone.
      host->addPage(host->propertySheet, CPSFUNC_SET_RESULT, record->pageHandle, Modules().applyResult);
    }
  }
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

void SetModuleNames(MPersistentObject* settings, const std::vector<const char*>& names) {
  ASSERT_NE(settings, nullptr);
  // An existing list is emptied and used again, and a missing one is created, so repeated calls do
  // not pile up names. The names keep the order given.
  MPersistentObject* list = settings->FindByKey(keys::pages::kModules);
  if (!list) {
    list = new GAttributeComposite(keys::pages::kModules);
    settings->AddChild(list);
  }
  list->Clear();
  for (const char* name : names) list->AddChild(new GStringAttribute(name, 0));
}

void ModuleHostTest::SetUp() {
  InstanceTest::SetUp();
  // Drops the scripts and logs of the test before, which would otherwise leak in through the
  // static object.
  Modules() = ModuleWorld();
  const std::string folder = libraryFolder_.Path();
  for (const char* name : {"HOST.DLL", "FIRST.DLL", "SECOND.DLL", "OLD.DLL", "THIRD.DLL"}) {
    CopyModule("TRVUIMOD.DLL", folder, name);
  }
  CopyModule("TRVUIPRT.DLL", folder, "PARTIAL.DLL");
  CopyModule("TRVUIMOD.DLL", strayFolder_.Path(), "STRAY.DLL");
  ResourceBundle pages;
  DialogTemplate form;
  // Moved in rather than assigned from the literal: GCC 12 at -O3 with precompiled headers
  // misreads the literal's assignment as an over-read (-Wstringop-overread).
  form.title = std::u16string(u"Page");
  form.style = WS_CHILD;
  form.cx = 120;
  form.cy = 40;
  // The same template number that FillEntries puts into its entries. The two must agree, or the
  // pages would find no dialog.
  pages.dialogs[kTestPageTemplate] = form;
  WriteBundle(pages, libraryFolder_.File("PAGES.DLL"));
  WriteResources(u"");
  Win32HostAddModuleFolder(folder);
  Win32HostAddModuleFolder(strayFolder_.Path());
  // Loaded after all files are written. The factory then holds HOST.DLL, whose folder counts as
  // the UI library's own, so STRAY.DLL can be found by the loader but lies outside that folder.
  library_ = LoadLibraryA(libraryFolder_.File("HOST.DLL").c_str());
  ASSERT_NE(library_, nullptr);
  factory_->SetModuleHandle(library_);
  Modules().pageResources = LoadLibraryA(libraryFolder_.File("PAGES.DLL").c_str());
  ASSERT_NE(Modules().pageResources, nullptr);
}

// Undoes SetUp backwards: windows go before the modules their pages come from, the factory lets go
// of the handle before it is freed, and the base, which destroys the factory, runs last.
void ModuleHostTest::TearDown() {
  UserHostReset();
  factory_->SetModuleHandle(nullptr);
  FreeLibrary(Modules().pageResources);
  FreeLibrary(library_);
  InstanceTest::TearDown();
}

void ModuleHostTest::CopyModuleForTest(const std::string& name) {
  CopyModule("TRVUIMOD.DLL", libraryFolder_.Path(), name);
}

void ModuleHostTest::WriteResources(const std::u16string& suffix) {
  ResourceBundle resources;
  // With an empty suffix the file is still written, only without the string, so a missing string
  // can be told from a missing module.
  if (!suffix.empty()) resources.strings[13620] = suffix;
  WriteBundle(resources, libraryFolder_.File("TRVRES.DLL"));
}

// The module names go into the printer defaults of an instance that is already bound. Null is
// returned when the server binds nothing or another kind of instance. If the defaults are missing,
// SetModuleNames records a test failure.
GUIDriverInstance* ModuleHostTest::BindWithModules(HANDLE printer, const std::vector<const char*>& names,
                                                   uint32_t* id) {
  GUIInstance* bound = server_->GetUIInstance(new GPrinterIdentity(printer, RWWString(), nullptr), id);
  auto* instance = dynamic_cast<GUIDriverInstance*>(bound);
  if (!instance) return nullptr;
  MPersistentObject* attributes = instance->GetPrinterAttributes();
  SetModuleNames(attributes ? attributes->FindByKey(keys::settings::kPrinterDefaults) : nullptr, names);
  // The DEVMODE object is made again from the changed defaults.
  instance->DropDevMode();
  return instance;
}

}  // namespace uitest

// The modules' calls: 0 version, 1 initialise, 2 destroy, 3 configuration to settings, 4
// settings to configuration.
extern "C" uint32_t UiTestModuleCall(HMODULE module, int entry, GUIData* data, uint32_t argument) {
  using namespace uitest;
  ModuleWorld& world = Modules();
  const std::string name = FileNameOf(module);
  // A module without a script gets the defaults: version 2 and no pages. Looking it up with count
  // first keeps operator[] from adding an entry to the scripts.
  const ModuleScript script = world.scripts.count(name) ? world.scripts[name] : ModuleScript();
  static const char* const kEntries[] = {"version", "initialize", "destroy", "configtosettings", "settingstoconfig"};
  std::string call = name + " " + kEntries[entry];
  if (entry == 1) call += " " + Hex(argument) + (data && data->pages ? "" : " count");
  world.calls.push_back(call);
  switch (entry) {
    case 0:
      return script.version;
    case 1: {
      world.blocks.push_back(data);
      // Initialising runs in two passes: without a page array the module just says how many pages
      // it has, and with one it fills them in. The access word and sheet kind are logged in the
      // counting pass.
      if (data && !data->pages) {
        world.accesses.push_back(data->access);
        world.sheetKinds.push_back(data->sheetKind);
      }
      // The cast through 16 bits keeps a negative count from filling the upper half: -1 is
      // returned as 0x0000FFFF, not 0xFFFFFFFF.
      if (!data || !data->pages) return uint32_t(uint16_t(script.count));
      // The duplex instructions are one page at index 0, whatever the script says. Otherwise fill
      // decides, and -1 falls back to count. The scripted number is returned even if FillEntries
      // stopped at the end of the array, so a test can have a module claim too many.
      int16_t made = argument == kUIDuplexInstructions ? 1 : (script.fill >= 0 ? script.fill : script.count);
      FillEntries(name, data, argument == kUIDuplexInstructions ? 0 : UIFirstPageIndex(argument), made);
      return uint32_t(uint16_t(made));
    }
    case 3:
      if (data) world.configBlocks.push_back(*data);
      return script.config;
    default:
      return 0;
  }
}
