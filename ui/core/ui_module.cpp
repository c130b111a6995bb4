// Binding UI modules by name and the list of a printer's modules.
#include "ui/core/ui_module.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/services/osfactry.h"
#include "engine/services/string_convert.h"
#include "ui/core/extension_ui_manager.h"

#include <new>

namespace {

// Turns the module names in a printer's settings into callable bindings and runs them as one
// ordered list. Load reads the names and hands each to Add, which keeps a module only if Bind
// succeeds; Bind either creates the built-in manager or loads a library and looks up its exports.
// After that, each call goes to the library if there is one and otherwise to the manager. The list
// owns its modules, so pointers from GetModule die with the next Load or Clear.
constexpr DWORD kModulePathUnits = 260;

template <class Proc>
Proc Lookup(HMODULE library, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(library, name));
}

// The UI library's own file name, without its folder; empty when it is not known.
std::u16string OwnLibraryName() {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory || !factory->GetModuleHandle()) return std::u16string();
  WCHAR path[kModulePathUnits + 1] = {0};
  DWORD length = GetModuleFileNameW(static_cast<HMODULE>(factory->GetModuleHandle()), path, kModulePathUnits);
  // Zero means the call failed, and a length equal to the buffer size means the path was cut, so
  // 259 units is the longest path accepted.
  if (length == 0 || length >= kModulePathUnits) return std::u16string();
  const std::u16string text(path, length);
  const size_t cut = text.rfind(factory->GetPathSeparator());
  return cut == std::u16string::npos ? text : text.substr(cut + 1);
}

}  // namespace

GUIModule::GUIModule() = default;

GUIModule::~GUIModule() { Unbind(); }

bool GUIModule::IsPlainFileName(const RWWString& name) {
  if (name.isNull() || name.std() == u"." || name.std() == u"..") return false;
  for (char16_t c : name.std()) {
    // A colon could name a drive, and an embedded NUL would end the c_str() given to LoadLibraryW
    // early, so that a different name than the one checked would be loaded.
    if (c == u'/' || c == u'\\' || c == u':' || c == 0) return false;
  }
  return true;
}

std::u16string GUIModule::LibraryFolder() {
  GOSFactory* factory = GOSFactory::Instance();
  // Without the UI library's own handle its folder is unknown, and no other folder will do.
  if (!factory || !factory->GetModuleHandle()) return std::u16string();
  WCHAR path[kModulePathUnits + 1] = {0};
  DWORD length = GetModuleFileNameW(static_cast<HMODULE>(factory->GetModuleHandle()), path, kModulePathUnits);
  if (length == 0 || length >= kModulePathUnits) return std::u16string();
  std::u16string text(path, length);
  size_t cut = text.rfind(factory->GetPathSeparator());
  return cut == std::u16string::npos ? std::u16string() : text.substr(0, cut + 1);
}

// Safe to repeat, since the null handle leaves nothing to free the second time. The function
// pointers lead into the library and must be dropped along with it. It does not call destroy_, so
// a module that still needs its Destroy must get it before this.
void GUIModule::Unbind() {
  if (library_) static_cast<void>(FreeLibrary(library_));
  library_ = nullptr;
  manager_.reset();
  version_ = 0;
  interfaceVersion_ = nullptr;
  initialize_ = nullptr;
  destroy_ = nullptr;
  configToSettings_ = nullptr;
  settingsToConfig_ = nullptr;
}

int GUIModule::Bind(const RWWString& name) {
  Unbind();
  name_ = name;
  RWCString narrow;
  // A name that cannot be narrowed is not the manager's and goes on to the library path below.
  if (WideToNarrow(name, narrow) && narrow == RWCString(kExtensionUIManagerName)) {
    manager_.reset(new (std::nothrow) GExtensionUIManager);
    return IsBound();
  }
  if (!IsPlainFileName(name)) return 0;
  std::u16string folder = LibraryFolder();
  // With an empty folder LoadLibraryW would get a bare name and search its standard places for it.
  if (folder.empty()) return 0;
  library_ = LoadLibraryW((folder + name.std()).c_str());
  if (!library_) return 0;
  interfaceVersion_ = Lookup<UIInterfaceVersionProc>(library_, "UI_INTERFACEVERSION");
  if (interfaceVersion_) version_ = interfaceVersion_();
  // A library without the version export leaves version_ at 0, which differs from 2, so the four
  // lookups are skipped and the check below unbinds it.
  if (version_ == kUIInterfaceVersion) {
    initialize_ = Lookup<UIInitializeProc>(library_, "UI_INITIALIZE");
    destroy_ = Lookup<UIDestroyProc>(library_, "UI_DESTROY");
    configToSettings_ = Lookup<UIConfigToSettingsProc>(library_, "UI_CONFIGTOSETTINGS");
    settingsToConfig_ = Lookup<UISettingsToConfigProc>(library_, "UI_SETTINGSTOCONFIG");
  }
  if (initialize_ && destroy_ && configToSettings_ && settingsToConfig_) return 1;
  Unbind();
  return 0;
}

int16_t GUIModule::Initialize(GUIData* data, uint32_t argument) {
  // Bind starts from an unbound state and sets either library_ or manager_, so the two are not
  // held together and the order of these tests hides nothing.
  if (library_) return initialize_ ? initialize_(data, argument) : 0;
  return manager_ ? manager_->Initialize(data, argument) : 0;
}

uint16_t GUIModule::Destroy(GUIData* data) {
  if (library_) return destroy_ ? destroy_(data) : 0;
  return manager_ ? manager_->Destroy(data) : 0;
}

uint16_t GUIModule::ConfigToSettings(GUIData* data) {
  if (library_) return configToSettings_ ? configToSettings_(data) : 0;
  return manager_ ? manager_->ConfigToSettings(data) : 0;
}

GUIModuleList::GUIModuleList() = default;

GUIModuleList::~GUIModuleList() = default;

void GUIModuleList::Clear() { modules_.clear(); }

size_t GUIModuleList::Load(const GUIData* data) {
  Clear();
  const MPersistentObject* names = data && data->settings ? data->settings->FindByKey(keys::pages::kModules) : nullptr;
  deviceutil::ForEachChild(names, [this](MPersistentObject* child) {
    const GStringAttribute* text = DynCast<GStringAttribute>(child);
    RWWString name;
    // Entries that are not strings or cannot be widened are skipped. Duplicates are not filtered:
    // a name listed twice gives two modules, each with its own load of the library.
    if (text && NarrowToWide(text->GetValue(), name)) Add(name);
    return true;
  });
  // This looks at what was bound, not at what was named, so a list whose names all failed gets
  // here too. The built-in modules pass through the same Add and may fail as well, in which case
  // Load answers 0.
  if (modules_.empty()) {
    // The built-in pages, as the printer's own settings name them, rather than a sheet without
    // a page.
    const std::u16string own = OwnLibraryName();
    if (!own.empty()) Add(RWWString(own));
    RWWString manager;
    if (NarrowToWide(RWCString(kExtensionUIManagerName), manager)) Add(manager);
  }
  modules_.shrink_to_fit();
  return modules_.size();
}

void GUIModuleList::Add(const RWWString& name) {
  std::unique_ptr<GUIModule> module(new (std::nothrow) GUIModule);
  // A module that does not bind is destroyed with the local pointer, so the list holds bound
  // modules alone.
  if (module && module->Bind(name)) modules_.push_back(std::move(module));
}

uint16_t GUIModuleList::ConfigToSettings(GUIData* data) {
  if (modules_.empty()) Load(data);
  uint16_t result = 0;
  for (const auto& module : modules_) {
    uint16_t answer = module->ConfigToSettings(data);
    // A later zero does not wipe out an earlier answer: 0, 3, 0 gives 3, while 3, 0, 5 gives 5.
    if (answer) result = answer;
  }
  return result;
}
