// The printer's font DIMMs: the "Font DIMM(s)" box and "Configure..." of the Configure tab, the
// dialog that lists the installed DIMMs with their fonts (7100), the dialog that adds one from
// font files (7200) and the report of files that could not be added (7300).  Each DIMM is one of
// the font-storage slots 6-9: a font-list file in the driver directory, named with the slot's
// state in printer data, which the rendering library reads for its printer-resident fonts.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwwstring.h"
#include "ui/core/font_file.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/named_value_list.h"
#include "ui/pages/framework/wrapper.h"

#include <cstdint>
#include <memory>
#include <vector>

class GFontDimmSnapshot;
class GModalDialog;
class GPlatformDevice;

// Dialogs and controls.
constexpr uint16_t kFontDimmDialogId = 7100;
constexpr uint16_t kFontDimmDialogHelpId = 616;
constexpr uint16_t kAddFontDimmDialogId = 7200;
constexpr uint16_t kFontDimmErrorDialogId = 7300;
constexpr int32_t kFontGroupControl = 7071;
constexpr int32_t kFontDimmCheckControl = 7047;
constexpr int32_t kFontDimmConfigureControl = 7048;
constexpr int32_t kDimmListControl = 7105;
constexpr int32_t kEnableFontControl = 7106;
constexpr int32_t kDimmFontListControl = 7109;
constexpr int32_t kRemoveDimmControl = 7107;
constexpr int32_t kAddDimmControl = 7110;
constexpr int32_t kDimmNameControl = 7204;
constexpr int32_t kDimmLocationControl = 7205;
constexpr int32_t kBrowseControl = 7201;
constexpr int32_t kDamagedListControl = 7303;
constexpr int32_t kUnsupportedListControl = 7306;
constexpr int32_t kTrueTypeListControl = 7309;

// The DIMM slots among the font-storage slots.
constexpr int kFirstDimmSlot = 6;
constexpr int kLastDimmSlot = 9;
// The state of a slot: 0 free, 1 enabled, 2 disabled.
constexpr int kSlotFree = 0;
constexpr int kSlotEnabled = 1;
constexpr int kSlotDisabled = 2;

// Strings.
constexpr uint16_t kEnableFontString = 13100;
constexpr uint16_t kDisableFontString = 13101;
constexpr uint16_t kEnabledSuffixString = 13102;
constexpr uint16_t kDisabledSuffixString = 13103;
constexpr uint16_t kDimmFilesTitleString = 13104;
constexpr uint16_t kFontFilesFilterString = 13105;
constexpr uint16_t kPfmFilterString = 13106;
constexpr uint16_t kQxdFilterString = 13107;
constexpr uint16_t kPcmFilterString = 13109;
// A new DIMM's name: this string plus its slot ("DIMM Fonts 1" for slot 6).
constexpr uint16_t kDimmNameStringBase = 13194;

// A copied font-list file must be smaller than this and at least 3 bytes long.
constexpr size_t kFontListCopyLimit = 64535;
// The name a DIMM gets when no slot is free.
constexpr const char16_t* kNewDimmName = u"New Font Dimm";
// Printer data that the rendering library rebuilds its added fonts from when it is empty.
constexpr const char16_t* kAddedFontsValueName = u"AddedFonts";

class GFontDimmFeature : public GSettingFeature {
 public:
  explicit GFontDimmFeature(GUIContext* context) : GSettingFeature(context, keys::options::kFontDimm) {}

  int16_t GetState() override { return kControlShown; }
  // A change switches the DIMM slots (on: the mass-storage flag is set, slots with a list are
  // enabled and the others freed; off: every slot disabled), then writes 317.
  int SetValue(int16_t value) override;
  int IsSupported();
  int IsOffered();
};

class GFontDimmWrapper : public GWrapper {
 public:
  explicit GFontDimmWrapper(GUIContext* context);
  ~GFontDimmWrapper() override;

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  GModalDialog* GetDimmDialog() const { return dimmDialog_; }

 private:
  GFontDimmFeature* Feature() const { return static_cast<GFontDimmFeature*>(GetFeature()); }
  void EnableConfigure(int enable);

  GModalDialog* dimmDialog_;
  // The DIMM slots' printer data and font-list files as the page found them: the box and the
  // dialogs write at once, and a cancelled sheet puts them back (taken when the page opens
  // for changing).
  std::unique_ptr<GFontDimmSnapshot> snapshot_;
  // The DIMM dialog opens by itself the first time the box is checked on a page that started
  // without DIMMs; once per page.
  int openOnCheck_ = 0;
  int openedOnCheck_ = 0;
};

class GFontDimmListFeature : public GFeature {
 public:
  explicit GFontDimmListFeature(GUIContext* context);
  ~GFontDimmListFeature() override;

  // The DIMMs of the enabled slots, read from their font-list files.  An entry the user
  // changed and has not yet committed is kept as it is, so that nothing done in the dialog is
  // lost when the list is read again.
  virtual void LoadEntries();
  virtual void AddEntry(GNamedValueList* entry);
  // Disables the named DIMM's slot and keeps the entry for Revert.
  virtual void RemoveEntry(const RWWString& name);
  virtual void Commit();
  virtual void Revert();

  const std::vector<std::unique_ptr<GNamedValueList>>& GetEntries() const { return entries_; }
  const std::vector<std::unique_ptr<GNamedValueList>>& GetRemoved() const { return removed_; }
  GNamedValueList* FindEntry(const RWWString& name) const;
  GPlatformDevice* GetDevice() const;

 private:
  std::vector<std::unique_ptr<GNamedValueList>> entries_;
  std::vector<std::unique_ptr<GNamedValueList>> removed_;
  std::vector<RWWString> snapshot_;
};

class GFontDimmListWrapper : public GWrapper {
 public:
  explicit GFontDimmListWrapper(GUIContext* context);
  ~GFontDimmListWrapper() override;

  void InitControls() override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override {}
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  virtual void ToggleFonts();
  virtual void RemoveDimms();

  GModalDialog* GetAddDialog() const { return addDialog_; }

 private:
  GFontDimmListFeature* Feature() const { return static_cast<GFontDimmListFeature*>(GetFeature()); }
  void FillDimms();
  void FillFonts();
  void UpdateButton();
  void RunAddDialog();
  // Hides (or shows again) the font-list files of the enabled DIMMs, so that the file dialog
  // does not offer the driver's own lists as files to add.
  void HideEnabledLists(bool hide);
  int HasFreeSlot();
  void Enable(int32_t control, int enable);

  GModalDialog* addDialog_;
  GMultiSelectListHelper dimms_;
  GMultiSelectListHelper fonts_;
  int enablesFonts_ = 1;
  RWWString enableText_;
  RWWString disableText_;
  RWWString enabledSuffix_;
  RWWString disabledSuffix_;
};

class GAddFontDimmFeature : public GFeature, public GFontImportReport {
 public:
  explicit GAddFontDimmFeature(GUIContext* context);

  // Imports the selected files of the directory that match the pattern into the target slot:
  // "*.qxd" copies font-list files into the driver directory, "*.pcm" imports cartridges, and
  // anything else PFM files.  1 when anything was added, else 0.
  virtual int ProcessFiles(const RWWString& directory, const RWWString& pattern);

  // The target slot, looked for again when none was free.
  int GetSlot();
  void SetName(const RWWString& name) { name_ = name; }
  const RWWString& GetName() const { return name_; }
  void SetFiles(const std::vector<RWWString>& files);
  const std::vector<RWWString>& GetFiles() const { return files_; }
  void ClearRejects();
  const std::vector<RWWString>& GetDamaged() const { return damaged_; }
  const std::vector<RWWString>& GetUnsupported() const { return unsupported_; }
  const std::vector<RWWString>& GetTrueType() const { return trueType_; }
  int HasRejects() const { return !damaged_.empty() || !unsupported_.empty() || !trueType_.empty(); }

  void AddTrueTypeFont(const RWWString& name) override { trueType_.push_back(name); }
  void AddUnsupportedFile(const RWWString& name) override { unsupported_.push_back(name); }
  void AddDamagedFile(const RWWString& name) override { damaged_.push_back(name); }

 private:
  // Copies one font-list file into the driver directory for the target slot; 1 when copied.
  int CopyListFile(const RWWString& path);
  bool IsSelected(const RWWString& name) const;

  RWWString name_;
  int slot_;
  std::vector<RWWString> files_;
  std::vector<RWWString> damaged_;
  std::vector<RWWString> unsupported_;
  std::vector<RWWString> trueType_;
};

class GAddFontDimmWrapper : public GWrapper {
 public:
  explicit GAddFontDimmWrapper(GUIContext* context);
  ~GAddFontDimmWrapper() override;

  void InitControls() override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override {}
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Runs the file dialog; the files chosen become the feature's files.
  virtual void Browse();

  const RWWString& GetLocation() const { return location_; }
  const RWWString& GetPattern() const { return pattern_; }
  GAddFontDimmFeature* Feature() const { return static_cast<GAddFontDimmFeature*>(GetFeature()); }

 private:
  void Accept();
  // The name field changed: a name the code page cannot hold is refused with the message and
  // the field shows the last name it could hold again (the font-list file keeps the name in
  // that page, where the letters it lacks would be '?').
  void NameChanged();

  GModalDialog* errorDialog_;
  RWWString typedName_;
  RWWString location_;
  RWWString pattern_;
};

class GFontDimmErrorWrapper : public GWrapper {
 public:
  // The feature stays the add dialog's.
  GFontDimmErrorWrapper(GAddFontDimmFeature* feature);

  void InitControls() override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override {}

 private:
  GAddFontDimmFeature* add_;
};
