// The Configure tab's options: which model of the series the printer is, its duplexing unit,
// manual duplexing, scaling from large paper, the optional paper source and the printer memory.
// A model's choice brings in its standard equipment; a new optional source sends both pages'
// sources back to "by paper type" and forgets the form-to-tray entries of trays that went.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/setting_check_box.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/ui_state_ids.h"
#include "ui/pages/framework/wrapper.h"

#include <cstdint>
#include <vector>

// Controls of dialog 7000.
constexpr int32_t kModelListControl = 7081;
constexpr int32_t kDuplexUnitControl = 7039;
constexpr int32_t kManualDuplexControl = 7023;
constexpr int32_t kLargePaperControl = 7025;
constexpr int32_t kOptionalSourceControl = 7037;
constexpr int32_t kMemoryListControl = 7066;
constexpr uint16_t kConfigureDialogId = 7000;
constexpr uint16_t kConfigureHelpId = 600;

// The first model name's string; later names follow it.
constexpr int16_t kFirstModelName = 8000;
constexpr int kModelNameCount = 5;
// What "no model chosen" writes.
constexpr int16_t kNoModel = 7;
// The level of the duplexing unit's box (the printer-model constraint raises it).
// Manual duplexing on.
constexpr int16_t kManualDuplexOn = 3;
// "(None)": the first optional source, and the text of a device without a name.
constexpr uint16_t kNoSourceString = 11150;
// The memory list's entries and the first entry's string.
constexpr int kListedMemorySizes = 8;
constexpr uint16_t kFirstMemoryString = 7068;

class GPrinterModelFeature : public GSettingFeature {
 public:
  explicit GPrinterModelFeature(GUIContext* context) : GSettingFeature(context, keys::options::kPrinterModel) {}

  int16_t GetState() override { return kControlShown; }
  // Writes 927 and copies the model's 307, 308 and 315 (each only where the model has it),
  // then has the context reload what depends on the equipment.
  int SetValue(int16_t value) override;
  // The names of capability 369's models whose strings load, with item data 8000 + n.
  void FillList(std::vector<RWWString>& names, std::vector<int16_t>& data);
};

class GPrinterModelWrapper : public GWrapper {
 public:
  explicit GPrinterModelWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();
  GPrinterModelFeature* Feature() const { return static_cast<GPrinterModelFeature*>(GetFeature()); }

  GComboBoxHelper list_;
};

class GDuplexUnitFeature : public GSettingFeature {
 public:
  explicit GDuplexUnitFeature(GUIContext* context) : GSettingFeature(context, keys::options::kDuplexUnit) {}
  // The printer-model constraint's level: a model without a duplexing unit disables the box.
  int16_t GetState() override;
};

class GDuplexUnitWrapper : public GSettingCheckBoxWrapper {
 public:
  explicit GDuplexUnitWrapper(GUIContext* context);
};

class GManualDuplexFeature : public GSettingFeature {
 public:
  explicit GManualDuplexFeature(GUIContext* context) : GSettingFeature(context, keys::options::kManualDuplex) {}
  int16_t GetState() override { return kControlShown; }
  // Writes 245 and has the context reload what depends on the equipment.
  int SetValue(int16_t value) override;
};

class GManualDuplexWrapper : public GWrapper {
 public:
  explicit GManualDuplexWrapper(GUIContext* context);

  void InitControls() override { Update(1); }
  void Update(int force) override;
  // 3 when checked, else 0.
  void Store() override;
  void UpdateState() override { SetState(Feature()->GetState()); }

 private:
  GManualDuplexFeature* Feature() const { return static_cast<GManualDuplexFeature*>(GetFeature()); }
};

class GLargePaperScalingFeature : public GSettingFeature {
 public:
  explicit GLargePaperScalingFeature(GUIContext* context)
      : GSettingFeature(context, keys::options::kLargePaperScaling) {}
  int16_t GetState() override { return kControlShown; }
  // Turning scaling off while an oversize paper is chosen takes the default paper and turns
  // "Print Document On" off: the oversize paper could no longer be printed.
  int SetValue(int16_t value) override;
};

class GLargePaperScalingWrapper : public GWrapper {
 public:
  explicit GLargePaperScalingWrapper(GUIContext* context);

  void Update(int force) override;
  void Store() override;
  void UpdateState() override { SetState(Feature()->GetState()); }

 private:
  GLargePaperScalingFeature* Feature() const { return static_cast<GLargePaperScalingFeature*>(GetFeature()); }
};

// The form-to-tray clean-up after the installed devices changed.
class GFormToTrayFeature : public GFeature {
 public:
  explicit GFormToTrayFeature(GUIContext* context) : GFeature(context) {}

  // The ids of the trays of the installed input devices, in the devices' and trays' order.
  void GetTrays(std::vector<int16_t>& ids);
  // GetTrays into ids, then drops every association of the form-to-tray database (510) whose
  // tray is not among them.  The change is recorded, so Cancel gives the entries back.
  void RemoveStaleTrays(std::vector<int16_t>& ids);
};

class GOptionalSourcesFeature : public GFeature {
 public:
  explicit GOptionalSourcesFeature(GUIContext* context) : GFeature(context) {}

  // "(None)" with the empty name, then every optional input device but "Z9002" and "Z9004":
  // its display string, else the text its name maps to, else its name.
  void FillList(std::vector<RWWString>& texts, std::vector<RWCString>& names);
  RWCString GetSelection();
  // Writes 315; a different device resets both pages' sources to 19 and the different-first-
  // page switch, reloads the equipment and removes the form-to-tray entries of lost trays.
  void SetSelection(const RWCString& name);
  int IsChanged();
};

class GOptionalSourcesWrapper : public GWrapper {
 public:
  explicit GOptionalSourcesWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override { SetState(kControlShown); }
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GOptionalSourcesFeature* Feature() const { return static_cast<GOptionalSourcesFeature*>(GetFeature()); }

  GComboBoxHelper list_;
  // The device names of the entries; an entry's item data is its index here.
  std::vector<RWCString> names_;
};

class GPrinterMemoryFeature : public GFeature {
 public:
  explicit GPrinterMemoryFeature(GUIContext* context) : GFeature(context) {}

  // The index of 307 in the memory table (0 for a value not in it).
  int16_t GetIndex();
  // Writes the table's value of the index (the base memory for an index outside it).
  void SetIndex(int16_t index);
  int IsChanged();
};

class GPrinterMemoryWrapper : public GWrapper {
 public:
  explicit GPrinterMemoryWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override { SetState(kControlShown); }
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GPrinterMemoryFeature* Feature() const { return static_cast<GPrinterMemoryFeature*>(GetFeature()); }

  GComboBoxHelper list_;
};

// The optional source's text for a device without a display string: the string of its name in
// the table, or the name itself.
RWWString OptionalSourceText(const RWCString& name);
// The value of 307 at a memory list index; -1 outside 0-11.
int16_t MemoryValueAt(int index);
