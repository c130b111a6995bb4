// The Quick Sets pool and the feature that keeps it: snapshots, saving, renaming, deleting,
// applying, the factory sets and the state the features of one context share.
#include "ui/pages/document/quick_set_feature.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/custom_size.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/services/string_convert.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/watermark_features.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <memory>

namespace {

// The output bins setting 248 takes for the factory sets.
constexpr int16_t kBinStandard = 1;
constexpr int16_t kBinFinisher = 2;
constexpr int16_t kBinFinisherStacker = 12;
// The paper code used when a custom paper can no longer be found.
constexpr int16_t kFallbackPaper = 1;
constexpr const char* kMultifunctionFinisher = "Multifunction_Finish";

// The comparison is exact, so names that differ only in case belong to two different sets.
bool SameName(const RWCString& a, const RWCString& b) { return a.std() == b.std(); }

GAttributeComposite* AsSet(MPersistentObject* object) { return DynCast<GAttributeComposite>(object); }

void SetValueIn(GAttributeComposite& set, int32_t key, int16_t value) {
  GValueAttribute replacement(value, key);
  set.ReplaceDescendantByKey(key, &replacement);
}

// Replaces the set's name attribute (or gives it one).
void NameSet(GAttributeComposite& set, const RWCString& name) {
  // The old name goes first so that a set never carries two. The new one is added at the end,
  // which is harmless because Matches skips the name by key wherever it stands.
  deviceutil::DeleteUnheld(set.RemoveDescendantByKey(keys::pages::kQuickSetName));
  set.AddChild(new GStringAttribute(name, keys::pages::kQuickSetName));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared state

GQuickSetFeature::GQuickSetFeature(GUIContext* context)
    : GFeature(context), watermarks_(new GWatermarkSelectFeature(context)) {
  JoinShared();
}

// The first feature of a context creates the shared state and publishes its handle id as two
// 16-bit UI state values; later features read the pair and join the same object. With handle id 5,
// the high item holds 0 and the low item 5.
void GQuickSetFeature::JoinShared() {
  GUIContext* context = GetContext();
  // The casts to uint16_t stop sign extension: an id of 40000 is stored as -25536 and comes back
  // as 40000.
  const uint32_t high = uint16_t(GetUIStateValue(UIStateKey(kUIStateQuickSetsHigh)));
  const uint32_t low = uint16_t(GetUIStateValue(UIStateKey(kUIStateQuickSetsLow)));
  const uint32_t id = high << 16 | low;
  // The table's ids are 16-bit; the high half is kept for the pair's layout and is always 0.
  if (id != 0 && id <= 0xFFFF) shared_ = static_cast<GQuickSetShared*>(context->FindHandle(uint16_t(id)));
  // Reached when no id was published or when the published one no longer leads to an object.
  if (shared_ == nullptr) {
    shared_ = new GQuickSetShared;
    shared_->customPaper.reset(new GCustomPaperSizeFeature(context));
    shared_->handleId = context->AddHandle(shared_);
    // Leftover items from an earlier pair are removed before the new ones go in, so a later
    // feature cannot read a stale id.
    for (uint16_t stateId : {kUIStateQuickSetsHigh, kUIStateQuickSetsLow}) {
      if (MPersistentObject* old = context->RemoveUIStateItem(stateId)) deviceutil::DeleteUnheld(old);
    }
    context->AddUIStateItem(new GValueAttribute(0, UIStateKey(kUIStateQuickSetsHigh)));
    context->AddUIStateItem(new GValueAttribute(int16_t(shared_->handleId), UIStateKey(kUIStateQuickSetsLow)));
  }
  // Counts this feature, whether it created the state or joined it; the destructor gives the count
  // back.
  ++shared_->shareCount;
}

GQuickSetFeature::~GQuickSetFeature() {
  // Only the last feature of the context tears the shared state down. The context must still be
  // alive then, since the pool, the handle and the UI state items are reached through it.
  if (--shared_->shareCount != 0) return;
  GUIContext* context = GetContext();
  // The factory set is made afresh from the template each time: the stored pool never holds it.
  if (!shared_->factoryName.isNull()) RemoveNamed(GetPool(), shared_->factoryName);
  // The handle and its published id are withdrawn before the object is deleted, so no lookup can
  // lead to freed memory.
  context->RemoveHandle(shared_->handleId);
  for (uint16_t stateId : {kUIStateQuickSetsHigh, kUIStateQuickSetsLow}) {
    if (MPersistentObject* old = context->RemoveUIStateItem(stateId)) deviceutil::DeleteUnheld(old);
  }
  delete shared_;
}

// ---------------------------------------------------------------------------------------------
// The pool

GAttributeComposite* GQuickSetFeature::GetPool() {
  int loaded = 1;
  GAttributeComposite* pool = GetContext()->GetQuicksetPool(&loaded);
  // An undo finds the pool by this key: a stored pool under another key would be put back into
  // the settings instead.
  pool->SetKey(UIStateKey(kUIStateQuicksetPool));
  // Factory sets are added only when the context reports that the pool was not loaded, so sets the
  // user has stored are not mixed with them again.
  if (!loaded) LoadFactoryQuickSets(pool);
  return pool;
}

// Answers 1 only for a composite with a string under the name key. In all other cases name is
// emptied, so no earlier text is left in it.
int GQuickSetFeature::NameOf(const MPersistentObject* set, RWCString& name) {
  const GAttributeComposite* composite = DynCast<GAttributeComposite>(set);
  const GAttribute* found = composite ? composite->FindChild(GStringAttributeId, keys::pages::kQuickSetName) : nullptr;
  const GStringAttribute* text = DynCast<GStringAttribute>(found);
  name = text ? text->GetValue() : RWCString();
  return text ? 1 : 0;
}

// Children without a name are passed over, and the first match wins.
GAttributeComposite* GQuickSetFeature::FindQuickSet(const RWCString& name, GAttributeComposite* pool) {
  if (pool == nullptr) return nullptr;
  for (uint32_t i = 0; i < pool->Children().Count(); ++i) {
    RWCString found;
    if (NameOf(pool->ChildAt(i), found) && SameName(found, name)) return AsSet(pool->ChildAt(i));
  }
  return nullptr;
}

int GQuickSetFeature::Exists(const RWCString& name) { return FindQuickSet(name, GetPool()) ? 1 : 0; }

// Does nothing for an unknown name. It records no change itself, so the user operations that
// remove a set call RecordPool first.
void GQuickSetFeature::RemoveNamed(GAttributeComposite* pool, const RWCString& name) {
  if (GAttributeComposite* set = FindQuickSet(name, pool)) deviceutil::DeleteUnheld(pool->RemoveDescendant(set));
}

// Must be called before the pool is altered, so that an undo has the earlier content to return to.
void GQuickSetFeature::RecordPool(GAttributeComposite* pool) { GetContext()->RecordChange(pool, nullptr); }

int GQuickSetFeature::GetCurrentName(RWCString& name) {
  GetContext()->GetSettingsCursor().GetString(keys::pages::kQuickSetName, &name);
  return name.isNull() ? 0 : 1;
}

void GQuickSetFeature::SetCurrentName(const RWCString& name) {
  GetContext()->GetSettingsCursor().SetString(keys::pages::kQuickSetName, name);
}

int16_t GQuickSetFeature::GetEditState() { return GetUIStateValue(keys::pages::kQuickSetEditState); }

void GQuickSetFeature::SetEditState(int16_t value) {
  GetContext()->GetSettingsCursor().SetValue(keys::pages::kQuickSetEditState, value);
}

MPersistentObject* GQuickSetFeature::Template() const {
  return GetContext()->GetCapabilitiesCursor().FindTyped(keys::printer::kStreamTemplate, GAttributeCompositeId);
}

// Only the template's direct children count. Without a template every key is refused, and
// ApplyQuickSet then writes nothing from a set but its name.
int GQuickSetFeature::FindKeyInTemplate(int32_t key) const {
  const GAttributeComposite* templateSet = DynCast<GAttributeComposite>(Template());
  if (templateSet == nullptr) return 0;
  for (uint32_t i = 0; i < templateSet->Children().Count(); ++i) {
    if (templateSet->ChildAt(i)->GetKey() == key) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Snapshots

GAttributeComposite* GQuickSetFeature::MakeSnapshot() {
  auto* snapshot = new GAttributeComposite(0);
  const GAttributeComposite* templateSet = DynCast<GAttributeComposite>(Template());
  GAttributeComposite* settings = GetContext()->GetSettings();
  if (templateSet && settings) {
    for (uint32_t i = 0; i < templateSet->Children().Count(); ++i) {
      if (MPersistentObject* current = settings->FindByKey(templateSet->ChildAt(i)->GetKey())) {
        snapshot->AddChild(current->DeepCopy());
      }
    }
  }
  int16_t paper = 0;
  // Only a custom paper needs its name saved; a standard code means the same paper every time.
  if (!GetContext()->GetSettingsCursor().GetValue(keys::document::kPaperCode, &paper) || !IsCustomSizeCode(paper))
    return snapshot;
  // The job's own size is no saved paper: its width and length are the snapshot's to keep.
  if (GetContext()->GetJobCustomSize()) return snapshot;
  // The name is kept beside the code because codes can be renumbered when papers are deleted;
  // ApplyQuickSet later finds the paper by this name.
  if (const GCustomMediaSize* custom = shared_->customPaper->FindById(paper)) {
    snapshot->AddChild(new GStringAttribute(custom->GetName(), UIStateKey(kUIStateQuickSetPaperName)));
  } else {
    // Taking a snapshot can therefore change the paper: a custom code without a saved paper is
    // reset to 1, and that also happens when Matches or IsUnsaved is only asking.
    shared_->customPaper->SetValue(kFallbackPaper);
  }
  return snapshot;
}

// Compares children by position, which works because MakeSnapshot builds saved and current values
// in the same template order. The name is skipped, so a set of ten children including its name is
// measured against a snapshot of nine.
int GQuickSetFeature::Matches(const RWCString& name) {
  GAttributeComposite* set = FindQuickSet(name, GetPool());
  if (set == nullptr) return 0;
  std::unique_ptr<GAttributeComposite> snapshot(MakeSnapshot());
  const GChildVector& mine = snapshot->Children();
  uint32_t at = 0;
  for (uint32_t i = 0; i < set->Children().Count(); ++i) {
    const MPersistentObject* child = set->ChildAt(i);
    if (child->GetKey() == keys::pages::kQuickSetName) continue;
    // A set with more entries than the snapshot fails here; one with fewer fails at the final
    // count.
    if (at >= mine.Count() || child->IsNotEqualTo(snapshot->ChildAt(at))) return 0;
    ++at;
  }
  return at == mine.Count() ? 1 : 0;
}

int GQuickSetFeature::IsUnsaved() {
  RWCString name;
  // Settings that carry no set name count as unsaved.
  if (!GetCurrentName(name)) return 1;
  return Matches(name) ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Changes of the pool

int GQuickSetFeature::SaveQuickSet(const RWCString& name) {
  GAttributeComposite* pool = GetPool();
  // Replacing a set does not grow the pool, so only a new name meets the limit: a set saved
  // again while it is applied must not be refused when the pool is full.
  if (pool->GetCount() > shared_->countLimit && !FindQuickSet(name, pool)) {
    ShowMessageBox(GetContext()->GetUpdateWindow(), ResourceString(kQuickSetTooManyString),
                   ResourceString(kQuickSetCaption), MB_ICONINFORMATION);
    return 0;
  }
  // Recorded after the limit check, so a refused save leaves no undo entry.
  RecordPool(pool);
  // Removing the old set keeps names unique in the pool. A set saved again moves to the end of the
  // list.
  RemoveNamed(pool, name);
  GAttributeComposite* snapshot = MakeSnapshot();
  snapshot->AddChild(new GStringAttribute(name, keys::pages::kQuickSetName));
  pool->AddChild(snapshot);
  return 1;
}

int GQuickSetFeature::RenameCurrent(const RWCString& newName) {
  GAttributeComposite* pool = GetPool();
  RWCString current;
  GetCurrentName(current);
  GAttributeComposite* set = FindQuickSet(current, pool);
  if (set == nullptr) return 0;
  RecordPool(pool);
  // Another set that already has the new name is replaced. When both names are equal this must be
  // skipped, or it would delete the very set being renamed.
  if (!SameName(current, newName)) RemoveNamed(pool, newName);
  NameSet(*set, newName);
  // The settings follow the rename; otherwise IsUnsaved would look for the old name and find no
  // set.
  SetCurrentName(newName);
  return 1;
}

int GQuickSetFeature::DeleteQuickSet(const RWCString& name) {
  GAttributeComposite* pool = GetPool();
  // An unknown name ends here, before anything is recorded for undo.
  if (FindQuickSet(name, pool) == nullptr) return 0;
  RecordPool(pool);
  RemoveNamed(pool, name);
  return 1;
}

// Writes a stored set into the settings: it gathers copies of the permitted values, applies them
// in one call, then repairs references to papers and watermarks that have since changed. An
// unknown name changes nothing.
void GQuickSetFeature::ApplyQuickSet(const RWCString& name) {
  GAttributeComposite* set = FindQuickSet(name, GetPool());
  if (set == nullptr) return;
  SetEditState(0);
  SetCurrentName(name);
  RWCString paperName;
  GChangeRecordList records;
  for (uint32_t i = 0; i < set->Children().Count(); ++i) {
    const MPersistentObject* child = set->ChildAt(i);
    const int32_t key = child->GetKey();
    // The paper's name is no setting of the job; it is held back for the lookup after the values
    // are applied.
    if (key == UIStateKey(kUIStateQuickSetPaperName)) {
      if (const auto* text = DynCast<GStringAttribute>(child)) paperName = text->GetValue();
      continue;
    }
    // A stored pool is outside input: only the settings a Quick Set covers are written, never
    // the UI state, the pool itself or the printer-wide items.
    if (key != keys::pages::kQuickSetName && !FindKeyInTemplate(key)) continue;
    GChangeRecord record;
    record.attribute.reset(child->DeepCopy());
    if (record.attribute) records.push_back(std::move(record));
  }
  GetContext()->ApplyChanges(records);
  int16_t paper = 0;
  // Read after ApplyChanges, so this is the paper the set brought in, or the existing one if the
  // set holds none.
  if (GetContext()->GetSettingsCursor().GetValue(keys::document::kPaperCode, &paper) && IsCustomSizeCode(paper) &&
      !GetContext()->GetJobCustomSize()) {
    // A set without a paper name cannot be followed to a renumbered paper, so its custom code ends
    // in the fallback.
    const GCustomMediaSize* custom = paperName.isNull() ? nullptr : shared_->customPaper->FindByName(paperName);
    if (custom == nullptr || custom->GetId() != paper) {
      // A deleted paper falls back to Letter; one renumbered by the deletion of an earlier
      // paper is followed by its name.
      GetContext()->GetSettingsCursor().SetValue(keys::document::kPaperCode, custom ? custom->GetId() : kFallbackPaper);
      // Saving again stores the corrected code in the set. It replaces the object that set points
      // to, so set must not be used from here on.
      SaveQuickSet(name);
    }
  }
  if (!watermarks_->IsCurrentInList()) {
    // Reading the name drops the one no item carries; the set is kept without it.
    watermarks_->GetCurrentName();
    SaveQuickSet(name);
  }
}

// Builds the set from a copy of the printer's template, with the default paper and the output bin
// filled in. Without a template the set starts empty. An earlier set of the same name is removed
// first.
void GQuickSetFeature::CreateFactoryDefaults(const RWCString& name) {
  GAttributeComposite* pool = GetPool();
  RemoveNamed(pool, name);
  const MPersistentObject* templateSet = Template();
  GAttributeComposite* set = templateSet ? AsSet(templateSet->DeepCopy()) : nullptr;
  if (set == nullptr) set = new GAttributeComposite(0);
  set->SetKey(0);
  const int16_t paper = GetContext()->GetDefaultPaper();
  // A default paper of 0 means there is none to apply, and the template's own paper stays.
  if (paper != 0) SetValueIn(*set, keys::document::kPaperCode, paper);
  SetValueIn(*set, keys::document::kOutputBin, ComputeSetting248());
  NameSet(*set, name);
  // Remembered so that RefreshFactoryBins can find the set and the destructor can take it out of
  // the pool again.
  shared_->factoryName = name;
  pool->AddChild(set);
}

// Takes the pool as a parameter because GetPool itself calls this; asking GetPool here could come
// straight back.
void GQuickSetFeature::LoadFactoryQuickSets(GAttributeComposite* pool) {
  const auto* factory = DynCast<GAttributeComposite>(
      GetContext()->GetCapabilitiesCursor().FindTyped(keys::ui::kFactoryQuickSets, GAttributeCompositeId));
  if (factory == nullptr) return;
  RWCString followsDefaults;
  GetContext()->GetSettingsCursor().GetString(keys::pages::kFactoryFollowsDefaults, &followsDefaults);
  const int16_t paper = GetContext()->GetDefaultPaper();
  for (uint32_t i = 0; i < factory->Children().Count(); ++i) {
    const MPersistentObject* source = factory->ChildAt(i);
    // The stream template can stand among the factory sets but is no set to choose, and children
    // that are not composites are no sets either.
    if (source->GetKey() == keys::printer::kStreamTemplate || !DynCast<GAttributeComposite>(source)) continue;
    std::unique_ptr<GAttributeComposite> set(AsSet(source->DeepCopy()));
    if (!set) continue;
    set->SetKey(0);
    // The printer data names the set by string id. The attribute is removed once read, since
    // NameSet puts the resolved text in its place.
    const int16_t nameId = deviceutil::ValueOf(set.get(), keys::ui::kFactoryQuickSetName, 0);
    deviceutil::DeleteUnheld(set->RemoveDescendantByKey(keys::ui::kFactoryQuickSetName));
    RWCString name = ResourceStringAnsi(UINT(uint16_t(nameId)));
    // A set whose name the resource module lacks could be neither listed nor chosen.
    if (name.isNull()) continue;
    // Just the set named by this setting follows the printer's default paper and bin; the others
    // keep their values as delivered.
    if (!followsDefaults.isNull() && SameName(name, followsDefaults)) {
      if (paper != 0) SetValueIn(*set, keys::document::kPaperCode, paper);
      SetValueIn(*set, keys::document::kOutputBin, ComputeSetting248());
    }
    NameSet(*set, name);
    // The pool takes ownership here. Sets skipped by an earlier continue are freed by the
    // unique_ptr.
    pool->AddChild(set.release());
  }
}

void GQuickSetFeature::RefreshBin(const RWCString& name) {
  if (name.isNull()) return;
  if (GAttributeComposite* set = FindQuickSet(name, GetPool()))
    SetValueIn(*set, keys::document::kOutputBin, ComputeSetting248());
}

// Recomputes the bin of the two sets whose bin came from ComputeSetting248: the one made from the
// template and the one that follows the defaults. Sets saved by the user under other names keep
// theirs.
void GQuickSetFeature::RefreshFactoryBins() {
  RefreshBin(shared_->factoryName);
  RWCString followsDefaults;
  GetContext()->GetSettingsCursor().GetString(keys::pages::kFactoryFollowsDefaults, &followsDefaults);
  RefreshBin(followsDefaults);
}

// ---------------------------------------------------------------------------------------------
// Questions

int GQuickSetFeature::FirstName(RWCString& name) {
  // Starts the walk that NextName continues. The position is a plain index into the pool, so
  // adding or removing sets during a walk can repeat or skip names.
  position_ = 0;
  return NextName(name);
}

int GQuickSetFeature::NextName(RWCString& name) {
  GAttributeComposite* pool = GetPool();
  while (position_ < pool->Children().Count()) {
    // The position advances before the test, so unnamed children are stepped over and the next
    // call starts behind the set just returned.
    if (NameOf(pool->ChildAt(position_++), name)) return 1;
  }
  name = RWCString();
  return 0;
}

int GQuickSetFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  // The pool counts as well as the name and edit state, so saving or deleting a set is noticed
  // even when the current name stays the same.
  return settings.IsChanged(keys::pages::kQuickSetName) || settings.IsChanged(keys::pages::kQuickSetEditState) ||
                 settings.IsChanged(UIStateKey(kUIStateQuicksetPool))
             ? 1
             : 0;
}

int GQuickSetFeature::AccessAllowed() { return GetUIStateValue(UIStateKey(kUIStateAccessLevel)) == 0 ? 1 : 0; }

// Chooses the bin from two settings. An output switch other than 1 gives 1; with the switch at 1,
// units 0 to 2 give 2, unit 3 gives 12, and a missing or other unit gives 1.
int16_t GQuickSetFeature::ComputeSetting248() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  int16_t outputSwitch = 0;
  if (!settings.GetValue(keys::pages::kQuickSetOutputSwitch, &outputSwitch) || outputSwitch != 1) return kBinStandard;
  int16_t unit = -1;
  if (!settings.GetValue(keys::pages::kQuickSetOutputUnit, &unit)) unit = -1;
  if (unit >= 0 && unit <= 2) return kBinFinisher;
  if (unit == 3) return kBinFinisherStacker;
  return kBinStandard;
}

int GQuickSetFeature::ShowReservedNames() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  int16_t unit = 0;
  RWCString output;
  // Both conditions must hold: a duplex unit value of 1 and a selected output unit whose name
  // matches exactly.
  if (!settings.GetValue(keys::options::kDuplexUnit, &unit) || unit != 1) return 0;
  settings.GetString(keys::options::kSelectedOutputUnit, &output);
  return output.std() == kMultifunctionFinisher ? 1 : 0;
}
