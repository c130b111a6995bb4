// The Configure tab's model, equipment and memory options.
#include "ui/pages/device/configure_features.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/form_tray.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/services/string_convert.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The memory table: list index to the value of 307 (300 the base memory, else 70 per MB).
constexpr int16_t kMemoryValues[] = {300, 1120, 1680, 2240, 2800, 3360, 3920, 5040, 5600, 6160, 7280, 9520};
// Bounds both directions of the lookup, MemoryValueAt from index to value and GetIndex from value
// to index, so a size appended to the table is picked up by both.
constexpr int kMemoryValueCount = int(sizeof kMemoryValues / sizeof kMemoryValues[0]);

// Devices that serve the printer in other ways and are never offered as its optional source.
constexpr const char* kHiddenSources[] = {"Z9002", "Z9004"};

struct SourceName {
  const char* name;
  uint16_t stringId;
};
const SourceName kSourceNames[] = {
    {"", 11150},
    {"XXXX1", 11192},
    {"XXXX2", 11212},
    {"MORRANCE MV 3-BIN", 11179},
    {"MORRANCE MV 4-BIN", 11180},
    {"MORRANCE MV 7-BIN", 11182},
    {"PILECREST 2-BIN", 13301},
    {"PILECREST 3-BIN", 11196},
    {"PILECREST 4-BIN", 11197},
    {"PILECREST 5-BIN", 13302},
    {"PILECREST 6-BIN", 11198},
    {"PILECREST 7-BIN", 11199},
};

// Null stands for a missing context, missing capabilities or an absent key alike. The callers hand
// the result straight to ForEachChild, so that is where a null ends up.
MPersistentObject* Capability(GUIContext* context, int32_t key) {
  MPersistentObject* capabilities = context ? context->GetCapabilities() : nullptr;
  return capabilities ? capabilities->FindByKey(key) : nullptr;
}

// A value or a text of a model entry, found among its own children only.
const GValueAttribute* ModelValue(MPersistentObject* model, int32_t key) {
  return DynCast<GValueAttribute>(model->FindByKey(key));
}

RWWString Widen(const RWCString& narrow) {
  RWWString wide;
  NarrowToWide(narrow, wide);
  return wide;
}

// The resource string comes first. The text carried in the display string is the fallback, both
// for string id 0 and for an id whose resource yields nothing.
RWWString DisplayText(const GDisplayString& display) {
  RWWString text;
  if (display.GetStringId() != 0) LoadResourceString(display.GetStringId(), text);
  if (text.std().empty()) text = Widen(display.GetText());
  return text;
}

// WM_COMMAND packs the control id in the low word and the notification in the high word, so the id
// is cut to 16 bits before the two are compared.
bool IsSelectionChange(WPARAM wParam, int32_t control) {
  return LOWORD(wParam) == uint16_t(control) && HIWORD(wParam) == CBN_SELCHANGE;
}

const GControlEntry kModelControls[] = {{kModelListControl, 612}, {0, 0}};
const GControlEntry kDuplexUnitControls[] = {{kDuplexUnitControl, 607}, {0, 0}};
const GControlEntry kManualDuplexControls[] = {{kManualDuplexControl, 628}, {0, 0}};
const GControlEntry kLargePaperControls[] = {{kLargePaperControl, 629}, {0, 0}};
const GControlEntry kOptionalSourceControls[] = {{kOptionalSourceControl, 604}, {0, 0}};
const GControlEntry kMemoryControls[] = {{kMemoryListControl, 631}, {0, 0}};

}  // namespace

// Names must match the table exactly. PILECREST 2-BIN loads string 13301; a name outside the
// table, or one whose string does not load, is shown as it stands.
RWWString OptionalSourceText(const RWCString& name) {
  for (const SourceName& entry : kSourceNames) {
    if (name.std() != entry.name) continue;
    RWWString text;
    if (LoadResourceString(entry.stringId, text) > 0) return text;
    break;
  }
  return Widen(name);
}

// The -1 for an index outside the table cannot be mistaken for a size, as the table holds positive
// values: index 1 gives 1120, index 12 gives -1.
int16_t MemoryValueAt(int index) { return index >= 0 && index < kMemoryValueCount ? kMemoryValues[index] : -1; }

// --- Printer model ------------------------------------------------------------------------------

int GPrinterModelFeature::SetValue(int16_t value) {
  GUIContext* context = GetContext();
  GAttributeCursor settings = context->GetSettingsCursor();
  // This result is what the caller gets; the outcome of the equipment writes further down is not
  // part of it.
  int result = settings.SetValue(keys::options::kPrinterModel, value);
  MPersistentObject* chosen = nullptr;
  // Finds the model entry whose own kPrinterModel value equals the new one. The lambda answers
  // false at the first match and true to go on.
  deviceutil::ForEachChild(Capability(context, keys::printer::kModels), [&](MPersistentObject* model) {
    const GValueAttribute* name = ModelValue(model, keys::options::kPrinterModel);
    if (!name || name->GetValue() != value) return true;
    chosen = model;
    return false;
  });
  // A value that matches no model, as when the list has no selection, leaves memory, duplex unit
  // and optional source as they were.
  if (chosen) {
    for (int32_t key : {keys::options::kBaseMemory, keys::options::kDuplexUnit}) {
      // Equipment the model entry does not state is skipped, so the user's current setting for
      // that key stays.
      if (const GValueAttribute* equipment = ModelValue(chosen, key)) settings.SetValue(key, equipment->GetValue());
    }
    if (const auto* source = DynCast<GStringAttribute>(chosen->FindByKey(keys::options::kOptionalSource))) {
      settings.SetString(keys::options::kOptionalSource, source->GetValue());
    }
  }
  // Comes last, when the model and the equipment it brings are all in the settings, so the reload
  // does not see the new model with the old equipment.
  context->ReloadStoredObjects();
  return result;
}

void GPrinterModelFeature::FillList(std::vector<RWWString>& names, std::vector<int16_t>& data) {
  int added = 0;
  // The number attached to a name is its position among the names that loaded, counted from
  // kFirstModelName. A model without a value or a string is passed over before the count goes up,
  // so it leaves no gap, and names and data stay the same length.
  deviceutil::ForEachChild(Capability(GetContext(), keys::printer::kModels), [&](MPersistentObject* model) {
    const GValueAttribute* name = ModelValue(model, keys::options::kPrinterModel);
    RWWString text;
    if (!name || LoadResourceString(uint16_t(name->GetValue()), text) <= 0) return true;
    // Only five names have data of their own; any further one stands for the first.
    names.push_back(text);
    data.push_back(int16_t(added < kModelNameCount ? kFirstModelName + added : kFirstModelName));
    ++added;
    return true;
  });
}

GPrinterModelWrapper::GPrinterModelWrapper(GUIContext* context)
    : GWrapper(new GPrinterModelFeature(context), kModelControls) {}

void GPrinterModelWrapper::Fill() {
  // Fill runs from InitControls and again from each effective Update, so without the reset the
  // models would pile up in the list.
  list_.ResetContent();
  std::vector<RWWString> names;
  std::vector<int16_t> data;
  Feature()->FillList(names, data);
  for (size_t i = 0; i < names.size(); ++i) list_.AddStringWithData(names[i], data[i]);
}

void GPrinterModelWrapper::InitControls() {
  list_.Set(GetWindow(), kModelListControl);
  Fill();
}

void GPrinterModelWrapper::Update(int force) {
  if (!force && !Feature()->IsChanged()) return;
  Fill();
  // Refilling drops the selection, and clearing it explicitly means that a value with no entry
  // does not leave some other model highlighted.
  list_.SetCurSel(-1);
  list_.SelectByData(Feature()->GetValue());
}

void GPrinterModelWrapper::Store() {
  // -1 is the combo box's answer for no selection; it is turned into kNoModel rather than stored
  // as a model number.
  LRESULT data = list_.GetSelectedData();
  Feature()->SetValue(data == -1 ? kNoModel : int16_t(data));
}

void GPrinterModelWrapper::UpdateState() { SetState(Feature()->GetState()); }

// A selection is written to the settings at once, and 1 reports the message as handled. Other
// notifications of the list, such as its opening, answer 0.
int GPrinterModelWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || !IsSelectionChange(wParam, kModelListControl)) return 0;
  Store();
  return 1;
}

// --- Duplexing unit, manual duplexing, large paper -----------------------------------------------

int16_t GDuplexUnitFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStatePrinterModelLevel)); }

GDuplexUnitWrapper::GDuplexUnitWrapper(GUIContext* context)
    : GSettingCheckBoxWrapper(new GDuplexUnitFeature(context), kDuplexUnitControls) {}

int GManualDuplexFeature::SetValue(int16_t value) {
  // The base class stores the value first, so that the reload that follows works from the new
  // setting; its result is kept and returned unchanged.
  int result = GSettingFeature::SetValue(value);
  GetContext()->ReloadStoredObjects();
  return result;
}

GManualDuplexWrapper::GManualDuplexWrapper(GUIContext* context)
    : GWrapper(new GManualDuplexFeature(context), kManualDuplexControls) {}

void GManualDuplexWrapper::Update(int force) {
  if (!force && !Feature()->IsChanged()) return;
  // Any nonzero value shows as checked, while Store writes kManualDuplexOn for a checked box. The
  // two methods therefore agree whatever number that constant has.
  CheckDlgButton(GetWindow(), kManualDuplexControl, Feature()->GetValue() != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void GManualDuplexWrapper::Store() {
  Feature()->SetValue(IsDlgButtonChecked(GetWindow(), kManualDuplexControl) == BST_CHECKED ? kManualDuplexOn : 0);
}

int GLargePaperScalingFeature::SetValue(int16_t value) {
  GUIContext* context = GetContext();
  // Turning the option off can leave the document on a size it no longer allows. Such a size is
  // replaced by the default paper, and fit-to-size is cleared, before the option itself is stored.
  // Turning it on touches neither.
  if (value == 0) {
    GPaperSizeFeature size(context);
    if (size.IsOutOfRange(0)) {
      GAttributeCursor settings = context->GetSettingsCursor();
      settings.SetValue(keys::document::kPaperCode, context->GetDefaultPaper());
      settings.SetValue(keys::document::kFitToSize, 0);
    }
  }
  return GSettingFeature::SetValue(value);
}

GLargePaperScalingWrapper::GLargePaperScalingWrapper(GUIContext* context)
    : GWrapper(new GLargePaperScalingFeature(context), kLargePaperControls) {}

void GLargePaperScalingWrapper::Update(int force) {
  if (!force && !Feature()->IsChanged()) return;
  // The value serves directly as the button state, 0 for unchecked and 1 for checked. Going
  // through uint16_t keeps a negative value from being sign-extended to 32 bits.
  CheckDlgButton(GetWindow(), kLargePaperControl, UINT(uint16_t(Feature()->GetValue())));
}

void GLargePaperScalingWrapper::Store() {
  // Kept in a local because it is compared with the setting after the write. The refresh is
  // forced, since a refused value need not count as a change.
  const int16_t checked = IsDlgButtonChecked(GetWindow(), kLargePaperControl) == BST_CHECKED ? 1 : 0;
  Feature()->SetValue(checked);
  // A value the settings would not take: the box shows what they hold.
  if (Feature()->GetValue() != checked) Update(1);
}

// --- Form-to-tray clean-up ------------------------------------------------------------------------

void GFormToTrayFeature::GetTrays(std::vector<int16_t>& ids) {
  // Walks two levels, the handling devices and then the children of each installed input unit. Ids
  // are appended and the vector is not cleared, so what the caller passes in stays in the list.
  deviceutil::ForEachChild(Capability(GetContext(), keys::printer::kPaperHandlingDevices),
                           [&](MPersistentObject* child) {
                             const auto* unit = DynCast<GPaperHandlingDevice>(child);
                             if (!unit || !unit->IsInstalled() || unit->GetKind() != kInputUnit) return true;
                             deviceutil::ForEachChild(unit, [&](MPersistentObject* trayObject) {
                               if (const auto* tray = DynCast<GTray>(trayObject)) ids.push_back(tray->GetId());
                               return true;
                             });
                             return true;
                           });
}

// On return ids holds the installed trays, which also decide what is stale: with installed trays 1
// and 2 and database entries for 1 and 3, the entries of 3 go. Ids already in the vector count as
// installed.
void GFormToTrayFeature::RemoveStaleTrays(std::vector<int16_t>& ids) {
  GetTrays(ids);
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  // The clean-up edits a copy, so the settings stay untouched until ReplaceAttribute. The
  // unique_ptr frees the copy on every way out.
  std::unique_ptr<MPersistentObject> copy(settings.CopyAttribute(keys::settings::kFormToTrayDatabase));
  auto* database = DynCast<GFormToTrayDatabase>(copy.get());
  if (!database) return;
  RWTValOrderedVector<int16_t> trays(64);
  // The tray ids are gathered into their own vector first, so removing entries in the loop does
  // not disturb the list being walked.
  database->CollectTrayIds(trays);
  bool removed = false;
  for (size_t i = 0; i < trays.entries(); ++i) {
    if (std::find(ids.begin(), ids.end(), trays[i]) != ids.end()) continue;
    database->RemoveTrayEntry(trays[i]);
    removed = true;
  }
  // With nothing stale the method ends here, and no change is recorded for an undo or for the
  // constraints.
  if (!removed) return;
  // Recorded first, so that an undo gives the entries back and the constraints see 510 change.
  GetContext()->RecordChange(GetContext()->GetSettings()->FindByKey(keys::settings::kFormToTrayDatabase), nullptr);
  settings.ReplaceAttribute(keys::settings::kFormToTrayDatabase, database);
}

// --- Optional sources -----------------------------------------------------------------------------

void GOptionalSourcesFeature::FillList(std::vector<RWWString>& texts, std::vector<RWCString>& names) {
  RWWString none;
  LoadResourceString(kNoSourceString, none);
  // The entry for no source goes in first, and each later push adds to both vectors, so a position
  // in texts is also the position of its name.
  texts.push_back(none);
  names.push_back(RWCString());
  deviceutil::ForEachChild(Capability(GetContext(), keys::printer::kPaperHandlingDevices),
                           [&](MPersistentObject* child) {
                             const auto* unit = DynCast<GPaperHandlingDevice>(child);
                             // Installation is not tested here, unlike in GetTrays: the list
                             // offers the sources that could be fitted, not just those that are.
                             if (!unit || !unit->IsOptional() || unit->GetKind() != kInputUnit) return true;
                             const RWCString name = unit->GetName();
                             for (const char* hidden : kHiddenSources) {
                               if (name.std() == hidden) return true;
                             }
                             // The device's own display text is preferred; failing that,
                             // OptionalSourceText tries the table and finally the bare name, so a
                             // device is not dropped for lack of a text.
                             RWWString text = DisplayText(unit->GetDisplayString());
                             if (text.std().empty()) text = OptionalSourceText(name);
                             texts.push_back(text);
                             names.push_back(name);
                             return true;
                           });
}

RWCString GOptionalSourcesFeature::GetSelection() {
  RWCString name;
  GetContext()->GetSettingsCursor().GetString(keys::options::kOptionalSource, &name);
  return name;
}

void GOptionalSourcesFeature::SetSelection(const RWCString& name) {
  GUIContext* context = GetContext();
  // Read before the write below, which would otherwise make the comparison meaningless. Choosing
  // the same source again returns early and keeps the user's tray choices.
  const RWCString old = GetSelection();
  GAttributeCursor settings = context->GetSettingsCursor();
  settings.SetString(keys::options::kOptionalSource, name);
  if (old == name) return;
  // The trays the Paper tab offers depend on the installed devices.
  settings.SetValue(keys::job::kOwnFirstPageSource, 0);
  settings.SetValue(keys::job::kSource, kSourceByPaperType);
  settings.SetValue(keys::job::kLaterSource, kSourceByPaperType);
  // The order matters: RemoveStaleTrays asks which devices are installed, so it runs after the new
  // source is stored and the stored objects are reloaded.
  context->ReloadStoredObjects();
  GFormToTrayFeature formToTray(context);
  std::vector<int16_t> ids;
  ids.reserve(64);
  formToTray.RemoveStaleTrays(ids);
}

int GOptionalSourcesFeature::IsChanged() {
  return GetContext()->GetSettingsCursor().IsChanged(keys::options::kOptionalSource);
}

GOptionalSourcesWrapper::GOptionalSourcesWrapper(GUIContext* context)
    : GWrapper(new GOptionalSourcesFeature(context), kOptionalSourceControls) {}

void GOptionalSourcesWrapper::InitControls() {
  list_.Set(GetWindow(), kOptionalSourceControl);
  list_.ResetContent();
  std::vector<RWWString> texts;
  names_.clear();
  Feature()->FillList(texts, names_);
  // The item data is the index into names_, which is how Update and Store get from a list entry to
  // a device name. names_ must therefore stay as filled here while the list is in use.
  for (size_t i = 0; i < texts.size(); ++i) list_.AddStringWithData(texts[i], LPARAM(i));
}

void GOptionalSourcesWrapper::Update(int force) {
  if (!force && !Feature()->IsChanged()) return;
  const RWCString selected = Feature()->GetSelection();
  // Cleared before the search, so a stored source that is not among the offered ones shows as no
  // selection instead of the previous one.
  list_.SetCurSel(-1);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] != selected) continue;
    list_.SelectByData(LPARAM(i));
    return;
  }
}

void GOptionalSourcesWrapper::Store() {
  LRESULT data = list_.GetSelectedData();
  // No selection comes back as a negative number and leaves the setting alone; the upper bound
  // guards the index into names_.
  if (data < 0 || size_t(data) >= names_.size()) return;
  Feature()->SetSelection(names_[size_t(data)]);
}

int GOptionalSourcesWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || !IsSelectionChange(wParam, kOptionalSourceControl)) return 0;
  Store();
  return 1;
}

// --- Printer memory -------------------------------------------------------------------------------

int16_t GPrinterMemoryFeature::GetIndex() {
  // Starts at 0, which is not in the table, so a setting that cannot be read ends up at index 0
  // just like an unknown value. A stored 2240 gives index 3.
  int16_t value = 0;
  GetContext()->GetSettingsCursor().GetValue(keys::options::kBaseMemory, &value);
  for (int i = 0; i < kMemoryValueCount; ++i) {
    if (kMemoryValues[i] == value) return int16_t(i);
  }
  return 0;
}

void GPrinterMemoryFeature::SetIndex(int16_t index) {
  int16_t value = MemoryValueAt(index);
  // An index outside the table stores the base memory, 300, so the setting does not receive the -1
  // of MemoryValueAt.
  GetContext()->GetSettingsCursor().SetValue(keys::options::kBaseMemory, value < 0 ? kMemoryValues[0] : value);
}

int GPrinterMemoryFeature::IsChanged() {
  return GetContext()->GetSettingsCursor().IsChanged(keys::options::kBaseMemory);
}

GPrinterMemoryWrapper::GPrinterMemoryWrapper(GUIContext* context)
    : GWrapper(new GPrinterMemoryFeature(context), kMemoryControls) {}

void GPrinterMemoryWrapper::InitControls() {
  list_.Set(GetWindow(), kMemoryListControl);
  list_.ResetContent();
  // The string ids run on from kFirstMemoryString in the order of kMemoryValues, and the item data
  // is the table index that Store passes to SetIndex. Reordering the table means reordering the
  // strings too.
  for (int i = 0; i < kListedMemorySizes; ++i) {
    RWWString text;
    LoadResourceString(UINT(kFirstMemoryString + i), text);
    list_.AddStringWithData(text, i);
  }
}

void GPrinterMemoryWrapper::Update(int force) {
  if (!force && !Feature()->IsChanged()) return;
  // The larger sizes have no entry: the list then shows no selection.
  list_.SetCurSel(Feature()->GetIndex());
}

void GPrinterMemoryWrapper::Store() {
  LRESULT data = list_.GetSelectedData();
  // No selection counts as index 0, the base memory, whereas the optional source list leaves its
  // setting alone in that case.
  Feature()->SetIndex(data < 0 ? 0 : int16_t(data));
}

int GPrinterMemoryWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || !IsSelectionChange(wParam, kMemoryListControl)) return 0;
  Store();
  return 1;
}
