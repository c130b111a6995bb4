// The UI modules of a printer: one binding per module name (a module library in the UI
// library's own folder, or the built-in extension manager), and the list of them that the
// settings' module-name list (attribute 63) names.
#pragma once

#include "os/kit/rwwstring.h"
#include "os/win32/modules.h"
#include "ui/core/ui_module_interface.h"

#include <memory>
#include <vector>

class GExtensionUIManager;

// The one module name that selects the built-in extension manager instead of a library.
constexpr const char* kExtensionUIManagerName = "GExtensionUIManager";

class GUIModule {
 public:
  GUIModule();
  ~GUIModule();
  GUIModule(const GUIModule&) = delete;
  GUIModule& operator=(const GUIModule&) = delete;

  // Binds the module of that name; 1 when bound.  A library binds only when it answers version
  // 2 and exports the four other functions.  A library name must be a plain file name (no
  // separator, drive or "." / ".."): it is loaded from the UI library's folder and from
  // nowhere else, so that a settings value cannot choose code from elsewhere.
  int Bind(const RWWString& name);
  // Frees the library, deletes the manager and forgets the functions; keeps the name.
  void Unbind();
  int IsBound() const { return library_ != nullptr || manager_ != nullptr; }

  const RWWString& GetName() const { return name_; }
  uint32_t GetVersion() const { return version_; }
  HMODULE GetLibrary() const { return library_; }

  // The module's calls; an unbound module answers 0.
  int16_t Initialize(GUIData* data, uint32_t argument);
  uint16_t Destroy(GUIData* data);
  uint16_t ConfigToSettings(GUIData* data);

  // Whether the name may be loaded as a library: a plain file name.
  static bool IsPlainFileName(const RWWString& name);
  // The UI library's folder with its trailing separator; empty when it cannot be told.
  static std::u16string LibraryFolder();

 private:
  RWWString name_;
  HMODULE library_ = nullptr;
  uint32_t version_ = 0;
  UIInterfaceVersionProc interfaceVersion_ = nullptr;
  UIInitializeProc initialize_ = nullptr;
  UIDestroyProc destroy_ = nullptr;
  UIConfigToSettingsProc configToSettings_ = nullptr;
  UISettingsToConfigProc settingsToConfig_ = nullptr;
  std::unique_ptr<GExtensionUIManager> manager_;
};

class GUIModuleList {
 public:
  GUIModuleList();
  ~GUIModuleList();
  GUIModuleList(const GUIModuleList&) = delete;
  GUIModuleList& operator=(const GUIModuleList&) = delete;

  // Drops the list, then binds every module that the settings' attribute 63 names, in order;
  // those that do not bind are left out.  When none binds (a DEVMODE from another machine may
  // name modules this one lacks, or name none), the built-in modules are bound: the UI library
  // itself and the extension manager.  Answers how many bound.
  size_t Load(const GUIData* data);
  // Deletes the modules (their libraries are freed).
  void Clear();
  size_t GetCount() const { return modules_.size(); }
  GUIModule* GetModule(size_t index) const { return index < modules_.size() ? modules_[index].get() : nullptr; }

  // Every module turns the configuration into settings, in order (the list is loaded first
  // when empty); the last non-zero answer, 0 when all answered 0.
  uint16_t ConfigToSettings(GUIData* data);

 private:
  void Add(const RWWString& name);
  std::vector<std::unique_ptr<GUIModule>> modules_;
};
